// The row filter: its text, LIKE patterns, and evaluation over stored columns.
#include "grid/filter_condition.h"

#include <gtest/gtest.h>

#include "data/value_column.h"

namespace rowdesk {
namespace {

// Returns the two callables FilterText needs: one maps a column index to its name (0 ID, 1 村名, 2
// 期初), the other writes a value with ToText. The lambda captures `names` by copy, so it stays
// usable after this function returns. An index above 2 would read past the list.
FilterTextStyle PlainStyle() {
  const std::vector<std::string> names = {"ID", "村名", "期初"};
  return {[names](int column) { return names[static_cast<std::size_t>(column)]; },
          [](int, const Value& value) { return ToText(value); }};
}

TEST(FilterTextTest, WritesItemsGroupsAndOperators) {
  FilterGroup filter;
  // Items hold the column index, the operator, a single value, and a value list used by InList.
  filter.items.push_back({1, FilterOperator::Equal, Value{std::string("张家村")}, {}});
  filter.items.push_back({2, FilterOperator::Greater, Value{std::int64_t{1000}}, {}});
  // The top-level join is left at its default, and the two items come out joined by AND, in the
  // order they were added.
  EXPECT_EQ(FilterText(filter, PlainStyle()), "村名 = 张家村 AND 期初 > 1000");

  FilterGroup either;
  either.join = FilterJoin::Or;
  either.items.push_back({0, FilterOperator::Blank, {}, {}});
  either.items.push_back(
      {1, FilterOperator::InList, {}, {Value{std::string("a")}, Value{std::string("b")}}});
  filter.groups.push_back(either);
  EXPECT_EQ(FilterText(filter, PlainStyle()),
            "村名 = 张家村 AND 期初 > 1000 AND (ID IS BLANK OR 村名 IN (a, b))");
  // An empty filter writes an empty string, with no placeholder text.
  EXPECT_EQ(FilterText(FilterGroup{}, PlainStyle()), "");

  // Without(1) also removes 村名 IN from inside the nested group. That leaves the group with one
  // item, which is then written without parentheses or a join.
  const FilterGroup without = filter.Without(1);
  EXPECT_EQ(FilterText(without, PlainStyle()), "期初 > 1000 AND ID IS BLANK");
  EXPECT_TRUE(filter.RefersTo(0));
  EXPECT_FALSE(without.RefersTo(1));
  // Columns lists indexes in the order they first appear: 1 and 2 from the items, then 0 from the
  // group. The group's second mention of 1 is not repeated.
  EXPECT_EQ(filter.Columns(), (std::vector<int>{1, 2, 0}));
}

// Each 张, 家 and 村 counts as one character for `_`, even though each is several bytes in UTF-8. So
// "张_" fails on "张家村" because 村 is left unmatched, while "张__" consumes all three characters.
TEST(LikePatternTest, MatchesCharactersNotBytes) {
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  };
  // Matching is case-sensitive ("abc" vs "ABC"), `%` can match nothing ("" vs "%"), and the
  // pattern must reach the end of the text ("xyz" vs "x%y" fails). A `%` in the text is an
  // ordinary character: "a%b" LIKE "a%" holds because the pattern's `%` takes "%b".
  const Case cases[] = {
      {"张家村", "张%", true},  {"张家村", "%村", true},    {"张家村", "张_村", true},
      {"张家村", "张__", true}, {"张家村", "张_", false},   {"张家村", "%家%", true},
      {"abc", "ABC", false},    {"abc", "a%b%c%", true},    {"", "%", true},
      {"", "_", false},         {"aaa", "%a%a%a%a", false}, {"a%b", "a%", true},
      {"xyz", "x_z", true},     {"xyz", "x%y", false},
  };
  for (const Case& c : cases) {
    // The streamed text names the failing pair, because the loop otherwise reports only a line
    // number.
    EXPECT_EQ(MatchesLikePattern(c.text, c.pattern), c.matches) << c.text << " LIKE " << c.pattern;
  }
}

class FilterMatcherTest : public ::testing::Test {
 protected:
  // The fixture has five records in three columns. They are: 0 (1, 张家村, 100); 1 (2, 李家庄, 2000.5);
  // 2 (3, "", 0.0001); 3 (4, null, 1000); 4 (5, 张家村, null). The amounts column is built with 4 as
  // its second argument.
  FilterMatcherTest()
      : ids_(ValueKind::Integer), names_(ValueKind::Text), amounts_(ValueKind::Decimal, 4) {
    const char* names[] = {"张家村", "李家庄", "", nullptr, "张家村"};
    const char* amounts[] = {"100", "2000.5", "0.0001", "1000", nullptr};
    for (int i = 0; i < 5; ++i) {
      ids_.Append(Value{std::int64_t{i + 1}});
      // A null pointer in the table stores a null Value, which is not the same as the empty string
      // stored for record 2.
      names_.Append(names[i] ? Value{std::string(names[i])} : Value{});
      amounts_.Append(amounts[i] ? Value{*Decimal::Parse(amounts[i])} : Value{});
    }
  }
  // Column numbers in a filter index this list, so 0 is ids, 1 is names and 2 is amounts.
  // MatchingRecords(5) checks records 0 to 4 and returns the matching ones in ascending order.
  std::vector<std::uint32_t> Matching(const FilterGroup& filter) const {
    return FilterMatcher(filter, {&ids_, &names_, &amounts_}).MatchingRecords(5);
  }
  // Builds a filter with a single item, so each operator can be tested on its own.
  static FilterGroup One(int column, FilterOperator op, Value value = {},
                         std::vector<Value> values = {}) {
    FilterGroup filter;
    filter.items.push_back({column, op, std::move(value), std::move(values)});
    return filter;
  }

