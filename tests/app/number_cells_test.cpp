// Numbers wider than their column in the main window: the cell shows the
// integer part with as much of the fraction as fits and "…", or "#" when
// not even the integer part fits, never a cut that reads as another number;
// resting the mouse on such a cell shows the whole value as its hint. Text
// cells and numbers that fit show as before, without a hint. The columns are
// sized by dragging their headers' edges.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolTip>

#include <string>

#include "app/application.h"
#include "app/form2.h"
#include "app/startup.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid.h"
#include "tests/app/main_window_run.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/box_watcher.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

constexpr int kAmount = 1;
constexpr int kCount = 2;
constexpr int kNote = 3;
const QString kCut = QString(QChar(0x2026));

// The pixels a cell's text leaves for it: the cell less its padding (as the
// rows are painted).
constexpr int kTextMargin = 6;

// What the window showed of one cell.
struct CellSight {
  QString whole;      // the text the cell stands for
  QString shown;      // what it shows in its width
  QString hint;       // the hint after the mouse rested on it
  bool fits = false;  // whether what it shows fits its width
};

// Sizes a column by dragging its header's right edge to `width` pixels.
void SizeColumn(Grid& grid, int column, int width) {
  const QRect header = grid.HeaderRect(column);
  const QPoint from(header.left() + header.width() - 1, header.center().y());
  const QPoint to(header.left() + width - 1, header.center().y());
  QWidget* viewport = grid.viewport();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(viewport, from + (to - from) * step / 4);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
  QApplication::processEvents();
}

// Rests the mouse on a cell until its hint shows (or a second passes) and
// returns the hint, then moves the mouse off the rows.
QString RestOn(Grid& grid, int row, int column) {
  QToolTip::hideText();
  if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) return "(a hint stays up)";
  const QRect cell = grid.CellRect(row, column);
  QWidget* viewport = grid.viewport();
  QTest::mouseMove(viewport, cell.center() + QPoint(1, 0));
  QTest::mouseMove(viewport, cell.center());
  const bool shown = QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1000);
  const QString hint = shown ? QToolTip::text() : QString();
  QTest::mouseMove(viewport, QPoint(1, 1));
  return hint;
}

CellSight Look(Grid& grid, int row, int column) {
  const GridTableView& view = *grid.ShownView();
  CellSight sight;
  sight.whole = view.CellText(row, column);
  sight.shown = grid.ShownCellText(row, column);
  sight.fits =
      grid.fontMetrics().horizontalAdvance(sight.shown) <= grid.ColumnWidth(column) - kTextMargin;
  sight.hint = RestOn(grid, row, column);
  return sight;
}

TEST(NumberCellsTest, ANumberThatDoesNotFitShowsAsCutAndWholeInItsHint) {
  testing::TempDir dir;
  const std::string path = dir.File("figures.sqlite");
  testing::RunSql(path, R"(
    CREATE TABLE figures (id INTEGER PRIMARY KEY, amount REAL, count INTEGER, note TEXT);
    INSERT INTO figures VALUES (1, 12345.678901234, 123456789012, 'a note longer than its column');
    INSERT INTO figures VALUES (2, 1.0 / 7, 7, 'short');
    INSERT INTO figures VALUES (3, 2.5, 12, '');
  )");
  testing::BoxWatcher boxes;
  StartOptions options;
  options.connectionString = "Provider=SQLite;Data Source=" + path;
  options.tableName = "figures";
  CellSight amount, seventh, fitting, hashes, count, note, noteBefore;
  QString hashesWide;
  const int code = testing::RunWithMainWindow(
      *Application::Instance(),
      [&](Form2& window) {
        Grid& grid = *window.grid1;
        const QFontMetrics metrics = grid.fontMetrics();
        noteBefore = Look(grid, 0, kNote);
        // Room for "12345.67…" and no more.
        SizeColumn(grid, kAmount, metrics.horizontalAdvance("12345.67" + kCut) + kTextMargin);
        SizeColumn(grid, kCount, metrics.horizontalAdvance("12345") + kTextMargin);
        SizeColumn(grid, kNote, metrics.horizontalAdvance("a note") + kTextMargin);
        amount = Look(grid, 0, kAmount);
        seventh = Look(grid, 1, kAmount);
        fitting = Look(grid, 2, kAmount);
        count = Look(grid, 0, kCount);
        note = Look(grid, 0, kNote);
        // Too narrow even for "12345." and the mark: hidden behind "#".
        SizeColumn(grid, kAmount, metrics.horizontalAdvance("12345." + kCut) + kTextMargin - 1);
        hashes = Look(grid, 0, kAmount);
        hashesWide = QString(
            (grid.ColumnWidth(kAmount) - kTextMargin) / metrics.horizontalAdvance(u'#'), u'#');
      },
      options);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(boxes.Boxes().empty());

  EXPECT_EQ(amount.whole, "12345.678901234");
  EXPECT_EQ(amount.shown, "12345.67" + kCut);
  EXPECT_EQ(amount.hint, amount.whole);
  EXPECT_TRUE(amount.fits);

  // A cut number keeps its integer part and the start of its fraction.
  EXPECT_EQ(seventh.whole, "0.142857142857143");
  EXPECT_TRUE(seventh.shown.endsWith(kCut)) << seventh.shown.toStdString();
  EXPECT_TRUE(seventh.whole.startsWith(seventh.shown.chopped(1) + "1"))
      << seventh.shown.toStdString();
  EXPECT_TRUE(seventh.fits);
  EXPECT_EQ(seventh.hint, seventh.whole);

  EXPECT_EQ(fitting.shown, "2.5");
  EXPECT_EQ(fitting.hint, "");

  // An integer never loses a digit: it shows as "#".
  EXPECT_EQ(count.whole, "123456789012");
  EXPECT_FALSE(count.shown.isEmpty());
  EXPECT_EQ(count.shown, QString(count.shown.size(), u'#'));
  EXPECT_TRUE(count.fits);
  EXPECT_EQ(count.hint, count.whole);

  EXPECT_EQ(hashes.shown, hashesWide);
  EXPECT_EQ(hashes.hint, "12345.678901234");

  // Text shows as it did: whole, clipped where the cell ends, no hint.
  EXPECT_EQ(note.shown, "a note longer than its column");
  EXPECT_FALSE(note.fits);
  EXPECT_EQ(note.hint, "");
  EXPECT_EQ(noteBefore.shown, noteBefore.whole);
  EXPECT_EQ(noteBefore.hint, "");
}

}  // namespace
}  // namespace rowdesk
