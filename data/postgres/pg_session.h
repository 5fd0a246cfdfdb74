// The libpq side of the PostgreSQL provider: handles that free themselves,
// statements run with their values as parameters, server errors raised as
// ProviderError with the server's own message, and a Session that knows how
// to connect (asking for a password when the server wants one) and connects
// again after the connection was lost.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <libpq-fe.h>

#include "data/password_request.h"
#include "data/postgres/pg_parameters.h"

namespace rowdesk::pg {

// Overwrites libpq's copy of the connection's password. Once a connection
// is made libpq has no more use for it: a new connection is given the
// password again, from the one copy the session keeps.
void WipeLibpqPassword(PGconn* connection);

// Closes a connection, its password overwritten first.
struct ConnectionFree {
  void operator()(PGconn* connection) const;
};
using ConnectionHandle = std::unique_ptr<PGconn, ConnectionFree>;

struct ResultFree {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Statement parameters in PostgreSQL's text form; nullopt is Null. The server
// infers each one's type from where it stands.
using Parameters = std::vector<std::optional<std::string>>;

// Runs one statement with `parameters` ($1, $2, ...) and returns its result,
// every column in binary form when `binaryResult`, else as text. Raises
// ProviderError with the server's message when the statement fails; a
// connection lost on the way says so.
Result Execute(PGconn* connection, const std::string& sql, const Parameters& parameters = {},
               bool binaryResult = false);

// Raises ProviderError for a failed result (or for the connection's own error
// when there is no result at all).
[[noreturn]] void RaiseServerError(PGconn* connection, const PGresult* result);

// Whether the connection was lost (the server went away, the network broke).
bool Lost(PGconn* connection);

// Connects to one server and database with fixed parameters. The password is
// the connection string's, else libpq's own sources (~/.pgpass, a service
// file, PGPASSWORD), else, when the server asks for one, the answer of the
// PasswordRequest; once a password has let a connection in, it is kept (as
// a Secret, never shown or written anywhere) for further connections to the
// same database. It is handed to libpq only while a connection is made, and
// libpq's copy is overwritten once it is.
class Session {
 public:
  Session(PgParameters parameters, PasswordRequest request);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // A new connection. Raises ProviderError with libpq's reason (a wrong
  // password, no such database, the server down) when it cannot connect.
  ConnectionHandle Connect();

  // The session's main connection, made on first use. A connection found
  // lost is made again here, so that the action after the one that failed
  // starts on a working connection; raises as Connect when it cannot.
  PGconn* Main();

  // "user@host:port/database", as the connection resolved them: what a
  // password prompt and messages name the database by. Never holds a
  // password.
  const std::string& Describe() const { return describe_; }

 private:
  // One attempt with the parameters and the password known so far.
  ConnectionHandle attempt() const;

  PgParameters parameters_;
  PasswordRequest request_;
  bool asked_ = false;  // the request is asked once per session
  ConnectionHandle main_;
  std::string describe_;
};

}  // namespace rowdesk::pg
