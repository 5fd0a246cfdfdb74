#include "grid/filter_operators.h"

#include <algorithm>
#include <array>

namespace rowdesk {

namespace {

constexpr std::array<FilterOperator, 10> kDialogOperators = {
    FilterOperator::Equal,       FilterOperator::NotEqual, FilterOperator::Less,
    FilterOperator::LessOrEqual, FilterOperator::Greater,  FilterOperator::GreaterOrEqual,
    FilterOperator::Like,        FilterOperator::NotLike,  FilterOperator::Blank,
    FilterOperator::NonBlank,
};

// Whether a group holds what one column's dialog shows: one or two items on
// `column`, none a value list, and no nested group with anything in it.
bool Showable(const FilterGroup& group, int column) {
  if (group.items.empty() || group.items.size() > 2) return false;
  for (const FilterItem& item : group.items) {
    if (item.column != column || item.op == FilterOperator::InList) return false;
  }
  return std::all_of(group.groups.begin(), group.groups.end(),
                     [](const FilterGroup& inner) { return inner.Empty(); });
}

// The group's items and join, without its (empty) nested groups.
FilterGroup ItemsOf(const FilterGroup& group) {
  FilterGroup result;
  result.join = group.join;
  result.items = group.items;
  return result;
}

// The nested groups of `group` that hold anything.
std::vector<const FilterGroup*> NonEmptyGroups(const FilterGroup& group) {
  std::vector<const FilterGroup*> found;
  for (const FilterGroup& inner : group.groups) {
    if (!inner.Empty()) found.push_back(&inner);
  }
  return found;
}

}  // namespace

std::span<const FilterOperator> DialogFilterOperators() { return kDialogOperators; }

const char* FilterOperatorCaption(FilterOperator op) {
  switch (op) {
    case FilterOperator::Equal:
      return "equals";
    case FilterOperator::NotEqual:
      return "does not equal";
    case FilterOperator::Less:
      return "is less than";
    case FilterOperator::LessOrEqual:
      return "is less than or equal to";
    case FilterOperator::Greater:
      return "is greater than";
    case FilterOperator::GreaterOrEqual:
      return "is greater than or equal to";
    case FilterOperator::Like:
      return "is like";
    case FilterOperator::NotLike:
      return "is not like";
    case FilterOperator::Blank:
      return "is blank";
    case FilterOperator::NonBlank:
      return "is not blank";
    case FilterOperator::InList:
      return "is one of";
  }
  return "?";
}

FilterValueKind ValueKindOf(FilterOperator op) {
  switch (op) {
    case FilterOperator::Blank:
    case FilterOperator::NonBlank:
      return FilterValueKind::None;
    case FilterOperator::Like:
    case FilterOperator::NotLike:
      return FilterValueKind::Pattern;
    case FilterOperator::InList:
      return FilterValueKind::List;
    default:
      return FilterValueKind::Typed;
  }
}

std::optional<FilterGroup> ColumnCondition(const FilterGroup& filter, int column) {
  if (!filter.RefersTo(column)) return std::nullopt;
  const std::vector<const FilterGroup*> groups = NonEmptyGroups(filter);

  if (filter.Columns() == std::vector<int>{column}) {
    if (Showable(filter, column)) return ItemsOf(filter);
    // A group around the column's group, and nothing else.
    if (filter.items.empty() && groups.size() == 1) return ColumnCondition(*groups[0], column);
    return std::nullopt;
  }

  // Other columns too: only an AND can be taken apart into the column's part
  // and the rest.
  if (filter.join != FilterJoin::And) return std::nullopt;
  FilterGroup own;
  for (const FilterItem& item : filter.items) {
    if (item.column == column) own.items.push_back(item);
  }
  const FilterGroup* ownGroup = nullptr;
  for (const FilterGroup* inner : groups) {
    if (!inner->RefersTo(column)) continue;
    if (ownGroup != nullptr || inner->Columns() != std::vector<int>{column}) return std::nullopt;
    ownGroup = inner;
  }
  if (ownGroup != nullptr) {
    if (!own.items.empty()) return std::nullopt;
    return ColumnCondition(*ownGroup, column);
  }
  if (Showable(own, column)) return own;
  return std::nullopt;
}

}  // namespace rowdesk
