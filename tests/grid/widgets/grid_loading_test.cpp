// A table read in steps in the grid: its first rows show at once, the band
// under the rows tells how far reading has come, "Stop loading" leaves the
// rows read so far marked as part of the table, and sorting or editing
// while rows still arrive loses nothing and shows no row twice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>

#include "data/connection.h"
#include "data/table.h"
#include "grid/load_pump.h"
#include "grid/widgets/grid_navigator.h"
#include "grid/widgets/load_bar.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/grid/widgets/grid_fixture.h"
#include "tests/grid/widgets/guarded_application.h"

namespace rowdesk {
namespace {

using enum NavigatorButtonKind;

constexpr int kRows = 5000;

struct LoadingGrid {
  testing::TempDir dir;
  std::string path = dir.File("villages.sqlite");
  // Steps that end at once read the least a step reads, so that the rows
  // arrive over many turns of the message loop.
  LoadPump pump{MessageLoopTimers(), std::chrono::milliseconds(0)};
  Connection connection;
  Table* table = nullptr;
  std::unique_ptr<testing::GridFixture> fixture;

  LoadingGrid() {
    testing::GuardedApplication::Instance().ClearErrors();
    testing::RunSql(path, R"(
      CREATE TABLE test (ID INTEGER PRIMARY KEY, 村名 TEXT, 期初 MONEY, 期末 MONEY);
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
      INSERT INTO test SELECT i, '村' || i, i, i FROM n;
    )");
    pump.SetFirstRowsTime(std::chrono::milliseconds(0));
    // Rows read on the reading thread join a few at a time, so that they
    // go on arriving while the test acts.
    pump.SetMostRowsPerStep(64);
    connection.SetConnectionString("Data Source=" + path);
    connection.SetLoadScheduler(&pump);
    auto villages = std::make_unique<Table>();
    table = villages.get();
    table->SetConnection(&connection);
    table->SetTableName("test");
    fixture = std::make_unique<testing::GridFixture>(std::move(villages));
    table->Open();
    fixture->grid->resize(624, 441);
    fixture->grid->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fixture->grid.get()));
  }

  GridDataController& controller() { return fixture->controller(); }
  Grid& grid() { return *fixture->grid; }
  LoadBar* bar() { return grid().findChild<LoadBar*>(); }
  // What the band says, whole (however much of it its width shows).
  QString barText() {
    LoadBar* shown = bar();
    return shown != nullptr && shown->isVisible() ? shown->Text() : QString();
  }
  void WaitForTheLoad() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !table->Loading(); }, 20000));
    QApplication::processEvents();
  }
  // Types text as a keyboard would, one character at a time, into the
  // widget with the focus (the grid, then the editor the first key opens).
  static void Type(const QString& text) {
    for (const QChar c : text) {
      QWidget* target = QApplication::focusWidget();
      ASSERT_NE(target, nullptr);
      QTest::sendKeyEvent(QTest::Click, target, Qt::Key(0), QString(c), Qt::NoModifier);
    }
  }
  void ClickNavigator(NavigatorButtonKind kind) {
    GridNavigator* navigator = grid().Navigator();
    QTest::mouseClick(navigator, Qt::LeftButton, Qt::NoModifier,
                      navigator->ButtonRect(kind).center());
    QApplication::processEvents();
  }
  void ClickHeader(int column) {
    const QRect header = grid().HeaderRect(column);
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header.left() + 8, header.center().y()));
  }
  int RowsOfTheFile() { return std::stoi(testing::QueryText(path, "SELECT count(*) FROM test")); }
};

