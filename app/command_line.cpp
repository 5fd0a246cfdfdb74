#include "app/command_line.h"

#include <QCommandLineParser>

#include "data/connection_string.h"

#ifndef ROWDESK_VERSION
#error "ROWDESK_VERSION must be defined by the build"
#endif

namespace rowdesk {

namespace {

QString HelpText() {
  return QStringLiteral(
      "Usage: rowdesk [options] [database]\n"
      "Shows the table \"test\" of a database in a grid, for browsing and editing.\n"
      "\n"
      "Options:\n"
      "  -h, --help     Shows this help and exits.\n"
      "  -v, --version  Shows the version and exits.\n"
      "\n"
      "Arguments:\n"
      "  database       A database file, or a connection string such as\n"
      "                 \"Provider=SQLite;Data Source=db1.sqlite\".\n"
      "                 Without it, db1.sqlite in the current directory is opened.\n");
}

}  // namespace

QString VersionText() { return QStringLiteral("rowdesk " ROWDESK_VERSION "\n"); }

bool IsConnectionStringArgument(const QString& argument) {
  return argument.startsWith(QStringLiteral("Provider="), Qt::CaseInsensitive) ||
         (argument.contains(u'=') && argument.contains(u';'));
}

std::string ConnectionStringForFile(const QString& path) {
  // No Provider= entry: the data layer chooses the provider that recognises
  // the file's content.
  return "Data Source=" + ConnectionString::Quote(path.toStdString());
}

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Shows this help and exits."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Shows the version and exits."));
  parser.addOption(help);
  parser.addOption(version);
  const bool parsed = parser.parse(arguments);

  CommandLine result;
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
  if (!parsed) {
    result.action = CommandLine::Action::kError;
    result.text = QStringLiteral("rowdesk: ") + parser.errorText() +
                  QStringLiteral("\nTry 'rowdesk --help'.\n");
    return result;
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    result.action = CommandLine::Action::kError;
    result.text = QStringLiteral("rowdesk: more than one database given\nTry 'rowdesk --help'.\n");
    return result;
  }
  if (positional.size() == 1) {
    const QString& argument = positional.front();
    if (argument.isEmpty()) {
      result.action = CommandLine::Action::kError;
      result.text = QStringLiteral("rowdesk: the database name is empty\n");
      return result;
    }
    result.connectionString = IsConnectionStringArgument(argument)
                                  ? argument.toStdString()
                                  : ConnectionStringForFile(argument);
  }
  return result;
}

}  // namespace rowdesk
