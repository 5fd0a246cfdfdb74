// The navigator bar through real mouse events on the offscreen platform:
// where it sits, which buttons are usable in each state of the table, what
// each button does, holding a button down, and the hints, with the timing
// on a clock moved by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "grid/widgets/filter_builder_dialog.h"
#include "grid/widgets/grid_navigator.h"
#include "tests/grid/widgets/editing_grid.h"
#include "tests/support/box_watcher.h"
#include "tests/support/manual_timers.h"

namespace rowdesk {
namespace {

using enum NavigatorButtonKind;
using testing::BoxWatcher;
using testing::EditingGrid;
using testing::LiveMemoryDataSet;
using testing::ManualTimers;
using testing::ModifiableVillages;

// Index into the fixture's field list (ID, 村名, 期初, 期末), so SetFocusedColumn(kBeginning) and
// TableValue(row, 2) refer to the same field.
constexpr int kBeginning = 2;  // the 期初 column: an editable number

// Adds a hand-moved clock to the editing grid: repeats, hint pauses and the held-button check
// advance only when a test calls timers.Advance, so each millisecond count below is exact.
struct NavigatorGrid : EditingGrid {
  ManualTimers timers;
  GridNavigator* bar = nullptr;

  explicit NavigatorGrid(std::unique_ptr<LiveMemoryDataSet> data = ModifiableVillages())
      : EditingGrid(std::move(data)) {
    // The navigator may be absent; then no timer source is set, and every test but the first
    // dereferences bar without checking.
    bar = grid->Navigator();
    if (bar != nullptr) bar->SetTimerSource(timers);
    // Lets the grid lay the bar out before any ButtonRect is read.
    QApplication::processEvents();
  }

  // A hidden button's rect is empty (see nbAppend below), so its centre does not land on that
  // button.
  QPoint Center(NavigatorButtonKind kind) const { return bar->ButtonRect(kind).center(); }
  void ClickButton(NavigatorButtonKind kind) {
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, Center(kind));
    AfterInput();
  }
  // Press only, without AfterInput: the button stays held until ReleaseAt, and repeats fire only
  // as the manual timers advance.
  void PressButton(NavigatorButtonKind kind) {
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, Center(kind));
  }
  // The action runs only if the release lands on the button that was pressed and that button is
  // still usable.
  void ReleaseAt(const QPoint& point) {
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, point);
    AfterInput();
  }
  void MoveTo(const QPoint& point) {
    QTest::mouseMove(bar, point);
    QApplication::processEvents();
  }
  // The shown buttons that can be used now, by name, left to right.
  std::string Usable() const {
    // Names are joined by single spaces in the standard order; no usable button gives "", which
    // the disabled-grid test expects.
    std::string names;
    for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
      if (!bar->ButtonEnabled(NavigatorButtonAt(i))) continue;
      if (!names.empty()) names += ' ';
      names += NavigatorButtonName(NavigatorButtonAt(i));
    }
    return names;
  }
  // Clicks Edit and replaces the editor's text with `text`.
  void EditTo(const char* text) {
    ClickButton(nbEdit);
    // Ctrl+A selects the editor's whole text, so the typed text replaces the value instead of
    // being added to it.
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(text);
  }
  QString HintShown() const {
    // Empty both when no hint window exists and when it shows no text; the tests compare with ""
    // for a hidden hint.
    return bar->HintWindow() != nullptr ? bar->HintWindow()->text() : QString();
  }
};

