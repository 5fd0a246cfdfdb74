// Writing rows through the SQLite provider's recordset: what reaches the
// file (read back by a connection of its own), what the recordset holds
// afterwards, and what survives each way a write can fail.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/exception.h"
#include "data/lock_wait.h"
#include "data/sqlite/sqlite_provider.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

using testing::Change;
using testing::QueryText;
using testing::ReadBytes;
using testing::RunSql;
using testing::RunWherePermissionsHold;
using testing::TempDir;

constexpr const char* kRowChanged =
    "The row was changed or deleted by another user since it was read";

// The program's table with a default, a uniqueness rule and a check to
// break, and three villages.
constexpr const char* kVillages = R"(
  CREATE TABLE test (ID INTEGER PRIMARY KEY AUTOINCREMENT,
                     村名 VARCHAR(50) NOT NULL UNIQUE,
                     期初 MONEY CHECK (期初 >= 0),
                     期末 MONEY DEFAULT 12.5,
                     备注 TEXT DEFAULT '无');
  INSERT INTO test (村名, 期初, 期末) VALUES ('张家村', 12345.67, 13580.24),
                                              ('李家庄', 9876.5, 10234),
                                              ('王家坝', 0.1, NULL);
)";
enum VillageColumn : std::size_t { kId, kName, kOpening, kClosing, kNote };

// What the file holds, read by a connection of its own.
std::string Villages(const std::string& path) {
  return QueryText(path,
                   "SELECT ID, 村名, quote(期初), quote(期末), quote(备注) FROM test ORDER BY ID");
}

Value Money(std::int64_t cents) { return Value{Decimal{cents, 2}}; }
Value Text(const char* text) { return Value{std::string(text)}; }

