#include "data/sqlite/sqlite_provider.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "data/exception.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

using testing::Change;
using testing::ReadBytes;
using testing::RunSql;
using testing::TempDir;
using testing::WriteBytes;
using FT = FieldType;

TEST(SqliteTypeMappingTest, DeclaredTypesMapOntoFieldTypes) {
  struct Case {
    const char* declared;
    FieldType type;
    int size = 0;
    int precision = 0;
    int scale = 0;
    bool currency = false;
  };
  const Case cases[] = {
      {"INTEGER", FT::ftInteger},
      {"int", FT::ftInteger},
      {"MEDIUMINT", FT::ftInteger},
      {"BIGINT", FT::ftLargeint},
      {"unsigned big int", FT::ftLargeint},
      {"SMALLINT", FT::ftSmallint},
      {"TinyInt", FT::ftSmallint},
      {"REAL", FT::ftFloat},
      {"DOUBLE", FT::ftFloat},
      {"double   precision", FT::ftFloat},
      {"FLOAT", FT::ftFloat},
      {"DECIMAL(10,2)", FT::ftBCD, 0, 10, 2},
      {"numeric( 12 , 4 )", FT::ftBCD, 0, 12, 4},
      {"DECIMAL(10,5)", FT::ftFMTBcd, 0, 10, 5},
      {"NUMERIC(20,2)", FT::ftFMTBcd, 0, 20, 2},
      {"NUMERIC(19,4)", FT::ftBCD, 0, 19, 4},
      {"NUMERIC(9,0)", FT::ftInteger},
      {"NUMERIC(9)", FT::ftInteger},
      {"DECIMAL(5)", FT::ftInteger},
      {"NUMERIC(10)", FT::ftBCD, 0, 10, 0},
      {"DECIMAL", FT::ftBCD, 0, 18, 4},
      {"NUMERIC", FT::ftBCD, 0, 18, 4},
      {"MONEY", FT::ftBCD, 0, 19, 4, true},
      {"currency", FT::ftBCD, 0, 19, 4, true},
      {"BOOLEAN", FT::ftBoolean},
      {"BIT", FT::ftBoolean},
      {"DATE", FT::ftDate},
      {"TIME", FT::ftTime},
      {"DATETIME", FT::ftDateTime},
      {"TIMESTAMP", FT::ftDateTime},
      {"CHAR(10)", FT::ftFixedWideChar, 10},
      {"NCHAR(2)", FT::ftFixedWideChar, 2},
      {"VARCHAR(50)", FT::ftWideString, 50},
      {"nvarchar(100)", FT::ftWideString, 100},
      {"TEXT(30)", FT::ftWideString, 30},
      {"TEXT", FT::ftWideString, 255},
      {"VARCHAR", FT::ftWideString, 255},
      {"VARCHAR(MAX)", FT::ftWideString, 255},
      {"CLOB", FT::ftWideMemo},
      {"MEMO", FT::ftWideMemo},
      {"BLOB", FT::ftBlob},
      {"GUID", FT::ftGuid, 38},
      {"UUID", FT::ftGuid, 38},
      // Unknown names, by SQLite's affinity rules.
      {"UNSIGNED INTEGER", FT::ftInteger},
      {"INTEGER UNSIGNED", FT::ftInteger},
      {"VARYING CHARACTER(20)", FT::ftWideString, 20},
      {"LONG VARCHAR", FT::ftWideString, 255},
      {"MYCLOB", FT::ftWideString, 255},
      {"BINARY LARGE BLOB", FT::ftBlob},
      {"FLOAT8", FT::ftFloat},
      {"FLOATING POINT", FT::ftInteger},  // "poINT": SQLite's rule, checked first
      {"", FT::ftWideString, 255},
      {"JSON", FT::ftWideString, 255},
  };
  for (const Case& c : cases) {
    const ColumnInfo column = ColumnInfoForDeclaredType(c.declared);
    EXPECT_EQ(column.type, c.type) << "'" << c.declared << "' gave " << FieldTypeName(column.type);
    EXPECT_EQ(column.size, c.size) << c.declared;
    EXPECT_EQ(column.precision, c.precision) << c.declared;
    EXPECT_EQ(column.scale, c.scale) << c.declared;
    EXPECT_EQ(column.currency, c.currency) << c.declared;
    EXPECT_TRUE(column.updatable) << c.declared;
    EXPECT_FALSE(column.autoIncrement) << c.declared;
  }
}