TEST(GridNavigator, SitsAtTheBottomLeftBelowTheRowsWithFifteenButtons) {
  NavigatorGrid g;
  ASSERT_NE(g.bar, nullptr);
  ASSERT_TRUE(g.bar->isVisible());
  // The bar's rectangle in grid coordinates, compared with the rows' viewport mapped the same way.
  const QRect onGrid(g.bar->mapTo(g.grid.get(), QPoint(0, 0)), g.bar->size());
  const QRect rows(g.grid->viewport()->mapTo(g.grid.get(), QPoint(0, 0)),
                   g.grid->viewport()->size());
  // Left edge at or inside the frame, top at or below the last row pixel, bottom reaching the
  // frame's inner edge.
  EXPECT_LE(onGrid.left(), g.grid->frameWidth());
  EXPECT_GE(onGrid.top(), rows.bottom());
  EXPECT_GE(onGrid.bottom(), g.grid->height() - g.grid->frameWidth() - 1);
  // At least as tall as a scroll bar, since it shares the strip with the horizontal scroll bar.
  EXPECT_GE(g.bar->height(), g.grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  // The horizontal scroll bar takes the rest of the strip.
  const QScrollBar* scroll = g.grid->horizontalScrollBar();
  EXPECT_TRUE(scroll->isVisible());
  EXPECT_GE(scroll->mapTo(g.grid.get(), QPoint(0, 0)).x(), onGrid.right());

  // Fifteen buttons of kButtonWidth each; Append is the one hidden by default.
  EXPECT_EQ(g.bar->width(), 15 * GridNavigator::kButtonWidth);
  EXPECT_TRUE(g.bar->ButtonRect(nbAppend).isEmpty());
  int shown = 0;
  int right = 0;
  for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
    const QRect box = g.bar->ButtonRect(NavigatorButtonAt(i));
    if (box.isEmpty()) continue;
    ++shown;
    // Buttons touch: each starts one pixel past the previous one's right edge, and ButtonAt maps
    // each centre back to the same button.
    EXPECT_EQ(box.left(), right) << "buttons follow each other in the standard order";
    right = box.right() + 1;
    EXPECT_EQ(g.bar->ButtonAt(box.center()), NavigatorButtonAt(i));
  }
  EXPECT_EQ(shown, 15);
}

