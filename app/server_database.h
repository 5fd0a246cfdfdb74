// What the application reads from the connection string of a database on a
// PostgreSQL server, without connecting: the label that names it in the
// window's title, and whether the string gives the password. Both follow
// libpq's own reading of the string, which the data layer makes
// (data/postgres/pg_parameters.h: ReadPgTarget); this side only shows and
// checks them, and never keeps a password it sees.
#pragma once

#include <QString>

#include <string>

namespace rowdesk {

class ConnectionString;

// Whether `connectionString` opens a database on a PostgreSQL server:
// Provider=PostgreSQL (or Postgres, in any case).
bool IsPgConnectionString(const ConnectionString& connectionString);

// Whether a PostgreSQL connection string gives a password in any form libpq
// takes: Password= or PWD=, or a password in a URI or keyword=value string
// given as the database (URI=, Database=), which libpq expands. A string the
// data layer refuses (a key given twice) gives one when it has a password
// key or a value that looks like a URI holding one.
bool PgGivesPassword(const ConnectionString& connectionString);

// What the window calls a PostgreSQL database, from what libpq connects
// with: "<dbname> on <host>", with ":<port>" after a host whose port is not
// 5432 (an IPv6 address then in brackets). A host that is a Unix socket
// folder (it starts with '/' or '@') and a missing host are "localhost", as
// libpq connects there on its own; a missing dbname is the user's name,
// libpq's default, and without a user the label is the host alone. A string
// that the data layer or libpq cannot read is shown without its secrets and
// without any value libpq would read as a connection string. Never holds a
// password.
QString PgDatabaseLabel(const ConnectionString& connectionString);

// What the window shows of a database given by the command line: for a
// PostgreSQL server, PgDatabaseLabel; for a file, the file's name; for any
// other connection string, the string without its secrets. A URI's password
// is never shown (see WithoutUriPasswords). Empty for text that is no
// connection string.
QString DatabaseLabel(const std::string& connectionString);

}  // namespace rowdesk