TEST(SqliteConnectionTest, RecognisesTheFileHeader) {
  EXPECT_TRUE(SqliteConnection::RecognisesHeader(std::string("SQLite format 3\0rest", 20)));
  EXPECT_FALSE(SqliteConnection::RecognisesHeader("SQLite format 3"));  // no NUL
  EXPECT_FALSE(SqliteConnection::RecognisesHeader(std::string("SQLite format 2\0", 16)));
  EXPECT_FALSE(SqliteConnection::RecognisesHeader(""));
}

TEST(SqliteConnectionTest, AMissingFileIsAnErrorNamingItsAbsolutePathAndIsNotCreated) {
  TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  try {
    SqliteConnection connection("missing.sqlite");
    ADD_FAILURE() << "a missing file opened";
  } catch (const ProviderError& e) {
    const auto expected = std::filesystem::weakly_canonical(dir.Path()) / "missing.sqlite";
    EXPECT_EQ(e.Message(), "Could not find file '" + expected.string() + "'");
  }
  std::filesystem::current_path(previous);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.sqlite")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(SqliteConnectionTest, ARelativePathIsTakenFromTheCurrentFolder) {
  TempDir dir;
  RunSql(dir.File("db1.sqlite"), "CREATE TABLE test (a INTEGER); INSERT INTO test VALUES (7);");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::create_directory(dir.Path() / "sub");
  std::filesystem::current_path(dir.Path());
  SqliteConnection connection("./sub/../db1.sqlite");
  std::filesystem::current_path(previous);
  EXPECT_EQ(connection.Path(), std::filesystem::canonical(dir.File("db1.sqlite")).string());
  EXPECT_EQ(connection.OpenTable("test")->GetValue(0, 0), Value{std::int64_t{7}});
}

