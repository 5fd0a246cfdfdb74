// rowdesk --list-tables DATABASE: the database's tables and views, one name
// a line, for scripts. Needs no display; a password comes only from the
// connection string or the options for scripts, never from a dialog.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "data/provider.h"
#include "data/secret.h"

namespace rowdesk {

class ConnectionString;

// Opens the database for reading alone, as the commands for scripts do
// (listing, describing, exporting): the engine changes nothing in its files.
// A password the database asks for comes from `password`, taken at most
// once; whatever is left of it is wiped before this returns or raises.
std::unique_ptr<ProviderConnection> OpenForScript(const ConnectionString& connectionString,
                                                  std::optional<Secret>& password);

// Prints the names to `out` and returns 0; or prints "rowdesk: " and the
// reason to `err` and returns 1. `password` is wiped before it returns.
int ListTables(const std::string& connectionString, std::optional<Secret> password, std::FILE* out,
               std::FILE* err);

}  // namespace rowdesk