TEST(GridLoading, TheFirstRowsShowAtOnceAndTheBandFollowsTheRestToTheEnd) {
  LoadingGrid g;
  ASSERT_TRUE(g.table->Loading());
  EXPECT_LT(g.controller().RecordCount(), kRows);
  EXPECT_EQ(g.fixture->view.CellText(0, 1), "村1");
  EXPECT_TRUE(g.barText().startsWith("Loading rows: ")) << g.barText().toStdString();
  ASSERT_NE(g.bar(), nullptr);
  EXPECT_GT(g.bar()->Progress()->maximum(), 0);  // the table tells how far reading has come

  // The rows grow while the message loop turns, the focus staying put.
  g.fixture->controller().SetFocusedRow(10);
  const int before = g.controller().RecordCount();
  QTest::qWait(20);
  EXPECT_GT(g.controller().RecordCount(), before);
  EXPECT_EQ(g.controller().FocusedRow(), 10);

  g.WaitForTheLoad();
  EXPECT_EQ(g.controller().RecordCount(), kRows);
  EXPECT_EQ(g.controller().RowCount(), kRows);
  EXPECT_EQ(g.barText(), QString());
  EXPECT_FALSE(g.bar()->isVisible());
  EXPECT_TRUE(testing::GuardedApplication::Instance().ErrorsReported().empty());
}

TEST(GridLoading, StopLoadingLeavesThePartPlainlyMarkedUntilARefreshReadsItAll) {
  LoadingGrid g;
  ASSERT_NE(g.bar(), nullptr);
  QPushButton* stop = g.bar()->StopButton();
  ASSERT_TRUE(stop->isVisible());
  QTest::mouseClick(stop, Qt::LeftButton);
  QApplication::processEvents();

  const int read = g.controller().RecordCount();
  EXPECT_LT(read, kRows);
  EXPECT_TRUE(g.table->Partial());
  EXPECT_EQ(g.barText(), QStringLiteral("Only the first %1 rows of the table were read. "
                                        "Refresh to read them all.")
                             .arg(QLocale().toString(read)));
  QTest::qWait(20);
  EXPECT_EQ(g.controller().RecordCount(), read);  // nothing arrives any more
  // The last row is the last one read, and the band still says so.
  g.ClickNavigator(nbLast);
  EXPECT_EQ(g.controller().FocusedRow(), read - 1);
  EXPECT_FALSE(g.barText().isEmpty());

  g.ClickNavigator(nbRefresh);
  EXPECT_TRUE(g.barText().startsWith("Loading rows: "));
  g.WaitForTheLoad();
  EXPECT_EQ(g.controller().RecordCount(), kRows);
  EXPECT_FALSE(g.table->Partial());
  EXPECT_EQ(g.barText(), QString());
}

// A sort asked for while rows arrive sorts those read so far, says so, and
// takes in every row once all have arrived.
TEST(GridLoading, ASortDuringTheLoadCoversEveryRowOnceAllHaveArrived) {
  LoadingGrid g;
  g.ClickHeader(1);
  QApplication::processEvents();
  ASSERT_TRUE(g.table->Loading());
  EXPECT_TRUE(g.barText().contains("Sorting, grouping and filtering cover the rows read so far"))
      << g.barText().toStdString();
  EXPECT_EQ(g.fixture->view.CellText(0, 1), "村1");
  EXPECT_LT(g.controller().RowCount(), kRows);

  g.WaitForTheLoad();
  ASSERT_EQ(g.controller().RowCount(), kRows);
  const char* expected[] = {"村1", "村10", "村100", "村1000", "村1001", "村1002"};
  for (int row = 0; row < 6; ++row) EXPECT_EQ(g.fixture->view.CellText(row, 1), expected[row]);
}

