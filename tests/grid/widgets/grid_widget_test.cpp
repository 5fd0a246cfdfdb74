// The grid widget, driven by real key and mouse events on the offscreen
// platform: what it shows, and how keys and clicks move the focused row (and
// with it the table's current record).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "data/exception.h"
#include "tests/grid/widgets/grid_fixture.h"

namespace rowdesk {
namespace {

using testing::GeneratedDataSet;
using testing::GridFixture;
using testing::VillageDataSet;

// A grid shown at the window's size over `rows` generated records.
struct ShownGrid : GridFixture {
  explicit ShownGrid(std::int64_t rows,
                     std::vector<std::string> names = {"ID", "村名", "期初", "期末"})
      : GridFixture(VillageDataSet(rows), std::move(names)) {
    dataSet->Open();
    Show();
  }
  ShownGrid(std::unique_ptr<DataSet> data) : GridFixture(std::move(data)) {
    dataSet->Open();
    Show();
  }
  void Show() {
    grid->resize(624, 441);
    grid->show();
    grid->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(grid.get(), static_cast<Qt::Key>(key), modifiers);
  }
  void ExpectInStep(int row) {
    EXPECT_EQ(controller().FocusedRow(), row);
    EXPECT_EQ(dataSet->RecNo(), row);
    // The focused row is in view.
    EXPECT_GE(row, controller().TopRow());
    EXPECT_LE(row, controller().BottomRowInView());
    const QRect cell = grid->CellRect(row, 0);
    EXPECT_FALSE(cell.isEmpty());
    EXPECT_LE(cell.bottom(), grid->viewport()->height());
  }
  QImage Render() {
    QImage image(grid->viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    grid->viewport()->render(&image);
    return image;
  }
};

TEST(Grid, ShowsTheViewOfItsLevelWithItsFourColumns) {
  ShownGrid g(30);
  ASSERT_EQ(g.grid->ActiveView(), &g.view);
  EXPECT_EQ(g.grid->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(g.grid->Align(), "alClient");
  EXPECT_EQ(g.grid->TabOrder(), 0);
  EXPECT_EQ(g.grid->IndicatorWidth(), 12);
  std::vector<std::string> captions;
  for (const GridColumn* column : g.view.Columns()) captions.push_back(column->DisplayCaption());
  EXPECT_EQ(captions, (std::vector<std::string>{"ID", "村名", "期初", "期末"}));
  // Column 2 keeps its 80 pixels; the others follow their fields and the font.
  const int zero = g.grid->ZeroCharWidth();
  EXPECT_EQ(g.grid->ColumnWidth(1), 80);
  EXPECT_EQ(g.grid->ColumnWidth(0), std::max(20, zero * 10 + 4));  // integer: 10 characters
  EXPECT_EQ(g.grid->ColumnWidth(2), std::max(20, zero * 20 + 4));  // BCD of precision 19
  // Headers sit side by side after the indicator, under the group-by box.
  EXPECT_EQ(g.grid->HeaderRect(0).left(), 12);
  EXPECT_EQ(g.grid->HeaderRect(1).left(), g.grid->HeaderRect(0).right() + 1);
  EXPECT_GT(g.grid->GroupByBoxRect().height(), 0);
  EXPECT_EQ(g.grid->HeaderRect(0).top(), g.grid->GroupByBoxRect().bottom() + 1);
  EXPECT_EQ(g.view.CellText(0, 0), "1");
  g.ExpectInStep(0);
}

TEST(Grid, RefusesUnknownProperties) {
  Grid grid;
  EXPECT_THROW(grid.SetProperty("Colour", std::int64_t{1}), ReadError);
  EXPECT_THROW(grid.SetProperty("Width", std::string("wide")), ReadError);
}

TEST(Grid, KeysMoveTheFocusedRowAndTheTablesCurrentRecord) {
  ShownGrid g(200);
  const int page = g.controller().RowsInView();
  ASSERT_GT(page, 5);
  g.Key(Qt::Key_Down);
  g.ExpectInStep(1);
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Up);
  g.ExpectInStep(1);
  g.Key(Qt::Key_PageDown);  // to the bottom row in view
  g.ExpectInStep(page - 1);
  g.Key(Qt::Key_PageDown);  // a page further
  g.ExpectInStep(2 * page - 1);
  g.Key(Qt::Key_PageUp);  // to the top row in view
  g.ExpectInStep(page);
  g.Key(Qt::Key_End, Qt::ControlModifier);
  g.ExpectInStep(199);
  EXPECT_EQ(g.grid->verticalScrollBar()->value(), g.controller().TopRow());
  g.Key(Qt::Key_Down);
  g.ExpectInStep(199);
  g.Key(Qt::Key_Home, Qt::ControlModifier);
  g.ExpectInStep(0);
  EXPECT_EQ(g.grid->verticalScrollBar()->value(), 0);
  g.Key(Qt::Key_Up);
  g.ExpectInStep(0);
}

TEST(Grid, LeftRightHomeAndEndMoveTheFocusedColumn) {
  ShownGrid g(5);
  EXPECT_EQ(g.view.FocusedColumn(), 0);
  g.Key(Qt::Key_Right);
  EXPECT_EQ(g.view.FocusedColumn(), 1);
  g.Key(Qt::Key_End);
  EXPECT_EQ(g.view.FocusedColumn(), 3);
  g.Key(Qt::Key_Right);
  EXPECT_EQ(g.view.FocusedColumn(), 3);
  g.Key(Qt::Key_Left);
  EXPECT_EQ(g.view.FocusedColumn(), 2);
  g.Key(Qt::Key_Home);
  EXPECT_EQ(g.view.FocusedColumn(), 0);
  g.ExpectInStep(0);  // the row stays
}

TEST(Grid, ScrollsSidewaysToKeepTheFocusedColumnInView) {
  ShownGrid g(5);
  g.grid->resize(220, 300);
  QApplication::processEvents();
  const int viewportWidth = g.grid->viewport()->width();
  ASSERT_GT(g.grid->ColumnWidth(0) + g.grid->ColumnWidth(1) + g.grid->ColumnWidth(2) + 12,
            viewportWidth);
  g.Key(Qt::Key_End);
  EXPECT_EQ(g.view.FocusedColumn(), 3);
  EXPECT_GT(g.grid->HorizontalOffset(), 0);
  EXPECT_EQ(g.grid->horizontalScrollBar()->value(), g.grid->HorizontalOffset());
  EXPECT_LE(g.grid->CellRect(0, 3).right(), viewportWidth);
  g.Key(Qt::Key_Home);
  EXPECT_EQ(g.grid->HorizontalOffset(), 0);
  EXPECT_EQ(g.grid->CellRect(0, 0).left(), 12);  // the indicator stays in place
}

TEST(Grid, AClickFocusesTheCellsRowAndColumn) {
  ShownGrid g(50);
  const QRect cell = g.grid->CellRect(6, 2);
  ASSERT_FALSE(cell.isEmpty());
  EXPECT_EQ(g.grid->RowAt(cell.center()), 6);
  EXPECT_EQ(g.grid->ColumnAt(cell.center()), 2);
  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  g.ExpectInStep(6);
  EXPECT_EQ(g.view.FocusedColumn(), 2);
  // A click on the indicator focuses the row and keeps the column.
  const QRect indicator = g.grid->IndicatorRect(3);
  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier, indicator.center());
  g.ExpectInStep(3);
  EXPECT_EQ(g.view.FocusedColumn(), 2);
  // Clicks on the header over the indicator or the group-by box move nothing
  // (a click on a column's header sorts: grid_sort_group_test.cpp).
  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(g.grid->IndicatorWidth() / 2, g.grid->HeaderRect(1).center().y()));
  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    g.grid->GroupByBoxRect().center());
  g.ExpectInStep(3);
}