TEST(GridNavigator, HiddenWhenTheViewAsksForNoNavigator) {
  auto data = ModifiableVillages();
  testing::GridFixture fixture(std::move(data));
  fixture.view.SetProperty("Navigator.Visible", false);
  fixture.grid->resize(400, 300);
  fixture.grid->show();
  // Painted first, then laid out again without the bar.
  QApplication::processEvents();
  QApplication::processEvents();
  ASSERT_NE(fixture.grid->Navigator(), nullptr);
  EXPECT_FALSE(fixture.grid->Navigator()->isVisible());
  // With the bar hidden the horizontal scroll bar goes back to showing only when needed.
  EXPECT_EQ(fixture.grid->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  fixture.view.SetProperty("Navigator.Visible", true);
  // Setting the property back needs a repaint before the layout brings the bar back, hence the
  // update and two more turns.
  fixture.grid->viewport()->update();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(fixture.grid->Navigator()->isVisible());
}

TEST(GridNavigator, ButtonSettingsFromTheDescription) {
  NavigatorGrid g;
  // Button settings go by "Navigator.Buttons.<Button>.<Setting>"; an unknown button or setting
  // throws.
  g.view.SetProperty("Navigator.Buttons.Refresh.Visible", false);
  // Only the part before '|' shows as the hint, so the pointer over Next shows "Onward".
  g.view.SetProperty("Navigator.Buttons.Next.Hint", std::string("Onward|Moves one record on"));
  g.view.SetProperty("Navigator.Buttons.Last.Enabled", false);
  EXPECT_ANY_THROW(g.view.SetProperty("Navigator.Buttons.Sideways.Visible", true));
  EXPECT_ANY_THROW(g.view.SetProperty("Navigator.Buttons.Next.Colour", true));
  g.bar->updateGeometry();
  QApplication::processEvents();

  EXPECT_TRUE(g.bar->ButtonRect(nbRefresh).isEmpty());
  // One hidden button leaves fourteen widths, and SaveBookmark moves up to touch Cancel.
  EXPECT_EQ(g.bar->sizeHint().width(), 14 * GridNavigator::kButtonWidth);
  EXPECT_EQ(g.bar->ButtonRect(nbSaveBookmark).left(), g.bar->ButtonRect(nbCancel).right() + 1);
  // Enabled is set per button: Last is off while NextPage stays usable.
  EXPECT_FALSE(g.bar->ButtonEnabled(nbLast));
  EXPECT_TRUE(g.bar->ButtonEnabled(nbNextPage));
  g.MoveTo(g.Center(nbNext));
  EXPECT_EQ(g.HintShown(), "Onward");
}

TEST(GridNavigator, MoveButtonsFollowTheFocusedRow) {
  NavigatorGrid g;
  // On row 0 of ten in browse state First, PriorPage and Prior are off, Post and Cancel too, and
  // GotoBookmark has no bookmark yet.
  EXPECT_EQ(g.Usable(), "Next NextPage Last Insert Delete Edit Refresh SaveBookmark Filter");
  g.ClickButton(nbNext);
  EXPECT_EQ(g.Focused(), 1);
  EXPECT_EQ(g.Usable(),
            "First PriorPage Prior Next NextPage Last Insert Delete Edit Refresh SaveBookmark "
            "Filter");
  g.ClickButton(nbLast);
  EXPECT_EQ(g.Focused(), 9);
  EXPECT_EQ(g.dataSet->RecNo(), 9) << "the table's current record moves with the focus";
  // On row 9 the forward buttons go off instead.
  EXPECT_EQ(g.Usable(), "First PriorPage Prior Insert Delete Edit Refresh SaveBookmark Filter");
  g.ClickButton(nbPrior);
  EXPECT_EQ(g.Focused(), 8);
  g.ClickButton(nbFirst);
  EXPECT_EQ(g.Focused(), 0);
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridNavigator, NextOnTheLastRowAddsNoRecord) {
  NavigatorGrid g;
  g.ClickButton(nbLast);
  ASSERT_FALSE(g.bar->ButtonEnabled(nbNext));
  // Neither Next nor NextPage appends on the last row: still ten rows, row 9, browse state.
  g.ClickButton(nbNext);
  g.ClickButton(nbNextPage);
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_EQ(g.Focused(), 9);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
}

TEST(GridNavigator, PageButtonsMoveByTheRowsInView) {
  NavigatorGrid g(ModifiableVillages(100));
  const int page = g.controller().RowsInView();
  ASSERT_GT(page, 2);
  // With page rows in view (say 20): the first NextPage focuses row 19, the bottom one in view.
  g.ClickButton(nbNextPage);
  EXPECT_EQ(g.Focused(), page - 1) << "first to the bottom row in view";
  // The second scrolls a page: top row 20, focus row 39; PriorPage then goes back to row 20, the
  // top in view, and the next to row 0 with top row 0.
  g.ClickButton(nbNextPage);
  EXPECT_EQ(g.controller().TopRow(), page);
  EXPECT_EQ(g.Focused(), 2 * page - 1) << "then a page down, to the new bottom row";
  g.ClickButton(nbPriorPage);
  EXPECT_EQ(g.Focused(), page) << "first to the top row in view";
  g.ClickButton(nbPriorPage);
  EXPECT_EQ(g.controller().TopRow(), 0);
  EXPECT_EQ(g.Focused(), 0);
}

TEST(GridNavigator, HoldingNextStepsThroughTheRowsAndStopsAtTheLast) {
  NavigatorGrid g;
  g.PressButton(nbNext);
  EXPECT_EQ(g.bar->PressedButton(), nbNext);
  // Next repeats after 400 ms, then every 100 ms: 400 gives row 1, 500 row 2, 800 row 5.
  g.timers.Advance(399);
  EXPECT_EQ(g.Focused(), 0) << "nothing until the release or the first repeat";
  g.timers.Advance(1);
  EXPECT_EQ(g.Focused(), 1);
  g.timers.Advance(100);
  EXPECT_EQ(g.Focused(), 2);
  g.timers.Advance(300);
  EXPECT_EQ(g.Focused(), 5);
  // Repeats stop on row 9, where Next is no longer usable, so the release adds nothing and the
  // state stays browse.
  g.timers.Advance(2000);
  EXPECT_EQ(g.Focused(), 9);
  EXPECT_FALSE(g.bar->ButtonEnabled(nbNext));
  g.ReleaseAt(g.Center(nbNext));
  EXPECT_EQ(g.Focused(), 9);
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_FALSE(g.bar->PressedButton());
}

TEST(GridNavigator, HoldingNextThenReleasingRunsItOnceMore) {
  NavigatorGrid g;
  g.PressButton(nbNext);
  // Repeats at 400 and 500 ms reach row 2; releasing on a still usable Next runs it once more, to
  // row 3.
  g.timers.Advance(500);
  EXPECT_EQ(g.Focused(), 2);
  g.ReleaseAt(g.Center(nbNext));
  EXPECT_EQ(g.Focused(), 3);
}

TEST(GridNavigator, HoldingFirstOrNextPageRunsOnlyOnRelease) {
  NavigatorGrid g(ModifiableVillages(100));
  g.controller().SetFocusedRow(5);
  g.PressButton(nbFirst);
  // First and NextPage do not repeat: 1500 ms held changes nothing, and the release runs them
  // once.
  g.timers.Advance(1500);
  EXPECT_EQ(g.Focused(), 5);
  g.ReleaseAt(g.Center(nbFirst));
  EXPECT_EQ(g.Focused(), 0);

  g.PressButton(nbNextPage);
  g.timers.Advance(1500);
  EXPECT_EQ(g.Focused(), 0);
  g.ReleaseAt(g.Center(nbNextPage));
  EXPECT_EQ(g.Focused(), g.controller().RowsInView() - 1);
}

TEST(GridNavigator, ReleaseAwayFromThePressedButtonDoesNothing) {
  NavigatorGrid g;
  // Moving off Last and releasing on Insert runs neither: focus stays on row 0 and no insert
  // starts.
  g.PressButton(nbLast);
  g.MoveTo(g.Center(nbInsert));
  g.ReleaseAt(g.Center(nbInsert));
  EXPECT_EQ(g.Focused(), 0);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
}

TEST(GridNavigator, ButtonDisabledBetweenPressAndReleaseDoesNothing) {
  NavigatorGrid g;
  g.controller().SetFocusedRow(3);
  g.PressButton(nbNext);
  // Jumping to the last row while Next is held disables it, so the release finds it unusable and
  // does nothing.
  g.controller().GotoLast();  // Next is no longer usable
  g.ReleaseAt(g.Center(nbNext));
  EXPECT_EQ(g.Focused(), 9);
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridNavigator, InsertThenCancelAndPostSwapTheEditButtons) {
  NavigatorGrid g;
  g.controller().SetFocusedRow(2);
  g.ClickButton(nbInsert);
  EXPECT_EQ(g.State(), DataSetState::dsInsert);
  // The new record is placed at the focused row, 2.
  EXPECT_EQ(g.controller().NewRow(), 2);
  EXPECT_TRUE(g.grid->hasFocus() || g.grid->isAncestorOf(QApplication::focusWidget()));
  EXPECT_FALSE(g.bar->ButtonEnabled(nbEdit));
  EXPECT_TRUE(g.bar->ButtonEnabled(nbPost));
  EXPECT_TRUE(g.bar->ButtonEnabled(nbCancel));

  // Cancel drops the new record: ten rows again, focus back on row 2, Edit usable, Post and Cancel
  // off.
  g.ClickButton(nbCancel);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_TRUE(g.bar->ButtonEnabled(nbEdit));
  EXPECT_FALSE(g.bar->ButtonEnabled(nbPost));
  EXPECT_FALSE(g.bar->ButtonEnabled(nbCancel));

  g.ClickButton(nbInsert);
  g.Type("77");  // the new row's editor opens on the focused cell
  g.ClickButton(nbPost);
  EXPECT_TRUE(g.Errors().empty()) << g.Errors().front();
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Rows(), 11);
  // The recordset counts one write for the posted insert, and the rows become eleven.
  EXPECT_EQ(g.recordset().writes, 1);
  EXPECT_FALSE(g.bar->ButtonEnabled(nbPost));
}

