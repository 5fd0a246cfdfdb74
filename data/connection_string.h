// ConnectionString: "Key=Value;Key='quoted; value'" with keys compared
// without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rowdesk {

class ConnectionString {
 public:
  // Raises DatabaseError for text that is not a connection string.
  static ConnectionString Parse(std::string_view text);

  std::optional<std::string> Get(std::string_view key) const;
  const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }
  // A value as it must be written in a connection string (quoted when needed).
  static std::string Quote(std::string_view value);
  // The text again, without Password / Pwd entries (nor any other key
  // ending in "Password").
  std::string WithoutSecrets() const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace rowdesk
