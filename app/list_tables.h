// rowdesk --list-tables DATABASE: the database's tables and views, one name
// a line, for scripts. Needs no display; a password comes only from the
// connection string or the options for scripts, never from a dialog.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "data/secret.h"

namespace rowdesk {

// Prints the names to `out` and returns 0; or prints "rowdesk: " and the
// reason to `err` and returns 1. `password` is wiped before it returns.
int ListTables(const std::string& connectionString, std::optional<Secret> password, std::FILE* out,
               std::FILE* err);

}  // namespace rowdesk
