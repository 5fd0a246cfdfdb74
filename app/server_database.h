// What the application reads from the connection string of a database on a
// PostgreSQL server, without connecting: the label that names it in the
// window's title, and whether the string gives the password. The data layer
// reads the same strings to connect (data/postgres/pg_parameters.h); this
// side only shows and checks them, and never keeps a password it sees.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace rowdesk {

class ConnectionString;

// The parts of a libpq URI
//   postgresql://[user[:password]@][host][:port][,host2[:port2]...][/dbname][?name=value&...]
// that name the database, each percent-decoded. A query parameter (host=,
// port=, dbname=, user=) stands in for the part it names.
struct PgUriParts {
  std::string user;    // empty when the URI names none
  std::string host;    // the first host, without the [ ] of an IPv6 address;
                       // empty when none is named
  std::string port;    // the first host's port; empty when none is named
  std::string dbname;  // empty when none is named
  // Whether the URI holds a password: a non-empty one after "user:" or a
  // non-empty password= parameter (the name in any case). The password
  // itself is not kept.
  bool givesPassword = false;
};

// Reads `uri`, which IsPgUri accepts. The user part is the text before the
// last '@' that comes ahead of the first '/' or '?' after "//", so that
// an '@' in a query value is not taken for it, nor one written unencoded in
// a password for the host.
PgUriParts ReadPgUri(std::string_view uri);

// Whether `connectionString` opens a database on a PostgreSQL server:
// Provider=PostgreSQL (or Postgres, in any case).
bool IsPgConnectionString(const ConnectionString& connectionString);

// Whether a PostgreSQL connection string gives a password: Password= or
// PWD=, or a URI (URI=, or a Database= that is one) holding one. A string
// the data layer cannot read gives none here; its open reports why.
bool PgGivesPassword(const ConnectionString& connectionString);

// What the window calls a PostgreSQL database: "<dbname> on <host>", with
// ":<port>" after a host whose port is not 5432 (an IPv6 address then in
// brackets). A host that is a Unix
// socket folder (it starts with '/' or '@') and a missing host are
// "localhost", as libpq connects there on its own; a missing dbname is the
// user's name, libpq's default, and without a user the label is the host
// alone. Never holds a password.
QString PgDatabaseLabel(const ConnectionString& connectionString);

// What the window shows of a database given by the command line: for a
// PostgreSQL server, PgDatabaseLabel; for a file, the file's name; for any
// other connection string, the string without its secrets. Empty for text
// that is no connection string.
QString DatabaseLabel(const std::string& connectionString);

}  // namespace rowdesk
