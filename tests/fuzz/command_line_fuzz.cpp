// The command line: the input is split into arguments at line breaks and NUL
// bytes and read after the program's name. Every outcome is one of the four
// actions with its text, a file name given on the line reaches the
// connection string unchanged, and a PostgreSQL URI reaches its provider.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/shown_text.h"
#include "data/connection_string.h"
#include "data/exception.h"
#include "data/postgres/pg_parameters.h"
#include "tests/fuzz/fuzz_check.h"

namespace rowdesk::fuzz {
namespace {

QStringList ArgumentsOf(std::string_view input) {
  QStringList arguments{QStringLiteral("rowdesk")};
  std::size_t start = 0;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\n' || input[i] == '\0') {
      const std::string_view argument = input.substr(start, i - start);
      arguments << QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size()));
      start = i + 1;
    }
  }
  return arguments;
}

void CheckCommandLine(const QStringList& arguments) {
  const CommandLine line = ParseCommandLine(arguments);
  // The commands for scripts always have their database; the other actions
  // but kRun have none and say something.
  const bool headless = line.action == CommandLine::Action::kListTables ||
                        line.action == CommandLine::Action::kExportCsv ||
                        line.action == CommandLine::Action::kDescribe;
  if (headless) {
    ROWDESK_FUZZ_CHECK(line.connectionString.has_value(),
                       "a command for scripts without a database");
    ROWDESK_FUZZ_CHECK(line.action != CommandLine::Action::kDescribe || line.tableName.has_value(),
                       "--describe without a table");
  } else if (line.action != CommandLine::Action::kRun) {
    ROWDESK_FUZZ_CHECK(!line.connectionString.has_value(), "a connection string without kRun");
    ROWDESK_FUZZ_CHECK(line.text.endsWith(QLatin1Char('\n')), "[%s] does not end a line",
                       line.text.toStdString().c_str());
  }
  ROWDESK_FUZZ_CHECK((line.action == CommandLine::Action::kExportCsv) == !line.exportPath.isEmpty(),
                     "a CSV file name without --export-csv, or --export-csv without one");
  if (arguments.size() > 1 && arguments[1] == QStringLiteral("--help")) {
    ROWDESK_FUZZ_CHECK(line.action == CommandLine::Action::kHelp, "--help first is not help");
  }
  if (line.action != CommandLine::Action::kRun || !line.connectionString) return;

  // The database is the first argument that is no option (nor an option's
  // value); a second one is the table.
  QStringList candidates;
  bool optionsEnded = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (!optionsEnded && argument == QStringLiteral("--")) {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
      if (argument == QStringLiteral("--password-file") || argument == QStringLiteral("--table")) {
        ++i;
      }
      continue;
    }
    candidates << argument;
  }
  ROWDESK_FUZZ_CHECK(candidates.size() == 1 || candidates.size() == 2,
                     "%d arguments could be the database and the table",
                     static_cast<int>(candidates.size()));
  const QString database = candidates.front();
  if (candidates.size() == 2) {
    ROWDESK_FUZZ_CHECK(line.tableName == candidates[1].toStdString(),
                       "the second argument is not the table");
  }

  if (IsPgUri(ArgumentBytes(database))) {
    // A server database: the URI goes to libpq whole, under its provider.
    ConnectionString parsed;
    try {
      parsed = ConnectionString::Parse(*line.connectionString);
    } catch (const DatabaseError& error) {
      ROWDESK_FUZZ_CHECK(false, "[%s] made for a URI does not parse: %s",
                         line.connectionString->c_str(), error.what());
    }
    ROWDESK_FUZZ_CHECK(parsed.Get("Provider") == std::optional<std::string>("PostgreSQL") &&
                           parsed.Get("URI").has_value(),
                       "[%s] does not open the URI on its server", line.connectionString->c_str());
    return;
  }
  if (IsConnectionStringArgument(database)) {
    ROWDESK_FUZZ_CHECK(*line.connectionString == database.toStdString(),
                       "a connection string argument was changed: [%s]",
                       line.connectionString->c_str());
    return;
  }
  // A file name: its connection string reads back as exactly that name.
  ConnectionString parsed;
  try {
    parsed = ConnectionString::Parse(*line.connectionString);
  } catch (const DatabaseError& error) {
    ROWDESK_FUZZ_CHECK(false, "[%s] made for a file does not parse: %s",
                       line.connectionString->c_str(), error.what());
  }
  ROWDESK_FUZZ_CHECK(
      parsed.Entries().size() == 1 && parsed.Get("Data Source") == database.toStdString(),
      "[%s] does not name the file [%s]", line.connectionString->c_str(),
      database.toStdString().c_str());
}

}  // namespace
}  // namespace rowdesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rowdesk::fuzz::CheckCommandLine(rowdesk::fuzz::ArgumentsOf(rowdesk::fuzz::InputText(data, size)));
  return 0;
}
