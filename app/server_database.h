// What the application shows of a database given by the command line,
// without connecting: the label that names it in the window's title. For a
// database on a server the label is its engine's (Engine::DatabaseLabel,
// which follows the engine's own reading of the string); this side only
// shows it, and never keeps a password it sees.
#pragma once

#include <QString>

#include <string>

namespace rowdesk {

// What the window shows of a database given by the command line: for a
// database on a server, the label its engine gives; for a file, the file's
// name; for any other connection string, the string without its secrets. A
// URI's password is never shown (see WithoutUriPasswords). Empty for text
// that is no connection string.
QString DatabaseLabel(const std::string& connectionString);

}  // namespace rowdesk
