/*
 * Holds a view's filter, a list of recent whole filters and one list of recent conditions per
 * column. Each list keeps its most recent entry first, is capped in length, and has no empty
 * entries or repeats. Replace and WithColumnCondition add to these lists through Remember, and
 * CheckRecentLists asserts the list rules after each change. WithColumnCondition returns the
 * filter with one column's condition swapped in, but does not store it. ColumnPart extracts a
 * column's conditions, ValueListCondition builds one from picked values, and ColumnsRenumbered
 * moves everything to new column indexes.
 */
#include "grid/view_filter.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace rowdesk {

void ViewFilter::Remember(std::vector<FilterGroup>& list, const FilterGroup& filter,
                          std::size_t limit) {
  if (filter.Empty()) return;
  // An equal entry is taken out first, so a repeat moves to the front: remembering B in [A, B, C]
  // gives [B, A, C].
  list.erase(std::remove(list.begin(), list.end(), filter), list.end());
  list.insert(list.begin(), filter);
  // The oldest entries fall off past the limit.
  if (list.size() > limit) list.resize(limit);
}

void ViewFilter::CheckRecentLists() const {
  const auto empty = [](const FilterGroup& filter) { return filter.Empty(); };
  assert(recentFilters_.size() <= kRecentFilterCount &&
         std::none_of(recentFilters_.begin(), recentFilters_.end(), empty));
  for (std::size_t c = 0; c < recentColumnFilters_.size(); ++c) {
    const std::vector<FilterGroup>& list = recentColumnFilters_[c];
    assert(list.size() <= kRecentColumnFilterCount);
    assert(std::all_of(list.begin(), list.end(), [c](const FilterGroup& condition) {
      // A column's list may only hold conditions on exactly that column.
      return condition.Columns() == std::vector<int>{static_cast<int>(c)};
    }));
    for (auto it = list.begin(); it != list.end(); ++it) {
      assert(std::find(it + 1, list.end(), *it) == list.end());
    }
  }
  (void)empty;
}

void ViewFilter::Replace(FilterGroup filter, bool remember) {
  filter_ = std::move(filter);
  // filter_ is remembered rather than `filter`, which has been moved from.
  if (remember) Remember(recentFilters_, filter_, kRecentFilterCount);
  CheckRecentLists();
}

std::vector<FilterGroup> ViewFilter::RecentOfColumn(int column) const {
  // A column without a list has no recent conditions; the list is returned as a copy.
  if (column < 0 || static_cast<std::size_t>(column) >= recentColumnFilters_.size()) return {};
  return recentColumnFilters_[static_cast<std::size_t>(column)];
}

FilterGroup ViewFilter::WithColumnCondition(int column, const FilterGroup& condition) {
  assert(column >= 0 && !condition.Empty());
  FilterGroup part = condition;
  part.SetColumn(column);
  // The column's old conditions come out first, so the new one replaces them instead of adding to
  // them.
  FilterGroup next = filter_.Without(column);
  // An OR filter becomes one group under a new AND, so the column's condition narrows all of it
  // rather than standing as one more alternative.
  if (next.join == FilterJoin::Or && !next.Empty()) {
    // The column's condition narrows the whole filter down.
    FilterGroup root;
    root.groups.push_back(std::move(next));
    next = std::move(root);
  }
  next.join = FilterJoin::And;
  // An AND condition without groups, or a single item, is flattened into the top items; an OR of
  // several items goes in as one group.
  if (part.groups.empty() && (part.join == FilterJoin::And || part.items.size() == 1)) {
    next.items.insert(next.items.end(), part.items.begin(), part.items.end());
  } else {
    next.groups.push_back(part);
  }
  // Columns beyond the per-column lists are not remembered.
  if (static_cast<std::size_t>(column) < recentColumnFilters_.size()) {
    Remember(recentColumnFilters_[static_cast<std::size_t>(column)], part,
             kRecentColumnFilterCount);
  }
  CheckRecentLists();
  return next;
}

FilterGroup ViewFilter::ColumnPart(int column) const {
  FilterGroup part;
  if (!filter_.RefersTo(column)) return part;
  const std::vector<int> only{column};
  // An OR filter only splits off when all of it refers to this column alone; otherwise the part is
  // empty.
  if (filter_.join == FilterJoin::Or) {
    if (filter_.Columns() == only) part = filter_;
    return part;
  }
  for (const FilterItem& item : filter_.items) {
    if (item.column == column) part.items.push_back(item);
  }
  for (const FilterGroup& group : filter_.groups) {
    if (group.Columns() == only) part.groups.push_back(group);
  }
  // A lone group comes back as itself rather than wrapped, the shape WithColumnCondition added it
  // in.
  if (part.items.empty() && part.groups.size() == 1) {
    FilterGroup single = part.groups.front();
    return single;
  }
  return part;
}

FilterGroup ViewFilter::ValueListCondition(int column, std::vector<Value> values) {
  // Each value once, in the order given; Null stands for the blanks.
  std::vector<Value> listed;
  bool blanks = false;
  for (Value& value : values) {
    if (IsNull(value)) {
      blanks = true;
    } else if (std::find(listed.begin(), listed.end(), value) == listed.end()) {
      listed.push_back(std::move(value));
    }
  }
  FilterGroup condition;
  condition.join = FilterJoin::Or;
  // For example, values [3, Null, 3, 7] give an OR of InList {3, 7} and Blank, while [3] alone
  // gives one Equal item.
  if (listed.size() == 1) {
    condition.items.push_back({column, FilterOperator::Equal, listed.front(), {}});
  } else if (listed.size() > 1) {
    condition.items.push_back({column, FilterOperator::InList, {}, std::move(listed)});
  }
  if (blanks) condition.items.push_back({column, FilterOperator::Blank, {}, {}});
  // A single item is an AND condition, which WithColumnCondition flattens into the filter's items.
  if (condition.items.size() == 1) condition.join = FilterJoin::And;
  return condition;
}

void ViewFilter::ColumnsRenumbered(const std::vector<int>& newIndexOf, std::size_t columnCount) {
  assert(newIndexOf.size() == recentColumnFilters_.size());
  assert(std::all_of(newIndexOf.begin(), newIndexOf.end(),
                     [columnCount](int index) { return index < static_cast<int>(columnCount); }));
  // newIndexOf maps each old column to its new index, or to a negative value when it is gone. The
  // lists of removed columns are dropped, and new columns start with empty lists.
  std::vector<std::vector<FilterGroup>> recent(columnCount);
  for (std::size_t c = 0; c < newIndexOf.size() && c < recentColumnFilters_.size(); ++c) {
    if (newIndexOf[c] >= 0) {
      recent[static_cast<std::size_t>(newIndexOf[c])] = std::move(recentColumnFilters_[c]);
    }
  }
  recentColumnFilters_ = std::move(recent);

  filter_.RenumberColumns(newIndexOf);
  for (FilterGroup& filter : recentFilters_) filter.RenumberColumns(newIndexOf);
  // Recent filters that renumbering leaves empty are removed, keeping the no-empty rule.
  recentFilters_.erase(std::remove_if(recentFilters_.begin(), recentFilters_.end(),
                                      [](const FilterGroup& f) { return f.Empty(); }),
                       recentFilters_.end());
  for (auto& list : recentColumnFilters_) {
    // Each column's conditions take their new index, so they match the slot they were moved to.
    for (FilterGroup& condition : list) condition.RenumberColumns(newIndexOf);
  }
  CheckRecentLists();
}

}  // namespace rowdesk
