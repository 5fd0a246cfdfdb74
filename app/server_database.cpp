#include "app/server_database.h"

#include <QFileInfo>

#include <optional>

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/names.h"
#include "data/postgres/pg_parameters.h"
#include "data/secret.h"

namespace rowdesk {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` with every "%XX" turned into its byte; a '%' not followed by two
// hex digits stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

// The first entry of a comma-separated list (libpq's several hosts).
std::string_view FirstOfList(std::string_view list) { return list.substr(0, list.find(',')); }

// Reads "host[:port]" or "[v6 address][:port]" into `parts`.
void ReadHostAndPort(std::string_view text, PgUriParts& parts) {
  std::string_view host = text;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    host = text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == ':') {
      port = text.substr(close + 2);
    }
  } else if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  parts.host = PercentDecoded(host);
  parts.port = PercentDecoded(port);
}

// The database's name and host as libpq would use them, from the
// connection's parameters in their order: a dbname that is a URI gives its
// parts, and a keyword after it overrides what it gave.
PgUriParts NamingParts(const PgParameters& parameters) {
  PgUriParts parts;
  std::string hostaddr;
  for (const auto& [keyword, value] : parameters.keywords) {
    if (keyword == "dbname" && IsPgUri(value)) {
      // What the URI names replaces what came before; what it leaves out
      // stays.
      PgUriParts fromUri = ReadPgUri(value);
      for (auto part :
           {&PgUriParts::user, &PgUriParts::host, &PgUriParts::port, &PgUriParts::dbname}) {
        if (!(fromUri.*part).empty()) parts.*part = std::move(fromUri.*part);
      }
    } else if (keyword == "dbname") {
      parts.dbname = value;
    } else if (keyword == "host") {
      parts.host = std::string(FirstOfList(value));
    } else if (keyword == "hostaddr") {
      hostaddr = std::string(FirstOfList(value));
    } else if (keyword == "port") {
      parts.port = std::string(FirstOfList(value));
    } else if (keyword == "user") {
      parts.user = value;
    }
  }
  if (parts.host.empty()) parts.host = hostaddr;
  return parts;
}

}  // namespace

PgUriParts ReadPgUri(std::string_view uri) {
  PgUriParts parts;
  const std::size_t scheme = uri.find("://");
  if (scheme == std::string_view::npos) return parts;
  const std::string_view rest = uri.substr(scheme + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authorityEnd);

  std::string_view hosts = authority;
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    parts.user = PercentDecoded(userinfo.substr(0, colon));
    parts.givesPassword = colon != std::string_view::npos && colon + 1 < userinfo.size();
    hosts = authority.substr(at + 1);
  }
  ReadHostAndPort(FirstOfList(hosts), parts);
  if (authorityEnd == std::string_view::npos) return parts;

  std::string_view query;
  if (rest[authorityEnd] == '/') {
    const std::string_view path = rest.substr(authorityEnd + 1);
    const std::size_t question = path.find('?');
    parts.dbname = PercentDecoded(path.substr(0, question));
    if (question != std::string_view::npos) query = path.substr(question + 1);
  } else {
    query = rest.substr(authorityEnd + 1);
  }
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    const std::string name = PercentDecoded(pair.substr(0, equals));
    const std::string value =
        equals == std::string_view::npos ? std::string() : PercentDecoded(pair.substr(equals + 1));
    if (SameNameIgnoringCase(name, "password")) {
      parts.givesPassword = parts.givesPassword || !value.empty();
    } else if (name == "host") {
      parts.host = std::string(FirstOfList(value));
    } else if (name == "port") {
      parts.port = std::string(FirstOfList(value));
    } else if (name == "dbname") {
      parts.dbname = value;
    } else if (name == "user") {
      parts.user = value;
    }
  }
  return parts;
}

bool IsPgConnectionString(const ConnectionString& connectionString) {
  const std::optional<std::string> provider = connectionString.Get("Provider");
  return provider && (SameNameIgnoringCase(*provider, "PostgreSQL") ||
                      SameNameIgnoringCase(*provider, "Postgres"));
}

bool PgGivesPassword(const ConnectionString& connectionString) {
  try {
    const PgParameters parameters = PgParametersFrom(connectionString);
    if (parameters.password) return true;
    for (const auto& [keyword, value] : parameters.keywords) {
      if (keyword == "dbname" && IsPgUri(value) && ReadPgUri(value).givesPassword) return true;
    }
    return false;
  } catch (const Exception&) {
    return false;
  }
}

QString PgDatabaseLabel(const ConnectionString& connectionString) {
  PgUriParts parts;
  try {
    parts = NamingParts(PgParametersFrom(connectionString));
  } catch (const Exception&) {
    return QString::fromStdString(connectionString.WithoutSecrets());
  }
  QString host = QString::fromStdString(parts.host);
  if (host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@')) {
    host = QStringLiteral("localhost");
  }
  if (!parts.port.empty() && parts.port != "5432") {
    if (host.contains(u':')) host = u'[' + host + u']';  // an IPv6 address
    host += u':';
    host += QString::fromStdString(parts.port);
  }
  const std::string& name = parts.dbname.empty() ? parts.user : parts.dbname;
  if (name.empty()) return host;
  return QStringLiteral("%1 on %2").arg(QString::fromStdString(name), host);
}

QString DatabaseLabel(const std::string& connectionString) {
  try {
    const ConnectionString parsed = ConnectionString::Parse(connectionString);
    if (IsPgConnectionString(parsed)) return PgDatabaseLabel(parsed);
    if (std::optional<std::string> file = parsed.Get("Data Source")) {
      // A URI with a mistyped scheme is taken for a file's path.
      const QString name =
          QFileInfo(QString::fromStdString(WithoutUriPasswords(*file))).fileName();
      if (!name.isEmpty()) return name;
    }
    return QString::fromStdString(WithoutUriPasswords(parsed.WithoutSecrets()));
  } catch (const Exception&) {
    return {};
  }
}

}  // namespace rowdesk
