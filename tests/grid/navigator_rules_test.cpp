// The navigator's plain logic: which buttons are usable, pressing and
// holding, and when hints show, on a clock moved by hand.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "grid/navigator_buttons.h"
#include "grid/navigator_hints.h"
#include "grid/navigator_press.h"
#include "tests/support/manual_timers.h"

namespace rowdesk {
namespace {

using enum NavigatorButtonKind;
using testing::ManualTimers;

// --- Enabled rules ---

NavigatorFacts Browsing() {
  // Facts of an open, modifiable table focused on a middle row with a column focused. Every other
  // field keeps NavigatorFacts' defaults, and the expected lists below depend on those defaults.
  NavigatorFacts facts;
  facts.dataActive = true;
  facts.hasPriorRow = true;
  facts.hasNextRow = true;
  facts.hasRows = true;
  facts.columnFocused = true;
  facts.canModify = true;
  return facts;
}

// Walks every button in its fixed order and skips hidden ones and ones the rules refuse. It joins
// the names with single spaces, so each expected string lists names in button order. Append is
// missing from all lists because it is hidden by default.
std::string UsableButtons(const NavigatorFacts& facts) {
  const GridNavigatorButtons buttons;
  std::string names;
  for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
    const NavigatorButtonKind kind = NavigatorButtonAt(i);
    if (!buttons.Button(kind).visible || !NavigatorButtonUsable(buttons, kind, facts)) continue;
    if (!names.empty()) names += ' ';
    names += NavigatorButtonName(kind);
  }
  return names;
}

struct RuleCase {
  const char* name;
  NavigatorFacts facts;
  const char* usable;
};

class NavigatorRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(NavigatorRules, UsableButtonsFollowTheFacts) {
  EXPECT_EQ(UsableButtons(GetParam().facts), GetParam().usable);
}

// Copies the facts, applies one change and returns the copy. The capture-less lambdas in the cases
// convert to this function pointer.
NavigatorFacts With(NavigatorFacts facts, void (*change)(NavigatorFacts&)) {
  change(facts);
  return facts;
}

// Compared with MiddleRow: FirstRow loses First, PriorPage and Prior, and LastRow loses Next,
// NextPage and Last. An empty table also loses Delete but keeps Insert and Edit. Editing swaps
// Edit for Post and Cancel. A set bookmark adds GotoBookmark, and no focused column loses only
// Edit. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Facts, NavigatorRules,
    ::testing::Values(
        RuleCase{"MiddleRow", Browsing(),
                 "First PriorPage Prior Next NextPage Last Insert Delete Edit Refresh "
                 "SaveBookmark Filter"},
        RuleCase{"FirstRow", With(Browsing(), [](NavigatorFacts& f) { f.hasPriorRow = false; }),
                 "Next NextPage Last Insert Delete Edit Refresh SaveBookmark Filter"},
        RuleCase{"LastRow", With(Browsing(), [](NavigatorFacts& f) { f.hasNextRow = false; }),
                 "First PriorPage Prior Insert Delete Edit Refresh SaveBookmark Filter"},
        RuleCase{"EmptyTable",
                 With(Browsing(),
                      [](NavigatorFacts& f) { f.hasPriorRow = f.hasNextRow = f.hasRows = false; }),
                 "Insert Edit Refresh SaveBookmark Filter"},
        RuleCase{"EmptyReadOnlyTable",
                 With(Browsing(),
                      [](NavigatorFacts& f) {
                        // Adding read-only to the empty table leaves only Refresh, SaveBookmark
                        // and Filter.
                        f.hasPriorRow = f.hasNextRow = f.hasRows = f.canModify = false;
                      }),
                 "Refresh SaveBookmark Filter"},
        RuleCase{"Editing", With(Browsing(), [](NavigatorFacts& f) { f.editing = true; }),
                 "First PriorPage Prior Next NextPage Last Insert Delete Post Cancel Refresh "
                 "SaveBookmark Filter"},
        RuleCase{"BookmarkSet", With(Browsing(), [](NavigatorFacts& f) { f.bookmarkSet = true; }),
                 "First PriorPage Prior Next NextPage Last Insert Delete Edit Refresh "
                 "SaveBookmark GotoBookmark Filter"},
        RuleCase{"NoFocusedColumn",
                 With(Browsing(), [](NavigatorFacts& f) { f.columnFocused = false; }),
                 "First PriorPage Prior Next NextPage Last Insert Delete Refresh SaveBookmark "
                 "Filter"},
        RuleCase{"OptionsOff",
                 With(Browsing(),
                      [](NavigatorFacts& f) {
                        // Turning off the three options removes Insert, Delete and Edit; the moves
                        // stay.
                        f.options.inserting = f.options.deleting = f.options.editing = false;
                      }),
                 "First PriorPage Prior Next NextPage Last Refresh SaveBookmark Filter"},
        RuleCase{"ClosedTable",
                 With(Browsing(),
                      [](NavigatorFacts& f) {
                        // A closed table leaves only Filter, even with a bookmark set and editing
                        // on. A disabled grid leaves nothing at all.
                        f.dataActive = false;
                        f.bookmarkSet = f.editing = true;
                      }),
                 "Filter"},
        RuleCase{"DisabledGrid",
                 With(Browsing(), [](NavigatorFacts& f) { f.controlEnabled = false; }), ""}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

TEST(NavigatorButtons, AppendIsHiddenAndRunsOnlyWhenAppendingIsOn) {
  GridNavigatorButtons buttons;
  EXPECT_FALSE(buttons.Button(nbAppend).visible);
  NavigatorFacts facts = Browsing();
  // Browsing facts alone do not let Append run; only options.appending does.
  EXPECT_FALSE(NavigatorRuleHolds(nbAppend, facts));
  facts.options.appending = true;
  EXPECT_TRUE(NavigatorRuleHolds(nbAppend, facts));
}

TEST(NavigatorButtons, OwnEnabledSettingDisablesAButton) {
  GridNavigatorButtons buttons;
  // A button's own enabled setting refuses it even when the facts allow it.
  buttons.Button(nbRefresh).enabled = false;
  EXPECT_FALSE(NavigatorButtonUsable(buttons, nbRefresh, Browsing()));
}

// The default hints, in button order. A hint with a bar yields only the part before it, so "|only
// the long part" yields an empty hint.
TEST(NavigatorButtons, HintTexts) {
  GridNavigatorButtons buttons;
  const std::vector<std::string> expected{
      "First record", "Prior page",  "Prior record", "Next record",   "Next page",
      "Last record",  "Insert record", "Append record", "Delete record", "Edit record",
      "Post edit",    "Cancel edit", "Refresh data", "Save Bookmark", "Goto Bookmark",
      "Filter data"};
  for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
    EXPECT_EQ(buttons.HintText(NavigatorButtonAt(i)), expected[i]);
  }
  buttons.Button(nbNext).hint = "Forward|Moves to the next record";
  EXPECT_EQ(buttons.HintText(nbNext), "Forward");
  buttons.Button(nbNext).hint = "|only the long part";
  EXPECT_EQ(buttons.HintText(nbNext), "");
}

// --- Pressing and holding ---

struct FakeBar : NavigatorPress::Surface, NavigatorHints::Surface {
  // `leftDown`, `pointerOverPressed` and `disabled` feed the press logic's questions. `runs`
  // records every run, and `failRun` makes Run throw.
  bool leftDown = false;
  bool pointerOverPressed = true;
  std::vector<NavigatorButtonKind> disabled;
  std::vector<NavigatorButtonKind> runs;
  bool failRun = false;

