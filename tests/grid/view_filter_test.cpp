// A view's row filter on its own: how a column's condition joins the
// filter, the condition a value list makes, and how the filter and its
// recent lists follow the columns when they move or go. The same rules seen
// through a view over rows are in grid_view_arrangement_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/view_filter.h"

namespace rowdesk {
namespace {

Value Text(const char* text) { return Value{std::string(text)}; }

FilterItem Item(int column, FilterOperator op, Value value = {}) {
  FilterItem item;
  item.column = column;
  item.op = op;
  item.value = std::move(value);
  return item;
}

FilterGroup Group(FilterJoin join, std::vector<FilterItem> items,
                  std::vector<FilterGroup> groups = {}) {
  FilterGroup group;
  group.join = join;
  group.items = std::move(items);
  group.groups = std::move(groups);
  return group;
}

FilterGroup One(int column, FilterOperator op, Value value = {}) {
  return Group(FilterJoin::And, {Item(column, op, std::move(value))});
}

struct ValueListCase {
  const char* what;
  std::vector<Value> values;
  FilterGroup expected;
};

class ValueListCondition : public ::testing::TestWithParam<ValueListCase> {};

TEST_P(ValueListCondition, ListsEachValueOnceAndNullAsTheBlanks) {
  const ValueListCase& c = GetParam();
  EXPECT_EQ(ViewFilter::ValueListCondition(2, c.values), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueListCondition,
    ::testing::Values(
        ValueListCase{"none", {}, Group(FilterJoin::Or, {})},
        ValueListCase{"one value", {Text("a")}, One(2, FilterOperator::Equal, Text("a"))},
        ValueListCase{
            "a repeated value", {Text("a"), Text("a")}, One(2, FilterOperator::Equal, Text("a"))},
        ValueListCase{"blanks alone", {Value{}}, One(2, FilterOperator::Blank)},
        ValueListCase{"values in the order given",
                      {Text("b"), Text("a"), Text("b")},
                      Group(FilterJoin::And,
                            {FilterItem{2, FilterOperator::InList, {}, {Text("b"), Text("a")}}})},
        ValueListCase{"a value and the blanks",
                      {Value{}, Text("a"), Value{}},
                      Group(FilterJoin::Or, {Item(2, FilterOperator::Equal, Text("a")),
                                             Item(2, FilterOperator::Blank)})}));

TEST(ViewFilter, AColumnsConditionReplacesItsPartAndNarrowsAnOrFilter) {
  ViewFilter filter;
  filter.ColumnsRenumbered({}, 3);
  filter.Replace(Group(FilterJoin::Or, {Item(0, FilterOperator::Equal, Text("x")),
                                        Item(1, FilterOperator::Greater, Text("5"))}),
                 true);
  const FilterGroup both = Group(
      FilterJoin::Or, {Item(1, FilterOperator::Blank), Item(1, FilterOperator::Equal, Text("a"))});
  // The condition is put on the column it is set on.
  const FilterGroup next = filter.WithColumnCondition(
      1, Group(FilterJoin::Or,
               {Item(0, FilterOperator::Blank), Item(2, FilterOperator::Equal, Text("a"))}));
  // The OR filter without the column's part, narrowed by the column's condition.
  EXPECT_EQ(next,
            Group(FilterJoin::And, {},
                  {Group(FilterJoin::Or, {Item(0, FilterOperator::Equal, Text("x"))}), both}));
  // Asked for, the filter itself stays; the condition is remembered on its column.
  EXPECT_EQ(filter.Filter().items.size(), 2u);
  EXPECT_EQ(filter.RecentOfColumn(1), std::vector<FilterGroup>{both});
  EXPECT_TRUE(filter.RecentOfColumn(0).empty());

  filter.Replace(next, true);
  EXPECT_EQ(filter.ColumnPart(1), both);
  EXPECT_EQ(filter.ColumnPart(0),
            Group(FilterJoin::Or, {Item(0, FilterOperator::Equal, Text("x"))}));
  EXPECT_TRUE(filter.ColumnPart(2).Empty());
  // A single condition joins the items of an AND filter.
  const FilterGroup narrowed = filter.WithColumnCondition(2, One(2, FilterOperator::NonBlank));
  EXPECT_EQ(narrowed.items, std::vector<FilterItem>{Item(2, FilterOperator::NonBlank)});
  EXPECT_EQ(narrowed.groups.size(), 2u);
  EXPECT_EQ(filter.Recent().size(), 2u);
}

TEST(ViewFilter, SwitchedOffTheFilterIsKeptButArrangesNothing) {
  ViewFilter filter;
  filter.Replace(One(0, FilterOperator::NonBlank), false);
  EXPECT_TRUE(filter.Set());
  EXPECT_TRUE(filter.Recent().empty());  // not remembered when not asked to
  EXPECT_EQ(filter.InEffect(), One(0, FilterOperator::NonBlank));
  filter.SetEnabled(false);
  EXPECT_TRUE(filter.Set());
  EXPECT_TRUE(filter.InEffect().Empty());
  EXPECT_EQ(filter.Filter(), One(0, FilterOperator::NonBlank));
}

TEST(ViewFilter, TheFilterAndItsRecentListsFollowTheColumns) {
  ViewFilter filter;
  filter.ColumnsRenumbered({}, 3);
  const FilterGroup onA = One(0, FilterOperator::Equal, Text("a"));
  const FilterGroup onC = One(2, FilterOperator::Equal, Text("c"));
  filter.Replace(filter.WithColumnCondition(0, onA), true);
  filter.Replace(filter.WithColumnCondition(2, onC), true);
  ASSERT_EQ(filter.Recent().size(), 2u);

  // Column 0 goes; column 2 moves to the front and column 1 behind it.
  filter.ColumnsRenumbered({-1, 1, 0}, 2);
  EXPECT_EQ(filter.ColumnCount(), 2u);
  EXPECT_EQ(filter.Filter(), One(0, FilterOperator::Equal, Text("c")));
  EXPECT_EQ(filter.RecentOfColumn(0),
            std::vector<FilterGroup>{One(0, FilterOperator::Equal, Text("c"))});
  EXPECT_TRUE(filter.RecentOfColumn(1).empty());
  EXPECT_TRUE(filter.RecentOfColumn(2).empty());
  // The recent filter on the column that went alone is forgotten; the other
  // loses that column's part.
  EXPECT_EQ(filter.Recent(), (std::vector<FilterGroup>{One(0, FilterOperator::Equal, Text("c"))}));

  // Every column goes: nothing of the filter is left.
  filter.ColumnsRenumbered({-1, -1}, 0);
  EXPECT_FALSE(filter.Set());
  EXPECT_TRUE(filter.Recent().empty());
  EXPECT_TRUE(filter.RecentOfColumn(0).empty());
}

}  // namespace
}  // namespace rowdesk
