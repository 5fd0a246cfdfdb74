// The find bar and fitting a column to its contents, through real key and
// mouse events on the grid widget (offscreen): Ctrl+F, typing, F3 and
// Shift+F3, Enter and Shift+Enter, Escape, the mark on the match, matches
// inside collapsed groups, a refused post on the way to a match, a search
// through many rows in steps; a double click on a header's sizing edge.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/table.h"
#include "grid/widgets/find_bar.h"
#include "grid/widgets/grid_look.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/grid/widgets/editing_grid.h"
#include "tests/support/box_watcher.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::EditingGrid;
using testing::LiveMemoryDataSet;
using testing::VillageColumns;
using testing::VillageRow;

constexpr int kId = 0, kName = 1, kOpening = 2, kClosing = 3;

std::string Text(const Value& value) { return ToText(value); }

// Eight villages with plain names; "777" stands only in row 1's 期末.
std::unique_ptr<LiveMemoryDataSet> Villages() {
  std::vector<std::vector<Value>> rows = {
      VillageRow(1, "oak", "100", "1"),        VillageRow(2, "pine", "250", "777"),
      VillageRow(3, "Birch", "300", "1"),      VillageRow(4, "maple", "400", "2"),
      VillageRow(5, "birch wood", "500", "1"), VillageRow(6, "elm", "600", "2"),
      VillageRow(7, "ash", "700", "1"),        VillageRow(8, "yew", "800", "2"),
  };
  auto data = std::make_unique<LiveMemoryDataSet>(VillageColumns(), std::move(rows));
  data->SetModifiable(true);
  return data;
}

struct FindingGrid : EditingGrid {
  explicit FindingGrid(std::unique_ptr<DataSet> data = Villages()) : EditingGrid(std::move(data)) {}

  FindBar* Bar() const { return grid->GetFindBar(); }
  bool BarShown() const { return Bar() != nullptr && Bar()->isVisible(); }
  QString Note() const { return Bar() != nullptr ? Bar()->Note() : QString(); }
  int FocusedColumn() const { return view.FocusedColumn(); }
  // Lets a running search end (its steps come from the message loop).
  void Settle() {
    QElapsedTimer clock;
    clock.start();
    do {
      AfterInput();
    } while (Bar() != nullptr && Bar()->Stepping() && clock.elapsed() < 60000);
  }
  // Ctrl+F and the text typed in one go (a search for the whole text).
  void Find(const char* text) {
    Key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(KeyTarget(), QString::fromUtf8(text));
    Settle();
  }
  void FindKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Key(key, modifiers);
    Settle();
  }
};

TEST(GridFind, CtrlFOpensTheBarUnderTheRowsWithTheFocusInItsLine) {
  FindingGrid g;
  EXPECT_EQ(g.Bar(), nullptr);
  const int rowsHeight = g.grid->viewport()->height();
  g.Key(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(g.BarShown());
  EXPECT_EQ(QApplication::focusWidget(), g.Bar()->TextEdit());
  // Under the rows, which give up its height.
  EXPECT_LT(g.grid->viewport()->height(), rowsHeight);
  EXPECT_GE(g.Bar()->geometry().top(), g.grid->viewport()->geometry().bottom());
  EXPECT_LE(g.Bar()->geometry().bottom(), g.grid->rect().bottom());
  EXPECT_TRUE(g.Note().isEmpty());
}

TEST(GridFind, TypingFocusesTheFirstMatchFromTheFocusedCellAndMarksIt) {
  FindingGrid g;
  g.Find("bir");
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_EQ(g.FocusedColumn(), kName);
  EXPECT_EQ(g.dataSet->RecNo(), 2);                             // the table follows the focus
  EXPECT_EQ(QApplication::focusWidget(), g.Bar()->TextEdit());  // typing goes on

  // The match is what the painter marks: the cell and the matched text.
  const std::optional<FoundText> found = g.grid->FindMatchIn(2, kName);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->start, 0);
  EXPECT_EQ(found->length, 3);
  EXPECT_FALSE(g.grid->FindMatchIn(4, kName).has_value());
  EXPECT_FALSE(g.grid->FindMatchIn(2, kId).has_value());
  QImage image(g.grid->viewport()->size(), QImage::Format_RGB32);
  g.grid->viewport()->render(&image);
  const QRect cell = g.grid->CellRect(2, kName);
  int cellMarked = 0;
  int textMarked = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y) {
    for (int x = cell.left(); x <= cell.right(); ++x) {
      cellMarked += image.pixel(x, y) == FoundCellColor().rgb() ? 1 : 0;
      textMarked += image.pixel(x, y) == FoundTextColor().rgb() ? 1 : 0;
    }
  }
  EXPECT_GT(cellMarked, 0);
  EXPECT_GT(textMarked, 0);

  // Typing on refines the match where it stands: "birch" still matches row 2.
  g.Type("ch w");
  g.Settle();
  EXPECT_EQ(g.Focused(), 4);
  EXPECT_EQ(g.FocusedColumn(), kName);
  EXPECT_EQ(g.grid->FindMatchIn(4, kName)->length, 7);
}

