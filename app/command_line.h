// The command line of rowdesk:
//   rowdesk                       the database of the main window's description
//   rowdesk FILE                  the database file FILE (its content picks the provider)
//   rowdesk FILE TABLE, rowdesk --table TABLE FILE
//                                 the table TABLE of that database instead
//                                 of the description's
//   rowdesk "Provider=...;..."    that connection string
//   rowdesk postgresql://user@host/db
//                                 that database on a PostgreSQL server
//   rowdesk --password-file FILE DATABASE, rowdesk --password-stdin DATABASE
//                                 the database's password from a file or
//                                 from standard input
//   rowdesk --list-tables DATABASE
//                                 prints the database's tables and views, one
//                                 name a line, for scripts
//   rowdesk --export-csv OUT DATABASE [TABLE]
//                                 writes the table (test unless named) to the
//                                 CSV file OUT, for scripts
//   rowdesk --describe DATABASE TABLE
//                                 prints what the table is (its columns, key,
//                                 references and rows), for scripts
//   rowdesk --help | --version
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace rowdesk {

struct CommandLine {
  enum class Action { kRun, kListTables, kExportCsv, kDescribe, kHelp, kVersion, kError };
  Action action = Action::kRun;
  // For kRun: the connection string that replaces the description's, if any;
  // for kListTables, kExportCsv and kDescribe: the database's, always set.
  std::optional<std::string> connectionString;
  // For kRun: the table that replaces the description's, if any (only with
  // a database on the line); for kExportCsv: the table to export, if named;
  // for kDescribe: the table to describe, always set.
  std::optional<std::string> tableName;
  // For kExportCsv: the CSV file to write, never empty.
  QString exportPath;
  // For kRun, kListTables, kExportCsv and kDescribe: where the password of that
  // database is to be read from (it is never taken from the command line
  // itself).
  enum class PasswordInput { kNone, kFile, kStandardInput };
  PasswordInput passwordInput = PasswordInput::kNone;
  // For PasswordInput::kFile: the file whose first line is the password.
  QString passwordFile;
  // For kHelp and kVersion the text for standard output, for kError the
  // text for standard error; each ends in a line break.
  QString text;
};

// Reads `arguments` (the program's name first), as ArgumentsFrom reads them:
// the database and table names it gives keep the bytes of the line exactly
// (ArgumentBytes), whether or not they are valid UTF-8. --help and --version win
// over anything else on the line, even over options it does not know.
// --password-file and --password-stdin need a database on the line, exclude
// each other, and are refused with a connection string that gives a password
// itself. A PostgreSQL database (a libpq URI, or a connection string with
// Provider=PostgreSQL) whose password is on the line in any form libpq takes
// (in the URI, in a URI or keyword=value string given as the database, as
// Password= or PWD=) is refused outright, with an error that does not
// repeat the password: other users of the machine can read the line. No
// error repeats the password of a URI on the line.
CommandLine ParseCommandLine(const QStringList& arguments);

// Whether an argument is a connection string rather than a file name: it
// starts with "Provider=" (in any case), or holds both '=' and ';'. A libpq
// URI is neither; ParseCommandLine tells it apart first.
bool IsConnectionStringArgument(const QString& argument);

// The connection string that opens the database file `path` with the provider
// that recognises its content. This is the one place that turns a file name
// into a connection string.
std::string ConnectionStringForFile(const QString& path);

// The text `rowdesk --version` prints: "rowdesk <version>" and a line break.
QString VersionText();

}  // namespace rowdesk
