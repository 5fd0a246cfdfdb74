#include "app/password_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rowdesk {

namespace {

// The error names the password's source, a file name that may be a URI
// given by mistake: its password is left out.
PasswordReading Failed(const QString& error) {
  PasswordReading reading;
  reading.error = QString::fromStdString(WithoutUriPasswords(error.toStdString()));
  return reading;
}

QString SystemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

PasswordReading ReadPasswordLine(int fd, const QString& source) {
  Secret line;
  bool readAny = false;
  for (;;) {
    char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed(
          QStringLiteral("cannot read the password from %1: %2").arg(source, SystemError(errno)));
    }
    if (got == 0 || byte == '\n') {
      readAny = readAny || got != 0;
      break;
    }
    readAny = true;
    if (line.View().size() >= static_cast<std::size_t>(kMaxPasswordBytes)) {
      return Failed(QStringLiteral("the password in %1 is longer than %2 bytes")
                        .arg(source)
                        .arg(kMaxPasswordBytes));
    }
    line.Append(byte);
    byte = 0;
  }
  if (!readAny) return Failed(QStringLiteral("%1 holds no password").arg(source));
  // A line that ends in "\r\n" (a file written on another system) ends
  // before the '\r'.
  if (!line.View().empty() && line.View().back() == '\r') {
    Secret trimmed(line.View().substr(0, line.View().size() - 1));
    line = std::move(trimmed);
  }
  PasswordReading reading;
  reading.password = std::move(line);
  return reading;
}

PasswordReading ReadPasswordFile(const QString& path) {
  const QString source = QStringLiteral("the password file '%1'").arg(path);
  const QByteArray name = path.toLocal8Bit();
  int fd = -1;
  do {
    fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return Failed(QStringLiteral("cannot open %1: %2").arg(source, SystemError(errno)));
  }
  PasswordReading reading = ReadPasswordLine(fd, source);
  ::close(fd);
  return reading;
}

}  // namespace rowdesk
