// The connection parameters of a PostgreSQL server, as libpq takes them
// (keyword and value pairs for PQconnectdbParams), read from a connection
// string in the keys people write:
//
//   Host, Data Source, Server           -> host
//   Port                                -> port
//   Database, Initial Catalog           -> dbname
//   User ID, Username, User, UID        -> user
//   SSL Mode, SslMode                   -> sslmode
//   any other key                       -> passed through, as a libpq keyword
//
// Provider and Persist Security Info are the connection's own keys and are
// not passed on. A libpq URI ("postgresql://user@host:5432/db?sslmode=...")
// goes through as the dbname, which libpq expands (URI=, its scheme in lower
// case, as libpq knows it only so). The password (Password, PWD) is kept
// apart, so that it travels only where it is needed and is wiped after use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/secret.h"

namespace rowdesk {

class ConnectionString;

struct PgParameters {
  // libpq keywords and their values, in the order of the connection string.
  std::vector<std::pair<std::string, std::string>> keywords;
  // The password the connection string gives, if any.
  std::optional<Secret> password;

  // The value of a keyword, if given.
  std::optional<std::string> Get(std::string_view keyword) const;
};

// Whether `text` is a libpq URI: it starts with "postgresql://" or
// "postgres://" (in any case).
bool IsPgUri(std::string_view text);

// Reads the parameters from a connection string. A key given twice under
// two of its names (Host and Server, say) raises DatabaseError naming both,
// rather than one silently winning.
PgParameters PgParametersFrom(const ConnectionString& connectionString);

// What a connection with these parameters gives libpq, as libpq reads it,
// before the defaults it takes from the environment and a service file: a
// dbname that is itself a connection string (it starts with postgresql://
// or postgres://, or holds '=') is read by libpq's own parser, and what it
// gives replaces what came before it, as libpq expands the first dbname.
struct PgTarget {
  // False when libpq cannot read the connection string given as the dbname
  // (opening it fails and says why); the parts below are then empty.
  bool readable = true;
  std::string user;
  std::string host;  // the first host; hostaddr's first when no host is named
  std::string port;  // the first port
  std::string dbname;
  // Whether a password is given in any form libpq takes: a Password= (or
  // PWD=) key, even an empty one, or a password in the dbname's connection
  // string, or the passphrase of the client's TLS key (sslpassword) given
  // in any of these ways. What the user meant as a password counts too: an unreadable
  // dbname string, or a dbname libpq takes for a name (a URI in capitals),
  // that looks like a URI holding one (see WithoutUriPasswords).
  bool givesPassword = false;
};

// Reads the target of `parameters` without connecting. Never raises; the
// target holds no password.
PgTarget ReadPgTarget(const PgParameters& parameters);

}  // namespace rowdesk