TEST(GridFind, F3AndEnterFindTheNextShiftTheOneBeforeGoingRoundWithANote) {
  FindingGrid g;
  g.Find("birch");
  ASSERT_EQ(g.Focused(), 2);
  g.FindKey(Qt::Key_F3);
  EXPECT_EQ(g.Focused(), 4);
  EXPECT_TRUE(g.Note().isEmpty());
  g.FindKey(Qt::Key_F3);
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_EQ(g.Note(), FindBar::kWrappedForwardText);
  g.FindKey(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(g.Focused(), 4);
  EXPECT_EQ(g.Note(), FindBar::kWrappedBackwardText);
  g.FindKey(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_TRUE(g.Note().isEmpty());
  g.FindKey(Qt::Key_Return);
  EXPECT_EQ(g.Focused(), 4);
  g.FindKey(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(g.Focused(), 2);

  // F3 on the grid itself goes on with the bar's text.
  g.grid->setFocus(Qt::OtherFocusReason);
  g.FindKey(Qt::Key_F3);
  EXPECT_EQ(g.Focused(), 4);
  EXPECT_EQ(QApplication::focusWidget(), g.grid.get());
  // So do the bar's buttons.
  QTest::mouseClick(g.Bar()->PreviousButton(), Qt::LeftButton);
  g.Settle();
  EXPECT_EQ(g.Focused(), 2);
  QTest::mouseClick(g.Bar()->NextButton(), Qt::LeftButton);
  g.Settle();
  EXPECT_EQ(g.Focused(), 4);
}

TEST(GridFind, AMatchInALaterColumnOfTheSameRowMovesOnlyTheColumn) {
  FindingGrid g;
  g.Key(Qt::Key_Down);
  ASSERT_EQ(g.Focused(), 1);
  ASSERT_EQ(g.FocusedColumn(), kId);
  g.Find("777");
  EXPECT_EQ(g.Focused(), 1);
  EXPECT_EQ(g.FocusedColumn(), kClosing);
  EXPECT_TRUE(g.grid->FindMatchIn(1, kClosing).has_value());
}

TEST(GridFind, NoMatchSaysSoAndLeavesTheFocusWhereItIs) {
  FindingGrid g;
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Right);
  g.Find("nowhere");
  EXPECT_EQ(g.Note(), FindBar::kNotFoundText);
  EXPECT_TRUE(g.Bar()->NoteLabel()->isVisible());
  const QColor plainLine = g.Bar()->palette().color(QPalette::Base);
  EXPECT_NE(g.Bar()->TextEdit()->palette().color(QPalette::Base), plainLine);  // marked
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_EQ(g.FocusedColumn(), kName);
  // Taking the text back to one that matches finds again.
  for (int i = 0; i < 7; ++i) g.Key(Qt::Key_Backspace);
  g.Type("elm");
  g.Settle();
  EXPECT_EQ(g.Focused(), 5);
  EXPECT_TRUE(g.Note().isEmpty());
  EXPECT_EQ(g.Bar()->TextEdit()->palette().color(QPalette::Base), plainLine);
}

TEST(GridFind, EscapeClosesTheBarAndGivesTheFocusBackToTheGrid) {
  FindingGrid g;
  g.Find("maple");
  ASSERT_EQ(g.Focused(), 3);
  const int shortRows = g.grid->viewport()->height();
  g.Key(Qt::Key_Escape);
  EXPECT_FALSE(g.BarShown());
  EXPECT_EQ(QApplication::focusWidget(), g.grid.get());
  EXPECT_GT(g.grid->viewport()->height(), shortRows);
  EXPECT_FALSE(g.grid->FindMatchIn(3, kName).has_value());
  EXPECT_EQ(g.Focused(), 3);  // the focus stays on the match
  // The grid's keys are the grid's again.
  g.Key(Qt::Key_Down);
  EXPECT_EQ(g.Focused(), 4);
  // Ctrl+F again: the last text, selected for typing over.
  g.Key(Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(g.Bar()->TextEdit()->selectedText(), "maple");
  // The close button closes too.
  QTest::mouseClick(g.Bar()->CloseButton(), Qt::LeftButton);
  g.Settle();
  EXPECT_FALSE(g.BarShown());
  EXPECT_EQ(QApplication::focusWidget(), g.grid.get());
}

TEST(GridFind, CtrlFInAnOpenEditorOpensTheBarAndEscapeGoesBackToTheEditor) {
  FindingGrid g;
  g.Key(Qt::Key_Right);
  g.Type("x");
  ASSERT_NE(g.Editor(), nullptr);
  g.Key(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(g.BarShown());
  EXPECT_EQ(QApplication::focusWidget(), g.Bar()->TextEdit());
  ASSERT_NE(g.Editor(), nullptr);  // the editor stays open meanwhile
  g.Key(Qt::Key_Escape);
  EXPECT_FALSE(g.BarShown());
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), g.Editor()->FocusWidget());
  EXPECT_EQ(g.EditorText(), "x");
}

TEST(GridFind, FindingLeavesTheFilterTheSortAndTheGroupingAsTheyAre) {
  FindingGrid g;
  g.view.HeaderClicked(kOpening, SortClick::Plain);
  g.view.HeaderClicked(kOpening, SortClick::Plain);  // descending
  FilterGroup filter;
  FilterItem item;
  item.column = kClosing;
  item.op = FilterOperator::NotEqual;
  item.value = Value{*Decimal::Parse("2")};
  filter.items.push_back(item);
  g.view.SetFilter(filter);
  g.Settle();
  const std::string filterText = g.view.FilterText();
  const int rows = g.Rows();
  ASSERT_EQ(rows, 5);
  g.Find("birch");
  EXPECT_EQ(g.IdOfRow(g.Focused()), 5);  // descending by 期初: 700, 500, 300, ...
  g.FindKey(Qt::Key_F3);
  EXPECT_EQ(g.IdOfRow(g.Focused()), 3);
  // "maple" is filtered out: it is not found, and the filter stays.
  for (int i = 0; i < 5; ++i) g.Key(Qt::Key_Backspace);
  g.Type("maple");
  g.Settle();
  EXPECT_EQ(g.Note(), FindBar::kNotFoundText);
  EXPECT_EQ(g.view.FilterText(), filterText);
  EXPECT_TRUE(g.view.FilterEnabled());
  EXPECT_EQ(g.view.SortedColumns(), std::vector<int>{kOpening});
  EXPECT_EQ(g.view.Column(kOpening)->SortOrder(), SortOrder::soDescending);
  EXPECT_TRUE(g.view.GroupedColumns().empty());
  EXPECT_EQ(g.Rows(), rows);
}

TEST(GridFind, AMatchInACollapsedGroupOpensItsGroupWhichStaysGrouped) {
  FindingGrid g;
  g.view.GroupByColumn(kClosing, 0);
  g.Settle();
  // Groups by 期末: 1, 2, 777. Collapse them all.
  for (int row = g.Rows() - 1; row >= 0; --row) {
    if (g.controller().KindOfRow(row) == RowKind::Group) {
      g.controller().SetRowExpanded(row, false);
    }
  }
  ASSERT_EQ(g.Rows(), 3);
  g.Find("yew");
  ASSERT_EQ(g.controller().KindOfRow(g.Focused()), RowKind::Data);
  EXPECT_EQ(g.IdOfRow(g.Focused()), 8);
  EXPECT_EQ(g.FocusedColumn(), kName);
  EXPECT_EQ(g.Rows(), 3 + 3);  // only the group of "2" opened
  EXPECT_EQ(g.view.GroupedColumns(), std::vector<int>{kClosing});
  EXPECT_TRUE(g.grid->FindMatchIn(g.Focused(), kName).has_value());
}

TEST(GridFind, AGroupRowShowingTheTextTakesTheFocusAndIsMarked) {
  FindingGrid g;
  g.view.GroupByColumn(kName, 0);
  g.Settle();
  const int column = g.FocusedColumn();
  g.Find("elm");
  const int row = g.Focused();
  ASSERT_EQ(g.controller().KindOfRow(row), RowKind::Group);
  EXPECT_EQ(g.view.GroupValueText(row), "elm");
  EXPECT_EQ(g.FocusedColumn(), column);
  const std::optional<FoundText> found = g.grid->FindMatchIn(row, kName);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->start, 0);
  EXPECT_EQ(found->length, 3);
  // Drawn: the matched value's place in the group row is marked.
  QImage image(g.grid->viewport()->size(), QImage::Format_RGB32);
  g.grid->viewport()->render(&image);
  const int y = g.grid->GroupButtonRect(row).center().y();
  int marked = 0;
  for (int x = 0; x < image.width(); ++x) marked += image.pixel(x, y) == FoundTextColor().rgb();
  EXPECT_GT(marked, 0);
}

TEST(GridFind, ARefusedPostOnTheWayToAMatchKeepsThePendingChangeAndTheFocus) {
  FindingGrid g;
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Right);
  g.Type("kept");
  g.Key(Qt::Key_Return);  // the value written into the record, not posted
  ASSERT_EQ(g.State(), DataSetState::dsEdit);
  g.recordset().refuseWith = "The record is locked";
  BoxWatcher boxes;
  g.Find("oak");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "The record is locked");
  EXPECT_EQ(g.Errors().size(), 1u);
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  EXPECT_EQ(g.Focused(), 1);
  EXPECT_EQ(g.Cell(1, kName), "kept");
  EXPECT_EQ(Text(g.TableValue(1, kName)), "pine");
  EXPECT_FALSE(g.grid->FindMatchIn(0, kName).has_value());

  // Once the table takes it, the next search gets there and posts.
  g.recordset().refuseWith.clear();
  g.Bar()->TextEdit()->setFocus(Qt::OtherFocusReason);
  g.FindKey(Qt::Key_F3);
  EXPECT_EQ(g.Focused(), 0);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(Text(g.TableValue(1, kName)), "kept");
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST(GridFind, OnASqliteTableARefusedPostKeepsTheEditedRecordAndTheFile) {
  // 村名 is unique: a second "oak" is refused by the database when posted.
  testing::TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  testing::RunSql(
      path,
      "CREATE TABLE test (ID INTEGER PRIMARY KEY, 村名 VARCHAR(50) UNIQUE, "
      "期初 NUMERIC, 期末 NUMERIC);"
      "INSERT INTO test VALUES (1, 'oak', 1, 1), (2, 'pine', 2, 2), (3, 'birch', 3, 3);");
  Connection connection;
  connection.SetConnectionString("Provider=SQLite;Data Source=" + path);
  connection.Open();
  auto table = std::make_unique<Table>();
  table->SetConnection(&connection);
  table->SetTableName("test");
  FindingGrid g(std::move(table));
  g.Find("bir");
  ASSERT_EQ(g.Focused(), 2);
  g.Key(Qt::Key_Escape);

  g.Key(Qt::Key_Up);
  ASSERT_EQ(g.FocusedColumn(), kName);  // where the match was
  g.Key(Qt::Key_F2);
  g.Key(Qt::Key_A, Qt::ControlModifier);
  g.Type("oak");
  g.Key(Qt::Key_Return);
  ASSERT_EQ(g.State(), DataSetState::dsEdit);
  BoxWatcher boxes;
  g.Find("birch");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_TRUE(boxes.Boxes()[0].text.contains(QStringLiteral("UNIQUE")))
      << boxes.Boxes()[0].text.toStdString();
  EXPECT_EQ(g.Focused(), 1);
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  EXPECT_EQ(g.Cell(1, kName), "oak");
  EXPECT_EQ(testing::QueryText(path, "SELECT 村名 FROM test WHERE ID = 2"), "pine\n");
  EXPECT_FALSE(g.grid->FindMatchIn(2, kName).has_value());
}

