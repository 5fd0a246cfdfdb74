// What the focus leaving the grid does to the edit, without a widget: when
// the edit ends, and when ending it drops the new record instead of keeping
// it (CancelOnExit), on a view over an in-memory table.
#include "grid/focus_exit.h"

#include <gtest/gtest.h>

#include <string>

#include "data/field.h"
#include "grid/grid_table_view.h"
#include "tests/grid/village_view.h"

namespace rowdesk {
namespace {

using testing::VillageDataSet;
using testing::VillageView;

TEST(FocusExit, TheEditEndsOnlyWhenTheFocusLeftForGood) {
  // Runs all eight combinations of the three FocusExit flags. The edit is expected to end only
  // when all three flags are false.
  for (const bool forAWhile : {false, true}) {
    for (const bool boxOpen : {false, true}) {
      for (const bool stayedNear : {false, true}) {
        // The trace names the combination as three 0/1 digits, so a failure shows which one broke.
        SCOPED_TRACE(std::to_string(forAWhile) + std::to_string(boxOpen) +
                     std::to_string(stayedNear));
        EXPECT_EQ(EditEndsOnFocusExit(FocusExit{forAWhile, boxOpen, stayedNear}),
                  !forAWhile && !boxOpen && !stayedNear);
      }
    }
  }
}

TEST(FocusExit, OnlyAnUntouchedNewRecordIsCancelledAndOnlyWithCancelOnExit) {
  struct Case {
    bool cancelOnExit;
    DataSetState state;
    bool modified;
    bool cancels;
  };
  // The first case is the only one that cancels. Each of the others breaks exactly one of its
  // three conditions: modified, option off, or a state other than dsInsert.
  const Case cases[] = {
      {true, DataSetState::dsInsert, false, true},    {true, DataSetState::dsInsert, true, false},
      {false, DataSetState::dsInsert, false, false},  {true, DataSetState::dsEdit, false, false},
      {true, DataSetState::dsEdit, true, false},      {true, DataSetState::dsBrowse, false, false},
      {true, DataSetState::dsInactive, false, false},
  };
  for (const Case& c : cases) {
    // The state is printed as its underlying int, because the enum has no text form here.
    SCOPED_TRACE(std::to_string(c.cancelOnExit) + " " + std::to_string(static_cast<int>(c.state)) +
                 " " + std::to_string(c.modified));
    EXPECT_EQ(FocusExitCancels(c.cancelOnExit, c.state, c.modified), c.cancels);
  }
}

class SettleOnFocusExitTest : public ::testing::Test {
 protected:
  // The view is built over a five-record in-memory village table, with CancelOnExit switched on;
  // later tests rely on that.
  SettleOnFocusExitTest() : village_(VillageDataSet(5), true) {}
  GridDataController& controller() { return village_.controller(); }
  DataSet& data() { return *village_.data; }
  void EnterName(const char* name) {
    // Setting a field marks the current record as modified, which is what makes SettleOnFocusExit
    // keep it.
    data().FieldByName("村名")->SetValue(Value{std::string(name)});
  }

  VillageView village_;
};

TEST_F(SettleOnFocusExitTest, AnUntouchedNewRecordGoesAndTheRowsAreAsBefore) {
  // The insert happens at row 2, which raises the row count to 6.
  controller().SetFocusedRow(2);
  controller().InsertRecord();
  ASSERT_EQ(data().State(), DataSetState::dsInsert);
  ASSERT_EQ(controller().RowCount(), 6);
  // It returns true only when it cancelled the insert. After that the state is dsBrowse and both
  // the row and record counts are back to 5.
  EXPECT_TRUE(SettleOnFocusExit(controller(), village_.view.OptionsData()));
  EXPECT_EQ(data().State(), DataSetState::dsBrowse);
  EXPECT_EQ(controller().RowCount(), 5);
  EXPECT_EQ(data().RecordCount(), 5);
}

TEST_F(SettleOnFocusExitTest, AnythingElseStaysPendingToBeSettledLater) {
  // A new record with a value entered.
  controller().InsertRecord();
  EnterName("新村");
  // It returns false and leaves the insert pending.
  EXPECT_FALSE(SettleOnFocusExit(controller(), village_.view.OptionsData()));
  EXPECT_EQ(data().State(), DataSetState::dsInsert);
  // Each case cancels its own edit, so the next case starts from dsBrowse.
  controller().CancelEdit();

  // An untouched new record while CancelOnExit is off.
  village_.view.SetProperty("OptionsData.CancelOnExit", false);
  controller().InsertRecord();
  EXPECT_FALSE(SettleOnFocusExit(controller(), village_.view.OptionsData()));
  EXPECT_EQ(data().State(), DataSetState::dsInsert);
  EXPECT_EQ(controller().RowCount(), 6);
  controller().CancelEdit();
  // The option is switched back on so the edit case below shows that edits are kept even while
  // CancelOnExit applies.
  village_.view.SetProperty("OptionsData.CancelOnExit", true);

  // A record being edited, changed or not.
  controller().EditFocused();
  ASSERT_EQ(data().State(), DataSetState::dsEdit);
  EXPECT_FALSE(SettleOnFocusExit(controller(), village_.view.OptionsData()));
  EXPECT_EQ(data().State(), DataSetState::dsEdit);
  EnterName("改名村");
  EXPECT_FALSE(SettleOnFocusExit(controller(), village_.view.OptionsData()));
  EXPECT_EQ(data().State(), DataSetState::dsEdit);
}

TEST(SettleOnFocusExitWithoutData, AViewWithoutATableHasNothingToSettle) {
  GridTableView view;
  // A default view has no table. Settling there does nothing and returns false.
  EXPECT_FALSE(SettleOnFocusExit(view.DataController(), view.OptionsData()));
}

}  // namespace
}  // namespace rowdesk