TEST(GridNavigator, EditOpensTheEditorAndPostWritesItsValueFirst) {
  NavigatorGrid g;
  g.controller().SetFocusedRow(4);
  g.view.SetFocusedColumn(kBeginning);
  g.ClickButton(nbEdit);
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  ASSERT_NE(g.Editor(), nullptr);
  EXPECT_EQ(g.grid->EditorColumn(), kBeginning);
  EXPECT_FALSE(g.bar->ButtonEnabled(nbEdit));
  g.Key(Qt::Key_A, Qt::ControlModifier);
  g.Type("1234");
  // Post first takes the open editor's text into the field, closes the editor and writes once.
  g.ClickButton(nbPost);
  EXPECT_TRUE(g.Errors().empty());
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Editor(), nullptr);
  // The money field reads back with four decimals, so "1234" shows as "1234.0000".
  EXPECT_EQ(ToText(g.TableValue(4, 2)), "1234.0000");
  EXPECT_EQ(g.recordset().writes, 1);
}

TEST(GridNavigator, RefusedPostIsReportedOnceAndTheEditStays) {
  NavigatorGrid g;
  g.view.SetFocusedColumn(kBeginning);
  g.EditTo("5");
  // The recordset refuses the next write with this message; the post reports it once, writes
  // nothing and leaves the record in edit state with Post usable.
  g.recordset().refuseWith = "The record is locked";
  BoxWatcher boxes;
  g.ClickButton(nbPost);
  ASSERT_EQ(g.Errors().size(), 1u);
  EXPECT_EQ(g.Errors()[0], "The record is locked");
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  EXPECT_TRUE(g.bar->ButtonEnabled(nbPost));
  EXPECT_EQ(g.recordset().writes, 0);
}

