/*
 * Turns the program's arguments into a CommandLine, which holds the action to take, the database's
 * connection string, the table, the CSV path and where the password is read from. ParseCommandLine
 * registers its options with QCommandLineParser and answers --help and --version before any other
 * check. It then decides what the first positional argument is: a URI that
 * ArgumentConnectionString converts, a connection string, or a file name. After that it checks
 * each option against what the line has set so far. Every refusal goes through one lambda that
 * empties the result, and the checks run in a fixed order, so the first rule broken names the
 * error.
 */
#include "app/command_line.h"

#include <QCommandLineParser>

#include "app/server_database.h"
#include "app/shown_text.h"
#include "data/connection_string.h"
#include "data/engine.h"
#include "data/exception.h"
#include "data/provider.h"
#include "data/secret.h"

#ifndef ROWDESK_VERSION
#error "ROWDESK_VERSION must be defined by the build"
#endif

namespace rowdesk {

namespace {

// The help text is written out here in full; the descriptions given to the QCommandLineOption
// objects below are not used for it, so a new option needs its own lines here.
QString HelpText() {
  return QStringLiteral(
      "Usage: rowdesk [options] [database [table]]\n"
      "Shows the table \"test\" of a database in a grid, for browsing and editing.\n"
      "\n"
      "Options:\n"
      "  -h, --help              Shows this help and exits.\n"
      "  -v, --version           Shows the version and exits.\n"
      "  --password-file <file>  Reads the database's password from the first line\n"
      "                          of <file>.\n"
      "  --password-stdin        Reads the database's password from the first line\n"
      "                          of the standard input.\n"
      "  --table <name>          Opens the table (or view) <name> of the database.\n"
      "  --list-tables           Prints the tables and views of the database, one\n"
      "                          name a line, and exits.\n"
      "  --export-csv <file>     Writes the table (test unless one is given) to the\n"
      "                          CSV file <file> and exits: UTF-8, a header line of\n"
      "                          the column names, commas, CR LF line ends, Null as\n"
      "                          an empty field and empty text as \"\".\n"
      "  --describe              Prints what the table is and exits, one record a\n"
      "                          line, its fields separated by tabs:\n"
      "                            column, name, declared type, field type,\n"
      "                              null or not null, flags (generated,\n"
      "                              auto-increment, read-only; comma-separated)\n"
      "                            key, the primary key's columns in order\n"
      "                            reference, name, own columns, table, their\n"
      "                              columns (columns comma-separated)\n"
      "                            rows, the engine's estimate or unknown\n"
      "                          In names a backslash is \\\\, a tab \\t, a line\n"
      "                          break \\n, a carriage return \\r, and in a list of\n"
      "                          columns a comma \\,.\n"
      "\n"
      "Arguments:\n"
      "  database                A database file, a connection string such as\n"
      "                          \"Provider=SQLite;Data Source=db1.sqlite\", or a\n"
      "                          PostgreSQL URI such as postgresql://user@host/shop.\n"
      "                          Without it, db1.sqlite in the current directory is\n"
      "                          opened.\n"
      "  table                   The table (or view) to open, as --table gives it.\n"
      "\n"
      "Passwords:\n"
      "  A database file that has a password and is given none is asked for it in a\n"
      "  dialog. A password in the connection string (Password= or PWD=) is visible\n"
      "  to every user of this machine while rowdesk runs (in the list of\n"
      "  processes); prefer the dialog, --password-file or --password-stdin.\n"
      "  A PostgreSQL database never takes its password from the command line: it\n"
      "  comes from ~/.pgpass (or PGPASSFILE), a service file, PGPASSWORD,\n"
      "  --password-file, --password-stdin or the dialog.\n");
}

// The text of a usage error: the message and where to find help. A URI the
// message repeats (an option Qt does not know, say) is shown without its
// password.
QString UsageError(const QString& message) {
  // The message goes from QString to std::string and back as UTF-8, because WithoutUriPasswords
  // works on bytes.
  return QStringLiteral("rowdesk: ") +
         QString::fromStdString(WithoutUriPasswords(message.toStdString())) +
         QStringLiteral("\nTry 'rowdesk --help'.\n");
}

// Whether `text` is a connection string that gives a database password. A
// string that cannot be read gives none here; its open reports it.
bool GivesPassword(const std::string& text) {
  try {
    return GivesDatabasePassword(ConnectionString::Parse(text));
  } catch (const Exception&) {
    return false;
  }
}

// The usage error for a database on a server whose password is on the
// command line; it never repeats the password.
constexpr const char* kPasswordOnTheLine =
    "the password is not taken from the command line, where other users can read it; "
    "use ~/.pgpass, PGPASSFILE, --password-file, --password-stdin or the password dialog";

// Whether `text` is the connection string of a database on a server that
// gives a password in any form its engine takes (Engine::GivesPassword). A
// string that cannot be read gives none here; its open reports it.
bool GivesServerPassword(const std::string& text) {
  try {
    const ConnectionString parsed = ConnectionString::Parse(text);
    // EngineNamedIn gives null when the string names no engine, and such a string then counts as
    // giving no server password.
    const Engine* engine = EngineNamedIn(parsed);
    // A password for an engine that is not on a server passes this check; only the later
    // GivesPassword check against the password options applies to it.
    return engine != nullptr && engine->OnServer() && engine->GivesPassword(parsed);
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

// ROWDESK_VERSION has to expand to a string literal, because it is joined to the literals around
// it at compile time; the #error above makes sure it is defined.
QString VersionText() { return QStringLiteral("rowdesk " ROWDESK_VERSION "\n"); }

bool IsConnectionStringArgument(const QString& argument) {
  // For example, "provider=SQLite" counts because the case is ignored, "a=b;c" counts because it
  // holds both characters, and "my=file.db" does not count, so it is opened as a file name.
  return argument.startsWith(QStringLiteral("Provider="), Qt::CaseInsensitive) ||
         (argument.contains(u'=') && argument.contains(u';'));
}

std::string ConnectionStringForFile(const QString& path) {
  // No Provider= entry: the data layer chooses the provider that recognises
  // the file's content.
  return "Data Source=" + ConnectionString::Quote(ArgumentBytes(path));
}

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Shows this help and exits."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Shows the version and exits."));
  const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                        QStringLiteral("Reads the password from a file."),
                                        QStringLiteral("file"));
  const QCommandLineOption passwordStdin(QStringLiteral("password-stdin"),
                                         QStringLiteral("Reads the password from stdin."));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(passwordFile);
  const QCommandLineOption listTables(QStringLiteral("list-tables"),
                                      QStringLiteral("Prints the database's tables."));
  const QCommandLineOption table(QStringLiteral("table"), QStringLiteral("Opens that table."),
                                 QStringLiteral("name"));
  const QCommandLineOption exportCsv(QStringLiteral("export-csv"),
                                     QStringLiteral("Writes the table to a CSV file."),
                                     QStringLiteral("file"));
  parser.addOption(passwordStdin);
  parser.addOption(listTables);
  parser.addOption(table);
  parser.addOption(exportCsv);
  const QCommandLineOption describe(QStringLiteral("describe"),
                                    QStringLiteral("Prints what the table is."));
  parser.addOption(describe);
  // parse, unlike process, neither prints nor exits on an error, and isSet still answers for the
  // known options after a failure, so "-h --bogus" still gives help.
  const bool parsed = parser.parse(arguments);

