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
    EXPECT_TRUE(line.text.startsWith("Usage: rowdesk [options] [database [table]]\n"));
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
  EXPECT_EQ(Parse({"a.sqlite", "b", "c"}).action, Action::kError);
  EXPECT_EQ(Parse({""}).action, Action::kError);
}

// The table to open: the argument after the database, or --table; never
// both, never without a database.
TEST(CommandLineTest, TheTableComesAfterTheDatabaseOrWithTable) {
  struct Case {
    QStringList arguments;
    const char* table;  // null: refused
  };
  const Case cases[] = {
      {{"shop.sqlite", "customers"}, "customers"},
      {{"--table", "Order Lines", "shop.sqlite"}, "Order Lines"},
      {{"shop.sqlite", "--table=main.orders"}, "main.orders"},
      {{"Provider=SQLite;Data Source=shop.sqlite", "t; DROP TABLE t"}, "t; DROP TABLE t"},
      {{"--table", "customers"}, nullptr},
      {{"shop.sqlite", "customers", "--table", "orders"}, nullptr},
      {{"shop.sqlite", "--table", "a", "--table", "b"}, nullptr},
      {{"shop.sqlite", ""}, nullptr},
      {{"--list-tables", "shop.sqlite", "customers"}, nullptr},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.arguments);
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    if (c.table == nullptr) {
      EXPECT_EQ(line.action, Action::kError);
      continue;
    }
    EXPECT_EQ(line.action, Action::kRun);
    EXPECT_EQ(line.tableName, std::optional<std::string>(c.table));
    EXPECT_TRUE(line.connectionString.has_value());
  }
  EXPECT_FALSE(Parse({"shop.sqlite"}).tableName.has_value());
}

// --export-csv FILE: the database is needed, the table is the second
// argument or --table (none: the caller's default), and the file is never
// empty; the password options work with it as with --list-tables.
TEST(CommandLineTest, ExportCsvTakesTheFileTheDatabaseAndTheTable) {
  struct Case {
    QStringList arguments;
    const char* file;   // null: refused
    const char* table;  // null: none named
    const char* error;  // for a refused line, a piece of its text
  };
  const Case cases[] = {
      {{"--export-csv", "out.csv", "shop.sqlite"}, "out.csv", nullptr, nullptr},
      {{"--export-csv", "out.csv", "shop.sqlite", "Order Lines"}, "out.csv", "Order Lines", {}},
      {{"shop.sqlite", "--export-csv=a b.csv", "--table", "t"}, "a b.csv", "t", nullptr},
      {{"--export-csv", "-", "shop.sqlite"}, "-", nullptr, nullptr},
      {{"--password-stdin", "--export-csv", "o.csv", "db.accdb"}, "o.csv", nullptr, nullptr},
      {{"--export-csv", "out.csv"}, nullptr, nullptr, "needs a database"},
      {{"--export-csv", "", "shop.sqlite"}, nullptr, nullptr, "file name is empty"},
      {{"--export-csv=", "shop.sqlite"}, nullptr, nullptr, "file name is empty"},
      {{"shop.sqlite", "--export-csv"}, nullptr, nullptr, "export-csv"},
      {{"--export-csv", "a", "--export-csv", "b", "s.sqlite"}, nullptr, nullptr, "more than once"},
      {{"--export-csv", "a", "--list-tables", "s.sqlite"}, nullptr, nullptr, "together"},
      {{"--export-csv", "a", "s.sqlite", "t", "--table", "u"}, nullptr, nullptr, "twice"},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.arguments);
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    if (c.file == nullptr) {
      EXPECT_EQ(line.action, Action::kError);
      EXPECT_TRUE(line.text.contains(c.error)) << line.text.toStdString();
      EXPECT_TRUE(line.exportPath.isEmpty());
      continue;
    }
    EXPECT_EQ(line.action, Action::kExportCsv);
    EXPECT_EQ(line.exportPath, c.file);
    EXPECT_TRUE(line.connectionString.has_value());
    EXPECT_EQ(line.tableName, c.table ? std::optional<std::string>(c.table) : std::nullopt);
  }
  EXPECT_EQ(Parse({"--password-stdin", "--export-csv", "o.csv", "db.accdb"}).passwordInput,
            CommandLine::PasswordInput::kStandardInput);
  EXPECT_TRUE(Parse({"--help"}).text.contains("--export-csv <file>"));
}