TEST(GridNavigator, DeleteAsksOnceWithTheConfirmBox) {
  NavigatorGrid g;
  g.controller().SetFocusedRow(3);
  {
    BoxWatcher boxes;
    boxes.Answer({QMessageBox::Cancel});
    g.ClickButton(nbDelete);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].title, "Confirm");
    EXPECT_EQ(boxes.Boxes()[0].text, "Delete record?");
    EXPECT_EQ(boxes.Boxes()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(g.Rows(), 10);
    // Cancel keeps the record: row 3 still holds ID 4; after Ok, row 3 holds ID 5.
    EXPECT_EQ(g.IdOfRow(3), 4);
  }
  {
    BoxWatcher boxes;
    boxes.Answer({QMessageBox::Ok});
    g.ClickButton(nbDelete);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(g.Rows(), 9);
    EXPECT_EQ(g.IdOfRow(3), 5);
  }
}

TEST(GridNavigator, BookmarkButtons) {
  NavigatorGrid g;
  EXPECT_FALSE(g.bar->ButtonEnabled(nbGotoBookmark));
  g.controller().SetFocusedRow(2);
  // The bookmark is taken on row 2 (ID 3), and GotoBookmark becomes usable.
  g.ClickButton(nbSaveBookmark);
  EXPECT_TRUE(g.bar->ButtonEnabled(nbGotoBookmark));
  g.ClickButton(nbLast);
  g.ClickButton(nbGotoBookmark);
  EXPECT_EQ(g.Focused(), 2);
  EXPECT_EQ(g.dataSet->RecNo(), 2);

  // The bookmark follows its record when a record before it is deleted.
  g.controller().SetFocusedRow(0);
  // Deleting row 0 moves ID 3 up to row 1; GotoBookmark still finds ID 3 by record, not by row
  // number.
  g.controller().DeleteFocusedRecord();
  g.ClickButton(nbLast);
  g.ClickButton(nbGotoBookmark);
  EXPECT_EQ(g.IdOfRow(g.Focused()), 3);

  // A record the filter hides: the focus stays where it is.
  FilterGroup hideThree;
  // Column 0 is ID: the filter hides ID 3, so GotoBookmark leaves the focus on the last row.
  hideThree.items.push_back({0, FilterOperator::NotEqual, Value{std::int64_t{3}}, {}});
  g.view.SetFilter(hideThree);
  g.ClickButton(nbLast);
  const int last = g.Focused();
  g.ClickButton(nbGotoBookmark);
  EXPECT_EQ(g.Focused(), last);
  g.view.ClearFilter();
  g.ClickButton(nbGotoBookmark);
  EXPECT_EQ(g.IdOfRow(g.Focused()), 3) << "the bookmark stays for when the record shows again";

  // Deleting the bookmarked record drops the bookmark.
  g.controller().DeleteFocusedRecord();
  EXPECT_FALSE(g.bar->ButtonEnabled(nbGotoBookmark));
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridNavigator, RefreshWritesTheOpenEditorFirst) {
  NavigatorGrid g;
  g.view.SetFocusedColumn(kBeginning);
  g.EditTo("9");
  // Refresh first posts the open edit: row 0's 期初 becomes 9.0000, the state returns to browse, the
  // row count stays ten.
  g.ClickButton(nbRefresh);
  EXPECT_TRUE(g.Errors().empty());
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(ToText(g.TableValue(0, 2)), "9.0000");
  EXPECT_EQ(g.Rows(), 10);
}

