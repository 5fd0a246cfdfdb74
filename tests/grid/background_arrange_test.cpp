// Arranging rows in the background: with the controller told to arrange
// every arrangement on a thread of its own, sorting, grouping and filtering
// end with the same rows as arranging at once, the previous rows show while
// the work runs, and posts, deletes, reloads, column moves and new
// arrangements during the work stop it and leave the right rows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "data/recordset.h"
#include "grid/grid_table_view.h"
#include "grid/load_pump.h"
#include "tests/grid/memory_dataset.h"
#include "tests/support/manual_timers.h"

namespace rowdesk {
namespace {

using testing::GeneratedRows;
using testing::LiveMemoryDataSet;
using testing::VillageColumns;
using Layout = std::vector<std::string>;
using RowKind = GridDataController::RowKind;

constexpr int kId = 0, kName = 1, kOpening = 2, kClosing = 3;
// Enough records for the work to take a while, few enough for a quick test.
constexpr int kRecords = 30000;

FilterGroup OpeningAboveAndNameLike(const char* amount, const char* pattern) {
  FilterGroup filter;
  filter.items.push_back({kOpening, FilterOperator::Greater, Value{*Decimal::Parse(amount)}, {}});
  filter.items.push_back({kName, FilterOperator::Like, Value{std::string(pattern)}, {}});
  return filter;
}

// A view with the four village columns over generated villages (each name
// held by about three records), open; `background` makes it arrange every
// arrangement on a thread of its own.
struct VillageView {
  std::unique_ptr<LiveMemoryDataSet> data;
  DataSource source;
  std::vector<std::unique_ptr<GridColumn>> columns;
  GridTableView view;

  explicit VillageView(bool background, int records = kRecords)
      : data(std::make_unique<LiveMemoryDataSet>(VillageColumns(), GeneratedRows(records))) {
    data->SetModifiable(true);
    view.SetLocale(QLocale::c());
    if (background) controller().SetBackgroundArrangingFrom(0);
    for (const char* name : {"ID", "村名", "期初", "期末"}) {
      columns.push_back(std::make_unique<GridColumn>());
      columns.back()->SetFieldName(name);
      view.AddColumn(columns.back().get());
    }
    source.SetDataSet(data.get());
    controller().SetDataSource(&source);
    data->Open();
  }
  GridDataController& controller() { return view.DataController(); }
  const GridDataController& controller() const { return view.DataController(); }

  // Runs the message loop until the background work has ended and its rows
  // are shown; fails (instead of hanging) after ten seconds.
  void WaitForRows() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (controller().Arranging() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_FALSE(controller().Arranging()) << "the rows were not arranged within ten seconds";
    // News of a stopped job that comes later changes nothing.
    QCoreApplication::processEvents();
  }