  CommandLine result;
  // Help is checked before version, so "rowdesk -h -v" prints the help text.
  if (parser.isSet(help)) {
    result.action = CommandLine::Action::kHelp;
    result.text = HelpText();
    return result;
  }
  if (parser.isSet(version)) {
    result.action = CommandLine::Action::kVersion;
    result.text = VersionText();
    return result;
  }
  // Resetting result drops any connection string or table already stored, so an error carries only
  // kError and its text; the lambda returns the result so that each caller can write return
  // refuse(...).
  auto refuse = [&result](const QString& message) {
    result = CommandLine{};
    result.action = CommandLine::Action::kError;
    result.text = UsageError(message);
    return result;
  };
  if (!parsed) return refuse(parser.errorText());
  const QStringList positional = parser.positionalArguments();
  // For example, "rowdesk db t extra" is refused here, before the first argument is read.
  if (positional.size() > 2)
    return refuse(QStringLiteral("more than a database and a table given"));
  if (!positional.isEmpty()) {
    const QString& argument = positional.front();
    // This error does not go through refuse, so its text has no "Try 'rowdesk --help'" line;
    // nothing has been stored in result yet.
    if (argument.isEmpty()) {
      result.action = CommandLine::Action::kError;
      result.text = QStringLiteral("rowdesk: the database name is empty\n");
      return result;
    }
    const std::string text = ArgumentBytes(argument);
    // The URI form is tried first, so a URI whose query holds '=' and ';' is not taken for a
    // connection string by IsConnectionStringArgument.
    if (std::optional<std::string> server = ArgumentConnectionString(text)) {
      result.connectionString = std::move(*server);
      // The check runs on the converted string, so a password written inside the URI is refused as
      // well; the message is a constant and never repeats the password.
      if (GivesServerPassword(*result.connectionString)) {
        return refuse(QString::fromUtf8(kPasswordOnTheLine));
      }
    } else if (IsConnectionStringArgument(argument)) {
      // The string is checked before it is stored; a refused string would be dropped by refuse
      // anyway.
      if (GivesServerPassword(text)) return refuse(QString::fromUtf8(kPasswordOnTheLine));
      result.connectionString = text;
    } else {
      // Anything else is a file name, whether or not the file exists; opening it reports a missing
      // file.
      result.connectionString = ConnectionStringForFile(argument);
    }
  }

