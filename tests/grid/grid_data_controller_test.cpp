// The data controller: loading the table into the view's storage, and the
// focused row and the table's current record following each other.
#include <gtest/gtest.h>

#include <memory>

#include "data/data_source.h"
#include "grid/grid_column.h"
#include "grid/grid_data_controller.h"
#include "tests/grid/memory_dataset.h"

namespace rowdesk {
namespace {

using testing::GeneratedRow;
using testing::LiveMemoryDataSet;
using testing::VillageDataSet;

// Counts what a data source relays, beside the controller.
class EventSpy : public DataLink {
 public:
  // Records only the kind of each event. The info and field arguments are ignored.
  void DataEventReceived(DataEvent event, std::int64_t info, Field* field) override {
    (void)info;
    (void)field;
    events.push_back(event);
  }
  int Count(DataEvent event) const {
    // Counts how many times `event` was received, across everything recorded since the spy was
    // linked.
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }
  std::vector<DataEvent> events;
};

// A controller with the four village columns over a data set of `rows`
// records; the data set is opened by the test.
struct Loaded {
  // Members are destroyed in reverse order, so the controller goes first, before the columns,
  // source and table it points to.
  std::unique_ptr<LiveMemoryDataSet> data;
  DataSource source;
  std::vector<std::unique_ptr<GridColumn>> columns;
  GridDataController controller;