  bool LeftButtonDown() const override { return leftDown; }
  // Ignores which button is asked about: one flag says whether the pointer is over the pressed
  // button.
  bool PointerOver(NavigatorButtonKind) const override { return pointerOverPressed; }
  bool Usable(NavigatorButtonKind kind) const override {
    return std::find(disabled.begin(), disabled.end(), kind) == disabled.end();
  }
  void Run(NavigatorButtonKind kind) override {
    runs.push_back(kind);
    // The run is recorded before the throw, so a failing run still counts in `runs`.
    if (failRun) throw std::runtime_error("refused");
  }
  void PressedChanged() override {}

  bool wanted = true;
  bool allowed = true;
  bool held = false;
  std::string shown;
  int showCount = 0;
  bool HintsWanted() const override { return wanted; }
  bool HintAllowed() const override { return allowed; }
  bool MouseButtonHeld() const override { return held; }
  std::string HintText(NavigatorButtonKind kind) const override {
    // Edit is given an empty hint so a test can check that nothing shows for it.
    return kind == nbEdit ? "" : std::string(StandardNavigatorHint(kind));
  }
  void ShowHint(const std::string& text) override {
    shown = text;
    ++showCount;
  }
  void HideHint() override { shown.clear(); }
};

// `press` is built from `bar` and `timers`, which are declared before it so both exist when it is
// constructed.
struct PressFixture : ::testing::Test {
  ManualTimers timers;
  FakeBar bar;
  NavigatorPress press{bar, timers};

