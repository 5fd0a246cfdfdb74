// rowdesk --export-csv OUT DATABASE [TABLE]: writes a table of a database to
// a CSV file (see grid/csv_export.h for the file's form), for scripts. Needs
// no display; the rows stream from the database to the file as they are
// read, without the grid's copy of them. A password comes only from the
// connection string or the options for scripts, never from a dialog.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "data/secret.h"

namespace rowdesk {

// The table exported when the command line names none: the one the main
// window opens.
inline constexpr const char* kDefaultExportTable = "test";

// Exit codes of ExportCsv.
inline constexpr int kExportFailed = 1;
inline constexpr int kExportInterrupted = 130;

// Writes every row of `tableName` to `outPath` ("-": standard output) and
// returns 0, printing nothing. Otherwise prints "rowdesk: " and the reason
// to `err` and returns kExportFailed (the database or the table cannot be
// read, the file cannot be written, the file named is the database itself
// or one its engine keeps beside it), or kExportInterrupted when SIGINT,
// SIGTERM or SIGHUP arrived meanwhile. In every such case no file is left at
// `outPath` but the one that was there before (standard output, a device or
// a pipe keep what was written to them). The database is opened for
// reading alone and never changed. `password` is wiped before it returns.
int ExportCsv(const std::string& connectionString, const std::string& tableName,
              const std::string& outPath, std::optional<Secret> password, std::FILE* err);

}  // namespace rowdesk