// --describe: the database and the table are both needed (the table as the
// second argument or with --table); it goes with no other command, and the
// password options work with it as with --list-tables.
TEST(CommandLineTest, DescribeTakesTheDatabaseAndTheTable) {
  struct Case {
    QStringList arguments;
    const char* table;  // null: refused
    const char* error;  // for a refused line, a piece of its text
  };
  const Case cases[] = {
      {{"--describe", "shop.sqlite", "Order Lines"}, "Order Lines", nullptr},
      {{"shop.sqlite", "--describe", "--table=main.orders"}, "main.orders", nullptr},
      {{"--password-stdin", "--describe", "db.accdb", "Orders"}, "Orders", nullptr},
      {{"--describe", "shop.sqlite"}, nullptr, "--describe needs a table"},
      {{"--describe"}, nullptr, "--describe needs a database"},
      {{"--describe", "shop.sqlite", ""}, nullptr, "table name is empty"},
      {{"--describe", "--list-tables", "shop.sqlite"}, nullptr, "together"},
      {{"--describe", "--export-csv", "o.csv", "shop.sqlite", "t"}, nullptr, "together"},
      {{"--describe", "s.sqlite", "t", "--table", "u"}, nullptr, "twice"},
      {{"--describe", "s.sqlite", "t", "u"}, nullptr, "more than a database and a table"},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.arguments);
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    if (c.table == nullptr) {
      EXPECT_EQ(line.action, Action::kError);
      EXPECT_TRUE(line.text.contains(c.error)) << line.text.toStdString();
      continue;
    }
    EXPECT_EQ(line.action, Action::kDescribe);
    EXPECT_TRUE(line.connectionString.has_value());
    EXPECT_EQ(line.tableName, std::optional<std::string>(c.table));
  }
  EXPECT_EQ(Parse({"--password-stdin", "--describe", "db.accdb", "Orders"}).passwordInput,
            CommandLine::PasswordInput::kStandardInput);
  const QString help = Parse({"--help"}).text;
  EXPECT_TRUE(help.contains("--describe")) << help.toStdString();
  EXPECT_TRUE(help.contains("a tab \\t")) << help.toStdString();
}

// The options that read the database's password for scripts: where the
// password comes from, or the usage error (a piece of its text).
struct PasswordOptionCase {
  QStringList arguments;
  CommandLine::PasswordInput input;
  const char* file;   // for kFile
  const char* error;  // for a refused line: a piece of the text, else null
};

class PasswordOptionTest : public ::testing::TestWithParam<PasswordOptionCase> {};

// The start of the usage error for a PostgreSQL password on the line.
constexpr const char* kPasswordRefused =
    "rowdesk: the password is not taken from the command line, where other users can read it; "
    "use ~/.pgpass, PGPASSFILE";

TEST_P(PasswordOptionTest, SaysWhereThePasswordComesFromOrRefusesTheLine) {
  const PasswordOptionCase& c = GetParam();
  const CommandLine line = Parse(c.arguments);
  if (c.error != nullptr) {
    EXPECT_EQ(line.action, Action::kError);
    EXPECT_TRUE(line.text.startsWith("rowdesk: ")) << line.text.toStdString();
    EXPECT_TRUE(line.text.contains(QString::fromUtf8(c.error))) << line.text.toStdString();
    EXPECT_TRUE(line.text.endsWith("\nTry 'rowdesk --help'.\n")) << line.text.toStdString();
    EXPECT_EQ(line.passwordInput, CommandLine::PasswordInput::kNone);
    EXPECT_FALSE(line.connectionString.has_value());
    // A refused line never repeats a password it held.
    EXPECT_FALSE(line.text.contains("Sesame")) << line.text.toStdString();
    return;
  }
  ASSERT_EQ(line.action, Action::kRun) << line.text.toStdString();
  EXPECT_EQ(line.passwordInput, c.input);
  EXPECT_EQ(line.passwordFile, QString::fromUtf8(c.file));
  ASSERT_TRUE(line.connectionString.has_value());
}

