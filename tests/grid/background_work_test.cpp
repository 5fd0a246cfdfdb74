// One piece of work on a thread of its own, from start to end: its result
// is taken on the message loop after the one call that says it has ended;
// work stopped, replaced or let go with its owner is never heard of again;
// and the table it reads reads no rows while the work runs, its hold let go
// exactly once however the work ends. The table is a real SQLite file's,
// read in steps that the test takes itself.
#include "grid/background_work.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/load_scheduler.h"
#include "data/table.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

// Enough rows that many steps of reading remain after those the tests take.
constexpr const char* kVillages = R"(
  CREATE TABLE test (ID INTEGER PRIMARY KEY, 村名 TEXT, 期初 MONEY);
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)
  INSERT INTO test SELECT i, '村' || (i * 7919 % 997), i * 100 FROM n;
)";
constexpr int kName = 1;

auto Now() { return std::chrono::steady_clock::now(); }

// Takes in the next rows the table's reading thread has read, at most
// `most`, waiting for them if none are there; whether rows remain.
bool TakeIn(DataSet& table, std::size_t most) {
  return table.LoadMore(Now() + std::chrono::seconds(10), most);
}

// Hands the rows left to read back to the test, which takes them in itself,
// a few at a time (TakeIn).
class TestDrivenReading final : public LoadScheduler {
 public:
  void Schedule(DataSet&) override {}
  void Unschedule(DataSet&) noexcept override {}
  std::chrono::milliseconds FirstRowsTime() const override { return std::chrono::milliseconds(0); }
};

class BackgroundWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RunSql(path_, kVillages);
    connection_.SetConnectionString("Data Source=" + path_);
    connection_.SetLoadScheduler(&reading_);
    table_.SetConnection(&connection_);
    table_.SetTableName("test");
    table_.Open();
    // Some of the rows, enough that the work takes a moment.
    while (table_.RecordCount() < 20000) ASSERT_TRUE(TakeIn(table_, 1000));
    ASSERT_TRUE(table_.Loading());
  }
  void TearDown() override { table_.Close(); }

  // The table's records read so far, sorted by village name.
  ArrangeInput SortByName() const {
    ArrangeInput input;
    input.recordCount = static_cast<std::uint32_t>(table_.RecordCount());
    input.arrangement.sorts.push_back({kName, false});
    for (int c = 0; c < 3; ++c) {
      input.columns.push_back(table_.FieldValues(c));
      input.ranks.push_back(nullptr);
    }
    return input;
  }
  // Takes one step of reading; returns whether it read a row.
  bool ReadsRows() {
    const int before = table_.RecordCount();
    EXPECT_TRUE(TakeIn(table_, 100));
    return table_.RecordCount() > before;
  }
  // Runs the message loop until `done` or ten seconds have passed.
  template <class Done>
  static bool RunLoopUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
  }
  // Waits, without running the message loop, until the work has ended: its
  // news is then on the way.
  static void WaitUntilEnded(const BackgroundWork& work) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!work.Ended() && std::chrono::steady_clock::now() < deadline) QThread::msleep(1);
    ASSERT_TRUE(work.Ended());
  }
  // Gives the work time to end and its news to arrive (or not).
  static void LetNewsArrive() {
    QThread::msleep(50);
    QCoreApplication::processEvents();
  }

  testing::TempDir dir_;
  std::string path_ = dir_.File("villages.sqlite");
  TestDrivenReading reading_;
  Connection connection_;
  Table table_;
};

TEST_F(BackgroundWorkTest, TheResultIsTakenOnTheMessageLoopOnceTheWorkHasEnded) {
  const ArrangedRows atOnce = BuildArrangedRows(SortByName());
  int calls = 0;
  ArrangedRows taken;
  std::unique_ptr<BackgroundWork> work;
  work = std::make_unique<BackgroundWork>([&] {
    ++calls;
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    EXPECT_TRUE(work->Ended());
    taken = work->Take();
    EXPECT_FALSE(work->Running());
  });
  EXPECT_FALSE(work->Running());
  EXPECT_EQ(work->Age(), std::chrono::steady_clock::duration::zero());

  work->Start(SortByName(), &table_);
  EXPECT_TRUE(work->Running());
  EXPECT_FALSE(ReadsRows());  // held while the work runs
  ASSERT_TRUE(RunLoopUntil([&] { return calls > 0; }));
  LetNewsArrive();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(work->Age(), std::chrono::steady_clock::duration::zero());

  ASSERT_EQ(taken.rows.Count(), atOnce.rows.Count());
  ASSERT_GT(taken.rows.Count(), 1);
  for (int row = 0; row < atOnce.rows.Count(); ++row) {
    ASSERT_EQ(taken.rows.RecordOfRow(row), atOnce.rows.RecordOfRow(row)) << "row " << row;
  }
  EXPECT_TRUE(ReadsRows());  // let go with the result
}