// In a narrow window the band's sentence is cut between words with "…",
// its buttons keep their room, and the whole sentence is the text's hint;
// in a wide one the whole sentence shows, without a hint.
TEST(GridLoading, ANarrowBandCutsItsTextBetweenWordsAndHintsTheWhole) {
  LoadingGrid g;
  g.grid().resize(380, 441);
  g.ClickHeader(1);
  QApplication::processEvents();
  ASSERT_TRUE(g.table->Loading());
  LoadBar* bar = g.bar();
  ASSERT_NE(bar, nullptr);
  const QString whole = bar->Text();
  const QString shown = bar->TextLabel()->text();
  ASSERT_TRUE(whole.contains("Sorting, grouping and filtering cover the rows read so far"))
      << whole.toStdString();
  ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  const QString kept = shown.chopped(1);
  EXPECT_TRUE(whole.startsWith(kept)) << shown.toStdString();
  EXPECT_GT(kept.size(), 0);
  // The cut falls between words: what follows the kept part starts a word
  // only after a blank or a mark.
  ASSERT_LT(kept.size(), whole.size());
  const QChar next = whole.at(kept.size());
  EXPECT_TRUE(next.isSpace() || next == u',' || next == u'.' || next == u':')
      << shown.toStdString();
  EXPECT_LE(bar->TextLabel()->fontMetrics().horizontalAdvance(shown),
            bar->TextLabel()->contentsRect().width());
  EXPECT_EQ(bar->TextLabel()->toolTip(), whole);
  EXPECT_TRUE(bar->StopButton()->isVisible());
  EXPECT_LE(bar->StopButton()->geometry().right(), bar->contentsRect().right());
  EXPECT_LE(bar->TextLabel()->geometry().right(), bar->Progress()->geometry().left());

  // Stopped, the band says so in a sentence that is cut the same way, and
  // shows whole once the window is wide enough; the band keeps its height.
  QTest::mouseClick(bar->StopButton(), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_TRUE(g.table->Partial());
  EXPECT_TRUE(bar->Text().startsWith("Only the first ")) << bar->Text().toStdString();
  EXPECT_TRUE(bar->TextLabel()->text().endsWith(QChar(0x2026)))
      << bar->TextLabel()->text().toStdString();
  EXPECT_EQ(bar->TextLabel()->toolTip(), bar->Text());
  const int height = bar->PreferredHeight();
  g.grid().resize(1600, 441);
  QApplication::processEvents();
  EXPECT_EQ(bar->TextLabel()->text(), bar->Text());
  EXPECT_EQ(bar->TextLabel()->toolTip(), QString());
  EXPECT_EQ(bar->PreferredHeight(), height);
  EXPECT_EQ(bar->height(), height);
}

// An edit posted and a row appended while rows arrive reach the file, and
// the rows that arrive afterwards hold neither twice.
TEST(GridLoading, EditsDuringTheLoadAreWrittenAndNoRowShowsTwice) {
  LoadingGrid g;
  ASSERT_TRUE(g.table->Loading());
  g.fixture->view.SetFocusedColumn(1);
  g.controller().SetFocusedRow(2);
  QTest::keyClick(&g.grid(), Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  LoadingGrid::Type(QStringLiteral("改名村"));
  QTest::keyClick(editor, Qt::Key_Return);
  g.ClickNavigator(nbPost);
  ASSERT_EQ(g.table->State(), DataSetState::dsBrowse);

  g.ClickNavigator(nbInsert);
  LoadingGrid::Type(QStringLiteral("新村"));
  if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Return);
  g.ClickNavigator(nbPost);
  ASSERT_EQ(g.table->State(), DataSetState::dsBrowse);
  EXPECT_TRUE(g.table->Loading());

  g.WaitForTheLoad();
  EXPECT_EQ(g.RowsOfTheFile(), kRows + 1);
  EXPECT_EQ(g.controller().RecordCount(), kRows + 1);
  EXPECT_EQ(testing::QueryText(g.path, "SELECT 村名 FROM test WHERE ID = 3"), "改名村\n");
  EXPECT_EQ(testing::QueryText(g.path, "SELECT ID FROM test WHERE 村名 = '新村'"), "5001\n")
      << testing::QueryText(g.path, "SELECT * FROM test WHERE ID > 5000");
  int newRows = 0;
  for (int row = 0; row < g.controller().RowCount(); ++row) {
    newRows += g.fixture->view.CellText(row, 1) == "新村" ? 1 : 0;
  }
  EXPECT_EQ(newRows, 1);
  EXPECT_TRUE(testing::GuardedApplication::Instance().ErrorsReported().empty());
}

}  // namespace
}  // namespace rowdesk
