// The engine of databases on a PostgreSQL server (PgConnection), as the rest
// of the program sees it through data/engine.h: Provider=PostgreSQL (or
// Postgres) and a libpq URI on the command line name one; what the window
// calls it and whether a password is given both follow libpq's own reading
// of the connection string (data/postgres/pg_parameters.h: ReadPgTarget),
// without connecting.
//
// Its label for a database is "<dbname> on <host>", with ":<port>" after a
// host whose port is not 5432 (an IPv6 address then in brackets). A host
// that is a Unix socket folder (it starts with '/' or '@') and a missing
// host are "localhost", as libpq connects there on its own; a missing
// dbname is the user's name, libpq's default, and without a user the label
// is the host alone. A string that the data layer or libpq cannot read is
// shown without its secrets and without any value libpq would read as a
// connection string. The label never holds a password.
//
// A string gives a password in any form libpq takes: Password= or PWD=, or
// a password in a URI or keyword=value string given as the database (URI=,
// Database=), which libpq expands. A string the data layer refuses (a key
// given twice) gives one when it has a password key or a value that looks
// like a URI holding one.
#pragma once

#include "data/engine.h"

namespace rowdesk {

const Engine& PgEngine();

}  // namespace rowdesk