std::size_t ColumnNamed(const Recordset& rows, const std::string& name) {
  for (std::size_t c = 0; c < rows.Columns().size(); ++c) {
    if (rows.Columns()[c].name == name) return c;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

// The message of the ProviderError that `write` raises, or a note that it
// raised none.
template <class Write>
std::string ProviderErrorOf(Write&& write) {
  try {
    write();
  } catch (const ProviderError& error) {
    return error.Message();
  }
  return "(no error)";
}

class SqliteWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { RunSql(path_, kVillages); }

  std::unique_ptr<Recordset> Open(const std::string& table = "test") {
    connection_ = std::make_unique<SqliteConnection>(path_);
    return connection_->OpenTable(table);
  }

  TempDir dir_;
  std::string path_ = dir_.File("db1.sqlite");
  std::unique_ptr<SqliteConnection> connection_;
};

// ---------------------------------------------------------------------------
// Round trips

TEST_F(SqliteWriteTest, AnUpdateWritesTheAssignedColumnsOfThatRowOnly) {
  auto rows = Open();
  ASSERT_TRUE(rows->CanModify());
  EXPECT_EQ(rows->ReadOnlyReason(), "");
  rows->UpdateRow(1, Change({{kOpening, Money(1234567)}, {kNote, Text("改过")}}));

  EXPECT_EQ(Villages(path_),
            "1|张家村|12345.67|13580.24|'无'\n"
            "2|李家庄|12345.67|10234|'改过'\n"
            "3|王家坝|0.1|NULL|'无'\n");
  EXPECT_EQ(rows->GetValue(1, kOpening), Money(1234567));
  EXPECT_EQ(rows->GetValue(1, kNote), Text("改过"));
  EXPECT_EQ(rows->GetValue(1, kClosing), Money(1023400));
  EXPECT_EQ(rows->GetValue(0, kOpening), Money(1234567));
}

// Each value is written into a row of other values, read back by the
// recordset, checked in the file with SQL, and read again by a new
// connection: all three must agree exactly.
TEST(SqliteWriteValuesTest, ValuesReachTheFileAsTheReadersReadThemBack) {
  TempDir dir;
  const std::string path = dir.File("values.sqlite");
  RunSql(path, R"(
    CREATE TABLE vals (id INTEGER PRIMARY KEY, m MONEY, n NUMERIC(18,0), v VARCHAR(50), t TEXT,
                       r REAL, i INTEGER, b BOOLEAN, d DATE, tm TIME, dt DATETIME, bl BLOB);
    INSERT INTO vals VALUES (1, 1.5, 1, 'x', 'x', 1.5, 1, 0, '2000-01-01', '00:00:00',
                             '2000-01-01 00:00:00', x'00');
  )");
  struct Case {
    const char* column;
    Value written;
    const char* inFile;  // SQL that is 1 for what the file must hold
  };
  const Case cases[] = {
      {"m", Value{Decimal{123456, 2}}, "typeof(m) = 'real' AND m = 1234.56"},
      {"m", Value{Decimal{1234567, 2}}, "m = 12345.67"},
      {"m", Value{Decimal{-1, 2}}, "m = -0.01"},
      {"m", Value{Decimal{12345678, 4}}, "m = 1234.5678"},
      {"m", Value{Decimal{10000, 2}}, "typeof(m) = 'integer' AND m = 100"},
      {"m", Value{}, "m IS NULL"},
      {"n", Value{Decimal{123456789012345678, 0}},
       "typeof(n) = 'integer' AND n = 123456789012345678"},
      {"v", Text("上水磨村"), "v = '上水磨村'"},
      {"t", Text("it's \"quoted\"'); DROP TABLE vals; --"),
       "t = 'it''s \"quoted\"''); DROP TABLE vals; --'"},
      {"t", Text(""), "typeof(t) = 'text' AND t = ''"},
      {"r", Value{0.1 + 0.2}, "typeof(r) = 'real' AND r = 0.1 + 0.2"},
      {"i", Value{std::numeric_limits<std::int64_t>::max()}, "i = 9223372036854775807"},
      {"b", Value{true}, "typeof(b) = 'integer' AND b = 1"},
      {"b", Value{false}, "typeof(b) = 'integer' AND b = 0"},
      {"d", Value{Date::FromYmd(2024, 2, 29)}, "d = '2024-02-29'"},
      // Years before Christ as PostgreSQL writes them (SQLite's date
      // functions have no form for them but year 0000, which is 1 BC).
      {"d", Value{Date::FromYmd(-43, 3, 15)}, "d = '0044-03-15 BC'"},
      {"d", Value{Date::FromYmd(0, 3, 15)}, "d = '0001-03-15 BC'"},
      {"dt", Value{*DateTime::Parse("0044-03-15 10:00:00 BC")}, "dt = '0044-03-15 10:00:00 BC'"},
      {"tm", Value{*Time::Parse("23:59:58.25")}, "tm = '23:59:58.250000'"},
      {"dt", Value{*DateTime::Parse("1969-07-20 20:17:40")}, "dt = '1969-07-20 20:17:40'"},
      {"bl", Value{Bytes{0x00, 0x01, 0xFF}}, "bl = x'0001ff'"},
      {"bl", Value{Bytes{}}, "typeof(bl) = 'blob' AND length(bl) = 0"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.column) + " := " + ToText(test.written));
    {
      SqliteConnection connection(path);
      auto rows = connection.OpenTable("vals");
      const std::size_t column = ColumnNamed(*rows, test.column);
      rows->UpdateRow(0, Change({{column, test.written}}));
      EXPECT_EQ(rows->GetValue(0, column), test.written);
    }
    EXPECT_EQ(QueryText(path, std::string("SELECT ") + test.inFile + " FROM vals"), "1\n");
    SqliteConnection again(path);
    auto reread = again.OpenTable("vals");
    EXPECT_EQ(reread->GetValue(0, ColumnNamed(*reread, test.column)), test.written);
  }
}

TEST_F(SqliteWriteTest, AnInsertReadsBackItsNewIdAndTheColumnDefaults) {
  auto rows = Open();
  const Bookmark bookmark =
      rows->InsertRow(1, Change({{kName, Text("新石桥村")}, {kOpening, Money(50)}}));

  ASSERT_EQ(rows->PositionOf(bookmark), std::optional<std::size_t>(1));
  EXPECT_EQ(rows->RowCount(), 4u);
  EXPECT_EQ(rows->GetValue(1, kId), Value{std::int64_t{4}});
  EXPECT_EQ(rows->GetValue(1, kName), Text("新石桥村"));
  EXPECT_EQ(rows->GetValue(1, kOpening), Money(50));
  EXPECT_EQ(rows->GetValue(1, kClosing), Money(1250));
  EXPECT_EQ(rows->GetValue(1, kNote), Text("无"));
  EXPECT_EQ(rows->GetValue(2, kName), Text("李家庄"));
  EXPECT_EQ(
      QueryText(path_, "SELECT ID, 村名, quote(期初), quote(期末), 备注 FROM test WHERE ID = 4"),
      "4|新石桥村|0.5|12.5|无\n");
}

