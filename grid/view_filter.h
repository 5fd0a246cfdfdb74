// ViewFilter: the row filter of a table view and the filters its user set
// lately. It keeps the filter as conditions on the view's columns (by their
// index in the view), switched on or off, and two lists of recent filters:
// the whole filters set on the view, and per column the conditions set on
// that column through its drop-down. Plain values: the view hands the filter
// to its data controller and keeps the indexes in step with its columns.
#pragma once

#include <cstddef>
#include <vector>

#include "data/value.h"
#include "grid/filter_condition.h"

namespace rowdesk {

class ViewFilter {
 public:
  static constexpr std::size_t kRecentFilterCount = 10;
  static constexpr std::size_t kRecentColumnFilterCount = 5;

  // The filter, whether in effect or not.
  const FilterGroup& Filter() const { return filter_; }
  // Whether a filter is set, in effect or not.
  bool Set() const { return !filter_.Empty(); }
  // Whether the filter is in effect; switched off, it is kept but the rows
  // are unfiltered.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // The filter the rows are arranged by: the filter while it is in effect,
  // else an empty one.
  FilterGroup InEffect() const { return enabled_ ? filter_ : FilterGroup{}; }

  // Replaces the filter. With `remember`, a filter that is not empty goes
  // to the front of Recent().
  void Replace(FilterGroup filter, bool remember);

  // The 10 most recent filters, newest first, none of them empty; a filter
  // set again moves to the front.
  const std::vector<FilterGroup>& Recent() const { return recentFilters_; }
  // The 5 most recent distinct conditions set on a column, newest first;
  // each refers to that column alone and to no other. None for a column the filter does
  // not know.
  std::vector<FilterGroup> RecentOfColumn(int column) const;

  // The filter with the column's part replaced by `condition` (not empty),
  // whose items are put on the column; the part is remembered among the
  // column's recent conditions. The filter itself stays as it is: the view
  // sets the result.
  FilterGroup WithColumnCondition(int column, const FilterGroup& condition);
  // The column's part of the filter (its items, and the groups that refer
  // to it alone); empty when the filter does not filter the column on its own.
  FilterGroup ColumnPart(int column) const;
  // Whether the filter refers to the column.
  bool RefersTo(int column) const { return filter_.RefersTo(column); }

  // The condition that keeps only the rows whose value in the column is one
  // of `values`, each value once in the order given (Null in the list
  // standing for "(Blanks)": Null or empty text); empty for no values.
  static FilterGroup ValueListCondition(int column, std::vector<Value> values);

  // How many columns the filter knows: the view's column count, kept in
  // step through ColumnsRenumbered.
  std::size_t ColumnCount() const { return recentColumnFilters_.size(); }
  // The view's columns moved, came or went: the column that stood at index
  // c now stands at newIndexOf[c] (-1: gone), out of `columnCount`. The
  // filter and the recent filters follow (see FilterGroup::RenumberColumns),
  // a recent filter left empty is forgotten, and the recent conditions of a
  // column go with it.
  void ColumnsRenumbered(const std::vector<int>& newIndexOf, std::size_t columnCount);

 private:
  // Puts `filter` at the front of `list`, once, the list keeping at most
  // `limit` filters; an empty filter is not remembered.
  static void Remember(std::vector<FilterGroup>& list, const FilterGroup& filter,
                       std::size_t limit);
  // Asserts what the recent lists keep (Debug builds only).
  void CheckRecentLists() const;

  FilterGroup filter_;
  bool enabled_ = true;
  std::vector<FilterGroup> recentFilters_;
  // Per view column.
  std::vector<std::vector<FilterGroup>> recentColumnFilters_;
};

}  // namespace rowdesk
