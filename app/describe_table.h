// rowdesk --describe DATABASE TABLE: what a table is, for scripts, from its
// database's catalog (its rows are not read): one record a line, its fields
// separated by tabs, the first field the record's kind:
//   column<TAB>name<TAB>declared type<TAB>field type<TAB>null|not null<TAB>flags
//   key<TAB>column<TAB>column...
//   reference<TAB>name<TAB>own columns<TAB>table<TAB>their columns
//   rows<TAB>estimate|unknown
// A line for each column in the table's order; a key line when the table
// has a primary key; a reference line for each foreign key (or .mdb
// relationship); the rows line last. Flags are "generated", "auto-increment"
// and "read-only", separated by commas (empty: none); the columns of a
// reference are separated by commas. In every name a backslash is written
// \\, a tab \t, a line break \n and a carriage return \r, and in a list of
// columns a comma \, so that each field reads back exactly. Names are
// written with the bytes the database gives them. Needs no display; a
// password comes only from the connection string or the options for
// scripts, never from a dialog.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "data/secret.h"
#include "data/table_description.h"

namespace rowdesk {

// The lines --describe prints for `description`, each ended by '\n'.
std::string DescriptionText(const TableDescription& description);

// A name as a field of those lines (escaped as above; `inList`: a comma too).
std::string DescriptionField(std::string_view name, bool inList = false);

// Prints the description of `tableName` to `out` and returns 0; or prints
// "rowdesk: " and the reason to `err` and returns 1. The database is opened
// for reading alone and never changed. `password` is wiped before it
// returns.
int DescribeTable(const std::string& connectionString, const std::string& tableName,
                  std::optional<Secret> password, std::FILE* out, std::FILE* err);

}  // namespace rowdesk