  // Marks the left button down before pressing, as during a real press. The ASSERT, if it fails,
  // leaves only this helper.
  void Hold(NavigatorButtonKind kind) {
    bar.leftDown = true;
    ASSERT_TRUE(press.Press(kind));
  }
  void Release() {
    bar.leftDown = false;
    press.Release();
  }
};

// Traced: nothing runs up to 399 ms. The first run comes at 400 ms and the second at 500 ms. The
// next 300 ms add runs at 600, 700 and 800 ms, making 5. Release runs once more for 6 and stops
// the timer, so later time adds nothing.
TEST_F(PressFixture, HoldingNextRepeatsAfter400MsThenEvery100Ms) {
  Hold(nbNext);
  timers.Advance(399);
  EXPECT_TRUE(bar.runs.empty());
  timers.Advance(1);
  EXPECT_EQ(bar.runs.size(), 1u);
  timers.Advance(99);
  EXPECT_EQ(bar.runs.size(), 1u);
  timers.Advance(1);
  EXPECT_EQ(bar.runs.size(), 2u);
  timers.Advance(300);
  EXPECT_EQ(bar.runs.size(), 5u);
  Release();  // and once more on the release
  EXPECT_EQ(bar.runs.size(), 6u);
  EXPECT_EQ(timers.Running(), 0);
  timers.Advance(1000);
  EXPECT_EQ(bar.runs.size(), 6u);
}

// First, NextPage, Delete and Filter start no repeat. After two seconds held, each runs once, on
// release.
TEST_F(PressFixture, OtherButtonsRunOnlyOnRelease) {
  for (NavigatorButtonKind kind : {nbFirst, nbNextPage, nbDelete, nbFilter}) {
    bar.runs.clear();
    Hold(kind);
    timers.Advance(2000);
    EXPECT_TRUE(bar.runs.empty()) << NavigatorButtonName(kind);
    Release();
    EXPECT_EQ(bar.runs, std::vector<NavigatorButtonKind>{kind}) << NavigatorButtonName(kind);
  }
}

TEST_F(PressFixture, ReleaseOutsideTheButtonRunsNothing) {
  Hold(nbFirst);
  // Releasing with the pointer away from the pressed button ends the press without a run.
  bar.pointerOverPressed = false;
  Release();
  EXPECT_TRUE(bar.runs.empty());
  EXPECT_FALSE(press.Pressed());
}

// While the pointer is off the button, ticks run nothing for 600 ms. Once it is back, the next
// tick 100 ms later runs once, so the timer kept ticking.
TEST_F(PressFixture, HeldNextOutsideTheButtonPausesTheRepeat) {
  Hold(nbNext);
  bar.pointerOverPressed = false;
  timers.Advance(600);
  EXPECT_TRUE(bar.runs.empty());
  bar.pointerOverPressed = true;
  timers.Advance(100);
  EXPECT_EQ(bar.runs.size(), 1u);
}

TEST_F(PressFixture, ButtonDisabledBeforeReleaseRunsNothing) {
  Hold(nbNext);
  // The release checks again whether the button is usable, so a button disabled while held runs
  // nothing.
  bar.disabled = {nbNext};  // e.g. the last row was reached meanwhile
  timers.Advance(500);
  Release();
  EXPECT_TRUE(bar.runs.empty());
}

// Pressing a disabled button is refused at once: nothing becomes pressed and no timer starts.
TEST_F(PressFixture, DisabledButtonCannotBePressed) {
  bar.disabled = {nbPost};
  bar.leftDown = true;
  EXPECT_FALSE(press.Press(nbPost));
  EXPECT_FALSE(press.Pressed());
  EXPECT_EQ(timers.Running(), 0);
}

// The tick at 400 ms finds the left button up, ends the press and stops the timer without running
// Prior.
TEST_F(PressFixture, ReleaseMissedEndsThePressWithoutAction) {
  Hold(nbPrior);
  bar.leftDown = false;  // released where the bar did not see it
  timers.Advance(400);
  EXPECT_TRUE(bar.runs.empty());
  EXPECT_FALSE(press.Pressed());
  EXPECT_EQ(timers.Running(), 0);
}

// The first repeat at 400 ms throws. The press is already ended and the timer stopped when the
// exception leaves Advance. The failed run stays the only one, so Release adds none.
TEST_F(PressFixture, ErrorWhileRepeatingStopsTheTimerAndPropagates) {
  Hold(nbNext);
  bar.failRun = true;
  EXPECT_THROW(timers.Advance(400), std::runtime_error);
  EXPECT_FALSE(press.Pressed());
  EXPECT_EQ(timers.Running(), 0);
  bar.failRun = false;
  Release();
  EXPECT_EQ(bar.runs.size(), 1u);
}

// --- Hints ---

struct HintFixture : ::testing::Test {
  ManualTimers timers;
  FakeBar bar;
  NavigatorHints hints{bar, timers};
};

// The hint shows at once and hides after the default pause of 2500 ms, which also stops its timer.
TEST_F(HintFixture, ShowsAtOnceAndHidesAfterTheHidePause) {
  hints.MouseOver(nbFirst);
  EXPECT_EQ(bar.shown, "First record");
  timers.Advance(2499);
  EXPECT_EQ(bar.shown, "First record");
  timers.Advance(1);
  EXPECT_EQ(bar.shown, "");
  EXPECT_EQ(timers.Running(), 0);
}

// Once the pause hides a hint, moving within the same button does not bring it back. Only another
// button resets this, after which the first button shows again.
TEST_F(HintFixture, HiddenByThePauseStaysHiddenUntilAnotherButton) {
  hints.MouseOver(nbFirst);
  timers.Advance(2500);
  hints.MouseOver(nbFirst);  // the mouse moves within the same button
  timers.Advance(5000);
  hints.MouseOver(nbFirst);
  EXPECT_EQ(bar.shown, "");
  hints.MouseOver(nbPrior);
  EXPECT_EQ(bar.shown, "Prior record");
  hints.MouseOver(nbFirst);
  EXPECT_EQ(bar.shown, "First record");
}

// Leaving the bar or pressing a button clears the hidden-by-pause mark, so the same button shows
// its hint again.
TEST_F(HintFixture, LeavingOrPressingLetsTheSameButtonShowAgain) {
  hints.MouseOver(nbNext);
  timers.Advance(2500);
  hints.MouseLeft();
  hints.MouseOver(nbNext);
  EXPECT_EQ(bar.shown, "Next record");
  timers.Advance(2500);
  hints.MousePressed();
  hints.MouseOver(nbNext);
  EXPECT_EQ(bar.shown, "Next record");
}

// A press, a move to a gap between buttons (nullopt) and leaving the bar each hide the hint at
// once, and no timer is left running.
TEST_F(HintFixture, PressLeaveAndAGapHide) {
  hints.MouseOver(nbNext);
  hints.MousePressed();
  EXPECT_EQ(bar.shown, "");
  hints.MouseOver(nbNext);
  hints.MouseOver(std::nullopt);  // between or beside the buttons
  EXPECT_EQ(bar.shown, "");
  hints.MouseOver(nbLast);
  hints.MouseLeft();
  EXPECT_EQ(bar.shown, "");
  EXPECT_EQ(timers.Running(), 0);
}

// A held mouse button is checked on a 100 ms tick. The check finds it, hides the hint, and keeps
// it hidden until the button is released.
TEST_F(HintFixture, AHeldMouseButtonIsFoundWithin100Ms) {
  hints.MouseOver(nbRefresh);
  timers.Advance(100);
  EXPECT_EQ(bar.shown, "Refresh data");
  bar.held = true;
  timers.Advance(100);
  EXPECT_EQ(bar.shown, "");
  hints.MouseOver(nbRefresh);  // still held: nothing
  EXPECT_EQ(bar.shown, "");
  bar.held = false;
  hints.MouseOver(nbRefresh);
  EXPECT_EQ(bar.shown, "Refresh data");
}

// Nothing shows when hints are not allowed, when they are not wanted, or when the hint text is
// empty, and no timer starts in any of these cases.
TEST_F(HintFixture, NothingShowsWhenNotAllowedOrWithoutText) {
  bar.allowed = false;
  hints.MouseOver(nbFirst);
  bar.allowed = true;
  bar.wanted = false;
  hints.MouseOver(nbPrior);
  bar.wanted = true;
  hints.MouseOver(nbEdit);  // a button whose hint is empty
  EXPECT_EQ(bar.showCount, 0);
  EXPECT_EQ(timers.Running(), 0);
}

// SetHidePause replaces the 2500 ms default, here with 800 ms.
TEST_F(HintFixture, HidePauseFollowsTheSetting) {
  hints.SetHidePause(800);
  hints.MouseOver(nbFilter);
  timers.Advance(799);
  EXPECT_EQ(bar.shown, "Filter data");
  timers.Advance(1);
  EXPECT_EQ(bar.shown, "");
}

}  // namespace
}  // namespace rowdesk