TEST(SqliteWriteInsertTest, AnInsertWithNothingAssignedWritesTheDatabasesOwnValues) {
  TempDir dir;
  const std::string path = dir.File("log.sqlite");
  RunSql(path,
         "CREATE TABLE log (n INTEGER PRIMARY KEY, kind TEXT DEFAULT 'note', k INT DEFAULT 7)");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("log");
  rows->InsertRow(0, RowChange{});
  rows->InsertRow(1, RowChange{});
  EXPECT_EQ(QueryText(path, "SELECT * FROM log"), "1|note|7\n2|note|7\n");
  EXPECT_EQ(rows->GetValue(1, 0), Value{std::int64_t{2}});
  EXPECT_EQ(rows->GetValue(1, 1), Text("note"));
  EXPECT_EQ(rows->GetValue(1, 2), Value{std::int64_t{7}});
}

TEST_F(SqliteWriteTest, ADeleteRemovesThatRowOnly) {
  auto rows = Open();
  rows->DeleteRow(1);
  EXPECT_EQ(Villages(path_),
            "1|张家村|12345.67|13580.24|'无'\n"
            "3|王家坝|0.1|NULL|'无'\n");
  ASSERT_EQ(rows->RowCount(), 2u);
  EXPECT_EQ(rows->GetValue(1, kName), Text("王家坝"));
}

// Positions in a batch name rows as they stand before it, whatever the
// deletes before them remove, and inserted rows join at the end; a batch
// naming a row twice, or a row that is not there, is refused before the
// file is touched.
TEST_F(SqliteWriteTest, ABatchNamesRowsAsTheyStandBeforeIt) {
  auto rows = Open();
  const Bookmark third = rows->BookmarkAt(2);
  const std::string before = Villages(path_);
  struct Refused {
    std::vector<RowWrite> writes;
    const char* error;
  };
  const RowChange note = Change({{kNote, Text("改过")}});
  const std::vector<Refused> refused = {
      {{{RowWrite::Kind::Update, 0, note}, {RowWrite::Kind::Delete, 0, {}}},
       "A batch names row 1 more than once"},
      {{{RowWrite::Kind::Update, 1, note}, {RowWrite::Kind::Update, 1, note}},
       "A batch names row 2 more than once"},
      {{{RowWrite::Kind::Delete, 0, {}}, {RowWrite::Kind::Update, 3, note}},
       "A batch names row 4, which is not there"},
  };
  for (const Refused& batch : refused) {
    EXPECT_EQ(ProviderErrorOf([&] { rows->ApplyBatch(batch.writes); }), batch.error);
    EXPECT_EQ(Villages(path_), before);
    EXPECT_EQ(rows->RowCount(), 3u);
  }

  const std::vector<Bookmark> inserted =
      rows->ApplyBatch({{RowWrite::Kind::Delete, 0, {}},
                        {RowWrite::Kind::Insert, 0, Change({{kName, Text("新村")}})},
                        {RowWrite::Kind::Update, 2, note},
                        {RowWrite::Kind::Delete, 1, {}}});
  EXPECT_EQ(Villages(path_),
            "3|王家坝|0.1|NULL|'改过'\n"
            "4|新村|NULL|12.5|'无'\n");
  ASSERT_EQ(rows->RowCount(), 2u);
  EXPECT_EQ(rows->PositionOf(third), std::optional<std::size_t>(0));
  EXPECT_EQ(rows->GetValue(0, kNote), Text("改过"));
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(rows->PositionOf(inserted[0]), std::optional<std::size_t>(1));
  EXPECT_EQ(rows->GetValue(1, kId), Value{std::int64_t{4}});
  EXPECT_EQ(rows->GetValue(1, kClosing), Money(1250));
}

