#include "app/server_database.h"

#include <filesystem>
#include <optional>

#include "app/shown_text.h"
#include "data/connection_string.h"
#include "data/exception.h"
#include "data/names.h"
#include "data/postgres/pg_parameters.h"
#include "data/provider.h"
#include "data/secret.h"

namespace rowdesk {

namespace {

// What libpq connects with for `connectionString`; unreadable when the data
// layer refuses the string.
PgTarget TargetOf(const ConnectionString& connectionString) {
  try {
    return ReadPgTarget(PgParametersFrom(connectionString));
  } catch (const Exception&) {
    PgTarget target;
    target.readable = false;
    return target;
  }
}

// Whether libpq might read `value` as a connection string of its own (it
// holds '=' or a scheme's "://"): it may hold a password in any form.
bool MayBeConnectionText(std::string_view value) {
  return value.find('=') != std::string_view::npos || value.find("://") != std::string_view::npos;
}

// A connection string that cannot be read, as the window may show it:
// without its secrets and without a value that may be a connection string.
std::string ShownUnread(const ConnectionString& connectionString) {
  std::string shown;
  const ConnectionString withoutSecrets =
      ConnectionString::Parse(connectionString.WithoutSecrets());
  for (const auto& [key, value] : withoutSecrets.Entries()) {
    if (MayBeConnectionText(value)) continue;
    if (!shown.empty()) shown += ';';
    shown += key;
    shown += '=';
    shown += ConnectionString::Quote(value);
  }
  return WithoutUriPasswords(shown);
}

}  // namespace

bool IsPgConnectionString(const ConnectionString& connectionString) {
  const std::optional<std::string> provider = connectionString.Get("Provider");
  return provider && (SameNameIgnoringCase(*provider, "PostgreSQL") ||
                      SameNameIgnoringCase(*provider, "Postgres"));
}

bool PgGivesPassword(const ConnectionString& connectionString) {
  try {
    return ReadPgTarget(PgParametersFrom(connectionString)).givesPassword;
  } catch (const Exception&) {
    if (GivesDatabasePassword(connectionString)) return true;
    for (const auto& [key, value] : connectionString.Entries()) {
      if (WithoutUriPasswords(value) != value) return true;
    }
    return false;
  }
}

QString PgDatabaseLabel(const ConnectionString& connectionString) {
  const PgTarget target = TargetOf(connectionString);
  if (!target.readable) return QString::fromStdString(ShownUnread(connectionString));
  QString host = QString::fromStdString(target.host);
  if (host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@')) {
    host = QStringLiteral("localhost");
  }
  if (!target.port.empty() && target.port != "5432") {
    if (host.contains(u':')) host = u'[' + host + u']';  // an IPv6 address
    host += u':';
    host += QString::fromStdString(target.port);
  }
  const std::string& name = target.dbname.empty() ? target.user : target.dbname;
  const QString label =
      name.empty() ? host : QStringLiteral("%1 on %2").arg(QString::fromStdString(name), host);
  // A name libpq does not read as a URI (one in capitals) may still look
  // like one that holds a password.
  return QString::fromStdString(WithoutUriPasswords(label.toStdString()));
}

QString DatabaseLabel(const std::string& connectionString) {
  try {
    const ConnectionString parsed = ConnectionString::Parse(connectionString);
    if (IsPgConnectionString(parsed)) return PgDatabaseLabel(parsed);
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