  // A record's ID; -1 for a record without one (inserted here).
  std::int64_t IdOfRecord(int record) const {
    const Value id = controller().GetValue(record, view.IndexOfColumn(columns[0].get()));
    const auto* number = std::get_if<std::int64_t>(&id);
    return number != nullptr ? *number : -1;
  }
  // Each row: a data row's ID, a group row as "[level value count]" with a
  // "+" when it is collapsed.
  Layout Rows() const {
    const GridDataController& c = controller();
    Layout rows;
    for (int row = 0; row < c.RowCount(); ++row) {
      if (c.KindOfRow(row) == RowKind::Data) {
        const int record = c.RecordOfRow(row);
        rows.push_back(record >= 0 ? std::to_string(IdOfRecord(record)) : std::string("new"));
        continue;
      }
      std::string text(1, '[');
      text.append(std::to_string(c.GroupLevelOfRow(row)))
          .append(" ")
          .append(view.GroupValueText(row).toStdString())
          .append(" ")
          .append(std::to_string(c.GroupRecordCountOfRow(row)))
          .append(c.RowExpanded(row) ? "]" : "]+");
      rows.push_back(std::move(text));
    }
    return rows;
  }
  std::int64_t TableId() const {
    const Value id = data->FieldByName("ID")->GetValue();
    const auto* number = std::get_if<std::int64_t>(&id);
    return number != nullptr ? *number : -1;
  }
  // Every row stands for a stored record or a group, and the focused row
  // for the table's current record when it is a data row.
  void ExpectConsistent() const {
    const GridDataController& c = controller();
    for (int row = 0; row < c.RowCount(); ++row) {
      const int record = c.RecordOfRow(row);
      if (c.KindOfRow(row) == RowKind::Data && c.NewRow() != row) {
        ASSERT_GE(record, 0) << "row " << row;
        ASSERT_LT(record, c.RecordCount()) << "row " << row;
        ASSERT_EQ(c.RowOfRecord(record), row);
      }
    }
    if (c.FocusedRecord() >= 0) {
      EXPECT_EQ(IdOfRecord(c.FocusedRecord()), TableId());
    }
  }
};

// Runs the same steps on a view that arranges at once and on one that
// arranges in the background, and expects the same rows and focus.
template <class Steps>
void ExpectSameAsAtOnce(Steps steps) {
  VillageView atOnce(false);
  VillageView background(true);
  steps(atOnce);
  ASSERT_FALSE(atOnce.controller().Arranging());
  steps(background);
  background.WaitForRows();
  EXPECT_EQ(background.Rows(), atOnce.Rows());
  EXPECT_EQ(background.controller().FocusedRow(), atOnce.controller().FocusedRow());
  EXPECT_EQ(background.TableId(), atOnce.TableId());
  background.ExpectConsistent();
}

TEST(BackgroundArranging, SmallTablesAreArrangedAtOnceByDefault) {
  VillageView t(false, 1000);
  t.view.HeaderClicked(kName, SortClick::Plain);
  EXPECT_FALSE(t.controller().Arranging());
  // 村0, 村1, 村10, ...
  EXPECT_EQ(t.Rows()[0], "1");
  EXPECT_EQ(t.Rows()[1], "2");
  EXPECT_EQ(t.Rows()[2], "11");
}

TEST(BackgroundArranging, PreviousRowsShowUntilTheWorkEnds) {
  VillageView t(true);
  const Layout before = t.Rows();
  t.view.GroupByColumn(kName, -1);
  ASSERT_TRUE(t.controller().Arranging());
  EXPECT_EQ(t.Rows(), before);
  // The view stays usable: the focus moves over the previous rows.
  t.controller().GotoNext();
  EXPECT_EQ(t.TableId(), 2);
  t.WaitForRows();
  EXPECT_EQ(t.controller().GroupingLevels(), 1);
  EXPECT_EQ(t.Rows().front(), "[0 村0 4]");
  // The focus stayed on the record it was on.
  EXPECT_EQ(t.IdOfRecord(t.controller().FocusedRecord()), 2);
  t.ExpectConsistent();
}

TEST(BackgroundArranging, SortingEndsAsSortingAtOnce) {
  ExpectSameAsAtOnce([](VillageView& v) { v.view.HeaderClicked(kName, SortClick::Plain); });
  ExpectSameAsAtOnce([](VillageView& v) {
    v.controller().SetFocusedRow(777);
    v.view.HeaderClicked(kName, SortClick::Plain);
    v.view.HeaderClicked(kName, SortClick::Plain);  // descending
    v.view.HeaderClicked(kClosing, SortClick::Shift);
  });
}

TEST(BackgroundArranging, GroupingEndsAsGroupingAtOnce) {
  ExpectSameAsAtOnce([](VillageView& v) {
    v.view.GroupByColumn(kName, -1);
    v.view.HeaderClicked(kId, SortClick::Plain);
    v.view.HeaderClicked(kId, SortClick::Plain);
  });
}

TEST(BackgroundArranging, CollapsedGroupsStayCollapsedWhenTheRowsAreArrangedAgain) {
  ExpectSameAsAtOnce([](VillageView& v) {
    v.view.GroupByColumn(kName, -1);
    v.WaitForRows();
    v.controller().SetRowExpanded(0, false);
    v.view.HeaderClicked(kOpening, SortClick::Plain);
  });
}

TEST(BackgroundArranging, FilteringEndsAsFilteringAtOnce) {
  ExpectSameAsAtOnce([](VillageView& v) {
    v.view.SetFilter(OpeningAboveAndNameLike("1000000", "村1%"));
  });
  ExpectSameAsAtOnce([](VillageView& v) {
    v.view.GroupByColumn(kName, -1);
    v.view.SetFilter(OpeningAboveAndNameLike("500", "%7"));
    v.view.HeaderClicked(kClosing, SortClick::Plain);
  });
}

TEST(BackgroundArranging, ANewArrangementReplacesTheRunningOne) {
  ExpectSameAsAtOnce([](VillageView& v) {
    v.view.HeaderClicked(kName, SortClick::Plain);
    if (v.controller().BackgroundArrangingFrom() == 0) {
      EXPECT_TRUE(v.controller().Arranging());
    }
    v.view.GroupByColumn(kClosing, -1);
    v.view.SetFilter(OpeningAboveAndNameLike("2000", "村2%"));
  });
}

TEST(BackgroundArranging, APostDuringTheWorkStopsItAndTheRowsFollowThePost) {
  ExpectSameAsAtOnce([](VillageView& v) {
    v.controller().SetFocusedRow(12345);
    v.view.GroupByColumn(kName, -1);
    if (v.controller().BackgroundArrangingFrom() == 0) {
      ASSERT_TRUE(v.controller().Arranging());
    }
    v.data->Edit();
    v.data->FieldByName("村名")->SetValue(Value{std::string("甲村")});
    v.data->Post();
    if (v.controller().BackgroundArrangingFrom() == 0) {
      // Arranged again with the posted value.
      EXPECT_TRUE(v.controller().Arranging());
      v.ExpectConsistent();
    }
  });
}

TEST(BackgroundArranging, APostedRecordEndsInItsPlace) {
  VillageView t(true);
  t.view.HeaderClicked(kName, SortClick::Plain);
  t.WaitForRows();
  t.controller().SetFocusedRow(5000);
  const std::int64_t id = t.TableId();
  t.data->Edit();
  t.data->FieldByName("村名")->SetValue(Value{std::string("甲村")});
  t.data->Post();
  t.WaitForRows();
  // "甲" sorts after every "村…" name: the record is last, and focused.
  const Layout rows = t.Rows();
  EXPECT_EQ(rows.back(), std::to_string(id));
  EXPECT_EQ(t.controller().FocusedRow(), t.controller().RowCount() - 1);
  EXPECT_EQ(t.TableId(), id);
}

TEST(BackgroundArranging, DeletesAndInsertsDuringTheWorkKeepTheRowsRight) {
  ExpectSameAsAtOnce([](VillageView& v) {
    v.view.GroupByColumn(kName, -1);
    v.view.HeaderClicked(kOpening, SortClick::Plain);
    v.WaitForRows();
    v.controller().SetFocusedRow(300);
    const int rowsBefore = v.controller().RowCount();
    v.controller().DeleteFocusedRecord();
    if (v.controller().BackgroundArrangingFrom() == 0) {
      EXPECT_TRUE(v.controller().Arranging());
      // The grouped rows still show, less the deleted record's.
      EXPECT_EQ(v.controller().GroupingLevels(), 1);
      EXPECT_EQ(v.controller().RowCount(), rowsBefore - 1);
    }
    // Meanwhile the previous rows, patched, stand for existing records.
    v.ExpectConsistent();
    v.controller().SetFocusedRow(20);
    v.controller().InsertRecord();
    v.data->FieldByName("村名")->SetValue(Value{std::string("村5")});
    v.controller().PostEdit();
    v.ExpectConsistent();
  });
}

TEST(BackgroundArranging, AReloadArrangesTheRowsAgain) {
  ExpectSameAsAtOnce([](VillageView& v) {
    v.view.HeaderClicked(kName, SortClick::Plain);
    v.WaitForRows();
    v.data->AppendRecord({Value{std::int64_t{0}}, Value{std::string("村")},
                          Value{*Decimal::Parse("1")}, Value{*Decimal::Parse("2")}});
    v.ExpectConsistent();
  });
}

TEST(BackgroundArranging, AColumnMovedDuringTheWorkKeepsItsKeys) {
  ExpectSameAsAtOnce([](VillageView& v) {
    v.view.GroupByColumn(kName, -1);
    v.view.MoveColumn(kName, kClosing);
  });
}

TEST(BackgroundArranging, AValueListsValuesAreReadInTheBackground) {
  VillageView atOnce(false);
  VillageView t(true);
  EXPECT_TRUE(atOnce.controller().ValueListReady(kName));
  ASSERT_FALSE(t.controller().ValueListReady(kName));
  int calls = 0;
  t.controller().PrepareValueList(kName, [&] { ++calls; });
  EXPECT_TRUE(t.controller().ReadingValues());
  EXPECT_EQ(calls, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ASSERT_EQ(calls, 1);
  EXPECT_FALSE(t.controller().ReadingValues());
  EXPECT_TRUE(t.controller().ValueListReady(kName));
  EXPECT_EQ(t.controller().DistinctValueRecords(kName),
            atOnce.controller().DistinctValueRecords(kName));
  // Known values call at once.
  t.controller().PrepareValueList(kName, [&] { ++calls; });
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(t.controller().ReadingValues());
}

// The list is kept, the rank per record it was made from is not; a post
// forgets the list of the column it changed only, and a sort reads the
// known list's column afresh.
TEST(BackgroundArranging, AValueListKeepsItsRecordsButNotTheRanks) {
  VillageView atOnce(false);
  VillageView t(true);
  auto prepare = [&](int column) {
    int calls = 0;
    t.controller().PrepareValueList(column, [&] { ++calls; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (calls == 0 && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_EQ(calls, 1);
  };
  const std::size_t before = t.controller().MemoryBytes();
  prepare(kName);
  const std::vector<std::uint32_t> names = atOnce.controller().DistinctValueRecords(kName);
  EXPECT_EQ(t.controller().DistinctValueRecords(kName), names);
  EXPECT_LT(t.controller().MemoryBytes() - before, kRecords * sizeof(std::uint32_t) / 2);
  EXPECT_GE(t.controller().MemoryBytes() - before, names.size() * sizeof(std::uint32_t));

  // Sorted by the name, its ranks are known: a list of 期初 is made from
  // scratch, that of the name stays.
  t.view.HeaderClicked(kName, SortClick::Plain);
  t.WaitForRows();
  EXPECT_TRUE(t.controller().ValueListReady(kName));
  EXPECT_FALSE(t.controller().ValueListReady(kOpening));
  prepare(kOpening);
  EXPECT_EQ(t.controller().DistinctValueRecords(kOpening),
            atOnce.controller().DistinctValueRecords(kOpening));

  // A post of 期初 forgets its list only.
  t.controller().SetFocusedRow(0);
  t.data->Edit();
  t.data->FieldByName("期初")->SetValue(Value{*Decimal::Parse("1")});
  t.data->Post();
  t.WaitForRows();
  EXPECT_FALSE(t.controller().ValueListReady(kOpening));
  EXPECT_TRUE(t.controller().ValueListReady(kName));
  EXPECT_EQ(t.controller().DistinctValueRecords(kName), names);
}

TEST(BackgroundArranging, APostWhileValuesAreReadDropsTheirCall) {
  VillageView t(true);
  int calls = 0;
  t.controller().PrepareValueList(kOpening, [&] { ++calls; });
  ASSERT_TRUE(t.controller().ReadingValues());
  t.data->Edit();
  t.data->FieldByName("期初")->SetValue(Value{*Decimal::Parse("1")});
  t.data->Post();
  EXPECT_FALSE(t.controller().ReadingValues());
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(t.controller().ValueListReady(kOpening));
}

TEST(BackgroundArranging, ClosingTheTableDuringTheWorkStopsIt) {
  VillageView t(true);
  t.view.HeaderClicked(kName, SortClick::Plain);
  ASSERT_TRUE(t.controller().Arranging());
  t.data->Close();
  EXPECT_FALSE(t.controller().Arranging());
  EXPECT_EQ(t.controller().RowCount(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(t.controller().RowCount(), 0);
  t.data->Open();
  t.WaitForRows();
  EXPECT_EQ(t.Rows()[1], "9974");
}

TEST(BackgroundArranging, AViewGoingAwayDuringTheWorkStopsIt) {
  auto t = std::make_unique<VillageView>(true);
  t->view.GroupByColumn(kName, -1);
  ASSERT_TRUE(t->controller().Arranging());
  t.reset();
  // The news of the stopped job finds nobody.
  QCoreApplication::processEvents();
}

// A table of generated villages whose rows are read `step` at a time: the
// first step as it opens, one more each time the scheduler steps.
class SteppedVillages final : public DataSet {
 public:
  SteppedVillages(LoadScheduler& scheduler, std::int64_t rows, std::int64_t step)
      : rows_(rows), step_(step) {
    SetName("stepped");
    SetLoadScheduler(&scheduler);
  }
  ~SteppedVillages() override { Close(); }
  std::string_view ClassName() const override { return "SteppedVillages"; }

 protected:
  std::unique_ptr<Recordset> OpenRecordset() override {
    return std::make_unique<Rows>(rows_, step_);
  }

 private:
  class Rows final : public Recordset {
   public:
    Rows(std::int64_t rows, std::int64_t step)
        : Recordset(VillageColumns()), rows_(rows), step_(step) {
      Read();
      BeginReading();
    }

   protected:
    bool ReadRowsUntil(std::chrono::steady_clock::time_point deadline) override {
      (void)deadline;
      Read();
      return next_ < rows_;
    }

   private:
    void Read() {
      for (std::int64_t end = std::min(next_ + step_, rows_); next_ < end; ++next_) {
        const std::vector<Value> row = testing::GeneratedRow(next_);
        for (std::size_t c = 0; c < row.size(); ++c) MutableColumn(c).Append(row[c]);
        FinishRow();
      }
    }
    std::int64_t rows_, step_, next_ = 0;
  };

  std::int64_t rows_, step_;
};

TEST(BackgroundArranging, TheTableReadsNoRowsWhileTheWorkRuns) {
  testing::ManualTimers timers;
  LoadPump pump(timers);
  SteppedVillages data(pump, kRecords, 10000);
  DataSource source;
  source.SetDataSet(&data);
  std::vector<std::unique_ptr<GridColumn>> columns;
  GridTableView view;
  for (const char* name : {"ID", "村名", "期初", "期末"}) {
    columns.push_back(std::make_unique<GridColumn>());
    columns.back()->SetFieldName(name);
    view.AddColumn(columns.back().get());
  }
  GridDataController& c = view.DataController();
  c.SetBackgroundArrangingFrom(0);
  c.SetDataSource(&source);
  data.Open();
  ASSERT_EQ(c.RecordCount(), 10000);
  auto waitForRows = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (c.Arranging() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_FALSE(c.Arranging());
  };

  view.HeaderClicked(kName, SortClick::Plain);
  ASSERT_TRUE(c.Arranging());
  pump.Step();  // held: nothing read
  EXPECT_EQ(c.RecordCount(), 10000);
  EXPECT_TRUE(data.Loading());
  waitForRows();
  EXPECT_EQ(c.RowCount(), 10000);

  pump.Step();  // let go: the next rows arrive, without rows until the end
  EXPECT_EQ(c.RecordCount(), 20000);
  EXPECT_EQ(c.RowCount(), 10000);
  EXPECT_FALSE(c.Arranging());
  pump.Step();  // the last rows: every record is arranged, in the background
  EXPECT_FALSE(data.Loading());
  EXPECT_EQ(c.RecordCount(), kRecords);
  EXPECT_TRUE(c.Arranging());
  waitForRows();
  ASSERT_EQ(c.RowCount(), kRecords);
  // 村0 is held by IDs 1, 9974, 19947 and 29920.
  const int id = view.IndexOfColumn(columns[0].get());
  EXPECT_EQ(c.RowValue(0, id), Value{std::int64_t{1}});
  EXPECT_EQ(c.RowValue(3, id), Value{std::int64_t{29920}});
}

}  // namespace
}  // namespace rowdesk