TEST(SqliteConnectionTest, AFileThatIsNoDatabaseIsRefusedAndLeftUnchanged) {
  TempDir dir;
  const std::string path = dir.File("notes.sqlite");
  const std::string bytes = "These are notes, not a database.\n" + std::string(4096, 'x');
  WriteBytes(path, bytes);
  try {
    SqliteConnection connection(path);
    ADD_FAILURE() << "a text file opened as a database";
  } catch (const ProviderError& e) {
    EXPECT_NE(e.Message().find("'" + path + "'"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().find("file is not a database"), std::string::npos) << e.Message();
    EXPECT_NE(e.Message().back(), '.');
  }
  EXPECT_EQ(ReadBytes(path), bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A journal planted beside the file as a symbolic link is never followed:
// the open fails, says which file is in the way, and leaves the link's target
// as it was.
TEST(SqliteConnectionTest, AJournalThatIsALinkIsNamedAndNotFollowed) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path, "CREATE TABLE test (ID INTEGER PRIMARY KEY, 村名 VARCHAR(50));");
  const std::string victim = dir.File("victim.txt");
  WriteBytes(victim, "keep me\n");
  fs::create_symlink(victim, path + "-journal");
  const std::string before = ReadBytes(path);
  try {
    SqliteConnection connection(path);
    connection.OpenTable("test");
    ADD_FAILURE() << "the file opened past a linked journal";
  } catch (const ProviderError& e) {
    EXPECT_NE(e.Message().find("unable to open database file (the file '" +
                               fs::canonical(dir.Path()).string() +
                               "/db1.sqlite-journal' beside the database is a symbolic link"),
              std::string::npos)
        << e.Message();
  }
  EXPECT_EQ(ReadBytes(victim), "keep me\n");
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(SqliteConnectionTest, AnEmptyFileIsNotTurnedIntoADatabase) {
  TempDir dir;
  const std::string path = dir.File("empty.sqlite");
  WriteBytes(path, "");
  SqliteConnection connection(path);
  EXPECT_THROW(connection.OpenTable("test"), ProviderError);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// Tables and views by name, without regard to case; SQLite's own tables
// (here sqlite_sequence, made by AUTOINCREMENT) are left out, and names
// that need quoting come as they are.
TEST(SqliteConnectionTest, ListsItsTablesAndViewsByName) {
  TempDir dir;
  RunSql(dir.File("db.sqlite"),
         "CREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT);"
         "CREATE TABLE \"Customer List\" (a); CREATE TABLE b (a);"
         "CREATE VIEW big_orders AS SELECT * FROM orders; INSERT INTO orders DEFAULT VALUES;");
  SqliteConnection connection(dir.File("db.sqlite"));
  const std::vector<TableListing> tables = connection.ListTables();
  ASSERT_EQ(tables.size(), 4u);
  const std::vector<std::pair<std::string, bool>> expected{
      {"b", false}, {"big_orders", true}, {"Customer List", false}, {"orders", false}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tables[i].name, expected[i].first);
    EXPECT_EQ(tables[i].view, expected[i].second);
  }
  EXPECT_TRUE(SqliteConnection(dir.File("db.sqlite")).OpenTable("Customer List") != nullptr);
}

// A schema before the name reaches the table in that schema, quoted or not;
// a table whose whole name has a dot in it wins over that reading, and an
// unknown schema is a missing table. Rows are written where they were read.
TEST(SqliteConnectionTest, OpensSchemaQualifiedNames) {
  TempDir dir;
  const std::string path = dir.File("db.sqlite");
  RunSql(path,
         "CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT);"
         "INSERT INTO orders VALUES (1, 'plain');"
         "CREATE TABLE \"main.orders\" (id INTEGER PRIMARY KEY, item TEXT);"
         "INSERT INTO \"main.orders\" VALUES (1, 'dotted');"
         "CREATE TABLE \"order lines\" (id INTEGER PRIMARY KEY, item TEXT);"
         "INSERT INTO \"order lines\" VALUES (1, 'line');");
  SqliteConnection connection(path);
  const std::pair<std::string, std::string> cases[] = {
      {"orders", "plain"},
      {"MAIN.ORDERS", "dotted"},  // the whole name, compared as SQLite compares names
      {"\"main\".\"orders\"", "plain"},
      {"main.\"order lines\"", "line"},
      {"Main . order lines", "line"},
      {"\"order lines\"", "line"},
  };
  for (const auto& [name, item] : cases) {
    auto rows = connection.OpenTable(name);
    ASSERT_EQ(rows->RowCount(), 1u) << name;
    EXPECT_EQ(rows->GetValue(0, 1), Value{item}) << name;
  }

  auto lines = connection.OpenTable("main.\"order lines\"");
  lines->UpdateRow(0, testing::Change({{1, Value{std::string("changed")}}}));
  lines->DeleteRow(0);
  EXPECT_EQ(connection.OpenTable("\"order lines\"")->RowCount(), 0u);
  EXPECT_EQ(connection.OpenTable("orders")->RowCount(), 1u);

  try {
    connection.OpenTable("other.orders");
    ADD_FAILURE() << "a table of an unknown schema opened";
  } catch (const ProviderError& e) {
    EXPECT_EQ(e.Message(), "no such table: other.orders");
  }
}

TEST(SqliteConnectionTest, AFolderIsNoDatabase) {
  TempDir dir;
  EXPECT_THROW(SqliteConnection connection(dir.Path().string()), ProviderError);
}

TEST(SqliteConnectionTest, AMissingTableRaisesSqlitesText) {
  TempDir dir;
  RunSql(dir.File("db1.sqlite"), "CREATE TABLE other (a);");
  SqliteConnection connection(dir.File("db1.sqlite"));
  try {
    connection.OpenTable("test");
    ADD_FAILURE() << "a missing table opened";
  } catch (const ProviderError& e) {
    EXPECT_EQ(e.Message(), "no such table: test");
  }
}

TEST(SqliteConnectionTest, ATableNameCannotInjectSql) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path,
         "CREATE TABLE test (a); INSERT INTO test VALUES (1);"
         "CREATE TABLE \"we\"\"ird\" (b); INSERT INTO \"we\"\"ird\" VALUES ('quoted');");
  {
    SqliteConnection connection(path);
    const std::string names[] = {"test\"; DROP TABLE test; --", "test\" WHERE 0 --",
                                 "test\" UNION SELECT 2 --", std::string("test\0x", 6)};
    for (const std::string& name : names) {
      EXPECT_THROW(connection.OpenTable(name), ProviderError) << name;
    }
    // A name with a quote in it is still a name.
    auto weird = connection.OpenTable("we\"ird");
    ASSERT_EQ(weird->RowCount(), 1u);
    EXPECT_EQ(weird->GetValue(0, 0), Value{std::string("quoted")});
  }
  SqliteConnection again(path);
  EXPECT_EQ(again.OpenTable("test")->RowCount(), 1u);
}