TEST(GridFind, ASearchThroughManyRowsRunsInStepsAndTheWindowStaysResponsive) {
  FindingGrid g(testing::VillageDataSet(300000));
  ASSERT_EQ(g.Rows(), 300000);
  g.Key(Qt::Key_F, Qt::ControlModifier);
  // The events handled meanwhile: a zero timer ticking, and when it ticked.
  int ticks = 0;
  qint64 longestGap = 0;
  QElapsedTimer clock;
  clock.start();
  qint64 lastTick = 0;
  QTimer ticker;
  ticker.setInterval(0);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    longestGap = std::max(longestGap, clock.elapsed() - lastTick);
    lastTick = clock.elapsed();
  });
  ticker.start();
  QTest::keyClicks(g.KeyTarget(), QStringLiteral("nowhere"));
  // The keys are handled at once; one step later the bar says it searches.
  EXPECT_TRUE(g.Bar()->Stepping());
  QApplication::processEvents();
  EXPECT_TRUE(g.Bar()->Stepping());
  EXPECT_EQ(g.Note(), FindBar::kSearchingText);
  // New typing starts the search again; it still ends.
  g.Key(Qt::Key_Backspace);
  lastTick = clock.elapsed();
  g.Settle();
  ticker.stop();
  EXPECT_EQ(g.Note(), FindBar::kNotFoundText);
  EXPECT_GE(ticks, 5);
  EXPECT_LT(longestGap, 1000);
  EXPECT_EQ(g.Focused(), 0);
}

