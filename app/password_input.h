// Reading a database password given for scripts: the first line of a file
// (--password-file) or of the standard input (--password-stdin).
#pragma once

#include <QString>

#include <optional>

#include "data/secret.h"

namespace rowdesk {

// A password that was read, or why none could be.
struct PasswordReading {
  // Set when the line was read: its bytes without the line break ("\n" or
  // "\r\n"); an empty line gives an empty password.
  std::optional<Secret> password;
  // Otherwise the error, in a line for the standard error output (without
  // the program's name and the line break). It never holds the password.
  QString error;
};

// The longest password line read, in bytes.
inline constexpr int kMaxPasswordBytes = 1024;

// Reads the first line of the file at `path`. An empty file, a file that
// cannot be opened or read and a first line longer than kMaxPasswordBytes
// are errors naming the file.
PasswordReading ReadPasswordFile(const QString& path);

// Reads one line from the open descriptor `fd` (the standard input is 0),
// byte by byte, so that nothing after the line is taken from it. `source`
// names the input in errors ("the standard input").
PasswordReading ReadPasswordLine(int fd, const QString& source);

}  // namespace rowdesk