using Input = CommandLine::PasswordInput;

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordOptionTest,
    ::testing::Values(
        PasswordOptionCase{{"locked.mdb"}, Input::kNone, "", nullptr},
        PasswordOptionCase{
            {"--password-file", "pw.txt", "locked.mdb"}, Input::kFile, "pw.txt", nullptr},
        PasswordOptionCase{
            {"locked.mdb", "--password-file=/run/pw"}, Input::kFile, "/run/pw", nullptr},
        PasswordOptionCase{{"--password-stdin", "locked.mdb"}, Input::kStandardInput, "", nullptr},
        PasswordOptionCase{{"--password-stdin", "Provider=MDB;Data Source=locked.mdb"},
                           Input::kStandardInput,
                           "",
                           nullptr},
        // Keys that only end in "Password" give no database password.
        PasswordOptionCase{{"--password-stdin", "Data Source=a.mdb;Database Password=x"},
                           Input::kStandardInput,
                           "",
                           nullptr},
        PasswordOptionCase{{"--password-file", "pw.txt", "--password-stdin", "locked.mdb"},
                           Input::kNone,
                           "",
                           "cannot be used together"},
        PasswordOptionCase{{"--password-file", "a", "--password-file", "b", "locked.mdb"},
                           Input::kNone,
                           "",
                           "more than once"},
        PasswordOptionCase{{"--password-file", "pw.txt"},
                           Input::kNone,
                           "",
                           "--password-file needs a database on the command line"},
        PasswordOptionCase{{"--password-stdin"},
                           Input::kNone,
                           "",
                           "--password-stdin needs a database on the command line"},
        PasswordOptionCase{{"--password-file", "", "locked.mdb"},
                           Input::kNone,
                           "",
                           "the password file name is empty"},
        PasswordOptionCase{{"locked.mdb", "--password-file"},
                           Input::kNone,
                           "",
                           "Missing value after '--password-file'"},
        PasswordOptionCase{{"--password-stdin", "Data Source=locked.mdb;Password=Sesame"},
                           Input::kNone,
                           "",
                           "already gives a password"},
        PasswordOptionCase{{"--password-file", "pw.txt", "Data Source=locked.mdb;pwd=Sesame"},
                           Input::kNone,
                           "",
                           "already gives a password"},
        PasswordOptionCase{{"--password-stdin", "Data Source=locked.mdb;PASSWORD="},
                           Input::kNone,
                           "",
                           "it cannot be used with --password-stdin"},
        // A PostgreSQL database takes its password from the options too.
        PasswordOptionCase{{"--password-stdin", "postgresql://alice@db.example.com/shop"},
                           Input::kStandardInput,
                           "",
                           nullptr},
        PasswordOptionCase{{"--password-file", "pw.txt", "Provider=PostgreSQL;Host=h;User=alice"},
                           Input::kFile,
                           "pw.txt",
                           nullptr},
        // ... but never from the command line itself, with or without the
        // options.
        PasswordOptionCase{
            {"postgresql://alice:Sesame@db.example.com/shop"}, Input::kNone, "", kPasswordRefused},
        PasswordOptionCase{{"--password-stdin", "postgresql://alice:Sesame@db.example.com/shop"},
                           Input::kNone,
                           "",
                           kPasswordRefused},
        PasswordOptionCase{{"--list-tables", "POSTGRES://h/shop?sslmode=require&Password=Sesame"},
                           Input::kNone,
                           "",
                           kPasswordRefused},
        PasswordOptionCase{{"--export-csv", "o.csv", "postgresql://alice:Ses@me@h/shop"},
                           Input::kNone,
                           "",
                           kPasswordRefused},
        PasswordOptionCase{{"Provider=PostgreSQL;Host=h;Database=shop;Password=Sesame", "orders"},
                           Input::kNone,
                           "",
                           kPasswordRefused},
        PasswordOptionCase{
            {"provider=postgresql;Host=h;PWD=Sesame"}, Input::kNone, "", kPasswordRefused},
        PasswordOptionCase{{"Provider=PostgreSQL;URI=postgresql://a:Sesame@h/shop"},
                           Input::kNone,
                           "",
                           kPasswordRefused}));