// --- Fitting a column ---

int TextWidth(const Grid& grid, const char* text) {
  return grid.fontMetrics().horizontalAdvance(QString::fromUtf8(text)) + 2 * (kGridCellPadding + 1);
}

void DoubleClickSizingEdge(Grid& grid, int column) {
  const QRect header = grid.HeaderRect(column);
  const QPoint edge(header.right() + 1, header.center().y());
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, edge);
  QApplication::processEvents();
}

TEST(GridFitColumn, ADoubleClickOnTheSizingEdgeFitsTheLongestText) {
  std::vector<std::vector<Value>> rows = {
      VillageRow(1, "a", "1", "1"),
      VillageRow(2, "a considerably longer village name", "2", "2"),
      VillageRow(3, "mid length", "3", "3"),
  };
  auto data = std::make_unique<LiveMemoryDataSet>(VillageColumns(), std::move(rows));
  FindingGrid g(std::move(data));
  g.view.SetColumnWidth(kName, 30);
  ASSERT_EQ(g.grid->ColumnWidth(kName), 30);
  const int openingLeft = g.grid->HeaderRect(kOpening).left();
  DoubleClickSizingEdge(*g.grid, kName);
  const int fitted = TextWidth(*g.grid, "a considerably longer village name");
  EXPECT_EQ(g.grid->ColumnWidth(kName), fitted);
  EXPECT_EQ(g.view.Column(kName)->Width(g.grid->ZeroCharWidth()), fitted);
  // What follows a width follows: the next column moved over.
  EXPECT_EQ(g.grid->HeaderRect(kOpening).left(), openingLeft + fitted - 30);
  // No sort was made by the clicks.
  EXPECT_TRUE(g.view.SortedColumns().empty());

  // A column of short texts gets no narrower than its caption needs.
  g.view.SetColumnWidth(kId, 200);
  g.grid->FitColumnWidth(kId);
  EXPECT_LT(g.grid->ColumnWidth(kId), 200);
  EXPECT_GE(g.grid->ColumnWidth(kId),
            g.grid->fontMetrics().horizontalAdvance(QStringLiteral("ID")) + 2 * kGridCellPadding);
}