TEST(Grid, AClickBelowTheLastRowMovesNothing) {
  ShownGrid g(3);
  g.Key(Qt::Key_Down);
  const QRect last = g.grid->CellRect(2, 0);
  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    last.center() + QPoint(0, 3 * last.height()));
  g.ExpectInStep(1);
}

TEST(Grid, FollowsTheTableAndKeepsItsRowInView) {
  ShownGrid g(1000);
  g.dataSet->MoveBy(700);
  g.ExpectInStep(700);
  EXPECT_EQ(g.grid->verticalScrollBar()->value(), g.controller().TopRow());
  g.dataSet->MoveBy(-650);
  g.ExpectInStep(50);
}

TEST(Grid, ScrollingTheBarLeavesTheFocusAndTheTableWhereTheyAre) {
  ShownGrid g(300);
  g.Key(Qt::Key_Down);
  g.grid->verticalScrollBar()->setValue(100);
  EXPECT_EQ(g.controller().TopRow(), 100);
  EXPECT_EQ(g.controller().FocusedRow(), 1);
  EXPECT_EQ(g.dataSet->RecNo(), 1);
  EXPECT_TRUE(g.grid->CellRect(1, 0).isEmpty());
  g.Key(Qt::Key_Down);  // the next move brings the focused row back into view
  g.ExpectInStep(2);
}

