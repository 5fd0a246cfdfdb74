// What the navigator's buttons do, without a widget: the moves, the post,
// the cancel, the refresh and the bookmarks on the view's data controller,
// the grid's own commands asked for the rest (Delete asking as the view and
// the bar say), and the facts the enabled rules read, on a view over an
// in-memory table.
#include "grid/navigator_action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/field.h"
#include "grid/grid_table_view.h"
#include "tests/grid/village_view.h"

namespace rowdesk {
namespace {

using enum NavigatorButtonKind;
using testing::VillageDataSet;
using testing::VillageView;

// The grid's side, as a record of what it was asked.
class GridSide : public NavigatorCommands {
 public:
  // Stands in for the grid. Every command asked of it is recorded as a string in `asked`, and
  // every Repaint is counted, so tests can compare both. The view passed in may be null.
  explicit GridSide(GridTableView* view) : view_(view) {}
  GridTableView* ShownView() const override { return view_; }
  void InsertRecord() override { asked.push_back("insert"); }
  void AppendRecord() override { asked.push_back("append"); }
  // Always reports that the delete went ahead. The recorded text tells whether confirmation was
  // asked for, which is what the delete test compares.
  bool DeleteRecord(bool askFirst) override {
    asked.push_back(askFirst ? "delete, asking" : "delete");
    return true;
  }
  // Reports that the editor opened. The Edit button's test expects exactly one "editor" entry.
  bool OpenEditor() override {
    asked.push_back("editor");
    return true;
  }
  void ShowFilterBuilder() override { asked.push_back("filter builder"); }
  void Repaint() override { ++repaints; }

  std::vector<std::string> asked;
  int repaints = 0;

 private:
  GridTableView* view_;
};

// Counts the controller's calls on the widget's cell editor.
class EditorSpy : public GridDataController::EditorHost {
 public:
  // The refresh test needs at least one accept, because the editor's value must be taken before
  // the pending change is settled.
  void AcceptEditor() override { ++accepted; }
  void DiscardEditor() override { ++discarded; }
  int accepted = 0;
  int discarded = 0;
};

class NavigatorActionTest : public ::testing::Test {
 protected:
  // A view over ten in-memory village records. With four rows in view, a page is smaller than the
  // table. The grid side wraps the same view the controller works on.
  NavigatorActionTest() : village_(VillageDataSet(10), true), grid_(&village_.view) {
    village_.controller().SetRowsInView(4);
  }
  GridDataController& controller() { return village_.controller(); }
  DataSet& data() { return *village_.data; }
  // Actions reach the view only through the grid side, as the widget's navigator would.
  void Run(NavigatorButtonKind kind) { RunNavigatorAction(kind, grid_); }

  VillageView village_;
  GridSide grid_;
};

// Traced on ten rows: Last goes to 9, and Next at 9 stays at 9 with RowCount still 10 and the data
// set still browsing. Then Prior goes to 8, First to 0, Next to 1, Prior to 0, Prior at 0 stays at
// 0, and Last goes to 9. Every step repaints exactly once.
TEST_F(NavigatorActionTest, TheMoveButtonsMoveTheFocusAndNextNeverStartsANewRecord) {
  struct Step {
    NavigatorButtonKind kind;
    int focused;
  };
  // (Paging is the controller's own rule: see its tests.)
  const Step steps[] = {{nbLast, 9}, {nbNext, 9},  {nbPrior, 8}, {nbFirst, 0},
                        {nbNext, 1}, {nbPrior, 0}, {nbPrior, 0}, {nbLast, 9}};
  int repaints = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(NavigatorButtonName(step.kind)));
    Run(step.kind);
    EXPECT_EQ(controller().FocusedRow(), step.focused);
    EXPECT_EQ(grid_.repaints, ++repaints);
  }
  EXPECT_EQ(controller().RowCount(), 10);
  EXPECT_EQ(data().State(), DataSetState::dsBrowse);
  EXPECT_TRUE(grid_.asked.empty());
}

TEST_F(NavigatorActionTest, TheGridsOwnCommandsAreAskedOfTheGrid) {
  Run(nbInsert);
  Run(nbAppend);
  Run(nbFilter);
  EXPECT_EQ(grid_.asked, (std::vector<std::string>{"insert", "append", "filter builder"}));
  // Filter needs no view and draws nothing itself.
  EXPECT_EQ(grid_.repaints, 2);
  GridSide noView(nullptr);
  RunNavigatorAction(nbFilter, noView);
  RunNavigatorAction(nbFirst, noView);
  RunNavigatorAction(nbRefresh, noView);
  EXPECT_EQ(noView.asked, std::vector<std::string>{"filter builder"});
  EXPECT_EQ(noView.repaints, 0);
}

