// rowdesk: shows the table "test" of a database in a grid (or, with
// --list-tables, names a database's tables; with --export-csv, writes a
// table to a CSV file; with --describe, says what a table is).
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "app/application.h"
#include "app/command_line.h"
#include "app/describe_table.h"
#include "app/engine_libraries.h"
#include "app/export_csv.h"
#include "app/list_tables.h"
#include "app/password_input.h"
#include "app/session_end_watcher.h"
#include "app/shown_text.h"
#include "app/startup.h"

namespace {

// Prints `text` to `stream` as UTF-8.
void Print(const QString& text, std::FILE* stream) {
  std::fputs(text.toUtf8().constData(), stream);
  std::fflush(stream);
}

// The password the command line says to read, or the message saying why it
// cannot be read; nullopt when none is to be read.
std::optional<rowdesk::PasswordReading> ReadPasswordOption(const rowdesk::CommandLine& line) {
  switch (line.passwordInput) {
    case rowdesk::CommandLine::PasswordInput::kNone:
      return std::nullopt;
    case rowdesk::CommandLine::PasswordInput::kFile:
      return rowdesk::ReadPasswordFile(line.passwordFile);
    case rowdesk::CommandLine::PasswordInput::kStandardInput:
      break;
  }
  return rowdesk::ReadPasswordLine(STDIN_FILENO, QStringLiteral("the standard input"));
}

// Runs a command that needs no display, with the engine libraries and the
// password the command line says to read (its failure ends with code 2).
int RunHeadless(const rowdesk::CommandLine& line,
                const std::function<int(std::optional<rowdesk::Secret>)>& command) {
  const rowdesk::EngineLibraries engines;
  std::optional<rowdesk::Secret> password;
  if (std::optional<rowdesk::PasswordReading> reading = ReadPasswordOption(line)) {
    if (!reading->password) {
      Print(QStringLiteral("rowdesk: ") + reading->error + QStringLiteral("\n"), stderr);
      return 2;
    }
    password = std::move(*reading->password);
  }
  return command(std::move(password));
}

// rowdesk --list-tables DATABASE, without a display.
int ListTables(const rowdesk::CommandLine& line) {
  return RunHeadless(line, [&line](std::optional<rowdesk::Secret> password) {
    return rowdesk::ListTables(*line.connectionString, std::move(password), stdout, stderr);
  });
}

// rowdesk --export-csv OUT DATABASE [TABLE], without a display.
int ExportCsv(const rowdesk::CommandLine& line) {
  return RunHeadless(line, [&line](std::optional<rowdesk::Secret> password) {
    return rowdesk::ExportCsv(*line.connectionString,
                              line.tableName.value_or(rowdesk::kDefaultExportTable),
                              rowdesk::ArgumentBytes(line.exportPath), std::move(password), stderr);
  });
}

// rowdesk --describe DATABASE TABLE, without a display.
int Describe(const rowdesk::CommandLine& line) {
  return RunHeadless(line, [&line](std::optional<rowdesk::Secret> password) {
    return rowdesk::DescribeTable(*line.connectionString, *line.tableName, std::move(password),
                                  stdout, stderr);
  });
}

// Whether the raw command line asks for a command that runs without a
// display (and so reports its usage errors without one too).
bool AsksForHeadlessCommand(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (argument == QStringLiteral("--list-tables") || argument == QStringLiteral("--export-csv") ||
        argument == QStringLiteral("--describe") ||
        argument.startsWith(QStringLiteral("--export-csv="))) {
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  rowdesk::BlockSessionEndSignals();

  // --help and --version need no display: answer them before the GUI starts.
  const QStringList rawArguments = rowdesk::ArgumentsFrom(argc, argv);
  const rowdesk::CommandLine early = rowdesk::ParseCommandLine(rawArguments);
  if (early.action == rowdesk::CommandLine::Action::kHelp ||
      early.action == rowdesk::CommandLine::Action::kVersion) {
    Print(early.text, stdout);
    return 0;
  }
  if (early.action == rowdesk::CommandLine::Action::kListTables) return ListTables(early);
  if (early.action == rowdesk::CommandLine::Action::kExportCsv) return ExportCsv(early);
  if (early.action == rowdesk::CommandLine::Action::kDescribe) return Describe(early);
  // --list-tables, --export-csv and --describe need no display either, not
  // even to say what is wrong.
  if (early.action == rowdesk::CommandLine::Action::kError &&
      AsksForHeadlessCommand(rawArguments)) {
    Print(early.text, stderr);
    return 2;
  }

  // Initialised first and shut down last, after every connection is closed.
  const rowdesk::EngineLibraries engines;
  rowdesk::Application app(argc, argv);

  // The toolkit has taken its own options (-platform, ...) off the line, and
  // argc and argv now hold what is left.
  const rowdesk::CommandLine commandLine =
      rowdesk::ParseCommandLine(rowdesk::ArgumentsFrom(argc, argv));
  if (commandLine.action == rowdesk::CommandLine::Action::kError) {
    Print(commandLine.text, stderr);
    return 2;
  }
  // Qt's own options made the first reading fail.
  if (commandLine.action == rowdesk::CommandLine::Action::kListTables) {
    return ListTables(commandLine);
  }
  if (commandLine.action == rowdesk::CommandLine::Action::kExportCsv) {
    return ExportCsv(commandLine);
  }
  if (commandLine.action == rowdesk::CommandLine::Action::kDescribe) {
    return Describe(commandLine);
  }

  rowdesk::StartOptions options;
  options.connectionString = commandLine.connectionString;
  options.tableName = commandLine.tableName;
  if (std::optional<rowdesk::PasswordReading> reading = ReadPasswordOption(commandLine)) {
    if (!reading->password) {
      Print(QStringLiteral("rowdesk: ") + reading->error + QStringLiteral("\n"), stderr);
      return 2;
    }
    options.password = std::make_shared<rowdesk::Secret>(std::move(*reading->password));
  }

  const rowdesk::SessionEndWatcher sessionEnd([&app] { app.EndSession(); });
  return rowdesk::RunRowdesk(app, options);
}
