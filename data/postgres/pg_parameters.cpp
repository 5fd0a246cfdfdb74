#include "data/postgres/pg_parameters.h"

#include <array>

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/names.h"

namespace rowdesk {

namespace {

struct KeyName {
  std::string_view key;
  std::string_view keyword;  // empty: not passed on
};

// The names people write and the libpq keyword each stands for. Keys not
// listed here are libpq keywords already and pass through as they are.
constexpr std::array<KeyName, 15> kKeyNames{{
    {"Host", "host"},
    {"Data Source", "host"},
    {"Server", "host"},
    {"Port", "port"},
    {"Database", "dbname"},
    {"Initial Catalog", "dbname"},
    {"User ID", "user"},
    {"Username", "user"},
    {"User", "user"},
    {"UID", "user"},
    {"SSL Mode", "sslmode"},
    {"SslMode", "sslmode"},
    {"Provider", ""},
    {"Persist Security Info", ""},
    {"URI", "dbname"},
}};

constexpr std::array<std::string_view, 2> kPasswordKeys{"Password", "PWD"};

}  // namespace

std::optional<std::string> PgParameters::Get(std::string_view keyword) const {
  for (const auto& [name, value] : keywords) {
    if (name == keyword) return value;
  }
  return std::nullopt;
}

bool IsPgUri(std::string_view text) {
  for (std::string_view scheme :
       {std::string_view("postgresql://"), std::string_view("postgres://")}) {
    if (text.size() >= scheme.size() && SameNameIgnoringCase(text.substr(0, scheme.size()), scheme))
      return true;
  }
  return false;
}

PgParameters PgParametersFrom(const ConnectionString& connectionString) {
  PgParameters parameters;
  // The key that gave each keyword, to name both when two give the same one.
  std::vector<std::string> givenBy;
  for (const auto& [key, value] : connectionString.Entries()) {
    bool password = false;
    for (std::string_view name : kPasswordKeys)
      password = password || SameNameIgnoringCase(key, name);
    if (password) {
      if (parameters.password)
        throw DatabaseError("The connection string gives the password twice");
      parameters.password.emplace(value);
      continue;
    }
    std::string keyword;
    bool known = false;
    for (const KeyName& name : kKeyNames) {
      if (!SameNameIgnoringCase(key, name.key)) continue;
      keyword = std::string(name.keyword);
      known = true;
      break;
    }
    if (known && keyword.empty()) continue;
    if (!known) keyword = key;
    for (std::size_t i = 0; i < parameters.keywords.size(); ++i) {
      if (parameters.keywords[i].first != keyword) continue;
      std::string message = "The connection string gives ";
      message += keyword;
      message += " twice (as ";
      message += givenBy[i];
      message += " and as ";
      message += key;
      message += ")";
      throw DatabaseError(message);
    }
    parameters.keywords.emplace_back(keyword, value);
    givenBy.push_back(key);
  }
  return parameters;
}

}  // namespace rowdesk