// How the work ends, other than by its result being taken.
enum class End {
  Taken,
  Stopped,
  StoppedWithItsNewsOnTheWay,
  StartedAgain,
  StartedAgainWithTheNewsOnTheWay,
  TableClosedThenStopped,
  OwnerGone,
  OwnerGoneWithTheNewsOnTheWay,
};

struct EndCase {
  const char* name;
  End end;
};

class BackgroundWorkEnds : public BackgroundWorkTest,
                           public ::testing::WithParamInterface<EndCase> {};

TEST_P(BackgroundWorkEnds, TheHoldIsLetGoExactlyOnceAndStoppedWorkIsNeverHeardOf) {
  const End end = GetParam().end;
  int calls = 0;
  std::unique_ptr<BackgroundWork> work;
  work = std::make_unique<BackgroundWork>([&] {
    ++calls;
    work->Take();
  });
  // The test holds the table too: a second letting go would take its hold.
  table_.HoldLoading();
  work->Start(SortByName(), &table_);
  ASSERT_TRUE(work->Running());

  switch (end) {
    case End::Taken:
      ASSERT_TRUE(RunLoopUntil([&] { return calls > 0; }));
      EXPECT_FALSE(work->Running());
      break;
    case End::StoppedWithItsNewsOnTheWay:
      WaitUntilEnded(*work);
      [[fallthrough]];
    case End::Stopped:
      EXPECT_TRUE(work->Stop());
      EXPECT_FALSE(work->Running());
      EXPECT_FALSE(work->Stop());  // nothing left to stop
      break;
    case End::StartedAgainWithTheNewsOnTheWay:
      WaitUntilEnded(*work);
      [[fallthrough]];
    case End::StartedAgain:
      // The first work's news, if it comes, is of work replaced: only the
      // second work's end is told, and its hold is the only one left.
      work->Start(SortByName(), &table_);
      ASSERT_TRUE(RunLoopUntil([&] { return calls > 0; }));
      EXPECT_FALSE(work->Running());
      break;
    case End::TableClosedThenStopped:
      // What a view does when its table closes under the work.
      table_.Close();
      EXPECT_TRUE(work->Stop());
      table_.Open();
      ASSERT_TRUE(table_.Loading());
      break;
    case End::OwnerGoneWithTheNewsOnTheWay:
      WaitUntilEnded(*work);
      [[fallthrough]];
    case End::OwnerGone:
      work.reset();
      break;
  }
  LetNewsArrive();
  const bool told =
      end == End::Taken || end == End::StartedAgain || end == End::StartedAgainWithTheNewsOnTheWay;
  EXPECT_EQ(calls, told ? 1 : 0);
  EXPECT_FALSE(ReadsRows()) << "the test's own hold was let go too";
  table_.ReleaseLoading();
  EXPECT_TRUE(ReadsRows());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, BackgroundWorkEnds,
    ::testing::Values(EndCase{"Taken", End::Taken}, EndCase{"Stopped", End::Stopped},
                      EndCase{"StoppedWithItsNewsOnTheWay", End::StoppedWithItsNewsOnTheWay},
                      EndCase{"StartedAgain", End::StartedAgain},
                      EndCase{"StartedAgainWithTheNewsOnTheWay",
                              End::StartedAgainWithTheNewsOnTheWay},
                      EndCase{"TableClosedThenStopped", End::TableClosedThenStopped},
                      EndCase{"OwnerGone", End::OwnerGone},
                      EndCase{"OwnerGoneWithTheNewsOnTheWay", End::OwnerGoneWithTheNewsOnTheWay}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(BackgroundWorkTest, WorkWithoutATableRunsAndHoldsNothing) {
  int calls = 0;
  std::unique_ptr<BackgroundWork> work;
  work = std::make_unique<BackgroundWork>([&] {
    ++calls;
    EXPECT_GT(work->Take().rows.Count(), 0);
  });
  table_.HoldLoading();
  work->Start(SortByName(), nullptr);
  ASSERT_TRUE(RunLoopUntil([&] { return calls > 0; }));
  // Nothing was let go but the test's own hold.
  EXPECT_FALSE(ReadsRows());
  table_.ReleaseLoading();
  EXPECT_TRUE(ReadsRows());
}

}  // namespace
}  // namespace rowdesk