// What the table's own rules make of a value shows in the row: the column's
// affinity turns text into a number, and a trigger's change is read back.
TEST(SqliteWriteReadBackTest, TheRowHoldsWhatAffinityAndTriggersMadeOfIt) {
  TempDir dir;
  const std::string path = dir.File("t.sqlite");
  RunSql(path, R"(
    CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, stamp TEXT);
    INSERT INTO t VALUES (1, 1, NULL);
    CREATE TRIGGER t_update AFTER UPDATE OF n ON t
      BEGIN UPDATE t SET stamp = 'updated ' || new.n WHERE id = new.id; END;
    CREATE TRIGGER t_insert AFTER INSERT ON t
      BEGIN UPDATE t SET stamp = 'inserted ' || new.n WHERE id = new.id; END;
  )");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("t");
  rows->UpdateRow(0, Change({{1, Text("42")}}));
  EXPECT_EQ(rows->GetValue(0, 1), Value{std::int64_t{42}});
  EXPECT_EQ(rows->GetValue(0, 2), Text("updated 42"));

  rows->InsertRow(1, Change({{1, Value{std::int64_t{5}}}}));
  EXPECT_EQ(rows->GetValue(1, 0), Value{std::int64_t{2}});
  EXPECT_EQ(rows->GetValue(1, 2), Text("inserted 5"));
  EXPECT_EQ(QueryText(path, "SELECT typeof(n), stamp FROM t ORDER BY id"),
            "integer|updated 42\ninteger|inserted 5\n");
}

// Columns the table fills itself (the rowid, a generated column) are left
// out of the write even when assigned; a post of nothing else writes nothing.
TEST(SqliteWriteReadBackTest, ColumnsThatCannotBeWrittenAreLeftOut) {
  TempDir dir;
  const std::string path = dir.File("g.sqlite");
  RunSql(path, R"(
    CREATE TABLE g (id INTEGER PRIMARY KEY, a INTEGER, twice INTEGER AS (a * 2));
    INSERT INTO g (a) VALUES (1);
  )");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("g");
  rows->UpdateRow(0, Change({{0, Value{std::int64_t{99}}},
                             {2, Value{std::int64_t{0}}},
                             {1, Value{std::int64_t{21}}}}));
  EXPECT_EQ(QueryText(path, "SELECT id, a, twice FROM g"), "1|21|42\n");
  EXPECT_EQ(rows->GetValue(0, 0), Value{std::int64_t{1}});
  EXPECT_EQ(rows->GetValue(0, 2), Value{std::int64_t{42}});

  const std::string before = ReadBytes(path);
  rows->UpdateRow(0, Change({{0, Value{std::int64_t{7}}}}));
  rows->UpdateRow(0, RowChange{});
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(rows->GetValue(0, 0), Value{std::int64_t{1}});
}

// ---------------------------------------------------------------------------
// Optimistic locking: another program works on the same file between the
// read and the write.

TEST(SqliteWriteLockingTest, AWriteFailsWhenAnotherProgramChangedOrDeletedTheRow) {
  struct Case {
    const char* what;
    const char* otherSql;
    bool conflict;
  };
  const Case cases[] = {
      {"changed the row", "UPDATE test SET 期初 = 1 WHERE ID = 1", true},
      {"changed a column the post does not write", "UPDATE test SET 备注 = '他' WHERE ID = 1",
       true},
      {"deleted the row", "DELETE FROM test WHERE ID = 1", true},
      {"deleted it and gave its ID to another row",
       "DELETE FROM test WHERE ID = 1; INSERT INTO test (ID, 村名, 期初) VALUES (1, '张家村', 1)",
       true},
      {"wrote the same values again", "UPDATE test SET 期初 = 12345.67, 村名 = 村名 WHERE ID = 1",
       false},
      {"changed another row", "UPDATE test SET 期初 = 1 WHERE ID = 2", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string("another program ") + test.what);
    TempDir dir;
    const std::string path = dir.File("db1.sqlite");
    RunSql(path, kVillages);
    SqliteConnection connection(path);
    auto rows = connection.OpenTable("test");
    RunSql(path, test.otherSql);
    const std::string theirs = Villages(path);
    const Value closingAsRead = rows->GetValue(0, kClosing);

    if (test.conflict) {
      EXPECT_EQ(ProviderErrorOf([&] {
                  rows->UpdateRow(0, Change({{kClosing, Money(100)}}));
                }),
                kRowChanged);
      EXPECT_EQ(rows->GetValue(0, kClosing), closingAsRead);
      EXPECT_EQ(ProviderErrorOf([&] { rows->DeleteRow(0); }), kRowChanged);
      EXPECT_EQ(rows->RowCount(), 3u);
      EXPECT_EQ(Villages(path), theirs);
    } else {
      rows->UpdateRow(0, Change({{kClosing, Money(100)}}));
      EXPECT_EQ(QueryText(path, "SELECT quote(期末) FROM test WHERE ID = 1"), "1\n");
      rows->DeleteRow(0);
      EXPECT_EQ(QueryText(path, "SELECT count(*) FROM test WHERE ID = 1"), "0\n");
    }
    // The other rows were read before the other program's change too, and
    // those it did not touch are written as usual.
    rows->UpdateRow(rows->RowCount() - 1, Change({{kNote, Text("仍可写")}}));
    EXPECT_EQ(QueryText(path, "SELECT 备注 FROM test WHERE ID = 3"), "仍可写\n");
  }
}

