// Which key actions count as a change, and what a read-only table says to
// them: the rule is plain code on the view (GridTableView::CheckChangeAllowed
// and BeginCellChange), checked here without widgets; read_only_changes_test
// drives the same keys through the main window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/grid/village_view.h"
#include "tests/support/error_of.h"

namespace rowdesk {
namespace {

using testing::ErrorOf;
using testing::LiveMemoryDataSet;
using testing::VillageColumns;
using testing::VillageRow;
using testing::VillageView;

constexpr const char* kReason = "The rows of 'villages' cannot be changed: they have no key";
const std::string kRefusal =
    std::string("DatabaseError: mem1: Cannot modify a read-only dataset.\n") + kReason;

std::unique_ptr<LiveMemoryDataSet> Villages(bool withReason = true) {
  auto data = std::make_unique<LiveMemoryDataSet>(
      VillageColumns(), std::vector<std::vector<Value>>{VillageRow(1, "张家村", "100", "120"),
                                                        VillageRow(2, "李家村", "80", "95")});
  if (withReason) data->SetReadOnlyReason(kReason);
  return data;
}

// Every action the keys have, and whether it asks for a change.
TEST(ReadOnlyRule, OnlyTypingPastingCuttingInsertingAndDeletingAreChanges) {
  using A = KeyAction;
  const std::vector<A> changes{A::kaOpenEditorWithKey, A::kaInsertRecord, A::kaDeleteRecord};
  const std::vector<A> others{
      A::kaNone,          A::kaIgnore,       A::kaOpenEditor,  A::kaCloseEditor,
      A::kaDiscardEditor, A::kaCancelRecord, A::kaPriorRow,    A::kaNextRow,
      A::kaPriorPage,     A::kaNextPage,     A::kaFirstRow,    A::kaLastRow,
      A::kaPriorColumn,   A::kaNextColumn,   A::kaFirstColumn, A::kaLastColumn};
  VillageView v(Villages());
  v.view.SetFocusedColumn(1);
  ASSERT_TRUE(v.view.TableReadOnly());
  for (const A action : changes) {
    SCOPED_TRACE(static_cast<int>(action));
    EXPECT_TRUE(ChangesRecords(action));
    EXPECT_EQ(ErrorOf([&] { v.view.CheckChangeAllowed(action); }), kRefusal);
  }
  for (const A action : others) {
    SCOPED_TRACE(static_cast<int>(action));
    EXPECT_FALSE(ChangesRecords(action));
    EXPECT_EQ(ErrorOf([&] { v.view.CheckChangeAllowed(action); }), "no error");
  }
  // An editor asking to change a cell hears the same; the table stays as it was.
  EXPECT_EQ(ErrorOf([&] { v.view.BeginCellChange(1); }), kRefusal);
  EXPECT_EQ(v.data->State(), DataSetState::dsBrowse);
}

// A change the view would not carry out anyway is refused by its own rule,
// quietly: the read-only table is not the reason then.
TEST(ReadOnlyRule, AChangeTheOptionsOrTheFocusRuleOutIsNotReported) {
  using A = KeyAction;
  struct Case {
    const char* what;
    void (*setUp)(VillageView&);
    A action;
  };
  const std::vector<Case> cases{
      {"editing switched off", [](VillageView& v) { v.view.OptionsData().editing = false; },
       A::kaOpenEditorWithKey},
      {"the column may not be edited",
       [](VillageView& v) { v.columns[1]->Options().editing = false; }, A::kaOpenEditorWithKey},
      {"inserting switched off", [](VillageView& v) { v.view.OptionsData().inserting = false; },
       A::kaInsertRecord},
      {"deleting switched off", [](VillageView& v) { v.view.OptionsData().deleting = false; },
       A::kaDeleteRecord},
      {"no row to delete",
       [](VillageView& v) {
         v.data->Close();
         v.data->Rows().clear();
         v.data->Open();
       },
       A::kaDeleteRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VillageView v(Villages());
    v.view.SetFocusedColumn(1);
    c.setUp(v);
    EXPECT_EQ(ErrorOf([&] { v.view.CheckChangeAllowed(c.action); }), "no error");
  }
  // A closed table is not read-only: it has nothing to change.
  VillageView closed(Villages());
  closed.data->Close();
  EXPECT_FALSE(closed.view.TableReadOnly());
  EXPECT_EQ(ErrorOf([&] { closed.view.CheckChangeAllowed(A::kaInsertRecord); }), "no error");
}

// A table that can be changed refuses nothing here; its read-only field
// (the auto-number ID) refuses quietly when its editor asks.
TEST(ReadOnlyRule, ATableThatCanChangeKeepsItsReadOnlyFieldsQuiet) {
  VillageView v(Villages(), true);
  EXPECT_FALSE(v.view.TableReadOnly());
  for (const KeyAction action :
       {KeyAction::kaOpenEditorWithKey, KeyAction::kaInsertRecord, KeyAction::kaDeleteRecord}) {
    EXPECT_EQ(ErrorOf([&] { v.view.CheckChangeAllowed(action); }), "no error");
  }
  bool allowed = true;
  EXPECT_EQ(ErrorOf([&] { allowed = v.view.BeginCellChange(0); }), "no error");
  EXPECT_FALSE(allowed);
  EXPECT_EQ(v.data->State(), DataSetState::dsBrowse);
  EXPECT_TRUE(v.view.BeginCellChange(1));
  EXPECT_EQ(v.data->State(), DataSetState::dsEdit);
}

// Without a reason from its rows, the table's refusal is its words alone.
TEST(ReadOnlyRule, WithoutAReasonTheRefusalIsTheTablesWordsAlone) {
  VillageView v(Villages(false));
  EXPECT_EQ(ErrorOf([&] { v.view.CheckChangeAllowed(KeyAction::kaInsertRecord); }),
            "DatabaseError: mem1: Cannot modify a read-only dataset");
}

}  // namespace
}  // namespace rowdesk
