// Finding text in a view's cells without a widget: the order cells are
// searched in, case, wrapping round in both directions, the start cell,
// collapsed groups, bounded steps; and the rows read to fit a column.
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "grid/column_fit_rows.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/row_finder.h"
#include "tests/grid/memory_dataset.h"
#include "tests/grid/village_view.h"

namespace rowdesk {
namespace {

using testing::LiveMemoryDataSet;
using testing::VillageColumns;
using testing::VillageRow;
using Direction = RowFinder::Direction;
using Outcome = RowFinder::Outcome;

// Positions in each VillageRow and in the view's header row as first laid out.
constexpr int kId = 0, kName = 1, kOpening = 2, kClosing = 3;

std::string Text(const Value& value) { return ToText(value); }

// Six villages; 期末 is 1 or 2 (grouping by it gives two groups).
std::vector<std::vector<Value>> SixVillages() {
  // Record ids 1..6 sit at rows 0..5 before any grouping. "Alder" and "ALDER grove" both hold
  // "alder" when case is ignored.
  std::vector<std::vector<Value>> rows = {
      VillageRow(1, "Alder", "100", "1"), VillageRow(2, "birch", "250", "777"),
      VillageRow(3, "Cedar", "300", "1"), VillageRow(4, "ALDER grove", "400", "2"),
      VillageRow(5, "elm", "500", "1"),   VillageRow(6, "", "600", "2"),
  };
  // Its name cell then shows nothing, so the "null" case finds no match.
  rows[5][kName] = Value{};  // no name
  return rows;
}

struct FinderView : testing::VillageView {
  FinderView()
      : VillageView(std::make_unique<LiveMemoryDataSet>(VillageColumns(), SixVillages())) {}

