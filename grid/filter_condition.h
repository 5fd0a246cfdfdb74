// FilterCondition: a row filter of a grid view as a tree of conditions over
// the view's columns, joined by AND or OR in groups that may nest. It is a
// plain value: the filter drop-downs, the filter box and the filter builder
// build and change it, the data controller evaluates it over its stored
// records (FilterMatcher), and FilterText writes it for the filter box.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "data/value.h"

namespace rowdesk {

class ValueColumn;

enum class FilterOperator {
  Equal,
  NotEqual,
  Less,
  LessOrEqual,
  Greater,
  GreaterOrEqual,
  Like,  // '%' stands for any run of characters, '_' for one character
  NotLike,
  Blank,  // Null, or empty text
  NonBlank,
  InList,  // one of `values`
};

enum class FilterJoin { And, Or };

// One condition on one column: "column operator value". Blank and NonBlank
// take no value; InList takes `values`; every other operator takes `value`.
struct FilterItem {
  int column = -1;  // the view column (its index in the view's column list)
  FilterOperator op = FilterOperator::Equal;
  Value value;
  std::vector<Value> values;

  friend bool operator==(const FilterItem&, const FilterItem&) = default;
};

// A group: its items and nested groups, all joined by the same word. An empty
// group holds every row.
struct FilterGroup {
  FilterJoin join = FilterJoin::And;
  std::vector<FilterItem> items;
  std::vector<FilterGroup> groups;

  bool Empty() const;
  // Whether any item, here or nested, refers to `column`.
  bool RefersTo(int column) const;
  // The same filter without the items on `column` (and without groups left
  // empty by that).
  FilterGroup Without(int column) const;
  // The columns the filter refers to, each once, in first-use order.
  std::vector<int> Columns() const;
  // Renames the columns after the view's columns moved or went: an item on
  // column c is put on newIndexOf[c]; items on a column that maps to -1 (or
  // lies outside newIndexOf) are dropped, and groups left empty with them.
  void RenumberColumns(const std::vector<int>& newIndexOf);
  // Puts every item, here and nested, on `column`.
  void SetColumn(int column);

  friend bool operator==(const FilterGroup&, const FilterGroup&) = default;
};

// How the filter text names a column and shows a value of it.
struct FilterTextStyle {
  std::function<std::string(int column)> columnName;
  std::function<std::string(int column, const Value& value)> valueText;
};

// The filter as one line of text, e.g. "村名 = 张家村 AND 期初 > 1000";
// nested groups in parentheses. Empty for an empty filter.
std::string FilterText(const FilterGroup& filter, const FilterTextStyle& style);

// The symbol or words of an operator in the filter text ("=", "<>", "LIKE",
// "IS BLANK", "IN", ...).
const char* FilterOperatorText(FilterOperator op);

// Whether `text` matches a LIKE pattern: '%' any run of characters, '_' one
// character (a UTF-8 character, not a byte), everything else itself, with
// letter case significant.
bool MatchesLikePattern(std::string_view text, std::string_view pattern);

// A filter prepared for evaluation over a view's stored value columns, one
// per view column (null for an unbound column: all its values count as
// Null). Building it compares once-converted values, so Matches does no
// conversion and no allocation for numbers and text.
class FilterMatcher {
 public:
  FilterMatcher(const FilterGroup& filter, std::vector<const ValueColumn*> columns);
  ~FilterMatcher();
  FilterMatcher(FilterMatcher&&) noexcept;
  FilterMatcher& operator=(FilterMatcher&&) noexcept;

  // Whether the stored record meets the filter.
  bool Matches(std::uint32_t record) const;
  // The records of [0, recordCount) that meet the filter, in record order.
  // Throws ArrangingStopped when `stop` is asked to stop meanwhile.
  std::vector<std::uint32_t> MatchingRecords(std::uint32_t recordCount,
                                             const std::stop_token& stop = {}) const;

 private:
  struct Node;
  std::unique_ptr<Node> root_;
  std::vector<const ValueColumn*> columns_;
};

}  // namespace rowdesk