TEST(GridNavigator, FilterOpensTheFilterBuilder) {
  NavigatorGrid g;
  int opened = 0;
  // The runner stands in for running the dialog; returning Rejected leaves no filter set.
  g.grid->SetDialogRunner([&](QDialog& dialog) {
    EXPECT_NE(dynamic_cast<FilterBuilderDialog*>(&dialog), nullptr);
    ++opened;
    return int(QDialog::Rejected);
  });
  g.ClickButton(nbFilter);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(g.view.FilterSet());
}

TEST(GridNavigator, EmptyTable) {
  NavigatorGrid g(ModifiableVillages(0));
  // With no rows Edit and SaveBookmark are still usable, but clicking them sets no bookmark and
  // starts no edit.
  EXPECT_EQ(g.Usable(), "Insert Edit Refresh SaveBookmark Filter");
  g.ClickButton(nbSaveBookmark);
  g.ClickButton(nbEdit);
  EXPECT_FALSE(g.bar->ButtonEnabled(nbGotoBookmark));
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  g.ClickButton(nbInsert);
  EXPECT_EQ(g.State(), DataSetState::dsInsert);
  // During the insert Insert stays usable, and Delete, Post and Cancel join it.
  EXPECT_EQ(g.Usable(), "Insert Delete Post Cancel Refresh SaveBookmark Filter");
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridNavigator, ReadOnlyTableKeepsTheChangeButtonsDisabled) {
  // A data set that cannot be changed keeps Insert, Delete and Edit off from the start.
  NavigatorGrid g(ModifiableVillages(10, false));
  EXPECT_EQ(g.Usable(), "Next NextPage Last Refresh SaveBookmark Filter");
}

TEST(GridNavigator, ClosedTableLeavesOnlyFilter) {
  NavigatorGrid g;
  g.dataSet->Close();
  QApplication::processEvents();
  EXPECT_EQ(g.Usable(), "Filter");
  int opened = 0;
  g.grid->SetDialogRunner([&](QDialog&) {
    ++opened;
    return int(QDialog::Rejected);
  });
  g.ClickButton(nbFilter);
  // Next does nothing on the closed table, while Filter still opens its dialog once.
  g.ClickButton(nbNext);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridNavigator, DisabledGridDisablesEveryButton) {
  NavigatorGrid g;
  g.grid->setEnabled(false);
  // Disabling the grid turns every button off; enabling it again turns some back on.
  EXPECT_EQ(g.Usable(), "");
  g.grid->setEnabled(true);
  EXPECT_NE(g.Usable(), "");
}