TEST(SqliteConnectionTest, ChineseTableAndColumnNames) {
  TempDir dir;
  const std::string path = dir.File("村庄.sqlite");
  RunSql(path,
         "CREATE TABLE 村庄 (编号 INTEGER PRIMARY KEY, 村名 VARCHAR(50), 期初 MONEY);"
         "INSERT INTO 村庄 (村名, 期初) VALUES ('张家村', 12345.67);");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("村庄");
  ASSERT_EQ(rows->Columns().size(), 3u);
  EXPECT_EQ(rows->Columns()[0].name, "编号");
  EXPECT_EQ(rows->Columns()[1].name, "村名");
  EXPECT_EQ(rows->Columns()[1].size, 50);
  EXPECT_EQ(rows->Columns()[2].name, "期初");
  EXPECT_EQ(rows->GetValue(0, 1), Value{std::string("张家村")});
  EXPECT_EQ(rows->GetValue(0, 2), Value{(Decimal{123456700, 4})});
}

// The sample table's layout: the INTEGER PRIMARY KEY is the rowid, read-only
// and auto-incrementing; no hidden identifier is added.
TEST(SqliteConnectionTest, AnIntegerPrimaryKeyIsTheRowIdentifier) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path,
         "CREATE TABLE test (ID INTEGER PRIMARY KEY AUTOINCREMENT, 村名 VARCHAR(50) NOT NULL, "
         "期初 MONEY, 期末 MONEY);"
         "INSERT INTO test VALUES (5, '张家村', 1, 2);");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("test");
  ASSERT_EQ(rows->Columns().size(), 4u);
  const ColumnInfo& id = rows->Columns()[0];
  EXPECT_EQ(id.type, FT::ftAutoInc);
  EXPECT_FALSE(id.updatable);
  EXPECT_TRUE(id.autoIncrement);
  EXPECT_FALSE(id.rowIdentifier);
  EXPECT_EQ(rows->GetValue(0, 0), Value{std::int64_t{5}});
  for (std::size_t c = 1; c < 4; ++c) {
    EXPECT_TRUE(rows->Columns()[c].updatable);
    EXPECT_FALSE(rows->Columns()[c].autoIncrement);
  }
  EXPECT_TRUE(rows->Columns()[2].currency);
}

// SQLite folds the case of ASCII letters only: "Ä" and "ä" are two columns,
// and only the first is the key, the rowid.
TEST(SqliteConnectionTest, ColumnsWhoseNamesDifferInTheCaseOfOtherLettersStayApart) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path,
         "CREATE TABLE t (\"Ä\" INTEGER PRIMARY KEY, \"ä\" TEXT);"
         "INSERT INTO t VALUES (7, 'sieben');");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("t");
  ASSERT_EQ(rows->Columns().size(), 2u);
  EXPECT_EQ(rows->Columns()[0].type, FT::ftAutoInc);
  EXPECT_FALSE(rows->Columns()[0].updatable);
  EXPECT_TRUE(rows->Columns()[1].updatable);
  EXPECT_FALSE(rows->Columns()[1].autoIncrement);
  rows->UpdateRow(0, Change({{1, Value{std::string("sept")}}}));
  EXPECT_EQ(rows->GetValue(0, 0), Value{std::int64_t{7}});
  EXPECT_EQ(rows->GetValue(0, 1), Value{std::string("sept")});
}