  ValueColumn ids_, names_, amounts_;
};

TEST_F(FilterMatcherTest, EachOperatorOnStoredValues) {
  using V = std::vector<std::uint32_t>;
  const Value thousand{std::int64_t{1000}};
  // Only 2000.5 is above 1000. Record 3 equals 1000, and record 4's amount is null.
  EXPECT_EQ(Matching(One(2, FilterOperator::Greater, thousand)), (V{1}));
  EXPECT_EQ(Matching(One(2, FilterOperator::GreaterOrEqual, thousand)), (V{1, 3}));
  // The text "0.001" is compared with the amounts as a number: only 0.0001 is below it.
  EXPECT_EQ(Matching(One(2, FilterOperator::Less, Value{std::string("0.001")})), (V{2}));
  // "100.00" equals the stored 100 despite the different number of decimals, so records 0 and 2
  // both match.
  EXPECT_EQ(Matching(One(2, FilterOperator::LessOrEqual, Value{*Decimal::Parse("100.00")})),
            (V{0, 2}));
  // Null meets no comparison, not even "not equal".
  EXPECT_EQ(Matching(One(2, FilterOperator::NotEqual, thousand)), (V{0, 1, 2}));
  EXPECT_EQ(Matching(One(1, FilterOperator::Equal, Value{std::string("张家村")})), (V{0, 4}));
  EXPECT_EQ(Matching(One(1, FilterOperator::Like, Value{std::string("%家%")})), (V{0, 1, 4}));
  // The empty name in record 2 does not start with 张, so it passes NotLike. The null name in
  // record 3 passes neither Like nor NotLike.
  EXPECT_EQ(Matching(One(1, FilterOperator::NotLike, Value{std::string("张%")})), (V{1, 2}));
  // Both the empty string and the null name count as blank.
  EXPECT_EQ(Matching(One(1, FilterOperator::Blank)), (V{2, 3}));
  EXPECT_EQ(Matching(One(1, FilterOperator::NonBlank)), (V{0, 1, 4}));
  // On amounts, only null is blank; a small value such as 0.0001 is not.
  EXPECT_EQ(Matching(One(2, FilterOperator::Blank)), (V{4}));
  // Each id from 1 to 5 is one digit, so each matches a single `_` when read as text.
  EXPECT_EQ(Matching(One(0, FilterOperator::Like, Value{std::string("_")})), (V{0, 1, 2, 3, 4}));
  // A value with more decimals than the column keeps compares exactly.
  EXPECT_EQ(Matching(One(2, FilterOperator::Less, Value{*Decimal::Parse("0.00011")})), (V{2}));
}

TEST_F(FilterMatcherTest, ValueListsAndGroups) {
  using V = std::vector<std::uint32_t>;
  // The null in the list matches record 3's null name, and "无" matches no record.
  EXPECT_EQ(Matching(One(1, FilterOperator::InList, {},
                         {Value{std::string("李家庄")}, Value{}, Value{std::string("无")}})),
            (V{1, 3}));
  EXPECT_EQ(Matching(One(0, FilterOperator::InList, {},
                         {Value{std::int64_t{2}}, Value{std::int64_t{5}}})),
            (V{1, 4}));

  FilterGroup filter = One(1, FilterOperator::Equal, Value{std::string("张家村")});
  FilterGroup either;
  either.join = FilterJoin::Or;
  either.items.push_back({2, FilterOperator::Blank, {}, {}});
  either.items.push_back({0, FilterOperator::Less, Value{std::int64_t{2}}, {}});
  filter.groups.push_back(either);
  // 张家村 AND (amount blank OR id < 2): record 0 passes through id 1, and record 4 through its null
  // amount.
  EXPECT_EQ(Matching(filter), (V{0, 4}));
  filter.join = FilterJoin::Or;
  // With OR at the top, the result is the same set. The first item already picks 0 and 4, and the
  // group adds nothing new (4 by blank, 0 by id 1).
  EXPECT_EQ(Matching(filter), (V{0, 4}));
  // An empty filter matches every record.
  EXPECT_EQ(Matching(FilterGroup{}), (V{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace rowdesk