// ---------------------------------------------------------------------------
// Refused writes leave the file and the rows as they were.

TEST_F(SqliteWriteTest, ARefusedWriteCarriesSqlitesTextAndLeavesNoTrace) {
  struct Case {
    const char* what;
    bool insert;
    RowChange change;
    const char* message;
  };
  const Case cases[] = {
      {"update to no name", false, Change({{kName, Value{}}}),
       "NOT NULL constraint failed: test.村名"},
      {"update to a name in use", false, Change({{kOpening, Money(1)}, {kName, Text("李家庄")}}),
       "UNIQUE constraint failed: test.村名"},
      {"update to a negative amount", false, Change({{kName, Text("新名")}, {kOpening, Money(-1)}}),
       "CHECK constraint failed: 期初 >= 0"},
      {"insert without a name", true, Change({{kOpening, Money(1)}}),
       "NOT NULL constraint failed: test.村名"},
      {"insert of nothing", true, RowChange{}, "NOT NULL constraint failed: test.村名"},
      {"insert of a name in use", true, Change({{kName, Text("张家村")}}),
       "UNIQUE constraint failed: test.村名"},
      {"insert of a negative amount", true, Change({{kName, Text("新村")}, {kOpening, Money(-1)}}),
       "CHECK constraint failed: 期初 >= 0"},
  };
  auto rows = Open();
  const std::string before = Villages(path_);
  const std::string sequence = QueryText(path_, "SELECT seq FROM sqlite_sequence");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(ProviderErrorOf([&] {
                if (test.insert) {
                  rows->InsertRow(rows->RowCount(), test.change);
                } else {
                  rows->UpdateRow(0, test.change);
                }
              }),
              test.message);
    EXPECT_EQ(Villages(path_), before);
    EXPECT_EQ(QueryText(path_, "SELECT seq FROM sqlite_sequence"), sequence);
    EXPECT_EQ(rows->RowCount(), 3u);
    EXPECT_EQ(rows->GetValue(0, kName), Text("张家村"));
    EXPECT_EQ(rows->GetValue(0, kOpening), Money(1234567));
  }
  // The connection is usable again at once: no transaction was left open.
  rows->UpdateRow(0, Change({{kOpening, Money(1)}}));
  EXPECT_EQ(QueryText(path_, "SELECT quote(期初) FROM test WHERE ID = 1"), "0.01\n");
}

// A trigger may refuse a row with an empty message; the error then carries
// the engine's own text for its code instead of a bare number.
TEST_F(SqliteWriteTest, AnEmptyRefusalCarriesTheEnginesTextForItsCode) {
  RunSql(path_,
         "CREATE TRIGGER no_zero BEFORE UPDATE ON test WHEN NEW.期初 = 0 "
         "BEGIN SELECT RAISE(ABORT, ''); END;");
  auto rows = Open();
  const std::string before = Villages(path_);
  EXPECT_EQ(ProviderErrorOf([&] {
              rows->UpdateRow(0, Change({{kOpening, Money(0)}}));
            }),
            "constraint failed");
  EXPECT_EQ(Villages(path_), before);
  EXPECT_EQ(rows->GetValue(0, kOpening), Money(1234567));
}

