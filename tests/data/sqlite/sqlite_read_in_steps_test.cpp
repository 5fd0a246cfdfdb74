// Reading a table in steps: the first rows at once, the rest a step at a
// time, in the table's order, with rows written meanwhile never read twice,
// and a stopped reading saying that the rows are only part of the table's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/data_source.h"
#include "data/exception.h"
#include "data/load_scheduler.h"
#include "data/sqlite/sqlite_provider.h"
#include "data/table.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

using testing::Change;
using testing::QueryText;
using testing::RunSql;
using testing::TempDir;

constexpr int kRows = 1000;

// A thousand villages, by an integer key (the rowid) or by a text key.
constexpr const char* kByRowid = R"(
  CREATE TABLE test (ID INTEGER PRIMARY KEY, 村名 TEXT UNIQUE, 期初 MONEY);
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
  INSERT INTO test SELECT i, '村' || i, i * 100 FROM n;
)";
constexpr const char* kByText = R"(
  CREATE TABLE test (k TEXT PRIMARY KEY, 村名 TEXT) WITHOUT ROWID;
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
  INSERT INTO test SELECT printf('k%04d', i), '村' || i FROM n;
)";

auto Now() { return std::chrono::steady_clock::now(); }

Value Text(const std::string& text) { return Value{text}; }

class SqliteReadInStepsTest : public ::testing::Test {
 protected:
  // Opens the table with the first step already over: it reads the least a
  // step reads.
  std::unique_ptr<Recordset> OpenInSteps(const char* schema) {
    RunSql(path_, schema);
    connection_ = std::make_unique<SqliteConnection>(path_);
    connection_->SetReadInSteps(std::chrono::milliseconds(0));
    return connection_->OpenTable("test");
  }
  // Reads the rest, a step that is over at once at a time; returns the steps.
  static int ReadToTheEnd(Recordset& rows) {
    int steps = 0;
    while (rows.ReadMore(Now())) ++steps;
    return steps + 1;
  }
  // Each row's first column as text, in the recordset's order.
  static std::vector<std::string> Keys(const Recordset& rows) {
    std::vector<std::string> keys;
    for (std::size_t r = 0; r < rows.RowCount(); ++r) keys.push_back(ToText(rows.GetValue(r, 0)));
    return keys;
  }

  TempDir dir_;
  std::string path_ = dir_.File("steps.sqlite");
  std::unique_ptr<SqliteConnection> connection_;
};

TEST_F(SqliteReadInStepsTest, TheFirstRowsComeAtOnceAndTheRestInStepsInTheTablesOrder) {
  auto rows = OpenInSteps(kByRowid);
  ASSERT_TRUE(rows->Reading());
  const std::size_t first = rows->RowCount();
  EXPECT_GE(first, 1u);
  EXPECT_LT(first, static_cast<std::size_t>(kRows));
  const double early = rows->ReadFraction();
  EXPECT_GT(early, 0.0);
  EXPECT_LT(early, 1.0);

  EXPECT_GT(ReadToTheEnd(*rows), 2);
  EXPECT_FALSE(rows->Reading());
  EXPECT_FALSE(rows->Partial());
  ASSERT_EQ(rows->RowCount(), static_cast<std::size_t>(kRows));
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    const std::string n = std::to_string(r + 1);
    ASSERT_EQ(ToText(rows->GetValue(r, 0)), n);
    ASSERT_EQ(ToText(rows->GetValue(r, 1)), "村" + n);
    const Value opening{static_cast<std::int64_t>(r + 1) * 100};
    ASSERT_EQ(CompareValues(rows->GetValue(r, 2), opening), 0) << r;
  }
  EXPECT_DOUBLE_EQ(rows->ReadFraction(), 1.0);
  // Bookmarks of rows read in different steps find their rows.
  EXPECT_EQ(rows->PositionOf(rows->BookmarkAt(999)), 999u);
}

TEST_F(SqliteReadInStepsTest, ATableNotFoundByOneIntegerReadsInStepsWithoutAFraction) {
  auto rows = OpenInSteps(kByText);
  ASSERT_TRUE(rows->Reading());
  EXPECT_LT(rows->ReadFraction(), 0.0);
  ReadToTheEnd(*rows);
  EXPECT_EQ(rows->RowCount(), static_cast<std::size_t>(kRows));
}

