/*
 * Tests moving over a MemoryDataSet of three village rows: errors while closed, Bof and Eof with
 * MoveBy clamped at the ends, events a DataSource relays, bookmarks, the order of events on close,
 * and how ColumnInfo becomes fields. Unlike the edit tests, each DataSetTest starts closed with
 * its name left unset, linked to a Recorder through ds1. Each test opens the dataset itself, so
 * Open's own ActiveChanged is logged.
 */
#include <gtest/gtest.h>

#include "data/data_source.h"
#include "data/exception.h"
#include "tests/support/memory_dataset.h"

namespace rowdesk {
namespace {

using testing::MemoryDataSet;
using testing::VillageColumns;
using testing::VillageRow;

// Records what a data source relays.
struct Recorder : DataLink {
  std::vector<std::pair<DataEvent, std::int64_t>> events;
  // Keeps every event with its info, in the order received.
  void DataEventReceived(DataEvent event, std::int64_t info, Field*) override {
    events.emplace_back(event, info);
  }
};

class DataSetTest : public ::testing::Test {
 protected:
  DataSetTest()
      : table_(VillageColumns(),
               {VillageRow(1, "张家村", "100.00", "120.50"), VillageRow(2, "李家庄", "200", "180"),
                VillageRow(3, "王家坝", "0.01", "0")}) {
    source_.SetName("ds1");
    source_.SetDataSet(&table_);
    source_.AddLink(&recorder_);
  }
  // Declared so that the recorder outlives the data source that tells it of its end.
  Recorder recorder_;
  MemoryDataSet table_;
  DataSource source_;
};

TEST_F(DataSetTest, ClosedDataSetRefusesToMove) {
  // A dataset left unnamed reports as mem1 in its errors.
  EXPECT_EQ(table_.State(), DataSetState::dsInactive);
  try {
    table_.Next();
    FAIL() << "moving a closed data set must fail";
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "mem1: Cannot perform this operation on a closed dataset");
  }
  // While closed, there is no bookmark and field values read as null.
  EXPECT_EQ(table_.GetBookmark(), kNoBookmark);
  EXPECT_TRUE(IsNull(table_.FieldValue(0)));
}

TEST_F(DataSetTest, OpensOnTheFirstRecordAndMovesWithBofEof) {
  table_.Open();
  EXPECT_EQ(table_.State(), DataSetState::dsBrowse);
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_TRUE(table_.Bof());
  EXPECT_FALSE(table_.Eof());
  EXPECT_EQ(table_.FieldByName("村名")->DisplayText(), "张家村");

  table_.Next();
  EXPECT_FALSE(table_.Bof());
  EXPECT_EQ(table_.FieldByName("期初")->DisplayText(), "200.0000");
  // From index 1 only one step is possible: MoveBy returns the steps actually taken and sets Eof.
  EXPECT_EQ(table_.MoveBy(10), 1);
  EXPECT_TRUE(table_.Eof());
  // Next at the last record stays there, with Eof still set.
  table_.Next();
  EXPECT_TRUE(table_.Eof());
  EXPECT_EQ(table_.RecNo(), 2);
  // From index 2 only two steps back are possible, landing on index 0 with Bof set.
  EXPECT_EQ(table_.MoveBy(-10), -2);
  EXPECT_TRUE(table_.Bof());
  table_.Last();
  // Last sets Eof as well as moving to the last record.
  EXPECT_TRUE(table_.Eof());
  EXPECT_EQ(table_.RecNo(), 2);
}

TEST_F(DataSetTest, EmptyTableOpensWithoutCurrentRecord) {
  // The rows are cleared before Open, so the dataset opens empty.
  table_.Rows().clear();
  table_.Open();
  EXPECT_EQ(table_.State(), DataSetState::dsBrowse);
  EXPECT_TRUE(table_.Bof());
  EXPECT_TRUE(table_.Eof());
  EXPECT_EQ(table_.RecNo(), -1);
  // With no records, MoveBy moves nothing and returns 0.
  EXPECT_EQ(table_.MoveBy(1), 0);
  EXPECT_TRUE(table_.FieldByName("ID")->IsNull());
}

TEST_F(DataSetTest, RelaysMovesAndHoldsThemWhileControlsAreDisabled) {
  table_.Open();
  table_.MoveBy(2);
  table_.Prior();
  ASSERT_EQ(recorder_.events.size(), 3u);
  EXPECT_EQ(recorder_.events[0].first, DataEvent::ActiveChanged);
  // MoveBy(2) is relayed as one DataSetScrolled carrying the distance 2, not as two moves.
  EXPECT_EQ(recorder_.events[1], std::make_pair(DataEvent::DataSetScrolled, std::int64_t{2}));
  EXPECT_EQ(recorder_.events[2], std::make_pair(DataEvent::DataSetScrolled, std::int64_t{-1}));

  recorder_.events.clear();
  // DisableControls nests: events are held until EnableControls has been called as many times. The
  // held moves then arrive as a single DataSetChanged.
  table_.DisableControls();
  table_.DisableControls();
  table_.First();
  table_.Next();
  table_.EnableControls();
  EXPECT_TRUE(recorder_.events.empty());
  table_.EnableControls();
  ASSERT_EQ(recorder_.events.size(), 1u);
  EXPECT_EQ(recorder_.events[0].first, DataEvent::DataSetChanged);
}

TEST_F(DataSetTest, BookmarksFindTheirRecords) {
  table_.Open();
  table_.Last();
  const Bookmark last = table_.GetBookmark();
  table_.First();
  const Bookmark first = table_.GetBookmark();
  EXPECT_TRUE(table_.BookmarkValid(last));
  EXPECT_FALSE(table_.BookmarkValid(kNoBookmark));
  // A bookmark that names no record is neither valid nor reachable; GotoBookmark throws for it
  // below.
  EXPECT_FALSE(table_.BookmarkValid(last + 100));
  EXPECT_LT(table_.CompareBookmarks(first, last), 0);
  EXPECT_EQ(table_.CompareBookmarks(last, last), 0);
  table_.GotoBookmark(last);
  EXPECT_EQ(table_.FieldByName("ID")->DisplayText(), "3");
  EXPECT_THROW(table_.GotoBookmark(last + 100), DatabaseError);
}

TEST_F(DataSetTest, ClosingSendsTheChangeBeforeTheFieldsGo) {
  table_.Open();
  struct Watcher : DataLink {
    MemoryDataSet* table;
    bool sawFieldsOnClose = false;
    void DataEventReceived(DataEvent event, std::int64_t, Field*) override {
      // Checks, at the ActiveChanged that reports the close, that the fields still exist.
      if (event == DataEvent::ActiveChanged && !table->Active()) {
        sawFieldsOnClose = !table->Fields().empty();
      }
    }
  } watcher;
  watcher.table = &table_;
  source_.AddLink(&watcher);
  table_.Close();
  EXPECT_TRUE(watcher.sawFieldsOnClose);
  EXPECT_TRUE(table_.Fields().empty());
  // The watcher is local, so it is removed before it goes out of scope.
  source_.RemoveLink(&watcher);
}

TEST(FieldTest, FieldsFollowTheColumns) {
  // Of these eleven columns, rowid and Odd get no field. ID comes out as auto-increment and
  // read-only, and Fixed as read-only.
  std::vector<ColumnInfo> columns = {
      {"ID", FieldType::ftInteger, 0, 0, 0, false, true, false, false},
      {"rowid", FieldType::ftUnknown, 0, 0, 0, false, false, false, true},
      {"Name", FieldType::ftWideString, 50, 0, 0, true, false, false, false},
      {"Odd", FieldType::ftUnknown, 0, 0, 0, true, false, false, false},
      {"Amount", FieldType::ftBCD, 0, 19, 4, true, false, true, false},
      {"Flag", FieldType::ftBoolean, 0, 0, 0, true, false, false, false},
      {"Big", FieldType::ftLargeint, 0, 0, 0, true, false, false, false},
      {"When", FieldType::ftDateTime, 0, 0, 0, true, false, false, false},
      {"Day", FieldType::ftDate, 0, 0, 0, true, false, false, false},
      {"Ratio", FieldType::ftFloat, 0, 0, 0, true, false, false, false},
      {"Fixed", FieldType::ftBCD, 0, 0, 0, false, false, false, false},
  };
  MemoryDataSet table(columns, {});
  table.Open();
  ASSERT_EQ(table.Fields().size(), 9u);  // no field for the row id or the unknown type
  struct Expect {
    const char* name;
    FieldType type;
    int width;
    bool readOnly;
    Alignment alignment;
  };
  // Widths follow type and size: Name keeps its size of 50, Amount with precision 19 shows 20
  // wide, and Fixed with no precision shows 10.
  const Expect expected[] = {
      {"ID", FieldType::ftAutoInc, 10, true, Alignment::taRightJustify},
      {"Name", FieldType::ftWideString, 50, false, Alignment::taLeftJustify},
      {"Amount", FieldType::ftBCD, 20, false, Alignment::taRightJustify},
      {"Flag", FieldType::ftBoolean, 5, false, Alignment::taLeftJustify},
      {"Big", FieldType::ftLargeint, 15, false, Alignment::taRightJustify},
      {"When", FieldType::ftDateTime, 18, false, Alignment::taLeftJustify},
      {"Day", FieldType::ftDate, 10, false, Alignment::taLeftJustify},
      {"Ratio", FieldType::ftFloat, 10, false, Alignment::taRightJustify},
      {"Fixed", FieldType::ftBCD, 10, true, Alignment::taRightJustify},
  };
  for (const Expect& e : expected) {
    const Field* field = table.FindField(e.name);
    ASSERT_NE(field, nullptr) << e.name;
    EXPECT_EQ(field->DataType(), e.type) << e.name;
    EXPECT_EQ(field->DisplayWidth(), e.width) << e.name;
    EXPECT_EQ(field->ReadOnly(), e.readOnly) << e.name;
    EXPECT_EQ(field->Alignment(), e.alignment) << e.name;
  }
  // Name lookup ignores case, and Amount's column marks it as currency.
  EXPECT_TRUE(table.FindField("amount")->Currency());
  EXPECT_EQ(table.FindField("NAME"), table.FindField("name"));
  // A column without a field makes FindField return null, while FieldByName throws for an unknown
  // name.
  EXPECT_EQ(table.FindField("rowid"), nullptr);
  EXPECT_THROW(table.FieldByName("missing"), DatabaseError);
}

}  // namespace
}  // namespace rowdesk