TEST(SqliteConnectionTest, TheRowidIsReadAsAHiddenColumnWhenNoColumnIsIt) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path,
         "CREATE TABLE plain (a TEXT);"
         "INSERT INTO plain (rowid, a) VALUES (10, 'x'), (20, 'y');"
         // Not a rowid alias: PRIMARY KEY DESC, or a type other than INTEGER.
         "CREATE TABLE descending (k INTEGER PRIMARY KEY DESC, a);"
         "INSERT INTO descending VALUES (3, 'z');"
         "CREATE TABLE bigkey (k BIGINT PRIMARY KEY, a);"
         "INSERT INTO bigkey VALUES (4, 'w');"
         // A column named rowid hides the rowid under that name.
         "CREATE TABLE shadow (rowid TEXT, a);"
         "INSERT INTO shadow (_rowid_, rowid, a) VALUES (7, 'text', 'v');"
         "CREATE TABLE keyed (k TEXT PRIMARY KEY, v) WITHOUT ROWID;"
         "INSERT INTO keyed VALUES ('a', 1);"
         "CREATE VIEW viewed AS SELECT a FROM plain;");
  SqliteConnection connection(path);

  auto plain = connection.OpenTable("plain");
  ASSERT_EQ(plain->Columns().size(), 2u);
  const ColumnInfo& hidden = plain->Columns()[1];
  EXPECT_TRUE(hidden.rowIdentifier);
  EXPECT_FALSE(hidden.updatable);
  EXPECT_EQ(plain->GetValue(0, 1), Value{std::int64_t{10}});
  EXPECT_EQ(plain->GetValue(1, 1), Value{std::int64_t{20}});

  for (const char* table : {"descending", "bigkey"}) {
    auto rows = connection.OpenTable(table);
    ASSERT_EQ(rows->Columns().size(), 3u) << table;
    EXPECT_NE(rows->Columns()[0].type, FT::ftAutoInc) << table;
    EXPECT_TRUE(rows->Columns()[2].rowIdentifier) << table;
  }

  auto shadow = connection.OpenTable("shadow");
  ASSERT_EQ(shadow->Columns().size(), 3u);
  EXPECT_EQ(shadow->GetValue(0, 0), Value{std::string("text")});
  EXPECT_TRUE(shadow->Columns()[2].rowIdentifier);
  EXPECT_EQ(shadow->GetValue(0, 2), Value{std::int64_t{7}});

  for (const char* table : {"keyed", "viewed"}) {
    auto rows = connection.OpenTable(table);
    for (const ColumnInfo& column : rows->Columns()) EXPECT_FALSE(column.rowIdentifier) << table;
  }
  EXPECT_EQ(connection.OpenTable("viewed")->GetValue(1, 0), Value{std::string("y")});
}

TEST(SqliteConnectionTest, GeneratedColumnsAreReadOnly) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path,
         "CREATE TABLE t (a INTEGER, b INTEGER GENERATED ALWAYS AS (a * 2) VIRTUAL);"
         "INSERT INTO t (a) VALUES (21);");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("t");
  EXPECT_TRUE(rows->Columns()[0].updatable);
  EXPECT_FALSE(rows->Columns()[1].updatable);
  EXPECT_EQ(rows->GetValue(0, 1), Value{std::int64_t{42}});
}

// Amounts read back exactly: a REAL that SQLite stores for 12345.67 reads as
// the decimal 12345.67, the double of 0.1 + 0.2 as 0.3, and digits beyond the
// column's scale are kept rather than rounded away.
TEST(SqliteConnectionTest, DecimalsReadExactly) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path,
         "CREATE TABLE m (amount MONEY, cents DECIMAL(10,2));"
         "INSERT INTO m VALUES (12345.67, 12345.67);"
         "INSERT INTO m VALUES (0.1 + 0.2, 0.1 + 0.2);"
         "INSERT INTO m VALUES (-0.01, -0.01);"
         "INSERT INTO m VALUES (5, 5);"
         "INSERT INTO m VALUES ('1234.5678', '1.005');"
         "INSERT INTO m VALUES (123456789012.34, 99999999.99);"
         "INSERT INTO m VALUES (CAST('0.3' AS TEXT), 1e-9);");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("m");
  struct Expected {
    std::int64_t units;
    int scale;
  };
  const Expected amount[] = {{123456700, 4},        {3000, 4}, {-100, 4}, {50000, 4}, {12345678, 4},
                             {1234567890123400, 4}, {3000, 4}};
  const Expected cents[] = {{1234567, 2}, {30, 2},         {-1, 2}, {500, 2},
                            {1005, 3},    {9999999999, 2}, {1, 9}};
  ASSERT_EQ(rows->RowCount(), std::size(amount));
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    const Value a = rows->GetValue(r, 0);
    const Value c = rows->GetValue(r, 1);
    ASSERT_TRUE(std::holds_alternative<Decimal>(a)) << "row " << r << ": " << ToText(a);
    ASSERT_TRUE(std::holds_alternative<Decimal>(c)) << "row " << r << ": " << ToText(c);
    EXPECT_EQ(std::get<Decimal>(a).units, amount[r].units) << "row " << r << ": " << ToText(a);
    EXPECT_EQ(std::get<Decimal>(a).scale, amount[r].scale) << "row " << r;
    EXPECT_EQ(std::get<Decimal>(c).units, cents[r].units) << "row " << r << ": " << ToText(c);
    EXPECT_EQ(std::get<Decimal>(c).scale, cents[r].scale) << "row " << r;
  }
}

