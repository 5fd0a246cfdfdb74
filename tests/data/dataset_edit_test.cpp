// Record operations of a data set over a recordset held in memory: states,
// held values, what is written, what survives an error, and what is reported.
#include <gtest/gtest.h>

#include <functional>

#include "data/data_source.h"
#include "data/exception.h"
#include "tests/support/error_of.h"
#include "tests/support/memory_dataset.h"

namespace rowdesk {
namespace {

using testing::ErrorOf;

using testing::MemoryDataSet;
using testing::VillageColumns;
using testing::VillageRow;

// Link that logs every event with its info value. onEvent lets a test act while an event is being
// delivered, as a control would.
struct Recorder : DataLink {
  std::vector<std::pair<DataEvent, std::int64_t>> events;
  std::function<void(DataEvent)> onEvent;
  void DataEventReceived(DataEvent event, std::int64_t info, Field*) override {
    events.emplace_back(event, info);
    // The event is logged before onEvent runs, so anything onEvent sets off is logged after it.
    if (onEvent) onEvent(event);
  }
  int Count(DataEvent event) const {
    int count = 0;
    // Counts the logged entries of one kind, whatever their info.
    for (const auto& [e, info] : events) count += e == event ? 1 : 0;
    return count;
  }
};

std::string NameAt(const DataSet& table, int position) {
  // Reads column 1, the village name, straight from the recordset at a row index. It shows what
  // was written, not what the fields hold.
  return ToText(table.GetRecordset()->GetValue(static_cast<std::size_t>(position), 1));
}

class DataSetEditTest : public ::testing::Test {
 public:
  // Three village rows; each test starts open on record 0 with the event log empty.
  DataSetEditTest()
      : table_(VillageColumns(),
               {VillageRow(1, "张家村", "100.00", "120.50"), VillageRow(2, "李家庄", "200", "180"),
                VillageRow(3, "王家坝", "0.01", "0")}) {
    table_.SetName("tbl1");
    // The dataset must be made modifiable, or Edit, Insert and Append fail as on a read-only
    // dataset.
    table_.SetModifiable(true);
    source_.SetName("ds1");
    source_.SetDataSet(&table_);
    source_.AddLink(&recorder_);
    table_.Open();
    // Clears what Open sent, so each test sees only the events it sets off.
    recorder_.events.clear();
  }
  Field& Name() { return *table_.FieldByName("村名"); }
  Field& Opening() { return *table_.FieldByName("期初"); }
  // The memory recordset behind the dataset; tests read its writes count and set refuseWith on it.
  testing::MemoryRecordset& Store() { return *table_.OpenMemoryRecordset(); }

