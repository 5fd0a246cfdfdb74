// Columns: binding to fields by name, captions, widths and the settings a
// form description gives them.
#include <gtest/gtest.h>

#include "data/data_source.h"
#include "data/exception.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "tests/grid/memory_dataset.h"

namespace rowdesk {
namespace {

using testing::MemoryDataSet;

// A wide-string column description named `name`, of size 20 unless given. The width tests build
// the same shape with other types and sizes.
ColumnInfo TextColumn(std::string name, int size = 20) {
  return {std::move(name), FieldType::ftWideString, size, 0, 0, true, false, false, false};
}

struct BindCase {
  std::vector<std::string> fieldNames;
  std::string columnName;
  // A field index, or -1 when no field should be bound.
  int expectedField;  // index of the field bound, -1 for none
};

class ColumnBinding : public ::testing::TestWithParam<BindCase> {};

// Builds a one-row, opened table with a text field for each name, then binds a column named
// `columnName`.
TEST_P(ColumnBinding, FindsTheFirstFieldWhoseNameMatchesIgnoringCase) {
  const BindCase& c = GetParam();
  std::vector<ColumnInfo> columns;
  std::vector<Value> row;
  for (const std::string& name : c.fieldNames) {
    columns.push_back(TextColumn(name));
    row.push_back(Value{std::string("x")});
  }
  // Every field gets the value "x"; only the field names matter for binding.
  MemoryDataSet data(columns, {row});
  data.Open();
  GridColumn column;
  column.SetFieldName(c.columnName);
  const bool bound = column.Bind(&data);
  if (c.expectedField < 0) {
    EXPECT_FALSE(bound);
    EXPECT_EQ(column.BoundField(), nullptr);
  } else {
    ASSERT_TRUE(bound);
    // Pointers are compared, so the test checks which Field object the table bound, not just its
    // name.
    EXPECT_EQ(column.BoundField(), data.Fields()[static_cast<std::size_t>(c.expectedField)].get());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ColumnBinding,
    ::testing::Values(BindCase{{"ID", "村名"}, "ID", 0}, BindCase{{"id", "村名"}, "ID", 0},
                      BindCase{{"Id", "村名"}, "iD", 0}, BindCase{{"ID", "村名"}, "村名", 1},
                      BindCase{{"ID", "村名"}, "村", -1}, BindCase{{"ID", "村名"}, "期末", -1},
                      BindCase{{"Name", "NAME"}, "name", 0}, BindCase{{"ÄRGER"}, "ärger", 0},
                      BindCase{{"ПРИВЕТ"}, "привет", 0}, BindCase{{"ΔΕΛΤΑ"}, "δελτα", 0},
                      BindCase{{"IDX"}, "ID", -1}));

TEST(GridColumn, StaysUnboundOnAClosedDataSet) {
  MemoryDataSet data({TextColumn("ID")}, {});
  GridColumn column;
  column.SetFieldName("ID");
  // A closed table has no fields to bind to, and a null table fails the same way without throwing.
  EXPECT_FALSE(column.Bind(&data));
  EXPECT_FALSE(column.Bind(nullptr));
}

TEST(GridColumn, CaptionComesFromTheAssignedCaptionThenTheFieldThenTheFieldName) {
  MemoryDataSet data({TextColumn("name")}, {});
  GridColumn column;
  column.SetFieldName("NAME");
  // Unbound, the caption is the name given to SetFieldName.
  EXPECT_EQ(column.DisplayCaption(), "NAME");  // unbound: the binding's name

  data.Open();
  column.Bind(&data);
  // Once bound, the caption is the field's own spelling ("name"), not the column's "NAME".
  EXPECT_EQ(column.DisplayCaption(), "name");  // the field's name as the table has it
  data.Fields()[0]->SetDisplayLabel("Village");
  EXPECT_EQ(column.DisplayCaption(), "Village");
  column.SetCaption("Shown");
  EXPECT_EQ(column.DisplayCaption(), "Shown");

  column.Unbind();
  // An assigned caption does not depend on the binding, so unbinding leaves it.
  EXPECT_EQ(column.DisplayCaption(), "Shown");
}

// One row of the width rule: the field to bind, any display width or assigned width, the minimum,
// the zeroWidth argument passed to Width, and the result expected.
struct WidthCase {
  const char* what;
  FieldType type;  // ftUnknown: the column stays unbound
  int size;
  int displayWidth;   // 0: the type's default
  int assignedWidth;  // 0: not assigned
  int minWidth;       // -1: the default
  int zeroWidth;
  int expected;
};

class ColumnWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnWidth, FollowsTheWidthRule) {
  const WidthCase& c = GetParam();
  std::vector<ColumnInfo> columns;
  if (c.type != FieldType::ftUnknown) {
    columns.push_back({"F", c.type, c.size, 0, 0, true, false, false, false});
  } else {
    // The only field is then named "Other", so the column bound as "F" finds nothing.
    columns.push_back(TextColumn("Other"));
  }
  MemoryDataSet data(columns, {});
  data.Open();
  // A display width is only set when the case gives one; 0 keeps the type's default.
  if (c.displayWidth > 0) data.Fields()[0]->SetDisplayWidth(c.displayWidth);
  GridColumn column;
  column.SetFieldName("F");
  column.Bind(&data);
  if (c.assignedWidth > 0) column.SetWidth(c.assignedWidth);
  if (c.minWidth >= 0) column.SetMinWidth(c.minWidth);
  // The expected results follow characters × zeroWidth + 4. Text of size 50 with zeroWidth 7 gives
  // 354, and with 9 gives 454. Integers give 10 × 7 + 4 = 74, and large integers 15 × 6 + 4 = 94.
  // The result is then raised to the minimum: display width 1 with zeroWidth 5 gives 9, which
  // becomes 20.
  EXPECT_EQ(column.Width(c.zeroWidth), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ColumnWidth,
    ::testing::Values(
        WidthCase{"text of size 50", FieldType::ftWideString, 50, 0, 0, -1, 7, 50 * 7 + 4},
        WidthCase{"text of size 50, wider zero", FieldType::ftWideString, 50, 0, 0, -1, 9, 454},
        WidthCase{"assigned 80 whatever the field", FieldType::ftWideString, 50, 0, 80, -1, 7, 80},
        WidthCase{"assigned 80, no field", FieldType::ftUnknown, 0, 0, 80, -1, 7, 80},
        WidthCase{"integer: 10 characters", FieldType::ftInteger, 0, 0, 0, -1, 7, 74},
        WidthCase{"large integer: 15", FieldType::ftLargeint, 0, 0, 0, -1, 6, 94},
        WidthCase{"display width 1 stays at least 20", FieldType::ftWideString, 50, 1, 0, -1, 5,
                  20},
        WidthCase{"display width 1, narrow font", FieldType::ftInteger, 0, 1, 0, -1, 1, 20},
        WidthCase{"unbound: 64", FieldType::ftUnknown, 0, 0, 0, -1, 7, 64},
        WidthCase{"unbound, wider minimum", FieldType::ftUnknown, 0, 0, 0, 100, 7, 100},
        WidthCase{"assigned below the minimum", FieldType::ftInteger, 0, 0, 10, -1, 7, 20}));

TEST(GridColumn, DefaultWidthIsComputedWithoutAFont) {
  // With no font, the default is the same 64 that an unbound column reports.
  EXPECT_EQ(GridColumn::DefaultWidth(nullptr, 7), 64);
}

TEST(GridColumn, ReadsItsDescriptionSettings) {
  GridColumn column;
  // Settings are addressed by dotted paths, as a form description names them. Identifiers such as
  // soDescending are passed as Identifier, not as text.
  column.SetProperty("DataBinding.FieldName", std::string("村名"));
  column.SetProperty("Width", std::int64_t{80});
  column.SetProperty("Visible", false);
  column.SetProperty("Options.Sorting", false);
  column.SetProperty("SortOrder", Identifier{"soDescending"});
  column.SetProperty("GroupIndex", std::int64_t{2});
  EXPECT_EQ(column.FieldName(), "村名");
  EXPECT_EQ(column.AssignedWidth(), 80);
  EXPECT_FALSE(column.Visible());
  EXPECT_FALSE(column.Options().sorting);
  // Switching off Options.Sorting leaves the other options, such as grouping, at their defaults.
  EXPECT_TRUE(column.Options().grouping);
  EXPECT_EQ(column.SortOrder(), SortOrder::soDescending);
  EXPECT_EQ(column.GroupIndex(), 2);
}

TEST(GridColumn, StartsWithTheDefaultsOfAColumn) {
  GridColumn column;
  EXPECT_FALSE(column.WidthAssigned());
  EXPECT_FALSE(column.CaptionAssigned());
  EXPECT_EQ(column.MinWidth(), 20);
  EXPECT_TRUE(column.Visible());
  EXPECT_EQ(column.SortOrder(), SortOrder::soNone);
  EXPECT_EQ(column.SortIndex(), -1);
  EXPECT_EQ(column.GroupIndex(), -1);
  const GridColumnOptions& o = column.Options();
  // All nine options start switched on.
  EXPECT_TRUE(o.editing && o.filtering && o.focusing && o.incSearch && o.grouping && o.horzSizing &&
              o.moving && o.showCaption && o.sorting);
}

TEST(GridColumn, RefusesUnknownPropertiesAndValuesOfTheWrongKind) {
  GridColumn column;
  // Each call throws ReadError: an unknown setting, an unknown option, text given where a number
  // is needed, and an unknown sort order name.
  EXPECT_THROW(column.SetProperty("Colour", std::int64_t{1}), ReadError);
  EXPECT_THROW(column.SetProperty("Options.Flying", true), ReadError);
  EXPECT_THROW(column.SetProperty("Width", std::string("80")), ReadError);
  EXPECT_THROW(column.SetProperty("SortOrder", Identifier{"soSideways"}), ReadError);
}

TEST(GridColumn, LeavesItsViewWhenDestroyedFirst) {
  GridTableView view;
  auto first = std::make_unique<GridColumn>();
  GridColumn second;
  // AttachChild lists the column in the view; destroying the column then takes it out of that
  // list.
  view.AttachChild(first.get());
  view.AttachChild(&second);
  ASSERT_EQ(view.ColumnCount(), 2);
  first.reset();
  ASSERT_EQ(view.ColumnCount(), 1);
  // The remaining column moves up to index 0, and the focused column stays at 0.
  EXPECT_EQ(view.Column(0), &second);
  EXPECT_EQ(view.FocusedColumn(), 0);
}

// A column is listed by one view at a time: the view that takes it takes
// it from the other, and a view that goes lets its columns go.
TEST(GridColumn, BelongsToTheLastViewThatTookIt) {
  GridColumn column;
  auto first = std::make_unique<GridTableView>();
  GridTableView second;
  first->AttachChild(&column);
  // The host is the view's side of the link. It is compared below to see that the column changed
  // views.
  const GridColumn::Host* firstHost = column.ColumnHost();
  ASSERT_NE(firstHost, nullptr);
  // Adding the column to `second` removes it from `first`'s list.
  second.AddColumn(&column);
  EXPECT_EQ(first->ColumnCount(), 0);
  ASSERT_EQ(second.ColumnCount(), 1);
  EXPECT_NE(column.ColumnHost(), firstHost);
  // Destroying `first` after the column has left it does not disturb `second`.
  first.reset();
  EXPECT_EQ(second.Column(0), &column);
  second.RemoveColumn(&column);
  // Removing the column clears its host.
  EXPECT_EQ(column.ColumnHost(), nullptr);
  second.AddColumn(&column);
  {
    GridTableView third;
    // `third` takes the column from `second`. When `third` goes out of scope, the column is left
    // with no host.
    third.AddColumn(&column);
    EXPECT_EQ(second.ColumnCount(), 0);
  }
  // The view that went left the column free; destroying it touches no view.
  EXPECT_EQ(column.ColumnHost(), nullptr);
}

}  // namespace
}  // namespace rowdesk