// A file deleted or replaced while it is open cannot be written any more; the
// error says so instead of speaking of a read-only database, and no new file
// is made in its place.
TEST_F(SqliteWriteTest, AFileDeletedWhileOpenSaysItIsNoLongerThere) {
  namespace fs = std::filesystem;
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "deleted");
    fs::remove(path_);
    RunSql(path_, kVillages);
    auto rows = Open();
    fs::remove(path_);
    if (replaced) RunSql(path_, kVillages);
    const std::string left = replaced ? Villages(path_) : "";
    const std::string messages[] = {
        ProviderErrorOf([&] {
          rows->UpdateRow(0, Change({{kOpening, Money(1)}}));
        }),
        ProviderErrorOf([&] {
          rows->InsertRow(3, Change({{kName, Text("新村")}}));
        }),
        ProviderErrorOf([&] { rows->DeleteRow(0); }),
    };
    for (const std::string& message : messages) {
      EXPECT_EQ(message, "The database file '" + fs::canonical(dir_.Path()).string() +
                             "/db1.sqlite' is no longer there: it was deleted, moved or "
                             "replaced since rowdesk opened it, so nothing can be written to it");
    }
    EXPECT_EQ(rows->RowCount(), 3u);
    EXPECT_EQ(rows->GetValue(0, kOpening), Money(1234567));
    if (replaced) {
      EXPECT_EQ(Villages(path_), left);
    } else {
      EXPECT_FALSE(fs::exists(path_));
    }
    EXPECT_FALSE(fs::exists(path_ + "-journal"));
  }
}

TEST_F(SqliteWriteTest, ALockedDatabaseFailsAfterTheBusyTimeout) {
  auto rows = Open();
  connection_->SetBusyTimeout(50);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  EXPECT_EQ(ProviderErrorOf([&] {
              rows->UpdateRow(0, Change({{kOpening, Money(1)}}));
            }),
            "database is locked");
  EXPECT_EQ(ProviderErrorOf([&] {
              rows->InsertRow(3, Change({{kName, Text("新村")}}));
            }),
            "database is locked");
  EXPECT_EQ(ProviderErrorOf([&] { rows->DeleteRow(0); }), "database is locked");
  // Reading again fails as a whole: the rows held stay as they were.
  EXPECT_EQ(ProviderErrorOf([&] { rows->Requery(0); }), "database is locked");
  EXPECT_EQ(rows->RowCount(), 3u);
  EXPECT_EQ(rows->GetValue(0, kOpening), Money(1234567));
  // A post that assigns nothing needs no lock.
  rows->UpdateRow(0, RowChange{});

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  rows->UpdateRow(0, Change({{kOpening, Money(1)}}));
  EXPECT_EQ(QueryText(path_, "SELECT quote(期初) FROM test WHERE ID = 1"), "0.01\n");
}

// Records what a write tells while it waits, and stops the wait after
// `stopAfter` calls.
class RecordingLockWait final : public LockWait {
 public:
  explicit RecordingLockWait(int stopAfter) : stopAfter_(stopAfter) {}
  bool Waiting(std::chrono::milliseconds waited) noexcept override {
    waits.push_back(waited);
    return static_cast<int>(waits.size()) < stopAfter_;
  }
  void WaitOver() noexcept override { ++over; }
  std::vector<std::chrono::milliseconds> waits;
  int over = 0;

 private:
  int stopAfter_;
};

TEST_F(SqliteWriteTest, AWriteTellsItsWaitForTheLockAndMayStopIt) {
  auto rows = Open();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  // Stopped on the third call, long before the 5 s timeout.
  RecordingLockWait stopping(3);
  connection_->SetLockWait(&stopping);
  EXPECT_EQ(ProviderErrorOf([&] {
              rows->UpdateRow(0, Change({{kOpening, Money(1)}}));
            }),
            "database is locked");
  ASSERT_EQ(stopping.waits.size(), 3u);
  EXPECT_LT(stopping.waits.front(), stopping.waits.back());
  EXPECT_LT(stopping.waits.back(), std::chrono::milliseconds(1000));
  EXPECT_EQ(stopping.over, 1);
  EXPECT_EQ(rows->GetValue(0, kOpening), Money(1234567));

  // A write without a wait tells nothing.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  RecordingLockWait quiet(1000);
  connection_->SetLockWait(&quiet);
  rows->UpdateRow(0, Change({{kOpening, Money(1)}}));
  EXPECT_TRUE(quiet.waits.empty());
  EXPECT_EQ(quiet.over, 0);

  // A read that waits goes on silently: only writes are told.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  connection_->SetBusyTimeout(50);
  EXPECT_EQ(ProviderErrorOf([&] { rows->Requery(0); }), "database is locked");
  EXPECT_TRUE(quiet.waits.empty());
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(QueryText(path_, "SELECT quote(期初) FROM test WHERE ID = 1"), "0.01\n");
}

// ---------------------------------------------------------------------------
// Files and folders that cannot be written

