// The data controller's side of the edit cycle, without a widget: the new
// row while the table inserts, settling a pending change before the focus
// moves, and the patches that keep the stored records in step with each
// posted or deleted record, in the table's order and in a sorted order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "data/data_source.h"
#include "data/exception.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/grid_data_controller.h"
#include "grid/grid_row_list.h"
#include "tests/grid/memory_dataset.h"

namespace rowdesk {
namespace {

using testing::LiveMemoryDataSet;
using testing::MemoryRecordset;

constexpr int kName = 1;  // 村名

// Counts what the controller asks of the widget's cell editor; can refuse
// to write, as an editor holding a value its field refuses does.
class EditorHostSpy : public GridDataController::EditorHost {
 public:
  void AcceptEditor() override {
    ++accepted;
    if (refuse) throw ConvertError("'abc' is not a valid integer value");
  }
  void DiscardEditor() override { ++discarded; }
  int accepted = 0;
  int discarded = 0;
  bool refuse = false;
};

// A controller with the four village columns over `rows` modifiable records.
struct Editable {
  std::unique_ptr<LiveMemoryDataSet> data;
  DataSource source;
  std::vector<std::unique_ptr<GridColumn>> columns;
  GridDataController controller;

  explicit Editable(int rows, bool modifiable = true) : data(testing::VillageDataSet(rows)) {
    data->SetModifiable(modifiable);
    source.SetDataSet(data.get());
    std::vector<GridColumn*> list;
    for (const char* name : {"ID", "村名", "期初", "期末"}) {
      columns.push_back(std::make_unique<GridColumn>());
      columns.back()->SetFieldName(name);
      list.push_back(columns.back().get());
    }
    controller.SetColumns(list);
    controller.SetDataSource(&source);
    data->Open();
  }
  MemoryRecordset& recordset() { return *data->OpenMemoryRecordset(); }
  Field& NameField() { return *data->FieldByName("村名"); }
  void SetName(const char* name) { NameField().SetValue(Value{std::string(name)}); }
  // The ID shown on a row; 0 for the new row (or a Null ID).
  std::int64_t IdOfRow(int row) const {
    const Value value = controller.RowValue(row, 0);
    const auto* id = std::get_if<std::int64_t>(&value);
    return id != nullptr ? *id : 0;
  }
  std::vector<std::int64_t> IdsInView() const {
    std::vector<std::int64_t> ids;
    for (int row = 0; row < controller.RowCount(); ++row) ids.push_back(IdOfRow(row));
    return ids;
  }
  // A value put into the table behind the controller's back, with no
  // notification: the view reads the table's values where they are kept, so
  // it shows at once, in whichever record the value has moved to since.
  void ChangeUnannounced(int position, const char* name) {
    MemoryRecordset& rs = recordset();
    rs.MutableColumn(kName).Set(static_cast<std::size_t>(position),
                                Value{std::string(name)});
  }
  // Stored records equal the table's rows, the two row maps are inverse, and
  // the focus and the table's current record agree.
  void ExpectInStepWithTheTable() {
    const Recordset& rs = recordset();
    ASSERT_EQ(controller.RecordCount(), static_cast<int>(rs.RowCount()));
    for (int record = 0; record < controller.RecordCount(); ++record) {
      for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(CompareValues(controller.GetValue(record, column),
                                rs.GetValue(static_cast<std::size_t>(record),
                                            static_cast<std::size_t>(column))),
                  0)
            << "record " << record << " column " << column;
      }
    }
    for (int row = 0; row < controller.RowCount(); ++row) {
      const int record = controller.RecordOfRow(row);
      if (record < 0) {
        EXPECT_EQ(row, controller.NewRow());
        continue;
      }
      EXPECT_EQ(controller.RowOfRecord(record), row);
    }
    if (controller.NewRow() < 0 && controller.RowCount() > 0) {
      EXPECT_EQ(controller.FocusedRecord(), data->RecNo());
      EXPECT_EQ(controller.TableCurrentRecord(), data->RecNo());
    }
  }
  // Shows the records from the last to the first, as a descending sort would.
  void Reverse() {
    std::vector<std::uint32_t> order;
    for (int record = controller.RecordCount() - 1; record >= 0; --record) {
      order.push_back(static_cast<std::uint32_t>(record));
    }
    controller.ApplyRowOrder(order);
  }
};

TEST(GridEditController, APostedEditShowsInItsRecordAndKeepsTheFocus) {
  Editable t(10);
  t.controller.SetFocusedRow(2);
  t.data->Edit();
  t.SetName("changed");
  EXPECT_EQ(ToText(t.controller.RowValue(2, kName)), "changed");  // shown while entered
  EXPECT_EQ(ToText(t.controller.GetValue(2, kName)), "村2");      // not stored yet
  t.ChangeUnannounced(5, "unannounced");
  t.data->Post();
  EXPECT_EQ(ToText(t.controller.GetValue(2, kName)), "changed");
  EXPECT_EQ(ToText(t.controller.GetValue(5, kName)), "unannounced");  // the table's own value
  EXPECT_EQ(t.controller.FocusedRow(), 2);
  EXPECT_EQ(t.controller.RecordCount(), 10);
}

TEST(GridEditController, TheNewRowStandsAtTheFocusedPlaceUntilPostedThenIsStoredThere) {
  Editable t(10);
  t.controller.SetFocusedRow(3);
  t.controller.InsertRecord();
  EXPECT_EQ(t.data->State(), DataSetState::dsInsert);
  EXPECT_EQ(t.controller.NewRow(), 3);
  EXPECT_EQ(t.controller.FocusedRow(), 3);
  EXPECT_EQ(t.controller.FocusedRecord(), -1);
  EXPECT_EQ(t.controller.RowCount(), 11);
  EXPECT_EQ(t.controller.RecordCount(), 10);
  EXPECT_EQ(t.IdsInView(), (std::vector<std::int64_t>{1, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(t.controller.RowOfRecord(3), 4);

  t.SetName("new");
  t.ChangeUnannounced(7, "unannounced");
  t.data->Post();
  EXPECT_EQ(t.controller.NewRow(), -1);
  EXPECT_EQ(t.controller.RecordCount(), 11);
  EXPECT_EQ(t.controller.RowCount(), 11);
  EXPECT_EQ(ToText(t.controller.GetValue(3, kName)), "new");
  EXPECT_EQ(t.controller.FocusedRow(), 3);
  EXPECT_EQ(ToText(t.controller.GetValue(8, kName)), "unannounced");  // moved up with its record
  t.ChangeUnannounced(8, "村7");
  t.ExpectInStepWithTheTable();
}

TEST(GridEditController, AnAppendedRecordGetsItsRowAfterTheLastRow) {
  Editable t(4);
  t.controller.SetFocusedRow(1);
  t.data->Append();
  EXPECT_EQ(t.controller.NewRow(), 4);
  EXPECT_EQ(t.controller.FocusedRow(), 4);
  EXPECT_EQ(t.IdsInView(), (std::vector<std::int64_t>{1, 2, 3, 4, 0}));
  t.data->Cancel();
  EXPECT_EQ(t.controller.RowCount(), 4);
  EXPECT_EQ(t.controller.FocusedRow(), 1);  // back in step with the table
  t.ExpectInStepWithTheTable();

  t.data->Append();
  t.SetName("appended");
  t.data->Post();
  EXPECT_EQ(t.controller.FocusedRow(), 4);
  EXPECT_EQ(ToText(t.controller.RowValue(4, kName)), "appended");
  t.ExpectInStepWithTheTable();
}

TEST(GridEditController, CancellingTheNewRowRemovesItAndKeepsThePosition) {
  Editable t(10);
  t.controller.SetFocusedRow(3);
  t.controller.InsertRecord();
  t.SetName("dropped");
  t.controller.CancelEdit();
  EXPECT_EQ(t.controller.NewRow(), -1);
  EXPECT_EQ(t.controller.RowCount(), 10);
  EXPECT_EQ(t.controller.FocusedRow(), 3);
  EXPECT_EQ(t.IdOfRow(3), 4);
  t.ExpectInStepWithTheTable();
}

TEST(GridEditController, LeavingTheNewRowFindsTheTargetAfterItIsDroppedOrPosted) {
  struct Case {
    const char* name;
    int target;            // the row the user moves to, with the new row at 2
    bool typed;            // whether a value was entered into the new record
    int focused;           // the row focused afterwards
    std::int64_t idThere;  // and the ID it shows
  };
  for (const Case& c : {Case{"DownUnchanged", 3, false, 2, 3}, Case{"UpUnchanged", 1, false, 1, 2},
                        Case{"FarUnchanged", 6, false, 5, 6}, Case{"DownTyped", 3, true, 3, 3},
                        Case{"UpTyped", 1, true, 1, 2}, Case{"FarTyped", 6, true, 6, 6}}) {
    SCOPED_TRACE(c.name);
    Editable t(10);
    t.controller.SetFocusedRow(2);
    t.controller.InsertRecord();
    if (c.typed) t.SetName("typed");
    t.controller.SetFocusedRow(c.target);
    EXPECT_EQ(t.data->State(), DataSetState::dsBrowse);
    EXPECT_EQ(t.controller.RowCount(), c.typed ? 11 : 10);
    EXPECT_EQ(t.controller.FocusedRow(), c.focused);
    EXPECT_EQ(t.IdOfRow(c.focused), c.idThere);
    t.ExpectInStepWithTheTable();
  }
}

TEST(GridEditController, ARefusedPostKeepsTheFocusAndTheChange) {
  Editable t(10);
  t.controller.SetFocusedRow(4);
  t.data->Edit();
  t.SetName("refused");
  t.recordset().refuseWith = "database is locked";
  EXPECT_THROW(t.controller.SetFocusedRow(7), DatabaseError);
  EXPECT_EQ(t.controller.FocusedRow(), 4);
  EXPECT_EQ(t.data->RecNo(), 4);
  EXPECT_EQ(t.data->State(), DataSetState::dsEdit);
  EXPECT_EQ(ToText(t.controller.RowValue(4, kName)), "refused");
  // And the next attempt, accepted, moves on from where the user was.
  t.recordset().refuseWith.clear();
  t.controller.SetFocusedRow(7);
  EXPECT_EQ(t.controller.FocusedRow(), 7);
  EXPECT_EQ(ToText(t.controller.GetValue(4, kName)), "refused");
  t.ExpectInStepWithTheTable();
}

TEST(GridEditController, APostWritesTheEditorFirstAndFailsWithIt) {
  Editable t(5);
  EditorHostSpy editor;
  t.controller.SetEditorHost(&editor);
  t.data->Edit();
  t.SetName("x");
  editor.refuse = true;
  EXPECT_THROW(t.controller.PostEdit(), ConvertError);
  EXPECT_EQ(t.data->State(), DataSetState::dsEdit);
  EXPECT_EQ(t.recordset().writes, 0);
  EXPECT_THROW(t.controller.GotoNext(), ConvertError);
  EXPECT_EQ(t.controller.FocusedRow(), 0);

  editor.refuse = false;
  t.controller.PostEdit();
  EXPECT_EQ(t.data->State(), DataSetState::dsBrowse);
  EXPECT_EQ(t.recordset().writes, 1);
  EXPECT_GE(editor.accepted, 3);
  // The pending change ended: whatever an editor held goes unwritten.
  EXPECT_GE(editor.discarded, 1);
  t.controller.SetEditorHost(nullptr);
}

TEST(GridEditController, DeletingFollowsTheNeighbourInTheTablesOrder) {
  Editable t(5);
  t.controller.SetFocusedRow(2);
  t.ChangeUnannounced(4, "unannounced");
  t.controller.DeleteFocusedRecord();
  EXPECT_EQ(t.IdsInView(), (std::vector<std::int64_t>{1, 2, 4, 5}));
  EXPECT_EQ(t.controller.FocusedRow(), 2);
  EXPECT_EQ(ToText(t.controller.GetValue(3, kName)), "unannounced");  // moved down with its record
  t.ChangeUnannounced(3, "村4");
  t.ExpectInStepWithTheTable();

  t.controller.GotoLast();
  t.controller.DeleteFocusedRecord();  // the last: the one before takes the focus
  EXPECT_EQ(t.IdsInView(), (std::vector<std::int64_t>{1, 2, 4}));
  EXPECT_EQ(t.controller.FocusedRow(), 2);
  t.ExpectInStepWithTheTable();
}

TEST(GridEditController, DeletingTheNewRowDropsIt) {
  Editable t(3);
  t.controller.InsertRecord();
  t.controller.DeleteFocusedRecord();
  EXPECT_EQ(t.data->State(), DataSetState::dsBrowse);
  EXPECT_EQ(t.controller.RowCount(), 3);
  EXPECT_EQ(t.data->RecordCount(), 3);
}

TEST(GridEditController, InASortedViewTheNewRecordTakesTheNewRowsPlace) {
  Editable t(10);
  t.Reverse();
  ASSERT_EQ(t.IdsInView(), (std::vector<std::int64_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  t.controller.SetFocusedRow(6);  // ID 4, table position 3
  ASSERT_EQ(t.data->RecNo(), 3);
  t.controller.InsertRecord();
  EXPECT_EQ(t.controller.NewRow(), 6);
  EXPECT_EQ(t.IdsInView(), (std::vector<std::int64_t>{10, 9, 8, 7, 6, 5, 0, 4, 3, 2, 1}));
  t.SetName("new");
  t.controller.PostEdit();
  // The table put it at position 3; the view keeps it where it was entered.
  EXPECT_EQ(t.controller.RecordOfRow(6), 3);
  EXPECT_EQ(ToText(t.controller.RowValue(6, kName)), "new");
  EXPECT_EQ(t.IdsInView(), (std::vector<std::int64_t>{10, 9, 8, 7, 6, 5, 0, 4, 3, 2, 1}));
  EXPECT_EQ(t.controller.FocusedRow(), 6);
  t.ExpectInStepWithTheTable();

  // Leaving the new row's successor and coming back finds the right records.
  t.controller.SetFocusedRow(8);
  EXPECT_EQ(t.IdOfRow(t.controller.FocusedRow()), 3);
  EXPECT_EQ(t.data->RecNo(), 2);
  t.ExpectInStepWithTheTable();
}

TEST(GridEditController, InASortedViewTheRowThatTakesTheDeletedPlaceGetsTheFocus) {
  Editable t(10);
  t.Reverse();
  t.controller.SetFocusedRow(2);  // ID 8
  t.controller.DeleteFocusedRecord();
  EXPECT_EQ(t.IdsInView(), (std::vector<std::int64_t>{10, 9, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(t.controller.FocusedRow(), 2);
  EXPECT_EQ(t.IdOfRow(2), 7);
  t.ExpectInStepWithTheTable();
}

TEST(GridEditController, AFilteredViewKeepsItsRowsThroughInsertsAndDeletes) {
  Editable t(8);
  // Only the odd IDs, from the highest.
  t.controller.ApplyRowOrder({6, 4, 2, 0});
  ASSERT_EQ(t.IdsInView(), (std::vector<std::int64_t>{7, 5, 3, 1}));
  t.controller.SetFocusedRow(1);  // ID 5
  t.controller.InsertRecord();
  t.SetName("new");
  t.controller.SetFocusedRow(3);  // posts; the target is ID 3
  EXPECT_EQ(t.IdsInView(), (std::vector<std::int64_t>{7, 0, 5, 3, 1}));
  EXPECT_EQ(t.IdOfRow(t.controller.FocusedRow()), 3);
  t.ExpectInStepWithTheTable();
  // A record without a row goes without touching the rows.
  t.controller.SetFocusedRow(0);
  t.data->MoveBy(-1);  // ID 6, filtered out
  t.data->Delete();
  EXPECT_EQ(t.IdsInView(), (std::vector<std::int64_t>{7, 0, 5, 3, 1}));
  EXPECT_EQ(t.controller.RecordCount(), 8);
  t.ExpectInStepWithTheTable();
}

TEST(GridEditController, MoveDownOnTheLastRowSettlesTheChangeAndStays) {
  Editable t(3);
  t.controller.GotoLast();
  t.data->Edit();
  t.SetName("last");
  t.controller.MoveDown();
  EXPECT_EQ(t.data->State(), DataSetState::dsBrowse);
  EXPECT_EQ(t.controller.FocusedRow(), 2);
  EXPECT_EQ(t.controller.RowCount(), 3);
  EXPECT_EQ(ToText(t.controller.GetValue(2, kName)), "last");

  Editable empty(0);
  empty.controller.InsertRecord();
  ASSERT_EQ(empty.controller.RowCount(), 1);
  empty.controller.MoveDown();  // unchanged: dropped
  EXPECT_EQ(empty.controller.RowCount(), 0);
  EXPECT_EQ(empty.controller.FocusedRow(), -1);
}

TEST(GridEditController, AskingToChangeAFieldEntersTheEditStateOnlyWhenAllowed) {
  Editable t(3);
  EXPECT_FALSE(t.controller.BeginFieldChange(t.data->FieldByName("ID")));  // auto-number
  EXPECT_EQ(t.data->State(), DataSetState::dsBrowse);
  EXPECT_FALSE(t.controller.BeginFieldChange(nullptr));
  EXPECT_TRUE(t.controller.BeginFieldChange(&t.NameField()));
  EXPECT_EQ(t.data->State(), DataSetState::dsEdit);
  EXPECT_TRUE(t.controller.BeginFieldChange(&t.NameField()));  // already editing

  Editable readOnly(3, false);
  EXPECT_FALSE(readOnly.controller.BeginFieldChange(&readOnly.NameField()));
  EXPECT_EQ(readOnly.data->State(), DataSetState::dsBrowse);
  EXPECT_FALSE(readOnly.controller.CanModify());
}

TEST(GridEditController, AReloadCancelsAPendingChangeFirst) {
  Editable t(4);
  EditorHostSpy editor;
  t.controller.SetEditorHost(&editor);
  t.controller.SetFocusedRow(1);
  t.controller.InsertRecord();
  t.SetName("lost");
  t.controller.Reload();
  EXPECT_EQ(t.data->State(), DataSetState::dsBrowse);
  EXPECT_EQ(t.controller.RowCount(), 4);
  EXPECT_EQ(t.controller.NewRow(), -1);
  EXPECT_GE(editor.discarded, 1);
  EXPECT_EQ(t.recordset().writes, 0);
  t.ExpectInStepWithTheTable();
  t.controller.SetEditorHost(nullptr);
}

TEST(GridEditController, HeldNotificationsStillShowAndStoreTheNewRecord) {
  Editable t(4);
  t.controller.SetFocusedRow(1);
  t.data->DisableControls();
  t.data->Insert();
  t.data->EnableControls();
  EXPECT_EQ(t.controller.NewRow(), 1);
  EXPECT_EQ(t.controller.RowCount(), 5);
  t.SetName("held");
  t.data->DisableControls();
  t.data->Post();
  t.data->EnableControls();
  EXPECT_EQ(t.controller.NewRow(), -1);
  EXPECT_EQ(t.controller.RowCount(), 5);
  EXPECT_EQ(ToText(t.controller.GetValue(1, kName)), "held");
  t.ExpectInStepWithTheTable();
}

// --- The row list's patches, against a plain model ---

struct RowModel {
  std::vector<int> recordOfRow;
  int records = 0;
};

void ExpectSame(const GridRowList& rows, const RowModel& model) {
  ASSERT_EQ(rows.Count(), static_cast<int>(model.recordOfRow.size()));
  ASSERT_EQ(rows.RecordCount(), model.records);
  for (int row = 0; row < rows.Count(); ++row) {
    ASSERT_EQ(rows.RecordOfRow(row), model.recordOfRow[static_cast<std::size_t>(row)]);
  }
  for (int record = 0; record < model.records; ++record) {
    const auto it = std::find(model.recordOfRow.begin(), model.recordOfRow.end(), record);
    const int row =
        it == model.recordOfRow.end() ? -1 : static_cast<int>(it - model.recordOfRow.begin());
    ASSERT_EQ(rows.RowOfRecord(record), row) << "record " << record;
  }
}

// Records arriving at the end while the rows wait for an arrangement get no
// row; inserts and erasures around them keep both maps right.
TEST(GridRowListPatches, RecordsArrivingAtTheEndJoinWithoutRows) {
  std::mt19937 random(11);
  GridRowList rows;
  RowModel model;
  model.records = 20;
  for (int record = 0; record < model.records; record += 2) model.recordOfRow.push_back(record);
  rows.AssignOrder(std::vector<std::uint32_t>(model.recordOfRow.rbegin(), model.recordOfRow.rend()),
                   model.records);
  std::reverse(model.recordOfRow.begin(), model.recordOfRow.end());
  ExpectSame(rows, model);
  for (int step = 0; step < 60; ++step) {
    switch (step % 3) {
      case 0: {
        // A load step: up to 100,000 records more, a few pages of memory.
        model.records += static_cast<int>(random() % 100000);
        rows.AddRecords(model.records);
        break;
      }
      case 1: {
        const int record = static_cast<int>(random() % static_cast<unsigned>(model.records + 1));
        const int row = static_cast<int>(random() % (model.recordOfRow.size() + 1));
        rows.InsertRecord(record, row);
        for (int& entry : model.recordOfRow) entry += entry >= record ? 1 : 0;
        model.recordOfRow.insert(model.recordOfRow.begin() + row, record);
        ++model.records;
        break;
      }
      case 2: {
        const int record = static_cast<int>(random() % static_cast<unsigned>(model.records));
        rows.EraseRecord(record);
        model.recordOfRow.erase(
            std::remove(model.recordOfRow.begin(), model.recordOfRow.end(), record),
            model.recordOfRow.end());
        for (int& entry : model.recordOfRow) entry -= entry > record ? 1 : 0;
        --model.records;
        break;
      }
    }
    if (step % 10 == 9) ExpectSame(rows, model);
  }
  ExpectSame(rows, model);
  EXPECT_FALSE(rows.IsIdentity());
}

TEST(GridRowListPatches, InsertAndEraseKeepBothMapsRightInAnyOrder) {
  std::mt19937 random(7);
  for (const bool identity : {true, false}) {
    SCOPED_TRACE(identity ? "table order" : "shuffled, some records without a row");
    GridRowList rows;
    RowModel model;
    model.records = 40;
    for (int record = 0; record < model.records; ++record) model.recordOfRow.push_back(record);
    if (identity) {
      rows.AssignIdentity(model.records);
    } else {
      std::shuffle(model.recordOfRow.begin(), model.recordOfRow.end(), random);
      model.recordOfRow.resize(30);
      rows.AssignOrder(
          std::vector<std::uint32_t>(model.recordOfRow.begin(), model.recordOfRow.end()),
          model.records);
    }
    ExpectSame(rows, model);
    for (int step = 0; step < 300; ++step) {
      if (random() % 2 == 0 || model.records == 0) {
        const int record = static_cast<int>(random() % static_cast<unsigned>(model.records + 1));
        int row = static_cast<int>(random() % (model.recordOfRow.size() + 1));
        if (identity) row = record;
        rows.InsertRecord(record, row);
        for (int& entry : model.recordOfRow) entry += entry >= record ? 1 : 0;
        model.recordOfRow.insert(model.recordOfRow.begin() + row, record);
        ++model.records;
      } else {
        const int record = static_cast<int>(random() % static_cast<unsigned>(model.records));
        rows.EraseRecord(record);
        model.recordOfRow.erase(
            std::remove(model.recordOfRow.begin(), model.recordOfRow.end(), record),
            model.recordOfRow.end());
        for (int& entry : model.recordOfRow) entry -= entry > record ? 1 : 0;
        --model.records;
      }
      ExpectSame(rows, model);
      EXPECT_EQ(rows.IsIdentity(), identity);
    }
  }
}

}  // namespace
}  // namespace rowdesk