TEST(SqliteConnectionTest, NullIsNotEmptyText) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path,
         "CREATE TABLE t (s VARCHAR(10), m MONEY, d DATE, b BLOB);"
         "INSERT INTO t VALUES (NULL, NULL, NULL, NULL);"
         "INSERT INTO t VALUES ('', 0, '2024-01-01', x'');");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("t");
  for (std::size_t c = 0; c < 4; ++c) EXPECT_TRUE(IsNull(rows->GetValue(0, c))) << c;
  EXPECT_EQ(rows->GetValue(1, 0), Value{std::string()});
  EXPECT_EQ(rows->GetValue(1, 1), Value{(Decimal{0, 4})});
  EXPECT_FALSE(IsNull(rows->GetValue(1, 3)));
  EXPECT_EQ(rows->GetValue(1, 3), Value{Bytes{}});
}

// A value whose storage does not match the declared type is kept and reads
// back in its own kind.
TEST(SqliteConnectionTest, MismatchedStorageIsKeptAsStored) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path,
         "CREATE TABLE t (i INTEGER, d DATE, m MONEY, f REAL, s VARCHAR(5), b BOOLEAN, x BLOB);"
         "INSERT INTO t VALUES ('abc', x'0102', 'n/a', 'high', x'41', 2, 'text');"
         "INSERT INTO t VALUES (1.5, 'soon', x'ff', x'00', 2.5, 'maybe', 7);");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("t");
  const Value first[] = {Value{std::string("abc")},  Value{Bytes{1, 2}}, Value{std::string("n/a")},
                         Value{std::string("high")}, Value{Bytes{0x41}}, Value{std::int64_t{2}},
                         Value{std::string("text")}};
  const Value second[] = {
      Value{1.5}, Value{std::string("soon")}, Value{Bytes{0xff}}, Value{Bytes{0x00}},
      // A text column stores the number as text.
      Value{std::string("2.5")}, Value{std::string("maybe")}, Value{std::int64_t{7}}};
  for (std::size_t c = 0; c < std::size(first); ++c) {
    EXPECT_EQ(rows->GetValue(0, c), first[c])
        << "column " << c << ": " << ToText(rows->GetValue(0, c));
    EXPECT_EQ(rows->GetValue(1, c), second[c])
        << "column " << c << ": " << ToText(rows->GetValue(1, c));
  }
}

TEST(SqliteConnectionTest, MatchingValuesReadInTheirColumnsKind) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path,
         "CREATE TABLE t (i INTEGER, big BIGINT, f REAL, b BOOLEAN, d DATE, dt DATETIME, tm TIME,"
         " g GUID, x BLOB, memo CLOB);"
         "INSERT INTO t VALUES (-7, 9007199254740993, 2.5, 1, '2024-02-29', '2024-02-29 13:45:10',"
         " '08:30:00', '{6F9619FF-8B86-D011-B42D-00C04FC964FF}', x'00ff', 'long text');"
         "INSERT INTO t VALUES (0, 0, 3, 0, 2460369.5, 1709214310, '23:59', '', x'', '');"
         "INSERT INTO t VALUES (1, 1, -0.0, 'TRUE', '2024-02-29 06:00:00', '2024-02-29', NULL,"
         " NULL, NULL, NULL);");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("t");
  EXPECT_EQ(rows->GetValue(0, 0), Value{std::int64_t{-7}});
  EXPECT_EQ(rows->GetValue(0, 1), Value{std::int64_t{9007199254740993}});
  EXPECT_EQ(rows->GetValue(0, 2), Value{2.5});
  EXPECT_EQ(rows->GetValue(0, 3), Value{true});
  EXPECT_EQ(rows->GetValue(0, 4), Value{Date::FromYmd(2024, 2, 29)});
  EXPECT_EQ(rows->GetValue(0, 5), Value{*DateTime::Parse("2024-02-29 13:45:10")});
  EXPECT_EQ(rows->GetValue(0, 6), Value{*Time::Parse("08:30:00")});
  EXPECT_EQ(rows->GetValue(0, 7), Value{std::string("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")});
  EXPECT_EQ(rows->GetValue(0, 8), Value{(Bytes{0x00, 0xff})});
  EXPECT_EQ(rows->GetValue(0, 9), Value{std::string("long text")});

  // A Julian day number and Unix seconds are dates and times too.
  EXPECT_EQ(rows->GetValue(1, 2), Value{3.0});
  EXPECT_EQ(rows->GetValue(1, 3), Value{false});
  EXPECT_EQ(rows->GetValue(1, 4), Value{Date::FromYmd(2024, 2, 29)});
  EXPECT_EQ(rows->GetValue(1, 5), Value{*DateTime::Parse("2024-02-29 13:45:10")});
  EXPECT_EQ(rows->GetValue(1, 6), Value{*Time::Parse("23:59:00")});

  EXPECT_EQ(rows->GetValue(2, 3), Value{true});
  // A date with a time of day keeps the time; a bare date is midnight.
  EXPECT_EQ(rows->GetValue(2, 4), Value{*DateTime::Parse("2024-02-29 06:00:00")});
  EXPECT_EQ(rows->GetValue(2, 5), Value{*DateTime::Parse("2024-02-29 00:00:00")});
}