// The rows a write puts where the scan has not been yet (a new row at the
// end, a key moved ahead) are the recordset's already: the scan skips them.
TEST_F(SqliteReadInStepsTest, RowsWrittenWhileReadingAreNotReadTwice) {
  auto rows = OpenInSteps(kByText);
  ASSERT_TRUE(rows->Reading());
  const std::size_t first = rows->RowCount();
  rows->UpdateRow(0, Change({{0, Text("k9999")}, {1, Text("搬家村")}}));
  rows->InsertRow(first, Change({{0, Text("k5000x")}, {1, Text("新村")}}));
  // A refused write rolls back while the scan is open; the scan goes on.
  EXPECT_THROW(rows->InsertRow(0, Change({{0, Text("k0002")}, {1, Text("重复")}})), ProviderError);
  ReadToTheEnd(*rows);

  std::vector<std::string> keys = Keys(*rows);
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(kRows) + 1);
  EXPECT_EQ(keys[0], "k9999");
  EXPECT_EQ(keys[first], "k5000x");
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a row read twice";
  EXPECT_EQ(QueryText(path_, "SELECT count(*), min(k), max(k) FROM test"), "1001|k0002|k9999\n");
}

TEST_F(SqliteReadInStepsTest, ANewRowAtTheEndOfARowidTableIsNotReadTwice) {
  auto rows = OpenInSteps(kByRowid);
  rows->InsertRow(rows->RowCount(), Change({{1, Text("新村")}}));
  ReadToTheEnd(*rows);
  ASSERT_EQ(rows->RowCount(), static_cast<std::size_t>(kRows) + 1);
  std::vector<std::string> keys = Keys(*rows);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a row read twice";
}

TEST_F(SqliteReadInStepsTest, AStoppedReadingKeepsItsRowsAsPartialUntilARefreshReadsThemAll) {
  auto rows = OpenInSteps(kByRowid);
  ASSERT_TRUE(rows->ReadMore(Now()));
  rows->StopReading();
  const std::size_t read = rows->RowCount();
  EXPECT_FALSE(rows->Reading());
  EXPECT_TRUE(rows->Partial());
  EXPECT_LT(read, static_cast<std::size_t>(kRows));
  EXPECT_FALSE(rows->ReadMore(Now()));
  EXPECT_EQ(rows->RowCount(), read);

  // A refresh reads in steps again, from the first row, and so to the end.
  const auto kept = rows->Requery(std::size_t{5});
  EXPECT_EQ(kept, std::optional<std::size_t>(5));
  EXPECT_TRUE(rows->Reading());
  EXPECT_FALSE(rows->Partial());
  ReadToTheEnd(*rows);
  EXPECT_EQ(rows->RowCount(), static_cast<std::size_t>(kRows));
  EXPECT_FALSE(rows->Partial());
}

// A step bounded by rows reads exactly that many; an interrupted reading
// reads no more and keeps its rows until it is stopped, and a refresh then
// reads the whole table.
TEST_F(SqliteReadInStepsTest, AStepReadsAtMostTheRowsAskedForAndAnInterruptedReadingNoMore) {
  auto rows = OpenInSteps(kByRowid);
  ASSERT_LT(rows->RowCount(), static_cast<std::size_t>(kRows) - 200);
  for (const std::size_t most : {std::size_t{1}, std::size_t{10}, std::size_t{100}}) {
    const std::size_t before = rows->RowCount();
    ASSERT_TRUE(rows->ReadMore(std::chrono::steady_clock::time_point::max(), most));
    EXPECT_EQ(rows->RowCount() - before, most);
  }
  const std::vector<std::string> keys = Keys(*rows);
  for (std::size_t r = 0; r < keys.size(); ++r) ASSERT_EQ(keys[r], std::to_string(r + 1));

  rows->InterruptReading();
  const std::size_t read = rows->RowCount();
  EXPECT_TRUE(rows->ReadMore(std::chrono::steady_clock::time_point::max()));
  EXPECT_EQ(rows->RowCount(), read);
  EXPECT_TRUE(rows->Reading());
  EXPECT_FALSE(rows->Partial());
  rows->StopReading();
  EXPECT_TRUE(rows->Partial());
  EXPECT_EQ(rows->RowCount(), read);

  rows->Requery(std::nullopt);
  ReadToTheEnd(*rows);
  EXPECT_EQ(rows->RowCount(), static_cast<std::size_t>(kRows));
  EXPECT_FALSE(rows->Partial());
}