// Delete is asked for once, with the asking flag set when either the view's or the bar's setting
// is on. NavigatorDeleteAsks must agree with what Run actually asked. `asked` is cleared per case
// so each case holds one entry.
TEST_F(NavigatorActionTest, DeleteAsksOnceWhenTheViewOrTheBarWantsConfirmation) {
  struct Case {
    bool viewConfirms;
    bool barConfirms;
    const char* asked;
  };
  const Case cases[] = {{true, false, "delete, asking"},
                        {false, true, "delete, asking"},
                        {true, true, "delete, asking"},
                        {false, false, "delete"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    village_.view.SetProperty("OptionsData.DeletingConfirmation", c.viewConfirms);
    village_.view.SetProperty("Navigator.Buttons.ConfirmDelete", c.barConfirms);
    EXPECT_EQ(NavigatorDeleteAsks(village_.view), c.viewConfirms || c.barConfirms);
    grid_.asked.clear();
    Run(nbDelete);
    EXPECT_EQ(grid_.asked, std::vector<std::string>{c.asked});
  }
}

// Row 3's name is "村3" before the edit. Cancel must restore it, and Post must keep the new name,
// each leaving the data set in browse state.
TEST_F(NavigatorActionTest, EditPostAndCancelWorkOnThePendingChange) {
  controller().SetFocusedRow(3);
  Run(nbEdit);
  EXPECT_EQ(data().State(), DataSetState::dsEdit);
  EXPECT_EQ(grid_.asked, std::vector<std::string>{"editor"});
  data().FieldByName("村名")->SetValue(Value{std::string("改名村")});
  Run(nbCancel);
  EXPECT_EQ(data().State(), DataSetState::dsBrowse);
  EXPECT_EQ(ToText(controller().RowValue(3, 1)), "村3");

  Run(nbEdit);
  data().FieldByName("村名")->SetValue(Value{std::string("改名村")});
  Run(nbPost);
  EXPECT_EQ(data().State(), DataSetState::dsBrowse);
  EXPECT_EQ(ToText(controller().RowValue(3, 1)), "改名村");
}

// The editor host is set so Refresh can accept the editor's value before the pending change is
// posted. The focus must stay on row 5 with all ten rows and a single repaint.
TEST_F(NavigatorActionTest, RefreshSettlesThePendingChangeWithTheEditorsValueFirst) {
  EditorSpy editor;
  controller().SetEditorHost(&editor);
  controller().SetFocusedRow(5);
  controller().EditFocused();
  data().FieldByName("村名")->SetValue(Value{std::string("改名村")});
  Run(nbRefresh);
  // Cleared here, while the local spy still lives, so the controller holds no pointer to it
  // afterwards.
  controller().SetEditorHost(nullptr);
  EXPECT_GE(editor.accepted, 1);
  EXPECT_EQ(data().State(), DataSetState::dsBrowse);
  EXPECT_EQ(controller().FocusedRow(), 5);
  EXPECT_EQ(ToText(controller().RowValue(5, 1)), "改名村");
  EXPECT_EQ(controller().RowCount(), 10);
  EXPECT_EQ(grid_.repaints, 1);
}

TEST_F(NavigatorActionTest, BookmarksComeBackToTheSavedRow) {
  controller().SetFocusedRow(6);
  Run(nbSaveBookmark);
  Run(nbFirst);
  // The facts see the saved bookmark even after focus moved to the first row.
  EXPECT_TRUE(NavigatorFactsOf(&village_.view, true).bookmarkSet);
  Run(nbGotoBookmark);
  EXPECT_EQ(controller().FocusedRow(), 6);
}

TEST_F(NavigatorActionTest, TheFactsAreReadFromTheViewAsItIsNow) {
  controller().SetFocusedRow(0);
  // At row 0 there is no prior row. The second argument here is true and controlEnabled is true;
  // with false below it is false.
  NavigatorFacts facts = NavigatorFactsOf(&village_.view, true);
  EXPECT_TRUE(facts.controlEnabled);
  EXPECT_TRUE(facts.dataActive);
  EXPECT_FALSE(facts.hasPriorRow);
  EXPECT_TRUE(facts.hasNextRow);
  EXPECT_TRUE(facts.hasRows);
  EXPECT_TRUE(facts.canModify);
  EXPECT_FALSE(facts.editing);
  EXPECT_FALSE(facts.bookmarkSet);
  controller().EditFocused();
  facts = NavigatorFactsOf(&village_.view, false);
  EXPECT_FALSE(facts.controlEnabled);
  EXPECT_TRUE(facts.editing);
  controller().CancelEdit();

  // With no view, controlEnabled still follows the argument, but no data is active and there are
  // no rows.
  const NavigatorFacts none = NavigatorFactsOf(nullptr, true);
  EXPECT_TRUE(none.controlEnabled);
  EXPECT_FALSE(none.dataActive);
  EXPECT_FALSE(none.hasRows);
}

}  // namespace
}  // namespace rowdesk