TEST_F(SqliteWriteTest, AWriteProtectedFileCannotBeModified) {
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
  const std::string before = ReadBytes(path_);
  const std::string failure = RunWherePermissionsHold([&]() -> std::string {
    SqliteConnection connection(path_);
    auto rows = connection.OpenTable("test");
    if (rows->CanModify()) return "CanModify is true for a write-protected file";
    const std::string reason = rows->ReadOnlyReason();
    if (reason != "The database file is open for reading only") return "the reason is " + reason;
    const std::string message = ProviderErrorOf([&] {
      rows->UpdateRow(0, Change({{kOpening, Money(1)}}));
    });
    if (message != reason) return "the update was refused with " + message;
    return "";
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ReadBytes(path_), before);
}

// SQLite writes through a journal next to the file: in a write-protected
// folder a writable file still cannot be written, and says why.
TEST_F(SqliteWriteTest, AWriteProtectedFolderRefusesTheWriteWithAClearText) {
  namespace fs = std::filesystem;
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::group_write | fs::perms::others_read |
                             fs::perms::others_write);
  fs::permissions(dir_.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const std::string before = ReadBytes(path_);
  const std::string failure = RunWherePermissionsHold([&]() -> std::string {
    SqliteConnection connection(path_);
    auto rows = connection.OpenTable("test");
    std::string problems;
    const std::string messages[] = {
        ProviderErrorOf([&] {
          rows->UpdateRow(0, Change({{kOpening, Money(1)}}));
        }),
        ProviderErrorOf([&] {
          rows->InsertRow(3, Change({{kName, Text("新村")}}));
        }),
        ProviderErrorOf([&] { rows->DeleteRow(0); }),
    };
    for (const std::string& message : messages) {
      if (message.find("attempt to write a readonly database") == std::string::npos ||
          message.find("folder that holds the database file is write-protected") ==
              std::string::npos) {
        problems += "unclear or missing error: " + message + "\n";
      }
    }
    if (rows->RowCount() != 3 || rows->GetValue(0, kOpening) != Money(1234567)) {
      problems += "the rows changed\n";
    }
    return problems;
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ReadBytes(path_), before);
  EXPECT_FALSE(fs::exists(path_ + "-journal"));
}

// ---------------------------------------------------------------------------
// Reading again

TEST_F(SqliteWriteTest, RequerySeesOtherProgramsRowsAndFindsTheKeptRowAgain) {
  auto rows = Open();
  RunSql(path_, R"(
    INSERT INTO test (村名, 期初) VALUES ('新来村', 2);
    DELETE FROM test WHERE ID = 1;
    UPDATE test SET 期初 = 7 WHERE ID = 3;
  )");
  EXPECT_EQ(rows->Requery(2), std::optional<std::size_t>(1));
  ASSERT_EQ(rows->RowCount(), 3u);
  EXPECT_EQ(rows->GetValue(0, kName), Text("李家庄"));
  EXPECT_EQ(rows->GetValue(1, kOpening), Money(700));
  EXPECT_EQ(rows->GetValue(2, kName), Text("新来村"));
  EXPECT_EQ(rows->GetValue(2, kId), Value{std::int64_t{4}});

  // The rows read again are written like the first ones.
  rows->UpdateRow(2, Change({{kClosing, Money(3)}}));
  EXPECT_EQ(QueryText(path_, "SELECT quote(期末) FROM test WHERE ID = 4"), "0.03\n");

  RunSql(path_, "DELETE FROM test WHERE ID = 3");
  EXPECT_EQ(rows->Requery(1), std::nullopt);
  EXPECT_EQ(rows->RowCount(), 2u);
}

// ---------------------------------------------------------------------------
// Tables of other shapes

// Names are quoted, values bound: quotes, blanks and SQL in names and values
// are only names and values. The table has no INTEGER PRIMARY KEY, so its
// rows are found by the hidden rowid.
TEST(SqliteWriteShapesTest, NamesWithQuotesAndBlanksAndRowsFoundByTheHiddenRowid) {
  TempDir dir;
  const std::string path = dir.File("odd.sqlite");
  RunSql(path, R"(
    CREATE TABLE "odd ""name""; table" ("a ""q"" col" TEXT NOT NULL, "b'c" INTEGER, "x y" MONEY);
    INSERT INTO "odd ""name""; table" VALUES ('one', 1, 1.5), ('two', 2, 2.5);
  )");
  const std::string table = "odd \"name\"; table";
  const std::string dump =
      "SELECT rowid, \"a \"\"q\"\" col\", \"b'c\", quote(\"x y\") FROM \"odd \"\"name\"\"; table\"";
  SqliteConnection connection(path);
  auto rows = connection.OpenTable(table);
  ASSERT_TRUE(rows->CanModify());
  ASSERT_EQ(rows->Columns().size(), 4u);  // the hidden rowid last

  rows->UpdateRow(
      0, Change({{0, Text("x'); DROP TABLE \"odd \"\"name\"\"; table\"; --")}, {2, Money(1999)}}));
  const Bookmark added = rows->InsertRow(2, Change({{1, Value{std::int64_t{3}}}, {0, Text("三")}}));
  rows->DeleteRow(1);
  EXPECT_EQ(QueryText(path, dump),
            "1|x'); DROP TABLE \"odd \"\"name\"\"; table\"; --|1|19.99\n"
            "3|三|3|NULL\n");
  EXPECT_EQ(rows->GetValue(*rows->PositionOf(added), 3), Value{std::int64_t{3}});

  RunSql(path, "INSERT INTO \"odd \"\"name\"\"; table\" VALUES ('four', 4, NULL)");
  EXPECT_EQ(rows->Requery(1), std::optional<std::size_t>(1));
  EXPECT_EQ(rows->RowCount(), 3u);
}

// A table without rowid finds its rows by its primary key, which may itself
// be changed; a view has no way to find a row again and cannot be changed.
TEST(SqliteWriteShapesTest, ATableWithoutRowidUsesItsKeyAndAViewCannotBeChanged) {
  TempDir dir;
  const std::string path = dir.File("pairs.sqlite");
  RunSql(path, R"(
    CREATE TABLE pairs (a TEXT, b INTEGER, v TEXT, PRIMARY KEY (b, a)) WITHOUT ROWID;
    INSERT INTO pairs VALUES ('x', 1, 'one'), ('x', 2, 'two'), ('y', 1, 'three');
    CREATE VIEW pairs_view AS SELECT * FROM pairs;
  )");
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("pairs");
  ASSERT_TRUE(rows->CanModify());
  ASSERT_EQ(rows->Columns().size(), 3u);  // no hidden column
  // Rows come in key order: (1,x) (1,y) (2,x).
  rows->UpdateRow(1, Change({{2, Text("THREE")}, {0, Text("z")}}));
  EXPECT_EQ(rows->GetValue(1, 0), Text("z"));
  rows->DeleteRow(0);
  EXPECT_EQ(QueryText(path, "SELECT a, b, v FROM pairs ORDER BY b, a"), "z|1|THREE\nx|2|two\n");

  RunSql(path, "UPDATE pairs SET v = 'theirs' WHERE a = 'x'");
  EXPECT_EQ(ProviderErrorOf([&] { rows->UpdateRow(1, Change({{2, Text("mine")}})); }), kRowChanged);
  EXPECT_EQ(rows->Requery(1), std::optional<std::size_t>(1));
  rows->UpdateRow(1, Change({{2, Text("mine")}}));
  EXPECT_EQ(QueryText(path, "SELECT v FROM pairs WHERE a = 'x'"), "mine\n");

  auto view = connection.OpenTable("pairs_view");
  EXPECT_FALSE(view->CanModify());
  // The reason given beforehand is the text the refused write raises.
  const std::string reason =
      "The rows of 'pairs_view' cannot be changed: they have no key to be found again by";
  EXPECT_EQ(view->ReadOnlyReason(), reason);
  EXPECT_EQ(ProviderErrorOf([&] { view->UpdateRow(0, Change({{2, Text("no")}})); }), reason);
}

// The recordset shares the connection's handle: it writes and reads again
// after the connection object is gone.
TEST_F(SqliteWriteTest, TheRecordsetOutlivesItsConnectionObject) {
  auto rows = Open();
  connection_.reset();
  rows->UpdateRow(2, Change({{kClosing, Money(42)}}));
  EXPECT_EQ(QueryText(path_, "SELECT quote(期末) FROM test WHERE ID = 3"), "0.42\n");
  EXPECT_EQ(rows->Requery(2), std::optional<std::size_t>(2));
  EXPECT_EQ(rows->GetValue(2, kClosing), Money(42));
}

}  // namespace
}  // namespace rowdesk
