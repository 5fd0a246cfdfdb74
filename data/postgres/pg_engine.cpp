#include "data/postgres/pg_engine.h"

#include <array>

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/postgres/pg_parameters.h"
#include "data/postgres/pg_provider.h"
#include "data/secret.h"

namespace rowdesk {

namespace {

constexpr std::array<std::string_view, 2> kNames{"PostgreSQL", "Postgres"};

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

class PgServers final : public Engine {
 public:
  std::span<const std::string_view> ProviderNames() const override { return kNames; }
  bool OnServer() const override { return true; }
  bool RecognisesFile(std::string_view /*firstBytes*/) const override { return false; }
  // A server is named by the connection string's own keys (Host, Database,
  // ...), not by a data source file.
  std::unique_ptr<ProviderConnection> Open(const std::string& /*dataSource*/,
                                           const ConnectionString& connectionString,
                                           const PasswordRequest& request,
                                           OpenMode /*mode*/) const override {
    return std::make_unique<PgConnection>(connectionString, request);
  }

  std::string DatabaseLabel(const ConnectionString& connectionString) const override {
    const PgTarget target = TargetOf(connectionString);
    if (!target.readable) return ShownUnread(connectionString);
    std::string host = target.host;
    if (host.empty() || host.front() == '/' || host.front() == '@') host = "localhost";
    if (!target.port.empty() && target.port != "5432") {
      if (host.find(':') != std::string::npos) host = '[' + host + ']';  // an IPv6 address
      host += ':';
      host += target.port;
    }
    const std::string& name = target.dbname.empty() ? target.user : target.dbname;
    // A name libpq does not read as a URI (one in capitals) may still look
    // like one that holds a password.
    return WithoutUriPasswords(name.empty() ? host : name + " on " + host);
  }

  bool GivesPassword(const ConnectionString& connectionString) const override {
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

  // A libpq URI ("postgresql://..." or "postgres://...") opens under this
  // provider with the URI as it is, quoted when it needs to be.
  std::optional<std::string> ArgumentConnectionString(std::string_view argument) const override {
    if (!IsPgUri(argument)) return std::nullopt;
    return "Provider=PostgreSQL;URI=" + ConnectionString::Quote(argument);
  }
};

}  // namespace

const Engine& PgEngine() {
  static const PgServers engine;
  return engine;
}

}  // namespace rowdesk