  // Columns are bound by name. They are given to the controller before the data source, and the
  // table stays closed, so a test can watch the load that opening it causes.
  explicit Loaded(int rows, std::vector<std::string> names = {"ID", "村名", "期初", "期末"})
      : data(VillageDataSet(rows)) {
    source.SetDataSet(data.get());
    std::vector<GridColumn*> list;
    for (const std::string& name : names) {
      columns.push_back(std::make_unique<GridColumn>());
      columns.back()->SetFieldName(name);
      list.push_back(columns.back().get());
    }
    controller.SetColumns(list);
    controller.SetDataSource(&source);
  }
  // Focus and table agree: the focused row's record is the table's position.
  void ExpectInStep(int row) const {
    // Row and record numbers agree only because the rows stay in record order, which every test
    // using this helper keeps.
    EXPECT_EQ(controller.FocusedRow(), row);
    EXPECT_EQ(controller.FocusedRecord(), row);
    EXPECT_EQ(controller.TableCurrentRecord(), row);
    EXPECT_EQ(data->RecNo(), row);
  }
};

TEST(GridDataController, LoadsEveryRecordInTheTablesOrderWhenTheTableOpens) {
  Loaded t(25);
  EXPECT_EQ(t.controller.RecordCount(), 0);
  t.data->Open();
  // Nothing is loaded before Open; opening loads all 25 records as rows.
  ASSERT_EQ(t.controller.RecordCount(), 25);
  ASSERT_EQ(t.controller.RowCount(), 25);
  for (int record = 0; record < 25; ++record) {
    const std::vector<Value> expected = GeneratedRow(record);
    for (int column = 0; column < 4; ++column) {
      // Each stored value is compared with the same generated row the table was filled from.
      EXPECT_EQ(CompareValues(t.controller.GetValue(record, column), expected[column]), 0)
          << "record " << record << " column " << column;
    }
  }
  // Values keep their types: amounts stay exact decimals.
  EXPECT_TRUE(std::holds_alternative<Decimal>(t.controller.GetValue(3, 2)));
  EXPECT_EQ(t.controller.ColumnValues(0)->Kind(), ValueKind::Integer);
  // The first record is current after opening, and keeps its beginning-of-table flag.
  t.ExpectInStep(0);
  EXPECT_TRUE(t.data->Bof());
  EXPECT_FALSE(t.data->Eof());
}

TEST(GridDataController, LoadingMovesNothingAndNoClientHearsOfIt) {
  Loaded t(10);
  t.data->Open();
  // The table is moved before the spy is linked, so only events raised by Reload would be counted.
  t.data->MoveBy(6);
  EventSpy spy;
  t.source.AddLink(&spy);
  t.controller.Reload();
  t.source.RemoveLink(&spy);
  // The view reads the table's values where they are: the table never moves.
  EXPECT_EQ(spy.Count(DataEvent::DataSetScrolled), 0);
  EXPECT_EQ(spy.Count(DataEvent::DataSetChanged), 0);
  // The table's controls are not left disabled after the reload.
  EXPECT_FALSE(t.data->ControlsDisabled());
  t.ExpectInStep(6);
  EXPECT_FALSE(t.data->Bof());
  EXPECT_FALSE(t.data->Eof());
}

TEST(GridDataController, KeepsTheEndOfTableFlagAcrossALoad) {
  Loaded t(5);
  t.data->Open();
  // Moving to the last record reloads; Next then sets the end-of-table flag without moving past
  // record 4.
  t.data->Last();  // reported as a change as a whole: reloads
  t.data->Next();
  ASSERT_TRUE(t.data->Eof());
  t.controller.Reload();
  EXPECT_TRUE(t.data->Eof());
  t.ExpectInStep(4);
}

TEST(GridDataController, ReloadsWhenTheTableReportsAChangeWhileBrowsing) {
  Loaded t(8);
  t.data->Open();
  t.data->MoveBy(5);
  // Appending while browsing makes the table report a change, so the controller reloads 9 records.
  // The new record 8 carries ID 9.
  t.data->AppendRecord(GeneratedRow(8));
  EXPECT_EQ(t.controller.RecordCount(), 9);
  EXPECT_EQ(CompareValues(t.controller.GetValue(8, 0), Value{std::int64_t{9}}), 0);
  t.ExpectInStep(5);  // the focus stays on the table's current record
}

TEST(GridDataController, DoesNotReloadWhileTheTableEditsOrInserts) {
  for (DataSetState state : {DataSetState::dsEdit, DataSetState::dsInsert}) {
    // A fresh table for each state, so nothing carries over from the edit case to the insert case.
    Loaded t(4);
    t.data->Open();
    t.data->MoveBy(2);
    t.data->EnterState(state);
    // The append is not picked up, and the count stays 4 while the table edits or inserts.
    t.data->AppendRecord(GeneratedRow(4));
    EXPECT_EQ(t.controller.RecordCount(), 4);
    if (state == DataSetState::dsEdit) {
      t.ExpectInStep(2);
    } else {
      // Inserting: the new row stands focused before the table's current record.
      EXPECT_EQ(t.controller.FocusedRow(), 2);
      EXPECT_EQ(t.controller.NewRow(), 2);
      // The new row takes row 2, which pushes record 2 down to row 3 while the table's current
      // record stays 2.
      EXPECT_EQ(t.controller.RowOfRecord(2), 3);
      EXPECT_EQ(t.controller.TableCurrentRecord(), 2);
    }
  }
}

TEST(GridDataController, FocusFollowsTheTablesCurrentRecord) {
  Loaded t(20);
  t.data->Open();
  t.data->MoveBy(7);
  t.ExpectInStep(7);
  t.data->Next();
  t.ExpectInStep(8);
  t.data->Prior();
  t.data->Prior();
  t.ExpectInStep(6);
  // Moving by 100 from row 6 stops at 19. Moving back 3 from the first record stays at 0.
  t.data->MoveBy(100);  // stops at the last record
  t.ExpectInStep(19);
  t.data->First();
  t.ExpectInStep(0);
  t.data->MoveBy(-3);
  t.ExpectInStep(0);
}

TEST(GridDataController, TheTableFollowsTheFocus) {
  Loaded t(20);
  t.data->Open();
  t.controller.SetFocusedRow(12);
  t.ExpectInStep(12);
  t.controller.GotoPrior();
  t.ExpectInStep(11);
  t.controller.GotoNext();
  t.controller.GotoNext();
  t.ExpectInStep(13);
  t.controller.GotoLast();
  t.ExpectInStep(19);
  EXPECT_FALSE(t.controller.HasNextRow());
  // Moving past the last row is ignored, with no wrap and no error.
  t.controller.GotoNext();  // nothing after the last row
  t.ExpectInStep(19);
  t.controller.GotoFirst();
  t.ExpectInStep(0);
  EXPECT_FALSE(t.controller.HasPriorRow());
  EXPECT_TRUE(t.controller.HasNextRow());
  // Out-of-range rows are clamped to 0 and 19 instead of being refused.
  t.controller.SetFocusedRow(-5);  // clamped
  t.ExpectInStep(0);
  t.controller.SetFocusedRow(500);
  t.ExpectInStep(19);
}

TEST(GridDataController, MovesTheTableByTheRecordDistanceWhateverTheRowOrder) {
  Loaded t(6);
  t.data->Open();
  t.data->MoveBy(1);
  // Rows in reverse record order: row 0 shows record 5, row 5 record 0.
  t.controller.ApplyRowOrder({5, 4, 3, 2, 1, 0});
  // Record 1 sits in row 5 − 1 = 4.
  EXPECT_EQ(t.controller.FocusedRow(), 4);  // the row of record 1
  EXPECT_EQ(t.controller.FocusedRecord(), 1);
  t.controller.SetFocusedRow(0);
  // Focusing row 0 moves the table to record 5, the record shown there, not to the row number.
  EXPECT_EQ(t.data->RecNo(), 5);
  EXPECT_EQ(t.controller.FocusedRecord(), 5);
  t.controller.GotoNext();  // row 1: record 4
  EXPECT_EQ(t.data->RecNo(), 4);
  // From record 4, MoveBy(-2) reaches record 2, which shows in row 5 − 2 = 3. Its ID is 3.
  t.data->MoveBy(-2);  // the table moves: the focus goes to record 2's row
  EXPECT_EQ(t.controller.FocusedRow(), 3);
  EXPECT_EQ(
      CompareValues(t.controller.GetValue(t.controller.FocusedRecord(), 0), Value{std::int64_t{3}}),
      0);
}

// Focus starts at startRow, and the page move goes down or up; expectedRow and expectedTop are the
// resulting focused row and top row.
struct PageCase {
  int startRow;
  bool down;
  int expectedRow;
  int expectedTop;
};

class PageMoves : public ::testing::TestWithParam<PageCase> {};

// 10 rows, 3 in view, the view scrolled to show rows 3 to 5.
TEST_P(PageMoves, FocusTheEdgeRowInViewOrScrollByAPageFirst) {
  const PageCase& c = GetParam();
  Loaded t(10);
  t.data->Open();
  t.controller.SetRowsInView(3);
  t.controller.SetTopRow(3);
  t.controller.SetFocusedRow(c.startRow);
  ASSERT_EQ(t.controller.TopRow(), 3);
  if (c.down) {
    // With rows 3 to 5 in view, from 3 or 4 the focus goes to the bottom row 5 and the view does
    // not scroll. From 5, already at the bottom, the view scrolls a page to top 6 and the focus
    // goes to the new bottom row, 8.
    t.controller.GotoNextPage();
  } else {
    // Upward it mirrors down: from 4 or 5 the focus goes to the top row 3. From 3 the view scrolls
    // to top 0 and the focus goes to row 0.
    t.controller.GotoPriorPage();
  }
  t.ExpectInStep(c.expectedRow);
  EXPECT_EQ(t.controller.TopRow(), c.expectedTop);
}

INSTANTIATE_TEST_SUITE_P(Rows, PageMoves,
                         ::testing::Values(PageCase{3, true, 5, 3}, PageCase{4, true, 5, 3},
                                           PageCase{5, true, 8, 6}, PageCase{4, false, 3, 3},
                                           PageCase{3, false, 0, 0}, PageCase{5, false, 3, 3}));

TEST(GridDataController, PageMovesStopAtTheEnds) {
  Loaded t(10);
  t.data->Open();
  t.controller.SetRowsInView(4);
  // With 4 rows in view, the focus goes 0 → 3 (bottom of 0 to 3), then 3 → 7 (top 4). The next
  // page would reach past row 9, so the focus stops at 9 with top 6 showing 6 to 9.
  t.controller.GotoNextPage();
  t.ExpectInStep(3);
  t.controller.GotoNextPage();
  t.ExpectInStep(7);
  t.controller.GotoNextPage();
  t.ExpectInStep(9);
  EXPECT_EQ(t.controller.TopRow(), 6);
  t.controller.GotoNextPage();
  t.ExpectInStep(9);
  // Back up: the top row 6 is focused first. Then the top moves to 2, and then clamps at 0.
  t.controller.GotoPriorPage();
  t.ExpectInStep(6);
  t.controller.GotoPriorPage();
  t.ExpectInStep(2);
  t.controller.GotoPriorPage();
  t.ExpectInStep(0);
  t.controller.GotoPriorPage();
  t.ExpectInStep(0);
}

TEST(GridDataController, KeepsTheFocusedRowInView) {
  Loaded t(50);
  t.data->Open();
  t.controller.SetRowsInView(10);
  // Going to the last of 50 rows scrolls so rows 40 to 49 are in view.
  t.controller.GotoLast();
  EXPECT_EQ(t.controller.TopRow(), 40);
  t.data->MoveBy(-25);  // the table moves above the rows in view
  EXPECT_EQ(t.controller.FocusedRow(), 24);
  // Record 24 is above the view, so the view scrolls until that row is its top.
  EXPECT_EQ(t.controller.TopRow(), 24);
  t.controller.SetRowsInView(5);
  t.controller.SetTopRow(0);  // scrolling alone leaves the focus where it is
  EXPECT_EQ(t.controller.FocusedRow(), 24);
  t.controller.GotoNext();
  // Row 25 lies below the five rows starting at 0, so the view scrolls the least it can: top 21
  // puts 25 at the bottom.
  EXPECT_EQ(t.controller.TopRow(), 21);
}

TEST(GridDataController, AnEmptyTableHasNoRowsAndNoFocus) {
  Loaded t(0);
  t.data->Open();
  // An open, empty table is still active; it just has no rows.
  EXPECT_TRUE(t.controller.Active());
  EXPECT_EQ(t.controller.RowCount(), 0);
  EXPECT_EQ(t.controller.FocusedRow(), -1);
  EXPECT_EQ(t.controller.FocusedRecord(), -1);
  EXPECT_FALSE(t.controller.HasPriorRow());
  EXPECT_FALSE(t.controller.HasNextRow());
  t.controller.GotoNext();
  t.controller.GotoLast();
  t.controller.GotoNextPage();
  // Moves on an empty table leave the focus at -1 instead of inventing a row.
  EXPECT_EQ(t.controller.FocusedRow(), -1);
  EXPECT_EQ(t.controller.BottomRowInView(), -1);

  // The append is a change reported while browsing, which reloads and focuses the first row.
  t.data->AppendRecord(GeneratedRow(0));  // a first record arrives
  EXPECT_EQ(t.controller.RowCount(), 1);
  t.ExpectInStep(0);
}

TEST(GridDataController, AClosedTableEmptiesTheViewAndUnbindsTheColumns) {
  Loaded t(5);
  t.data->Open();
  t.controller.SetFocusedRow(3);
  ASSERT_NE(t.columns[0]->BoundField(), nullptr);
  t.data->Close();
  EXPECT_FALSE(t.controller.Active());
  EXPECT_EQ(t.controller.RecordCount(), 0);
  EXPECT_EQ(t.controller.RowCount(), 0);
  EXPECT_EQ(t.controller.FocusedRow(), -1);
  for (const auto& column : t.columns) EXPECT_EQ(column->BoundField(), nullptr);
  // Reading from an emptied view gives null, even for a record that no longer exists.
  EXPECT_TRUE(IsNull(t.controller.GetValue(0, 0)));

  t.data->Open();  // opens again on its first record
  EXPECT_EQ(t.controller.RecordCount(), 5);
  ASSERT_NE(t.columns[0]->BoundField(), nullptr);
  t.ExpectInStep(0);
}

TEST(GridDataController, AnUnboundColumnStoresNothingAndReadsNull) {
  // "Missing" names no field. That column alone stays unbound and gets no storage, while the other
  // columns still load.
  Loaded t(3, {"ID", "村名", "期初", "Missing"});
  t.data->Open();
  EXPECT_EQ(t.controller.RecordCount(), 3);
  EXPECT_EQ(t.columns[3]->BoundField(), nullptr);
  EXPECT_EQ(t.controller.ColumnValues(3), nullptr);
  EXPECT_TRUE(IsNull(t.controller.GetValue(1, 3)));
  EXPECT_FALSE(IsNull(t.controller.GetValue(1, 2)));
}

TEST(GridDataController, LinkingToAnOpenTableLoadsAtOnceAndUnlinkingClears) {
  auto data = VillageDataSet(4);
  DataSource source;
  source.SetDataSet(data.get());
  data->Open();
  data->MoveBy(2);
  GridColumn column;
  column.SetFieldName("ID");
  GridDataController controller;
  controller.SetColumns({&column});
  controller.SetDataSource(&source);
  // Linking to a table that is already open loads at once and focuses the table's current record
  // 2.
  EXPECT_EQ(controller.RecordCount(), 4);
  EXPECT_EQ(controller.FocusedRow(), 2);
  controller.SetDataSource(nullptr);
  EXPECT_EQ(controller.RecordCount(), 0);
  EXPECT_EQ(column.BoundField(), nullptr);
  data->MoveBy(1);  // no longer heard
  // Once unlinked, the controller no longer follows the table, so moving it leaves the focus at
  // -1.
  EXPECT_EQ(controller.FocusedRow(), -1);
}

TEST(GridDataController, ForgetsADataSourceDestroyedBeforeIt) {
  auto data = VillageDataSet(4);
  GridColumn column;
  column.SetFieldName("ID");
  GridDataController controller;
  controller.SetColumns({&column});
  {
    DataSource source;
    source.SetDataSet(data.get());
    controller.SetDataSource(&source);
    data->Open();
    EXPECT_EQ(controller.RecordCount(), 4);
  }
  // When the source is destroyed, the controller drops its pointer, clears its rows and unbinds
  // its columns.
  EXPECT_EQ(controller.GetDataSource(), nullptr);
  EXPECT_EQ(controller.RecordCount(), 0);
  EXPECT_EQ(column.BoundField(), nullptr);
}

// Tells what the widget would be told.
class ObserverSpy : public GridDataController::Observer {
 public:
  void RowsChanged() override { ++rows; }
  void FocusChanged() override { ++focus; }
  void ContentChanged() override { ++content; }
  void ControllerDestroyed(GridDataController*) override { ++destroyed; }
  int rows = 0, focus = 0, content = 0, destroyed = 0;
};

TEST(GridDataController, TellsItsObserversWhatChanged) {
  // The spy outlives the controller, so it can count the destruction notice when `t` goes out of
  // scope.
  ObserverSpy spy;
  {
    Loaded t(5);
    t.controller.AddObserver(&spy);
    t.data->Open();
    EXPECT_GE(spy.rows, 1);
    const int focusBefore = spy.focus;
    t.data->Next();
    // A move of the table's current record counts as a focus change.
    EXPECT_GT(spy.focus, focusBefore);
    t.data->EnterState(DataSetState::dsEdit);
    // Entering edit counts as a content change, not a row change.
    EXPECT_GE(spy.content, 1);
    EXPECT_EQ(spy.destroyed, 0);
  }
  // The notice arrives exactly once, as the controller is destroyed.
  EXPECT_EQ(spy.destroyed, 1);
}

}  // namespace
}  // namespace rowdesk