// Whether any pixel of the rectangle differs from the colour at its first pixel.
bool HasMarks(const QImage& image, const QRect& rect) {
  const QRgb base = image.pixel(rect.topLeft());
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (image.pixel(x, y) != base) return true;
    }
  }
  return false;
}

TEST(Grid, AnEmptyTableShowsTheEmptyTextAndNoIndicatorMark) {
  ShownGrid g(0);
  EXPECT_EQ(g.controller().RowCount(), 0);
  EXPECT_TRUE(g.grid->IndicatorRect(0).isEmpty());
  EXPECT_TRUE(g.grid->CellRect(0, 0).isEmpty());
  const std::uint64_t before = g.view.CellRequestCount();
  const QImage image = g.Render();
  EXPECT_EQ(g.view.CellRequestCount(), before);
  const QRect data = g.grid->DataAreaRect();
  // The text sits at the top of the data area; the indicator column under the
  // headers is blank.
  const int line = g.grid->fontMetrics().height();
  EXPECT_TRUE(HasMarks(image, QRect(data.left(), data.top(), data.width(), 2 * line)));
  EXPECT_FALSE(HasMarks(image, QRect(0, data.top() + 3 * line, 12, data.height() - 3 * line)));
  // Keys do nothing and raise nothing.
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_End, Qt::ControlModifier);
  g.Key(Qt::Key_PageDown);
  EXPECT_EQ(g.controller().FocusedRow(), -1);
}

TEST(Grid, PaintsTheIndicatorMarkOnTheFocusedRowOnly) {
  ShownGrid g(20);
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Down);
  const QImage image = g.Render();
  for (int row = 0; row < 6; ++row) {
    const QRect indicator = g.grid->IndicatorRect(row).adjusted(1, 1, -2, -2);
    EXPECT_EQ(HasMarks(image, indicator), row == 2) << "row " << row;
  }
}

TEST(Grid, AMissingFieldLeavesItsColumnEmptyWithoutError) {
  std::vector<ColumnInfo> columns = testing::VillageColumns();
  columns.pop_back();  // no 期末
  auto data =
      std::make_unique<testing::LiveMemoryDataSet>(columns, std::vector<std::vector<Value>>{});
  auto& rows = data->Rows();
  for (int i = 0; i < 4; ++i) {
    std::vector<Value> row = testing::GeneratedRow(i);
    row.pop_back();
    rows.push_back(row);
  }
  ShownGrid g(std::move(data));
  const GridColumn& fourth = *g.view.Column(3);
  EXPECT_EQ(fourth.BoundField(), nullptr);
  EXPECT_EQ(fourth.DisplayCaption(), "期末");
  EXPECT_EQ(g.grid->ColumnWidth(3), 64);
  EXPECT_EQ(g.view.CellText(2, 3), "");
  EXPECT_EQ(g.view.CellText(2, 0), "3");
  g.Render();
}

TEST(Grid, AClosedTableShowsAnEmptyGrid) {
  GridFixture g(VillageDataSet(10));
  g.grid->resize(624, 441);
  g.grid->show();
  EXPECT_EQ(g.controller().RowCount(), 0);
  EXPECT_EQ(g.view.Column(0)->DisplayCaption(), "ID");
  EXPECT_EQ(g.grid->ColumnWidth(0), 64);  // unbound while the table is closed
  g.dataSet->Open();
  EXPECT_EQ(g.controller().RowCount(), 10);
  EXPECT_GT(g.grid->ColumnWidth(0), 0);
  g.dataSet->Close();
  EXPECT_EQ(g.controller().RowCount(), 0);
  QTest::keyClick(g.grid.get(), Qt::Key_Down);
  EXPECT_EQ(g.controller().FocusedRow(), -1);
}

