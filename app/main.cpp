// rowdesk: shows the table "test" of a database in a grid.
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/application.h"
#include "app/command_line.h"
#include "app/engine_libraries.h"
#include "app/password_input.h"
#include "app/session_end_watcher.h"
#include "app/startup.h"

namespace {

// Prints `text` to `stream` as UTF-8.
void Print(const QString& text, std::FILE* stream) {
  std::fputs(text.toUtf8().constData(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  rowdesk::BlockSessionEndSignals();

  // --help and --version need no display: answer them before the GUI starts.
  QStringList rawArguments;
  for (int i = 0; i < argc; ++i) rawArguments << QString::fromLocal8Bit(argv[i]);
  const rowdesk::CommandLine early = rowdesk::ParseCommandLine(rawArguments);
  if (early.action == rowdesk::CommandLine::Action::kHelp ||
      early.action == rowdesk::CommandLine::Action::kVersion) {
    Print(early.text, stdout);
    return 0;
  }

  // Initialised first and shut down last, after every connection is closed.
  const rowdesk::EngineLibraries engines;
  rowdesk::Application app(argc, argv);

  // The toolkit has taken its own options (-platform, ...) off the line.
  const rowdesk::CommandLine commandLine = rowdesk::ParseCommandLine(app.arguments());
  if (commandLine.action == rowdesk::CommandLine::Action::kError) {
    Print(commandLine.text, stderr);
    return 2;
  }

  rowdesk::StartOptions options;
  options.connectionString = commandLine.connectionString;
  if (commandLine.passwordInput != rowdesk::CommandLine::PasswordInput::kNone) {
    rowdesk::PasswordReading reading =
        commandLine.passwordInput == rowdesk::CommandLine::PasswordInput::kFile
            ? rowdesk::ReadPasswordFile(commandLine.passwordFile)
            : rowdesk::ReadPasswordLine(STDIN_FILENO, QStringLiteral("the standard input"));
    if (!reading.password) {
      Print(QStringLiteral("rowdesk: ") + reading.error + QStringLiteral("\n"), stderr);
      return 2;
    }
    options.password = std::make_shared<rowdesk::Secret>(std::move(*reading.password));
  }

  const rowdesk::SessionEndWatcher sessionEnd([&app] { app.EndSession(); });
  return rowdesk::RunRowdesk(app, options);
}