// Dates before Christ: the text rowdesk writes for them (as PostgreSQL
// does), and SQLite's own year 0000, which is 1 BC, as its date functions
// write it in text or as a Julian day number.
TEST(SqliteConnectionTest, DatesBeforeChristReadAsTheDatesTheyAre) {
  TempDir dir;
  const std::string path = dir.File("bc.sqlite");
  RunSql(path,
         "CREATE TABLE t (id INTEGER PRIMARY KEY, d DATE, dt DATETIME);"
         "INSERT INTO t VALUES (1, '0044-03-15 BC', '0044-03-15 10:00:00 BC'),"
         " (2, '0000-03-15', '0000-03-15 10:00:00'),"
         " (3, julianday('0000-03-15'), julianday('0000-03-15'));");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("t");
  ASSERT_EQ(rows->RowCount(), 3u);
  EXPECT_EQ(rows->GetValue(0, 1), Value{Date::FromYmd(-43, 3, 15)});
  EXPECT_EQ(rows->GetValue(0, 2), Value{*DateTime::Parse("0044-03-15 10:00:00 BC")});
  for (const std::size_t row : {1, 2}) {
    EXPECT_EQ(rows->GetValue(row, 1), Value{Date::FromYmd(0, 3, 15)}) << row;
  }
  EXPECT_EQ(ToText(rows->GetValue(1, 2)), "0001-03-15 10:00:00 BC");
  EXPECT_EQ(ToText(rows->GetValue(2, 2)), "0001-03-15 00:00:00 BC");
}

TEST(SqliteConnectionTest, AWriteProtectedFileOpensForReading) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path, "CREATE TABLE test (a TEXT); INSERT INTO test VALUES ('kept');");
  const std::string before = ReadBytes(path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  {
    SqliteConnection connection(path);
    // Write protection does not hold for the superuser.
    if (::geteuid() != 0) {
      EXPECT_TRUE(connection.ReadOnly());
    }
    auto rows = connection.OpenTable("test");
    ASSERT_EQ(rows->RowCount(), 1u);
    EXPECT_EQ(rows->GetValue(0, 0), Value{std::string("kept")});
  }
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(SqliteConnectionTest, AWritableFileOpensForWriting) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path, "CREATE TABLE test (a TEXT);");
  SqliteConnection connection(path);
  EXPECT_FALSE(connection.ReadOnly());
}

TEST(SqliteConnectionTest, ReadsAllRowsInRowidOrder) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  RunSql(path,
         "CREATE TABLE test (ID INTEGER PRIMARY KEY, v TEXT);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
         " INSERT INTO test SELECT i, 'row ' || i FROM n;"
         "DELETE FROM test WHERE ID % 7 = 0;");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("test");
  ASSERT_EQ(rows->RowCount(), 5000u - 5000u / 7);
  std::int64_t previous = 0;
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    const std::int64_t id = std::get<std::int64_t>(rows->GetValue(r, 0));
    ASSERT_GT(id, previous);
    ASSERT_NE(id % 7, 0);
    ASSERT_EQ(rows->GetValue(r, 1), Value{"row " + std::to_string(id)});
    previous = id;
  }
}

}  // namespace
}  // namespace rowdesk