TEST(Grid, ReloadAfterAChangeKeepsTheFocusOnTheCurrentRecord) {
  ShownGrid g(40);
  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    g.grid->CellRect(9, 1).center());
  g.ExpectInStep(9);
  static_cast<testing::LiveMemoryDataSet*>(g.dataSet.get())
      ->AppendRecord(testing::GeneratedRow(40));
  EXPECT_EQ(g.controller().RowCount(), 41);
  g.ExpectInStep(9);
  EXPECT_EQ(g.view.FocusedColumn(), 1);
}

// Paints the grid at the top and at the bottom of the table and reports the
// cell reads of one paint.
std::uint64_t CellReadsOfOnePaint(ShownGrid& g) {
  g.Render();  // settle
  const std::uint64_t before = g.view.CellRequestCount();
  g.Render();
  return g.view.CellRequestCount() - before;
}

TEST(Grid, PaintingReadsOnlyTheRowsInView) {
  ShownGrid small(100);
  ShownGrid large(std::make_unique<GeneratedDataSet>(1000000));
  ASSERT_EQ(large.controller().RowCount(), 1000000);
  const int visibleCells = (small.controller().RowsInView() + 1) * 4;
  const std::uint64_t smallReads = CellReadsOfOnePaint(small);
  const std::uint64_t largeReads = CellReadsOfOnePaint(large);
  EXPECT_GT(smallReads, 0u);
  EXPECT_LE(smallReads, static_cast<std::uint64_t>(visibleCells));
  EXPECT_EQ(largeReads, smallReads);
  large.Key(Qt::Key_End, Qt::ControlModifier);
  large.ExpectInStep(999999);
  // At the end no row is cut off below the last one: at most as many reads.
  const std::uint64_t endReads = CellReadsOfOnePaint(large);
  EXPECT_GT(endReads, 0u);
  EXPECT_LE(endReads, smallReads);
  EXPECT_EQ(large.view.CellText(999999, 0), "1000000");
}

TEST(Grid, SurvivesItsPartsGoingInAnyOrder) {
  auto data = VillageDataSet(3);
  auto source = std::make_unique<DataSource>();
  auto grid = std::make_unique<Grid>();
  auto view = std::make_unique<GridTableView>();
  auto column = std::make_unique<GridColumn>();
  auto level = std::make_unique<GridLevel>();
  grid->AttachChild(view.get());
  view->AttachChild(column.get());
  column->SetFieldName("ID");
  grid->AttachChild(level.get());
  view->SetReference("DataController.DataSource", source.get());
  level->SetReference("GridView", view.get());
  source->SetDataSet(data.get());
  data->Open();
  grid->resize(300, 200);
  QImage image(300, 200, QImage::Format_ARGB32);
  auto paint = [&] { grid->viewport()->render(&image); };
  paint();
  ASSERT_EQ(grid->ActiveView(), view.get());

  source.reset();  // the data source before the view
  EXPECT_EQ(view->DataController().RowCount(), 0);
  EXPECT_EQ(column->BoundField(), nullptr);
  paint();
  column.reset();  // a column before its view
  EXPECT_EQ(view->ColumnCount(), 0);
  paint();
  view.reset();  // the view before its level and grid
  EXPECT_EQ(level->GridView(), nullptr);
  EXPECT_EQ(grid->ActiveView(), nullptr);
  paint();
  level.reset();  // the level before the grid
  EXPECT_TRUE(grid->Levels().empty());
  paint();
  grid.reset();
}

TEST(Grid, ReleasesItsViewWhenDestroyedFirst) {
  auto data = VillageDataSet(3);
  DataSource source;
  source.SetDataSet(data.get());
  GridTableView view;
  GridLevel level;
  {
    Grid grid;
    grid.AttachChild(&view);
    grid.AttachChild(&level);
    level.SetReference("GridView", &view);
    view.SetReference("DataController.DataSource", &source);
    data->Open();
    EXPECT_EQ(view.DataController().RowCount(), 3);
  }
  // The grid went first: its view no longer listens to the data source, and
  // the level no longer points at the grid.
  EXPECT_EQ(view.DataController().GetDataSource(), nullptr);
  EXPECT_EQ(level.GridHost(), nullptr);
  data->MoveBy(1);
}

}  // namespace
}  // namespace rowdesk