TEST(GridFitColumn, ATextWiderThanTheGridFitsTheDataAreaOnly) {
  std::vector<std::vector<Value>> rows = {VillageRow(1, std::string(400, 'w'), "1", "1")};
  auto data = std::make_unique<LiveMemoryDataSet>(VillageColumns(), std::move(rows));
  FindingGrid g(std::move(data));
  DoubleClickSizingEdge(*g.grid, kName);
  EXPECT_EQ(g.grid->ColumnWidth(kName), g.grid->DataAreaRect().width() - g.grid->IndicatorWidth());
}

TEST(GridFitColumn, ALargeTableIsSampledNotReadWhole) {
  // 5000 rows of "x"; row 3 (in view) and row 4002 (neither in view nor
  // among the 1000 rows spread over the table) are longer.
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 5000; ++i) rows.push_back(VillageRow(i + 1, "x", "1", "1"));
  rows[3][kName] = Value{std::string("in view and longer")};
  rows[4002][kName] = Value{std::string("far away, unsampled and the longest of them all")};
  auto data = std::make_unique<LiveMemoryDataSet>(VillageColumns(), std::move(rows));
  FindingGrid g(std::move(data));
  g.view.SetColumnWidth(kName, 25);
  const std::uint64_t before = g.view.CellRequestCount();
  g.grid->FitColumnWidth(kName);
  const std::uint64_t read = g.view.CellRequestCount() - before;
  EXPECT_EQ(g.grid->ColumnWidth(kName), TextWidth(*g.grid, "in view and longer"));
  EXPECT_LE(read, 1000u + static_cast<std::uint64_t>(g.controller().RowsInView()) + 1);
  EXPECT_GT(read, 900u);
}

}  // namespace
}  // namespace rowdesk
