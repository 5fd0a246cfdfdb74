// Rows arranged in the background through real header clicks on the grid
// widget (offscreen): the grid shows the previous rows and takes keys while
// the work runs, shows the new rows when it ends, and says in the band under
// the rows that it is sorting once the work has gone on for a while.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>
#include <QTest>

#include "grid/widgets/filter_popup.h"
#include "grid/widgets/load_bar.h"
#include "tests/grid/widgets/arranging_grid.h"

namespace rowdesk {
namespace {

using testing::ArrangingGrid;
using testing::GeneratedDataSet;
using testing::GuardedApplication;
using Ids = std::vector<std::int64_t>;

constexpr int kId = 0;
constexpr int kName = 1;

const Ids kTableOrder = {7, 3, 11, 1, 9, 5, 12, 2, 8, 4, 10, 6};

TEST(GridBackgroundArranging, HeaderClicksSortInTheBackground) {
  ArrangingGrid g;
  g.controller().SetBackgroundArrangingFrom(0);
  ASSERT_EQ(g.Ids(), kTableOrder);
  g.ClickHeader(kId);
  g.WaitForArranging();
  EXPECT_EQ(g.Ids(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(g.view.CellText(0, kId), "1");
  // The focus stayed on the first record of the table (ID 7).
  EXPECT_EQ(g.TableId(), 7);
  EXPECT_EQ(g.controller().FocusedRow(), 6);

  g.ClickHeader(kId);
  g.WaitForArranging();
  EXPECT_EQ(g.Ids(), (Ids{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));

  // By name, then by ID; a key then moves the focus over the new rows.
  g.ClickHeader(kName);
  g.ClickHeader(kId, Qt::ShiftModifier);
  g.WaitForArranging();
  EXPECT_EQ(g.Ids(), (Ids{9, 1, 2, 7, 10, 3, 4, 5, 11, 12, 8, 6}));
  EXPECT_EQ(g.TableId(), 7);
  QTest::keyClick(g.grid.get(), Qt::Key_Down);
  g.Settle();
  EXPECT_EQ(g.TableId(), 10);

  g.ClickHeader(kId, Qt::ControlModifier);
  g.ClickHeader(kName, Qt::ControlModifier);
  EXPECT_FALSE(g.controller().Arranging()) << "the table's order needs no work";
  EXPECT_EQ(g.Ids(), kTableOrder);
  EXPECT_TRUE(GuardedApplication::Instance().ErrorsReported().empty());
}

TEST(GridBackgroundArranging, TheBandUnderTheRowsSaysSortingWhileTheWorkRuns) {
  // A million records: sorting them by name takes long enough for the band
  // to come up when it is told to come up at once.
  ArrangingGrid g(std::make_unique<GeneratedDataSet>(1000000));
  ASSERT_EQ(g.controller().RecordCount(), 1000000);
  g.grid->SetArrangingBarPause(0);
  QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, g.HeaderPoint(kName));
  ASSERT_TRUE(g.controller().Arranging());
  // While it works the grid shows the previous rows and takes keys.
  EXPECT_EQ(g.view.CellText(0, kId), "1");
  QTest::keyClick(g.grid.get(), Qt::Key_Down);
  EXPECT_EQ(g.TableId(), 2);
  QTest::qWait(1);
  auto* bar = g.grid->findChild<LoadBar*>();
  if (g.controller().Arranging()) {
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->TextLabel()->text(), "Sorting rows...");
  }
  g.WaitForArranging();
  if (bar != nullptr) {
    EXPECT_FALSE(bar->isVisible());
  }
  // 村0 (ID 1, 9974, ...) first; the focus stayed on ID 2 (村1).
  EXPECT_EQ(g.view.CellText(0, kId), "1");
  EXPECT_EQ(g.view.CellText(1, kId), "9974");
  EXPECT_EQ(g.TableId(), 2);
  EXPECT_EQ(g.controller().RowValue(g.controller().FocusedRow(), kId), Value{std::int64_t{2}});
  EXPECT_TRUE(GuardedApplication::Instance().ErrorsReported().empty());
}

TEST(GridBackgroundArranging, TheFilterDropDownOpensOnceItsValuesAreRead) {
  ArrangingGrid g;
  g.controller().SetBackgroundArrangingFrom(0);
  ASSERT_FALSE(g.controller().ValueListReady(kName));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier,
                    g.grid->FilterButtonRect(kName).center());
  // The values are read in the background; the drop-down opens then.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (g.grid->OpenFilterPopup() == nullptr && std::chrono::steady_clock::now() < deadline) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  FilterPopup* popup = g.grid->OpenFilterPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(g.controller().ReadingValues());
  EXPECT_TRUE(g.controller().ValueListReady(kName));
  // (All), (Custom...), (Blanks), (NonBlanks), a separator and five names.
  EXPECT_EQ(popup->List()->model()->rowCount(), 10);
  QTest::keyClick(popup->List(), Qt::Key_Escape);
  g.Settle();
  EXPECT_EQ(g.grid->OpenFilterPopup(), nullptr);

  // Known values open the drop-down at once.
  g.Click(g.grid->FilterButtonRect(kName).center());
  EXPECT_NE(g.grid->OpenFilterPopup(), nullptr);
  EXPECT_TRUE(GuardedApplication::Instance().ErrorsReported().empty());
}

}  // namespace
}  // namespace rowdesk