  // A table comes either as the second positional argument or with --table, never both.
  if (positional.size() == 2 || parser.isSet(table)) {
    if (positional.size() == 2 && parser.isSet(table)) {
      return refuse(QStringLiteral("the table is given twice (as an argument and with --table)"));
    }
    // values counts repeats, so "--table a --table b" is refused instead of one of the names being
    // picked silently.
    if (parser.values(table).size() > 1) {
      return refuse(QStringLiteral("--table is given more than once"));
    }
    const QString name = positional.size() == 2 ? positional[1] : parser.value(table);
    if (name.isEmpty()) return refuse(QStringLiteral("the table name is empty"));
    // For example, "rowdesk --table t" alone is refused, because a table from the line is never
    // combined with the description's database.
    if (!result.connectionString) {
      return refuse(QStringLiteral("a table needs a database on the command line"));
    }
    result.tableName = ArgumentBytes(name);
  }
  // The script actions each overwrite result.action, and the checks in each block refuse the
  // combinations, so at most one of them survives.
  if (parser.isSet(listTables)) {
    // result.tableName is already set by this point when a table came from either source.
    if (result.tableName) return refuse(QStringLiteral("--list-tables takes no table"));
    if (!result.connectionString) {
      return refuse(QStringLiteral("--list-tables needs a database on the command line"));
    }
    result.action = CommandLine::Action::kListTables;
  }
  if (parser.isSet(exportCsv)) {
    if (parser.isSet(listTables)) {
      return refuse(QStringLiteral("--export-csv and --list-tables cannot be used together"));
    }
    if (parser.values(exportCsv).size() > 1) {
      return refuse(QStringLiteral("--export-csv is given more than once"));
    }
    result.exportPath = parser.value(exportCsv);
    // exportPath is stored before this check, but refuse clears it again.
    if (result.exportPath.isEmpty()) return refuse(QStringLiteral("the CSV file name is empty"));
    if (!result.connectionString) {
      return refuse(QStringLiteral("--export-csv needs a database on the command line"));
    }
    // The table stays optional here; without one the export uses the table "test", as the help
    // text says.
    result.action = CommandLine::Action::kExportCsv;
  }

  if (parser.isSet(describe)) {
    // The conflicting option is named in the message, and --list-tables is named first when both
    // are on the line.
    if (parser.isSet(listTables) || parser.isSet(exportCsv)) {
      return refuse(parser.isSet(listTables)
                        ? QStringLiteral("--describe and --list-tables cannot be used together")
                        : QStringLiteral("--describe and --export-csv cannot be used together"));
    }
    if (!result.connectionString) {
      return refuse(QStringLiteral("--describe needs a database on the command line"));
    }
    // --describe needs a table of its own; it does not fall back to "test" as --export-csv does.
    if (!result.tableName) return refuse(QStringLiteral("--describe needs a table"));
    result.action = CommandLine::Action::kDescribe;
  }

  const bool fromFile = parser.isSet(passwordFile);
  const bool fromStdin = parser.isSet(passwordStdin);
  // Without a password option the result is returned as it is, and passwordInput stays kNone.
  if (!fromFile && !fromStdin) return result;
  // The option name is chosen before the conflict check; when both options are set, the conflict
  // message below names both of them anyway.
  const QString option =
      fromFile ? QStringLiteral("--password-file") : QStringLiteral("--password-stdin");
  if (fromFile && fromStdin) {
    return refuse(QStringLiteral("--password-file and --password-stdin cannot be used together"));
  }
  if (fromFile && parser.values(passwordFile).size() > 1) {
    return refuse(QStringLiteral("--password-file is given more than once"));
  }
  if (!result.connectionString) {
    return refuse(option + QStringLiteral(" needs a database on the command line"));
  }
  // This applies to every engine: a file database's connection string that carries a password is
  // refused here, while a server's was already refused above.
  if (GivesPassword(*result.connectionString)) {
    return refuse(QStringLiteral("the connection string already gives a password (Password= or "
                                 "PWD=); it cannot be used with ") +
                  option);
  }
  if (fromFile) {
    result.passwordInput = CommandLine::PasswordInput::kFile;
    result.passwordFile = parser.value(passwordFile);
    // For example, "--password-file=" gives an empty value and is refused; the path stored just
    // before is cleared by refuse.
    if (result.passwordFile.isEmpty())
      return refuse(QStringLiteral("the password file name is empty"));
  } else {
    result.passwordInput = CommandLine::PasswordInput::kStandardInput;
  }
  return result;
}

}  // namespace rowdesk
