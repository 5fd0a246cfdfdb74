#include "data/postgres/pg_session.h"

#include <cstring>
#include <utility>

#include "data/exception.h"
#include "data/secret.h"

namespace rowdesk::pg {

namespace {

// The first line of a libpq message, without its trailing blanks.
std::string FirstLine(const char* message) {
  std::string text = message != nullptr ? message : "";
  if (const std::size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
  return text;
}

std::string ServerMessage(PGconn* connection, const PGresult* result) {
  std::string text;
  if (result != nullptr) {
    if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) {
      text = primary;
      if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)) {
        text += ". ";
        text += detail;
      }
    }
  }
  if (text.empty()) text = FirstLine(PQerrorMessage(connection));
  return text;
}

}  // namespace

// PQpass gives libpq's own buffer. A connection without a password gives
// libpq's constant "", which is left alone.
void WipeLibpqPassword(PGconn* connection) {
  char* password = PQpass(connection);
  if (password != nullptr && password[0] != '\0') explicit_bzero(password, std::strlen(password));
}

void ConnectionFree::operator()(PGconn* connection) const {
  WipeLibpqPassword(connection);
  PQfinish(connection);
}

bool Lost(PGconn* connection) { return PQstatus(connection) == CONNECTION_BAD; }

void RaiseServerError(PGconn* connection, const PGresult* result) {
  std::string text = ServerMessage(connection, result);
  if (Lost(connection)) {
    text =
        "The connection to the server was lost (" + text + "); it is made again at the next action";
  }
  throw ProviderError(ProviderErrorText(text, 0));
}

Result Execute(PGconn* connection, const std::string& sql, const Parameters& parameters,
               bool binaryResult) {
  std::vector<const char*> values;
  values.reserve(parameters.size());
  for (const auto& parameter : parameters) {
    values.push_back(parameter ? parameter->c_str() : nullptr);
  }
  Result result(PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                             values.data(), nullptr, nullptr, binaryResult ? 1 : 0));
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    RaiseServerError(connection, result.get());
  }
  return result;
}

Session::Session(PgParameters parameters, PasswordRequest request)
    : parameters_(std::move(parameters)), request_(std::move(request)) {}

// libpq reads the client's text as UTF-8 (every value in the recordset is),
// and a URI or a service name given as the database is expanded.
ConnectionHandle Session::attempt() const {
  std::vector<const char*> keywords;
  std::vector<const char*> values;
  // A server that does not answer is given up after a while rather than
  // waited for without end; first, so that a timeout the user gives wins.
  keywords.push_back("connect_timeout");
  values.push_back("10");
  bool encodingGiven = false;
  for (const auto& [keyword, value] : parameters_.keywords) {
    keywords.push_back(keyword.c_str());
    values.push_back(value.c_str());
    encodingGiven = encodingGiven || keyword == "client_encoding";
  }
  if (!encodingGiven) {
    keywords.push_back("client_encoding");
    values.push_back("UTF8");
  }
  keywords.push_back("fallback_application_name");
  values.push_back("rowdesk");
  // Given last, so that a password inside a URI does not win over it; the
  // secret's own bytes, so that no copy of ours is made on the way.
  if (parameters_.password) {
    keywords.push_back("password");
    values.push_back(parameters_.password->CString());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  ConnectionHandle connection(PQconnectdbParams(keywords.data(), values.data(), 1));
  if (!connection) throw ProviderError("Out of memory while connecting to the server");
  // A connection that failed keeps its copy until it is let go, so that
  // PQconnectionNeedsPassword still says whether one was given.
  if (PQstatus(connection.get()) == CONNECTION_OK) WipeLibpqPassword(connection.get());
  return connection;
}

ConnectionHandle Session::Connect() {
  ConnectionHandle connection = attempt();
  // A database's name may look like a URI holding a password (libpq takes
  // one in capitals for a name): it is shown without it.
  describe_ =
      WithoutUriPasswords(std::string(PQuser(connection.get()) ? PQuser(connection.get()) : "") +
                          "@" + (PQhost(connection.get()) ? PQhost(connection.get()) : "") + ":" +
                          (PQport(connection.get()) ? PQport(connection.get()) : "") + "/" +
                          (PQdb(connection.get()) ? PQdb(connection.get()) : ""));
  if (PQstatus(connection.get()) != CONNECTION_OK && PQconnectionNeedsPassword(connection.get()) &&
      !parameters_.password && request_ && !asked_) {
    asked_ = true;
    if (std::optional<Secret> answer = request_(describe_)) {
      parameters_.password = std::move(answer);
      connection = attempt();
    }
  }
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    std::string reason = PQerrorMessage(connection.get());
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    throw ProviderError(ProviderErrorText(reason, 0));
  }
  return connection;
}

// A write waits for a row another session holds locked for as long as the
// SQLite provider waits for a locked file, unless the session has a lock
// timeout of its own (from the server's or the user's settings).
PGconn* Session::Main() {
  if (!main_ || Lost(main_.get())) {
    main_.reset();
    ConnectionHandle connection = Connect();
    const Result timeout = Execute(connection.get(), "SHOW lock_timeout");
    if (PQntuples(timeout.get()) == 1 && std::string_view(PQgetvalue(timeout.get(), 0, 0)) == "0") {
      Execute(connection.get(), "SET lock_timeout = '5s'");
    }
    main_ = std::move(connection);
  }
  return main_.get();
}

}  // namespace rowdesk::pg