  // Runs a search to its end in steps of `budget` cells.
  Outcome Run(RowFinder& finder, int budget = 1000) {
    // One first step, then more while still Searching. The cap of 10000 further calls makes a
    // search that never ends fail the test instead of hanging it.
    Outcome outcome = finder.Step(budget);
    for (int steps = 0; outcome == Outcome::Searching && steps < 10000; ++steps) {
      outcome = finder.Step(budget);
    }
    return outcome;
  }
};

// fromRow/fromColumn give the start place, with -1 for no focused row. fromItself lets the start
// cell match. The last four fields are the expected outcome.
struct FindCase {
  const char* name;
  const char* text;
  int fromRow;
  int fromColumn;
  Direction direction;
  bool fromItself;
  bool found;
  int row;
  int column;
  bool wrapped;
};

TEST(RowFinder, FindsCellsInViewOrderIgnoringCaseAndGoesRound) {
  // "500." matches the opening amount's shown text, not the stored "500". Column 99 is outside the
  // header row, so the search begins at the start of row 3 and still tests that row's name cell.
  // The lone "birch" is found again from itself only after going round, so Wrapped is set.
  const FindCase cases[] = {
      {"the first cell itself when typing", "alder", 0, kName, Direction::Forward, true, true, 0,
       kName, false},
      {"a later column of the same row", "alder", 0, kId, Direction::Forward, true, true, 0, kName,
       false},
      {"the next one, not the cell itself", "alder", 0, kName, Direction::Forward, false, true, 3,
       kName, false},
      {"past the end round to the top", "alder", 3, kName, Direction::Forward, false, true, 0,
       kName, true},
      {"backward to the one before", "alder", 3, kName, Direction::Backward, false, true, 0, kName,
       false},
      {"backward past the top round to the end", "alder", 0, kName, Direction::Backward, false,
       true, 3, kName, true},
      {"case ignored", "CEDAR", 0, kId, Direction::Forward, true, true, 2, kName, false},
      {"a value in the last column, same row", "777", 1, kId, Direction::Forward, true, true, 1,
       kClosing, false},
      {"numbers as shown", "500.", 0, kId, Direction::Forward, true, true, 4, kOpening, false},
      {"the only match, found again after going round", "birch", 1, kName, Direction::Forward,
       false, true, 1, kName, true},
      {"no focused row starts at the first cell", "elm", -1, -1, Direction::Forward, true, true, 4,
       kName, false},
      {"no focused row, backward, starts at the last cell", "alder", -1, -1, Direction::Backward,
       true, true, 3, kName, false},
      {"a column out of the header row starts the row", "alder", 3, 99, Direction::Forward, false,
       true, 3, kName, false},
      {"nothing matches", "oak", 2, kName, Direction::Forward, false, false, -1, -1, false},
      {"a Null shows nothing to match", "null", 0, kId, Direction::Forward, true, false, -1, -1,
       false},
  };
  FinderView v;
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh finder for each case, so no state is carried over from the one before.
    RowFinder finder;
    // Place is {row, member, column}; member -1 is the row's own cell and not a record inside a
    // collapsed group.
    finder.Start(v.view, QString::fromUtf8(c.text), RowFinder::Place{c.fromRow, -1, c.fromColumn},
                 c.direction, c.fromItself);
    const Outcome outcome = v.Run(finder);
    ASSERT_EQ(outcome, c.found ? Outcome::Found : Outcome::NotFound);
    if (!c.found) {
      // Every cell tested once: six rows of four columns.
      EXPECT_EQ(finder.CellsTested(), 24);
      continue;
    }
    EXPECT_EQ(finder.Match().row, c.row);
    EXPECT_EQ(finder.Match().member, -1);
    EXPECT_EQ(finder.Match().column, c.column);
    EXPECT_EQ(finder.Wrapped(), c.wrapped);
    // For a data row, the matched record is the record that row shows.
    EXPECT_EQ(finder.MatchRecord(), v.controller().RecordOfRow(c.row));
  }
}

TEST(RowFinder, SearchesTheHeaderRowsColumnsInTheirOrder) {
  FinderView v;
  // 期末 moved before 村名: "1" in 期末 (row 0) comes before "Alder"'s column.
  v.view.MoveColumn(kClosing, kName);
  RowFinder finder;
  finder.Start(v.view, QStringLiteral("1"), RowFinder::Place{0, -1, 0}, Direction::Forward, false);
  ASSERT_EQ(v.Run(finder), Outcome::Found);
  EXPECT_EQ(finder.Match().row, 0);
  // Match().column is a position in the header row. Column() maps it back to the field.
  EXPECT_EQ(v.view.Column(finder.Match().column)->FieldName(), "期末");

  // A hidden column is not searched.
  v.view.Column(finder.Match().column)->SetVisible(false);
  finder.Start(v.view, QStringLiteral("777"), RowFinder::Place{0, -1, 0}, Direction::Forward, true);
  EXPECT_EQ(v.Run(finder), Outcome::NotFound);
}

TEST(RowFinder, RunsInStepsOfTheCellsItIsGiven) {
  FinderView v;
  RowFinder finder;
  finder.Start(v.view, QStringLiteral("oak"), RowFinder::Place{0, -1, kId}, Direction::Forward,
               true);
  int steps = 0;
  Outcome outcome = Outcome::Searching;
  while (outcome == Outcome::Searching && steps < 100) {
    outcome = finder.Step(5);
    ++steps;
    EXPECT_LE(finder.CellsTested(), 5 * steps);
  }
  EXPECT_EQ(outcome, Outcome::NotFound);
  // 24 cells five at a time: 5, 10, 15, 20, then the last 4 in the fifth step.
  EXPECT_EQ(steps, 5);  // 24 cells, five at a time
  EXPECT_EQ(finder.CellsTested(), 24);
  // Once ended it stays so.
  EXPECT_EQ(finder.Step(5), Outcome::NotFound);
  EXPECT_EQ(finder.CellsTested(), 24);

  // Empty text searches nothing.
  finder.Start(v.view, QString(), RowFinder::Place{0, -1, kId}, Direction::Forward, true);
  // Empty text never starts a search, and Step leaves it Idle.
  EXPECT_EQ(finder.State(), Outcome::Idle);
  EXPECT_EQ(finder.Step(5), Outcome::Idle);
}

TEST(RowFinder, LooksIntoCollapsedGroupsAndTheirRecordsGetRows) {
  FinderView v;
  v.view.GroupByColumn(kClosing, 0);
  GridDataController& controller = v.controller();
  // Groups by 期末: 1 (ids 1, 3, 5), 2 (ids 4, 6), 777 (id 2).
  ASSERT_EQ(controller.KindOfRow(0), RowKind::Group);
  int groupTwo = -1;
  for (int row = 0; row < controller.RowCount(); ++row) {
    if (controller.KindOfRow(row) == RowKind::Group &&
        v.view.GroupValueText(row).startsWith(QStringLiteral("2"))) {
      groupTwo = row;
    }
  }
  ASSERT_GE(groupTwo, 0);
  // Collapsing group 2 hides ids 4 and 6, the only record holding "grove".
  controller.SetRowExpanded(groupTwo, false);
  const int rowsCollapsed = controller.RowCount();

  RowFinder finder;
  finder.Start(v.view, QStringLiteral("grove"), RowFinder::Place{0, -1, kName}, Direction::Forward,
               true);
  ASSERT_EQ(v.Run(finder), Outcome::Found);
  // The match lands on the collapsed group's row. member >= 0 picks the record inside it.
  EXPECT_EQ(finder.Match().row, groupTwo);
  EXPECT_GE(finder.Match().member, 0);
  const int record = finder.MatchRecord();
  ASSERT_GE(record, 0);
  EXPECT_EQ(Text(controller.GetValue(record, kId)), "4");
  // No row shows the record while its group is collapsed.
  EXPECT_EQ(controller.RowOfRecord(record), -1);  // hidden so far

  // Revealing expands the group and returns the record's new row, so RowCount grows.
  const int row = controller.RevealRecord(record);
  ASSERT_GE(row, 0);
  EXPECT_EQ(controller.RecordOfRow(row), record);
  EXPECT_TRUE(controller.RowExpanded(groupTwo));
  EXPECT_GT(controller.RowCount(), rowsCollapsed);

  // Backward from the top goes round into the collapsed group's last record.
  controller.SetRowExpanded(groupTwo, false);
  // Going backward from row 0 without the start cell goes round to the end. The only 600 is id 6,
  // inside collapsed group 2, so the match is that group's row with Wrapped set.
  finder.Start(v.view, QStringLiteral("600"), RowFinder::Place{0, -1, kName}, Direction::Backward,
               false);
  ASSERT_EQ(v.Run(finder), Outcome::Found);
  EXPECT_EQ(finder.Match().row, groupTwo);
  EXPECT_TRUE(finder.Wrapped());
  EXPECT_EQ(Text(controller.GetValue(finder.MatchRecord(), kId)), "6");
}

TEST(RowFinder, AGroupRowsValueIsACellInItsGroupingColumn) {
  FinderView v;
  GridDataController& controller = v.controller();
  // Grouping by name takes the name out of the header row. The name then shows only as group-row
  // values.
  v.view.GroupByColumn(kName, 0);
  RowFinder finder;
  finder.Start(v.view, QStringLiteral("cedar"), RowFinder::Place{-1, -1, -1}, Direction::Forward,
               true);
  ASSERT_EQ(v.Run(finder), Outcome::Found);
  EXPECT_EQ(controller.KindOfRow(finder.Match().row), RowKind::Group);
  EXPECT_EQ(v.view.GroupValueText(finder.Match().row), "Cedar");
  EXPECT_EQ(finder.Match().member, -1);
  EXPECT_EQ(finder.Match().column, kName);
  // A group row has no record of its own, so MatchRecord is -1.
  EXPECT_EQ(finder.MatchRecord(), -1);
  // The next one: "Cedar" shows nowhere else; it is found again going round.
  const RowFinder::Place group = finder.Match();
  finder.Start(v.view, QStringLiteral("cedar"), group, Direction::Forward, false);
  ASSERT_EQ(v.Run(finder), Outcome::Found);
  EXPECT_EQ(finder.Match(), group);
  EXPECT_TRUE(finder.Wrapped());
  // Every cell once: a group row's value, a data row's three header columns.
  finder.Start(v.view, QStringLiteral("oak"), group, Direction::Backward, false);
  ASSERT_EQ(v.Run(finder), Outcome::NotFound);
  int cells = 0;
  for (int row = 0; row < controller.RowCount(); ++row) {
    // One cell per group row (its value) and three per data row (id, opening, closing).
    cells += controller.KindOfRow(row) == RowKind::Group ? 1 : 3;
  }
  EXPECT_EQ(finder.CellsTested(), cells);
}

TEST(RowFinder, AMatchTwoCollapsedLevelsDeepOpensBothGroups) {
  FinderView v;
  GridDataController& controller = v.controller();
  v.view.GroupByColumn(kClosing, 0);
  v.view.GroupByColumn(kName, 1);
  // Collapse every group, inner ones first.
  for (int level = 1; level >= 0; --level) {
    for (int row = controller.RowCount() - 1; row >= 0; --row) {
      if (controller.KindOfRow(row) == RowKind::Group && controller.GroupLevelOfRow(row) == level) {
        controller.SetRowExpanded(row, false);
      }
    }
  }
  // Three outer groups remain, each collapsed.
  ASSERT_EQ(controller.RowCount(), 3);  // 期末 1, 2 and 777
  RowFinder finder;
  // Inside a collapsed group, the values of the groups nested in it are not
  // among its records' cells (the name is grouped, out of the header row).
  finder.Start(v.view, QStringLiteral("grove"), RowFinder::Place{0, -1, kId}, Direction::Forward,
               true);
  // The only "grove" is a name. Names are grouped and not searched inside a collapsed group, so
  // nothing matches.
  EXPECT_EQ(v.Run(finder), Outcome::NotFound);
  finder.Start(v.view, QStringLiteral("400"), RowFinder::Place{0, -1, kId}, Direction::Forward,
               true);
  ASSERT_EQ(v.Run(finder), Outcome::Found);
  EXPECT_EQ(finder.Match().column, kOpening);
  const int record = finder.MatchRecord();
  const int row = controller.RevealRecord(record);
  ASSERT_GE(row, 0);
  EXPECT_EQ(controller.RecordOfRow(row), record);
  EXPECT_EQ(Text(controller.GetValue(record, kId)), "4");
  // Its group and the group around it are open; the other groups stay closed.
  EXPECT_TRUE(controller.RowExpanded(row - 1));
  EXPECT_EQ(controller.GroupLevelOfRow(row - 1), 1);
  // 期末 2 opens to show its two name groups ("ALDER grove" and the Null name). Only the one holding
  // id 4 opens, adding one record row.
  EXPECT_EQ(controller.RowCount(), 3 + 2 + 1);  // 期末 2 holds two names; one opened
}

struct FitRowsCase {
  const char* name;
  // ColumnFitRows(rowCount, first, inView, spread): the rows read to fit a column, given the first
  // row in view, how many are in view, and the spread's size.
  int rowCount, first, inView, spread;
};

TEST(ColumnFitRows, TheRowsInViewAndAnEvenSpreadNeverEveryRowOfALargeTable) {
  const FitRowsCase cases[] = {
      {"a small table: every row", 10, 0, 5, 1000},
      {"the spread's size exactly", 1000, 0, 30, 1000},
      {"large, at the top", 5000, 0, 30, 1000},
      {"large, scrolled", 10000000, 4000000, 40, 1000},
      {"the view past the rows", 5000, 4990, 30, 1000},
      {"no rows", 0, 0, 30, 1000},
  };
  for (const FitRowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> rows = ColumnFitRows(c.rowCount, c.first, c.inView, c.spread);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end());
    // An empty table gives no rows to read.
    if (c.rowCount == 0) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    // A table no larger than the spread is read whole.
    if (c.rowCount <= c.spread) {
      EXPECT_EQ(static_cast<int>(rows.size()), c.rowCount);
      continue;
    }
    EXPECT_LE(static_cast<int>(rows.size()), c.spread + c.inView);
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), c.rowCount - 1);
    // The rows in view are clipped to the table. From 4990 with 30 in view, only rows 4990..4999
    // of 5000 are checked.
    for (int row = c.first; row < std::min(c.first + c.inView, c.rowCount); ++row) {
      EXPECT_TRUE(std::binary_search(rows.begin(), rows.end(), row)) << row;
    }
    // Spread evenly: no gap much wider than rowCount / spread.
    int widest = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) widest = std::max(widest, rows[i] - rows[i - 1]);
    // For 5000 rows and a spread of 1000 the widest gap allowed is 5000 / 999 + 1 = 6. For ten
    // million rows it is 10011.
    EXPECT_LE(widest, c.rowCount / (c.spread - 1) + 1);
  }
}

}  // namespace
}  // namespace rowdesk