// --- Hints ---

TEST(GridNavigator, HintShowsAtOnceBelowThePointerAndHidesAfterThePause) {
  NavigatorGrid g;
  const QPoint at = g.Center(nbFirst);
  // The hint shows at once with no delay, its top-left at the pointer moved down by kHintOffsetY.
  g.MoveTo(at);
  EXPECT_EQ(g.HintShown(), "First record") << "disabled buttons show their hints too";
  const QPoint pointer = g.bar->mapToGlobal(at);
  const QPoint hint = g.bar->HintWindow()->pos();
  EXPECT_EQ(hint.y(), pointer.y() + GridNavigator::kHintOffsetY);
  EXPECT_EQ(hint.x(), pointer.x());
  EXPECT_EQ(g.bar->HotButton(), nbFirst);

  g.MoveTo(g.Center(nbNext));
  EXPECT_EQ(g.HintShown(), "Next record");
  // On the same button it hides after 2500 ms, and moving within that button does not show it
  // again.
  g.timers.Advance(2499);
  EXPECT_EQ(g.HintShown(), "Next record");
  g.timers.Advance(1);
  EXPECT_EQ(g.HintShown(), "");
  g.MoveTo(g.Center(nbNext) + QPoint(2, 1));
  EXPECT_EQ(g.HintShown(), "") << "not again for the same button";
  // Reaching another button shows that button's hint at once, and coming back to Next shows its
  // hint again.
  g.MoveTo(g.Center(nbLast));
  EXPECT_EQ(g.HintShown(), "Last record");
  g.MoveTo(g.Center(nbNext));
  EXPECT_EQ(g.HintShown(), "Next record");
}

TEST(GridNavigator, HintHidesOnPressAndWhenTheMouseLeaves) {
  NavigatorGrid g;
  g.MoveTo(g.Center(nbRefresh));
  ASSERT_EQ(g.HintShown(), "Refresh data");
  g.PressButton(nbRefresh);
  EXPECT_EQ(g.HintShown(), "");
  g.ReleaseAt(g.Center(nbRefresh));
  g.MoveTo(g.Center(nbFilter));
  EXPECT_EQ(g.HintShown(), "Filter data");
  // Leaving the bar for the rows hides the hint and clears the hot button.
  QTest::mouseMove(g.grid->viewport(), g.grid->viewport()->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(g.HintShown(), "");
  EXPECT_FALSE(g.bar->HotButton());
}

TEST(GridNavigator, HintHidesWhenAMouseButtonIsFoundHeld) {
  NavigatorGrid g;
  g.MoveTo(g.Center(nbLast));
  ASSERT_EQ(g.HintShown(), "Last record");
  // A button goes down elsewhere; the bar sees it on its next check.
  QTest::mousePress(g.window.windowHandle(), Qt::RightButton, Qt::NoModifier,
                    g.bar->mapTo(&g.window, g.Center(nbLast)));
  g.timers.Advance(100);
  EXPECT_EQ(g.HintShown(), "");
  // Released again so no mouse button stays down after the test.
  QTest::mouseRelease(g.window.windowHandle(), Qt::RightButton, Qt::NoModifier,
                      g.bar->mapTo(&g.window, g.Center(nbLast)));
}

TEST(GridNavigator, HintHidePauseComesFromTheGrid) {
  NavigatorGrid g;
  // The grid's pause replaces the 2500 ms default: the hint lasts until 1000 ms.
  g.grid->SetHintHidePause(1000);
  g.MoveTo(g.Center(nbPrior));
  g.timers.Advance(999);
  EXPECT_EQ(g.HintShown(), "Prior record");
  g.timers.Advance(1);
  EXPECT_EQ(g.HintShown(), "");
}

}  // namespace
}  // namespace rowdesk
