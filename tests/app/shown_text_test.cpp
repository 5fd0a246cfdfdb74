// Names the program did not write: their bytes kept exactly from the command
// line on, and shown with every byte visible and their writing direction
// kept to themselves.
#include "app/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "data/connection_string.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

QStringList Arguments(const std::vector<std::string>& bytes) {
  std::vector<const char*> argv;
  for (const std::string& argument : bytes) argv.push_back(argument.c_str());
  return ArgumentsFrom(static_cast<int>(argv.size()), argv.data());
}

// Every argument comes back byte for byte, valid UTF-8 or not; valid UTF-8
// reads as the text it is.
TEST(ShownText, ArgumentsKeepTheirBytes) {
  const std::vector<std::string> arguments = {
      "plain",
      "t\xff",
      "\xe6\x9d\x91\xe5\x90\x8d",          // 村名
      "\xf0\x9f\x98\x80 emoji",            // a character beyond the first plane
      "\xc0\xaf overlong",                 // an overlong '/'
      "\xed\xa0\x80 surrogate",            // a surrogate written as UTF-8
      "\xe6\x9d cut short",                // a sequence cut short
      "\xf4\x90\x80\x80 beyond",           // beyond U+10FFFF
      std::string("\x80\xbf\xfe\xff", 4),  // stray continuation and never-valid bytes
  };
  const QStringList read = Arguments(arguments);
  ASSERT_EQ(read.size(), static_cast<qsizetype>(arguments.size()));
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    EXPECT_EQ(ArgumentBytes(read[static_cast<qsizetype>(i)]), arguments[i]) << i;
  }
  EXPECT_EQ(read[2], QString::fromUtf8("村名"));
  EXPECT_EQ(read[3], QString::fromUtf8("\xf0\x9f\x98\x80 emoji"));
  // Every byte value alone, too.
  for (int byte = 1; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(ArgumentBytes(Arguments({one})[0]), one) << byte;
  }
}

// A table or file named on the command line reaches the database with the
// bytes of the line.
TEST(ShownText, TheCommandLineHandsOnTheBytesOfItsNames) {
  const CommandLine line = ParseCommandLine(Arguments({"rowdesk", "shop\xfe.sqlite", "t\xff"}));
  ASSERT_EQ(line.action, CommandLine::Action::kRun);
  ASSERT_TRUE(line.tableName.has_value());
  EXPECT_EQ(*line.tableName, "t\xff");
  ASSERT_TRUE(line.connectionString.has_value());
  EXPECT_EQ(ConnectionString::Parse(*line.connectionString).Get("Data Source"),
            std::optional<std::string>("shop\xfe.sqlite"));
}

TEST(ShownText, OddBytesAndControlsAreShownVisibly) {
  struct Case {
    std::string bytes;
    QString shown;
  };
  const Case cases[] = {
      {"orders", "orders"},
      {"t\xff", "t\\xFF"},
      {"a\tb\nc\x7f", "a\\x09b\\x0Ac\\x7F"},
      {"\xc2\x85next line", "\\xC2\\x85next line"},  // a C1 control, both its bytes
      {"\xe6\x9d\x91\xe5\x90\x8d", QString::fromUtf8("村名")},
      {"\xe6\x9d", "\\xE6\\x9D"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownBytes(c.bytes), c.shown) << c.bytes;
  // Two names that differ only in a byte that is not UTF-8 never look alike.
  EXPECT_NE(ShownBytes("t\xfe"), ShownBytes("t\xff"));
}

TEST(ShownText, ANameThatCouldTurnTheTextAroundItIsIsolated) {
  const QString fsi(QChar(0x2068));
  const QString pdi(QChar(0x2069));
  struct Case {
    QString name;
    QString shown;
  };
  const Case cases[] = {
      {"orders", "orders"},
      {"order lines (2024)", "order lines (2024)"},
      {QString::fromUtf8("村名"), QString::fromUtf8("村名")},
      {QString::fromUtf8("שלום"), fsi + QString::fromUtf8("שלום") + pdi},
      {QString("x") + QChar(0x202E) + "gnp.exe", fsi + "x" + QChar(0x202E) + "gnp.exe" + pdi},
      // Its own pop cannot end the isolation early.
      {QString("a") + QChar(0x2069) + QChar(0x202E) + "b",
       fsi + "a<U+2069>" + QChar(0x202E) + "b" + pdi},
  };
  for (const Case& c : cases) EXPECT_EQ(IsolatedName(c.name), c.shown) << c.name.toStdString();
}

TEST(ShownText, DirectionControlsInAMessageAreShown) {
  EXPECT_EQ(WithDirectionControlsShown(QString("no such table: x") + QChar(0x202E) + "gnp.exe"),
            "no such table: x<U+202E>gnp.exe");
  EXPECT_EQ(WithDirectionControlsShown(QString::fromUtf8("no such table: שלום")),
            QString::fromUtf8("no such table: שלום"));
}

}  // namespace
}  // namespace rowdesk