TEST(CommandLineTest, HelpNamesThePasswordOptionsAndWarnsAboutTheConnectionString) {
  const QString help = Parse({"--help"}).text;
  EXPECT_TRUE(help.contains("--password-file <file>")) << help.toStdString();
  EXPECT_TRUE(help.contains("--password-stdin")) << help.toStdString();
  EXPECT_TRUE(
      help.contains("A password in the connection string (Password= or PWD=) is visible\n"
                    "  to every user of this machine while rowdesk runs"))
      << help.toStdString();
  EXPECT_TRUE(help.contains("postgresql://")) << help.toStdString();
  EXPECT_TRUE(help.contains("~/.pgpass")) << help.toStdString();
  // Every line fits a terminal of 80 columns.
  for (const QString& line : help.split('\n')) {
    EXPECT_LE(line.size(), 80) << line.toStdString();
  }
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
        ArgumentCase{"Data Source=x.db;Mode=Read", "Data Source=x.db;Mode=Read"},
        // A libpq URI, in either scheme and any case, goes to the PostgreSQL
        // provider whole, quoted where the connection string needs it.
        ArgumentCase{"postgresql://alice@db.example.com/shop",
                     "Provider=PostgreSQL;URI=postgresql://alice@db.example.com/shop"},
        ArgumentCase{"Postgres://db.example.com:5433/shop?sslmode=verify-full&sslrootcert=/r.crt",
                     "Provider=PostgreSQL;URI="
                     "Postgres://db.example.com:5433/shop?sslmode=verify-full&sslrootcert=/r.crt"},
        ArgumentCase{"postgresql:///shop?host=/run/pg;options=x",
                     "Provider=PostgreSQL;URI=\"postgresql:///shop?host=/run/pg;options=x\""},
        // A PostgreSQL connection string without a password stays as it is.
        ArgumentCase{"Provider=PostgreSQL;Host=h;Database=shop;User ID=alice;SSL Mode=require",
                     "Provider=PostgreSQL;Host=h;Database=shop;User ID=alice;SSL Mode=require"},
        // Other providers keep the password they are given (the help warns).
        ArgumentCase{"Provider=SQLite;Data Source=x.db;Password=p",
                     "Provider=SQLite;Data Source=x.db;Password=p"}));

// A URI argument works wherever a database argument does: with a table,
// --table, --list-tables and --export-csv; the URI reads back unchanged.
TEST(DatabaseArgumentTest, APgUriOpensListsAndExportsAsAFileDoes) {
  const QString uri = "postgresql://alice@db.example.com/shop?application_name=a'b;c";
  struct Case {
    QStringList arguments;
    Action action;
    const char* table;  // null: none
  };
  const Case cases[] = {
      {{uri, "public.orders"}, Action::kRun, "public.orders"},
      {{"--table", "orders", uri}, Action::kRun, "orders"},
      {{uri}, Action::kRun, nullptr},
      {{"--list-tables", uri}, Action::kListTables, nullptr},
      {{"--export-csv", "out.csv", uri, "public.orders"}, Action::kExportCsv, "public.orders"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const CommandLine line = Parse(c.arguments);
    ASSERT_EQ(line.action, c.action) << line.text.toStdString();
    ASSERT_TRUE(line.connectionString.has_value());
    const ConnectionString parsed = ConnectionString::Parse(*line.connectionString);
    EXPECT_EQ(parsed.Get("Provider"), std::optional<std::string>("PostgreSQL"));
    EXPECT_EQ(parsed.Get("URI"), std::optional<std::string>(uri.toStdString()));
    EXPECT_EQ(line.tableName, c.table ? std::optional<std::string>(c.table) : std::nullopt);
  }
}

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