  // recorder_ is declared before source_ so that the data source, destroyed first, can still reach
  // the recorder as it ends.
  Recorder recorder_;
  MemoryDataSet table_;
  DataSource source_;
};

TEST_F(DataSetEditTest, EditHoldsValuesUntilPostAndKeepsTheChangedFieldsInOrder) {
  table_.Next();
  table_.Edit();
  EXPECT_EQ(table_.State(), DataSetState::dsEdit);
  EXPECT_FALSE(table_.Modified());
  Opening().SetValue(Value{std::int64_t{5}});
  Name().SetValue(Value{std::string("新村")});
  // A second assignment to 期初 does not add it again: ChangedFields keeps the order of each field's
  // first assignment, with no repeats.
  Opening().SetValue(Value{std::string("7.5")});
  ASSERT_EQ(table_.ChangedFields().size(), 2u);
  EXPECT_EQ(table_.ChangedFields()[0], &Opening());
  EXPECT_EQ(table_.ChangedFields()[1], &Name());
  EXPECT_TRUE(table_.Modified());
  EXPECT_EQ(Opening().DisplayText(), "7.5000");  // converted to the field's scale
  EXPECT_EQ(NameAt(table_, 1), "李家庄");        // not written yet
  EXPECT_EQ(Store().writes, 0);

  table_.Post();
  EXPECT_EQ(table_.State(), DataSetState::dsBrowse);
  // Post leaves the current record where the edit was, at index 1.
  EXPECT_EQ(table_.RecNo(), 1);
  EXPECT_EQ(NameAt(table_, 1), "新村");
  EXPECT_EQ(Opening().DisplayText(), "7.5000");
  EXPECT_EQ(Store().writes, 1);
  EXPECT_TRUE(table_.ChangedFields().empty());
  EXPECT_FALSE(table_.Modified());
}

TEST_F(DataSetEditTest, PostTellsTheControlsFirstThenReportsTheRowAndTheState) {
  table_.Edit();
  // Runs when Post asks the controls to hand over their values, so the assignment is part of the
  // posted row.
  recorder_.onEvent = [&](DataEvent event) {
    // What an open cell editor does when asked.
    if (event == DataEvent::UpdateData) Name().SetValue(Value{std::string("由编辑器写入")});
  };
  table_.Post();
  EXPECT_EQ(NameAt(table_, 0), "由编辑器写入");
  // The first StateChanged comes from Edit. Post then sends UpdateData, RecordChanged,
  // RowsChanging and RowUpdated, and a final StateChanged back to browse, each with info 0.
  const std::vector<std::pair<DataEvent, std::int64_t>> expected = {
      {DataEvent::StateChanged, 0}, {DataEvent::UpdateData, 0}, {DataEvent::RecordChanged, 0},
      {DataEvent::RowsChanging, 0}, {DataEvent::RowUpdated, 0}, {DataEvent::StateChanged, 0}};
  EXPECT_EQ(recorder_.events, expected);
}

TEST_F(DataSetEditTest, PostingAnEditWithNothingAssignedWritesNothing) {
  table_.Edit();
  table_.Post();
  EXPECT_EQ(table_.State(), DataSetState::dsBrowse);
  // An edit that assigned nothing posts without a write to the store.
  EXPECT_EQ(Store().writes, 0);
}

TEST_F(DataSetEditTest, InsertPlacesTheNewRecordBeforeTheCurrentOneAndAppendAfterTheLast) {
  table_.Next();
  table_.Insert();
  EXPECT_EQ(table_.State(), DataSetState::dsInsert);
  // The insert position is the current index, 1, so the new row goes before 李家庄, which moves to
  // index 2.
  EXPECT_EQ(table_.InsertPosition(), 1);
  EXPECT_TRUE(Name().IsNull());
  EXPECT_EQ(table_.RecordCount(), 3);  // not in the records before the post
  Name().SetValue(Value{std::string("新村")});
  table_.Post();
  EXPECT_EQ(table_.RecordCount(), 4);
  EXPECT_EQ(table_.RecNo(), 1);
  EXPECT_EQ(NameAt(table_, 1), "新村");
  EXPECT_EQ(NameAt(table_, 2), "李家庄");
  EXPECT_EQ(recorder_.Count(DataEvent::RowInserted), 1);

  table_.Append();
  // After the first post there are four rows, so Append places the new one at 4, one past the last
  // index.
  EXPECT_EQ(table_.InsertPosition(), 4);
  Name().SetValue(Value{std::string("末村")});
  table_.Post();
  EXPECT_EQ(table_.RecNo(), 4);
  EXPECT_EQ(NameAt(table_, 4), "末村");
}

TEST_F(DataSetEditTest, PostingAnInsertWithNothingAssignedStillWritesARow) {
  table_.Insert();
  table_.Post();
  EXPECT_EQ(table_.RecordCount(), 4);
  EXPECT_EQ(Store().writes, 1);
}

TEST_F(DataSetEditTest, MovingSettlesThePendingChange) {
  // Assigned: posted before the move.
  table_.Edit();
  Name().SetValue(Value{std::string("改")});
  table_.Next();
  EXPECT_EQ(NameAt(table_, 0), "改");
  EXPECT_EQ(table_.RecNo(), 1);

  // Not assigned: an insert is dropped, and the move starts from where it was.
  table_.Insert();
  table_.Next();
  EXPECT_EQ(table_.RecordCount(), 3);
  EXPECT_EQ(table_.RecNo(), 2);
  EXPECT_EQ(Store().writes, 1);
}

TEST_F(DataSetEditTest, CancelDropsTheEnteredValues) {
  table_.Edit();
  Name().SetValue(Value{std::string("改")});
  table_.Cancel();
  EXPECT_EQ(table_.State(), DataSetState::dsBrowse);
  EXPECT_EQ(Name().DisplayText(), "张家村");

  table_.Insert();
  Name().SetValue(Value{std::string("新")});
  table_.Cancel();
  EXPECT_EQ(table_.RecordCount(), 3);
  // Cancelling the insert returns to record 0, where it began.
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_EQ(Store().writes, 0);
}

TEST_F(DataSetEditTest, DeleteMakesTheFollowingRecordCurrentOrThePriorAtTheEnd) {
  table_.Next();
  table_.Delete();
  EXPECT_EQ(table_.RecordCount(), 2);
  EXPECT_EQ(table_.RecNo(), 1);
  EXPECT_EQ(Name().DisplayText(), "王家坝");
  // The info of RowDeleted is the index of the deleted row.
  EXPECT_EQ(recorder_.events.back(), std::make_pair(DataEvent::RowDeleted, std::int64_t{1}));

  // Now 张家村 and 王家坝 remain, with 王家坝 current at index 1.
  table_.Delete();  // the last row: the one before becomes current
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_EQ(Name().DisplayText(), "张家村");

  table_.Edit();
  Name().SetValue(Value{std::string("丢弃")});
  table_.Delete();  // in edit: deletes the record, drops the values
  EXPECT_EQ(table_.State(), DataSetState::dsBrowse);
  EXPECT_TRUE(table_.IsEmpty());
  // With no records left, RecNo is -1 and a further Delete is refused.
  EXPECT_EQ(table_.RecNo(), -1);
  EXPECT_EQ(ErrorOf([&] { table_.Delete(); }),
            "DatabaseError: tbl1: Cannot perform this operation on an empty dataset");
}

TEST_F(DataSetEditTest, DeleteWhileInsertingOnlyDropsTheNewRecord) {
  table_.Insert();
  table_.Delete();
  EXPECT_EQ(table_.State(), DataSetState::dsBrowse);
  EXPECT_EQ(table_.RecordCount(), 3);
  EXPECT_EQ(Store().writes, 0);
}

TEST_F(DataSetEditTest, EditOnAnEmptyTableStartsANewRecord) {
  while (!table_.IsEmpty()) table_.Delete();
  table_.Edit();
  EXPECT_EQ(table_.State(), DataSetState::dsInsert);
  // With no record to edit, Edit starts an insert at position 0.
  EXPECT_EQ(table_.InsertPosition(), 0);
  Name().SetValue(Value{std::string("首")});
  table_.Post();
  EXPECT_EQ(table_.RecordCount(), 1);
  EXPECT_EQ(table_.RecNo(), 0);
}

TEST_F(DataSetEditTest, RefusedPostKeepsStateValuesAndChangedFields) {
  table_.Insert();
  Name().SetValue(Value{std::string("新")});
  // While refuseWith is set, the store refuses writes with this text, which comes back as the
  // DatabaseError message.
  Store().refuseWith = "NOT NULL constraint failed: test.期初";
  EXPECT_EQ(ErrorOf([&] { table_.Post(); }),
            "DatabaseError: NOT NULL constraint failed: test.期初");
  EXPECT_EQ(table_.State(), DataSetState::dsInsert);
  EXPECT_EQ(Name().DisplayText(), "新");
  EXPECT_EQ(table_.ChangedFields().size(), 1u);
  EXPECT_EQ(table_.RecordCount(), 3);  // no partial row

  // Moving away posts, fails the same way, and does not move.
  EXPECT_THROW(table_.Next(), DatabaseError);
  EXPECT_EQ(table_.State(), DataSetState::dsInsert);

  Store().refuseWith.clear();
  // The insert began at record 0, so once the store accepts it the new row is index 0.
  Opening().SetValue(Value{Decimal{1, 0}});
  table_.Post();
  EXPECT_EQ(table_.RecordCount(), 4);
  EXPECT_EQ(NameAt(table_, 0), "新");
}

TEST_F(DataSetEditTest, RefusedDeleteKeepsStateAndCurrentRecord) {
  table_.Next();
  table_.Edit();
  Name().SetValue(Value{std::string("改")});
  // This time the refusal hits the delete of record 1 while an edit is pending.
  Store().refuseWith = "The row was changed or deleted by another user since it was read";
  EXPECT_EQ(ErrorOf([&] { table_.Delete(); }),
            "DatabaseError: The row was changed or deleted by another user since it was read");
  EXPECT_EQ(table_.State(), DataSetState::dsEdit);
  EXPECT_EQ(table_.RecNo(), 1);
  EXPECT_EQ(Name().DisplayText(), "改");
  EXPECT_EQ(table_.RecordCount(), 3);
}

// Table-driven: each operation must fail with its exact message and leave record 1 untouched. 期初
// still reads "100.0000", the stored "100.00" at scale 4.
TEST_F(DataSetEditTest, ErrorsOfTheOperationTable) {
  struct Case {
    const char* what;
    std::function<void(DataSetEditTest&)> operation;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"post while browsing", [](DataSetEditTest& t) { t.table_.Post(); },
       "DatabaseError: tbl1: Dataset not in edit or insert mode"},
      {"assign while browsing",
       [](DataSetEditTest& t) { t.Name().SetValue(Value{std::string("x")}); },
       "DatabaseError: tbl1: Dataset not in edit or insert mode"},
      {"assign the auto-number key",
       [](DataSetEditTest& t) {
         t.table_.Edit();
         t.table_.FieldByName("ID")->SetValue(Value{std::int64_t{9}});
       },
       "DatabaseError: Field 'ID' cannot be modified"},
      {"text into a number",
       [](DataSetEditTest& t) {
         t.table_.Edit();
         t.Opening().SetValue(Value{std::string("abc")});
       },
       "ConvertError: 'abc' is not a valid BCD value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cancel drops any edit a previous case began; in browse it changes nothing, as the first case
    // relies on.
    table_.Cancel();
    EXPECT_EQ(ErrorOf([&] { c.operation(*this); }), c.error);
    // A refused assignment must not leave the dataset marked as modified.
    EXPECT_FALSE(table_.Modified());
    EXPECT_EQ(table_.FieldByName("ID")->DisplayText(), "1");
    EXPECT_EQ(Opening().DisplayText(), "100.0000");
  }
}

TEST_F(DataSetEditTest, ClosedAndReadOnlyDataSetsRefuseChanges) {
  const std::vector<std::function<void()>> operations = {
      [&] { table_.Edit(); }, [&] { table_.Insert(); }, [&] { table_.Append(); }};
  // Making the store unmodifiable wins over SetModifiable(true) from the fixture.
  Store().SetCanModify(false);
  for (const auto& operation : operations) {
    EXPECT_EQ(ErrorOf(operation), "DatabaseError: tbl1: Cannot modify a read-only dataset");
    EXPECT_EQ(table_.State(), DataSetState::dsBrowse);
  }
  EXPECT_FALSE(Name().CanModify());

  // Once closed, the closed-dataset error replaces the read-only one, for Delete and Refresh too.
  table_.Close();
  for (const auto& operation : operations) {
    EXPECT_EQ(ErrorOf(operation),
              "DatabaseError: tbl1: Cannot perform this operation on a closed dataset");
  }
  EXPECT_EQ(ErrorOf([&] { table_.Delete(); }),
            "DatabaseError: tbl1: Cannot perform this operation on a closed dataset");
  EXPECT_EQ(ErrorOf([&] { table_.Refresh(); }),
            "DatabaseError: tbl1: Cannot perform this operation on a closed dataset");
}

TEST_F(DataSetEditTest, ClosingCancelsThePendingChangeWithoutWriting) {
  table_.Edit();
  Name().SetValue(Value{std::string("改")});
  // Close ends the edit without writing, so reopening shows the stored name.
  table_.Close();
  EXPECT_EQ(table_.State(), DataSetState::dsInactive);
  table_.Open();
  EXPECT_EQ(Name().DisplayText(), "张家村");
}

TEST_F(DataSetEditTest, IntegerFieldsRefuseValuesOutOfTheirRange) {
  std::vector<ColumnInfo> columns = {{"n", FieldType::ftSmallint}};
  MemoryDataSet small(columns, {{Value{std::int64_t{1}}}});
  small.SetModifiable(true);
  small.Open();
  small.Edit();
  Field& n = *small.FieldByName("n");
  // ftSmallint holds 16 bits, hence the range -32768 to 32767.
  EXPECT_EQ(ErrorOf([&] { n.SetValue(Value{std::int64_t{40000}}); }),
            "ConvertError: 40000 is not a valid value for field 'n'. The allowed range is -32768 "
            "to 32767");
  EXPECT_EQ(ErrorOf([&] { n.SetValue(Value{std::string("1.5")}); }),
            "ConvertError: '1.5' is not a valid integer value");
  // Spaces around integer text are trimmed before it is read.
  n.SetValue(Value{std::string(" -12 ")});
  EXPECT_EQ(n.DisplayText(), "-12");
}

// Dates and date-times take their values and texts in any year a field
// holds, before Christ too; a date too far for a date-time is refused.
TEST_F(DataSetEditTest, DateFieldsTakeAnyYearTheyHoldAndRefuseOthers) {
  std::vector<ColumnInfo> columns = {{"day", FieldType::ftDate}, {"at", FieldType::ftDateTime}};
  MemoryDataSet moments(columns, {{Value{}, Value{}}});
  moments.SetModifiable(true);
  moments.Open();
  moments.Edit();
  Field& day = *moments.FieldByName("day");
  Field& at = *moments.FieldByName("at");
  day.SetValue(Value{std::string("0044-03-15 BC")});
  // FromYmd counts years astronomically, with year 0 for 1 BC, so -43 is 44 BC.
  EXPECT_EQ(day.GetValue(), Value{Date::FromYmd(-43, 3, 15)});
  at.SetValue(Value{std::string("0044-03-15 10:00:00 BC")});
  EXPECT_EQ(ToText(at.GetValue()), "0044-03-15 10:00:00 BC");
  // A plain date assigned to a date-time field becomes midnight of that day.
  at.SetValue(Value{Date::FromYmd(-43, 3, 15)});
  EXPECT_EQ(ToText(at.GetValue()), "0044-03-15 00:00:00 BC");
  EXPECT_EQ(ErrorOf([&] { at.SetValue(Value{Date::FromYmd(5874897, 12, 31)}); }),
            "ConvertError: '5874897-12-31' is not a valid date and time");
  // The refused assignment leaves the field's previous value in place.
  EXPECT_EQ(ToText(at.GetValue()), "0044-03-15 00:00:00 BC");
}

TEST_F(DataSetEditTest, RefreshSettlesFirstAndKeepsTheCurrentRecord) {
  table_.Last();
  table_.Edit();
  Name().SetValue(Value{std::string("改")});
  // Refresh first posts the pending edit, then reloads. The current record stays at index 2, and
  // the last event is DataSetChanged.
  table_.Refresh();
  EXPECT_EQ(table_.State(), DataSetState::dsBrowse);
  EXPECT_EQ(NameAt(table_, 2), "改");
  EXPECT_EQ(table_.RecNo(), 2);
  EXPECT_EQ(recorder_.events.back().first, DataEvent::DataSetChanged);
}

}  // namespace
}  // namespace rowdesk
