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
// goes through as the dbname, which libpq expands. The password (Password,
// PWD) is kept apart, so that it travels only where it is needed and is
// wiped after use.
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

}  // namespace rowdesk
