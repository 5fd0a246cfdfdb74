#include "app/server_database.h"

#include <filesystem>
#include <optional>

#include "app/shown_text.h"
#include "data/connection_string.h"
#include "data/engine.h"
#include "data/exception.h"
#include "data/secret.h"

namespace rowdesk {

QString DatabaseLabel(const std::string& connectionString) {
  try {
    const ConnectionString parsed = ConnectionString::Parse(connectionString);
    if (const Engine* engine = EngineNamedIn(parsed); engine != nullptr && engine->OnServer()) {
      return QString::fromStdString(engine->DatabaseLabel(parsed));
    }
    if (std::optional<std::string> file = parsed.Get("Data Source")) {
      // The file's name as its bytes are, every one of them visible; a URI
      // with a mistyped scheme is taken for a file's path, shown without its
      // password.
      const std::string name =
          std::filesystem::path(WithoutUriPasswords(*file)).filename().string();
      if (!name.empty()) return ShownBytes(name);
    }
    return QString::fromStdString(WithoutUriPasswords(parsed.WithoutSecrets()));
  } catch (const Exception&) {
    return {};
  }
}

}  // namespace rowdesk