// A file damaged past the first rows: the reading fails midway with
// SQLite's text, and the rows read before the damage stay, marked as part
// of the table's.
TEST_F(SqliteReadInStepsTest, AReadingThatFailsMidwayKeepsTheRowsReadAsPartial) {
  RunSql(path_, kByRowid);
  std::string bytes = testing::ReadBytes(path_);
  const std::size_t page = 4096;
  ASSERT_GT(bytes.size(), 4 * page);
  // The last page holds the last rows: its b-tree header becomes nonsense.
  std::fill(bytes.end() - static_cast<std::ptrdiff_t>(page), bytes.end(), '\xff');
  testing::WriteBytes(path_, bytes);

  connection_ = std::make_unique<SqliteConnection>(path_);
  connection_->SetReadInSteps(std::chrono::milliseconds(0));
  auto rows = connection_->OpenTable("test");
  ASSERT_TRUE(rows->Reading());
  std::string message;
  try {
    ReadToTheEnd(*rows);
  } catch (const ProviderError& error) {
    message = error.Message();
  }
  EXPECT_NE(message.find("malformed"), std::string::npos) << message;
  EXPECT_FALSE(rows->Reading());
  EXPECT_TRUE(rows->Partial());
  EXPECT_GT(rows->RowCount(), 64u);
  EXPECT_LT(rows->RowCount(), static_cast<std::size_t>(kRows));
  // Every row kept is whole and in its place.
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    ASSERT_EQ(ToText(rows->GetValue(r, 1)), "村" + std::to_string(r + 1));
  }
}

// The data set hands its rows left to read to the connection's scheduler,
// tells its clients of each step, reads nothing while held, and forgets the
// scheduler's turn when it closes.
class RecordingScheduler final : public LoadScheduler {
 public:
  void Schedule(DataSet& dataSet) override { scheduled.push_back(&dataSet); }
  void Unschedule(DataSet& dataSet) noexcept override {
    scheduled.erase(std::remove(scheduled.begin(), scheduled.end(), &dataSet), scheduled.end());
  }
  std::chrono::milliseconds FirstRowsTime() const override { return std::chrono::milliseconds(0); }
  std::vector<DataSet*> scheduled;
};

class ArrivalLog final : public DataLink {
 public:
  void DataEventReceived(DataEvent event, std::int64_t info, Field*) override {
    if (event == DataEvent::RowsArrived) counts.push_back(info);
    if (event == DataEvent::RowsChanging) ++changing;
  }
  std::vector<std::int64_t> counts;
  int changing = 0;
};

TEST_F(SqliteReadInStepsTest, ADataSetReadsTheRestThroughItsConnectionsScheduler) {
  RunSql(path_, kByRowid);
  RecordingScheduler scheduler;
  ArrivalLog log;  // outlives the source that tells it
  Connection connection;
  connection.SetConnectionString("Data Source=" + path_);
  connection.SetLoadScheduler(&scheduler);
  Table table;
  table.SetConnection(&connection);
  table.SetTableName("test");
  DataSource source;
  source.SetDataSet(&table);
  source.AddLink(&log);

  table.Open();
  ASSERT_EQ(scheduler.scheduled, std::vector<DataSet*>{&table});
  EXPECT_TRUE(table.Loading());
  EXPECT_EQ(table.RecNo(), 0);
  const int first = table.RecordCount();

  table.HoldLoading();
  EXPECT_TRUE(table.LoadMore(Now()));
  EXPECT_EQ(table.RecordCount(), first);
  table.ReleaseLoading();

  table.Last();
  while (table.LoadMore(Now())) {
  }
  EXPECT_EQ(table.RecordCount(), kRows);
  EXPECT_FALSE(table.Loading());
  EXPECT_FALSE(table.Partial());
  ASSERT_FALSE(log.counts.empty());
  EXPECT_EQ(log.counts.back(), kRows);
  EXPECT_TRUE(std::is_sorted(log.counts.begin(), log.counts.end()));
  EXPECT_EQ(log.changing, static_cast<int>(log.counts.size()));
  // The current record stayed the last of the first step's.
  EXPECT_EQ(table.RecNo(), first - 1);

  table.Refresh();
  EXPECT_TRUE(table.Loading());
  table.StopLoading();
  EXPECT_TRUE(table.Partial());
  EXPECT_TRUE(scheduler.scheduled.empty());
  table.Refresh();
  ASSERT_EQ(scheduler.scheduled, std::vector<DataSet*>{&table});
  table.Close();
  EXPECT_TRUE(scheduler.scheduled.empty());
}

}  // namespace
}  // namespace rowdesk
