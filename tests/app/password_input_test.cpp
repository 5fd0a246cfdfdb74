// Reading the database password for scripts: the first line of a file, or of
// the standard input (here a real pipe), without its line break.
#include "app/password_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

// What the input holds, and the password read (or a piece of the error).
struct InputCase {
  std::string bytes;
  const char* password;  // null when the input is refused
  const char* error;
};

const InputCase kInputCases[] = {
    {"Sesame-42\n", "Sesame-42", nullptr},
    {"Sesame-42", "Sesame-42", nullptr},
    {"Sesame-42\r\n", "Sesame-42", nullptr},
    {"Sesame-42\nsecond line\n", "Sesame-42", nullptr},
    {" spaced out \n", " spaced out ", nullptr},
    {"P\xc3\xa4ssw\xc3\xb6rd\n", "P\xc3\xa4ssw\xc3\xb6rd", nullptr},
    {"\n", "", nullptr},
    {"\nSesame-42\n", "", nullptr},
    {std::string(kMaxPasswordBytes + 1, 'x') + "\n", nullptr, "is longer than 1024 bytes"},
    {"", nullptr, "holds no password"},
};

class PasswordInputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Write(const char* name, const std::string& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
  }

  static void Expect(const PasswordReading& reading, const InputCase& c) {
    if (c.password != nullptr) {
      ASSERT_TRUE(reading.password.has_value()) << reading.error.toStdString();
      EXPECT_EQ(reading.password->View(), c.password);
      EXPECT_TRUE(reading.error.isEmpty());
    } else {
      EXPECT_FALSE(reading.password.has_value());
      EXPECT_TRUE(reading.error.contains(QString::fromUtf8(c.error)))
          << reading.error.toStdString();
      EXPECT_FALSE(reading.error.contains("xxxx")) << "the refused line is not repeated";
    }
  }

  QTemporaryDir dir_;
};

TEST_F(PasswordInputTest, TheFirstLineOfAFileIsThePassword) {
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    const QString path = Write("pw.txt", c.bytes);
    const PasswordReading reading = ReadPasswordFile(path);
    Expect(reading, c);
    if (c.error != nullptr) {
      EXPECT_TRUE(reading.error.contains("the password file '" + path + "'"))
          << reading.error.toStdString();
    }
  }
}

TEST_F(PasswordInputTest, OneLineOfAPipeIsThePasswordAndTheRestStaysInIt) {
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string after = "rest of the input";
    const std::string bytes = c.bytes.find('\n') != std::string::npos ? c.bytes + after : c.bytes;
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    const PasswordReading reading = ReadPasswordLine(ends[0], "the standard input");
    Expect(reading, c);
    if (c.error != nullptr) {
      EXPECT_TRUE(reading.error.contains("the standard input")) << reading.error.toStdString();
    } else if (c.bytes.find('\n') != std::string::npos) {
      // Nothing past the first line break was taken.
      const std::string firstLine = c.bytes.substr(0, c.bytes.find('\n') + 1);
      std::string rest(bytes.size(), '\0');
      const ssize_t got = ::read(ends[0], rest.data(), rest.size());
      ASSERT_GE(got, 0);
      rest.resize(static_cast<std::size_t>(got));
      EXPECT_EQ(rest, bytes.substr(firstLine.size()));
    }
    ::close(ends[0]);
  }
}

TEST_F(PasswordInputTest, AFileThatCannotBeReadIsAClearError) {
  struct Unreadable {
    QString path;
    const char* error;
  };
  const Unreadable cases[] = {
      {dir_.filePath("missing.txt"), "No such file or directory"},
      {dir_.path(), "Is a directory"},
  };
  for (const Unreadable& c : cases) {
    const PasswordReading reading = ReadPasswordFile(c.path);
    EXPECT_FALSE(reading.password.has_value());
    EXPECT_TRUE(reading.error.contains("the password file '" + c.path + "'"))
        << reading.error.toStdString();
    EXPECT_TRUE(reading.error.contains(c.error)) << reading.error.toStdString();
  }
}

}  // namespace
}  // namespace rowdesk
