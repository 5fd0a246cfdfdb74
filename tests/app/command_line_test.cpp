#include "app/command_line.h"

#include <gtest/gtest.h>

#include "data/connection_string.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

using Action = CommandLine::Action;

CommandLine Parse(QStringList arguments) {
  arguments.prepend("rowdesk");
  return ParseCommandLine(arguments);
}

TEST(CommandLineTest, WithoutArgumentsTheDescriptionsDatabaseIsUsed) {
  const CommandLine line = Parse({});
  EXPECT_EQ(line.action, Action::kRun);
  EXPECT_FALSE(line.connectionString.has_value());
}

TEST(CommandLineTest, HelpAndVersionWinOverEverythingElse) {
  for (const QStringList& arguments :
       {QStringList{"--help"}, QStringList{"-h"}, QStringList{"x.sqlite", "--help", "--bogus"}}) {
    const CommandLine line = Parse(arguments);
    EXPECT_EQ(line.action, Action::kHelp) << arguments.join(' ').toStdString();
    EXPECT_TRUE(line.text.startsWith("Usage: rowdesk [options] [database]\n"));
  }
  for (const QStringList& arguments : {QStringList{"--version"}, QStringList{"-v", "--bogus"}}) {
    const CommandLine line = Parse(arguments);
    EXPECT_EQ(line.action, Action::kVersion);
    EXPECT_EQ(line.text, "rowdesk 1.0.0.0\n");
  }
  EXPECT_EQ(VersionText(), "rowdesk 1.0.0.0\n");
}

TEST(CommandLineTest, RefusesUnknownOptionsAndSecondDatabases) {
  const CommandLine unknown = Parse({"--bogus"});
  EXPECT_EQ(unknown.action, Action::kError);
  EXPECT_TRUE(unknown.text.contains("bogus")) << unknown.text.toStdString();
  EXPECT_EQ(Parse({"a.sqlite", "b.sqlite"}).action, Action::kError);
  EXPECT_EQ(Parse({""}).action, Action::kError);
}

struct ArgumentCase {
  const char* argument;
  const char* connectionString;
};

class DatabaseArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(DatabaseArgumentTest, BecomesTheConnectionString) {
  const CommandLine line = Parse({QString::fromUtf8(GetParam().argument)});
  ASSERT_EQ(line.action, Action::kRun);
  ASSERT_TRUE(line.connectionString.has_value());
  EXPECT_EQ(*line.connectionString, GetParam().connectionString);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseArgumentTest,
    ::testing::Values(
        // A file: its content picks the provider.
        ArgumentCase{"db1.sqlite", "Data Source=db1.sqlite"},
        ArgumentCase{"/data/村名.db", "Data Source=/data/村名.db"},
        ArgumentCase{"with=equals.db", "Data Source=with=equals.db"},
        // A connection string stays as it is.
        ArgumentCase{"Provider=SQLite;Data Source=x.db", "Provider=SQLite;Data Source=x.db"},
        ArgumentCase{"provider=sqlite", "provider=sqlite"},
        ArgumentCase{"Data Source=x.db;Mode=Read", "Data Source=x.db;Mode=Read"}));

TEST(DatabaseArgumentTest, AFileNameThatNeedsQuotesReadsBackUnchanged) {
  for (const char* path : {"a;b.db", "'quoted'.db", " lead.db", "semi;and'quote\".db"}) {
    const std::string text = ConnectionStringForFile(QString::fromUtf8(path));
    const auto source = ConnectionString::Parse(text).Get("Data Source");
    ASSERT_TRUE(source.has_value()) << text;
    EXPECT_EQ(*source, path) << text;
    EXPECT_FALSE(ConnectionString::Parse(text).Get("Provider").has_value());
  }
}

TEST(DatabaseArgumentTest, TellsConnectionStringsFromFileNames) {
  EXPECT_TRUE(IsConnectionStringArgument("Provider=SQLite"));
  EXPECT_TRUE(IsConnectionStringArgument("PROVIDER=x;"));
  EXPECT_TRUE(IsConnectionStringArgument("a=b;c=d"));
  EXPECT_FALSE(IsConnectionStringArgument("a=b.db"));
  EXPECT_FALSE(IsConnectionStringArgument("a;b.db"));
  EXPECT_FALSE(IsConnectionStringArgument("db1.sqlite"));
}

}  // namespace
}  // namespace rowdesk
