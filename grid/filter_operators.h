// The operators that the filter dialogs offer for a condition, the words
// that name them there, what each takes as its value, and the part of a row
// filter that the custom filter dialog of one column can show. Plain logic,
// no Qt.
#pragma once

#include <optional>
#include <span>

#include "grid/filter_condition.h"

namespace rowdesk {

// How a condition's value is entered in a dialog.
enum class FilterValueKind {
  None,     // Blank, NonBlank: no value
  Typed,    // a value of the column's type, typed in the column's own editor
  Pattern,  // Like, NotLike: a text pattern with '%' and '_'
  List,     // InList: the values chosen in the column's value drop-down
};

// The ten operators a condition may take in the dialogs, in the order they
// list them: equals, does not equal, the four comparisons, like, not like,
// blank, not blank. InList is not among them: it comes from the column's
// value drop-down, and the dialogs only show it where a filter holds it.
std::span<const FilterOperator> DialogFilterOperators();

// The words that name an operator in the dialogs ("equals", "is less than",
// "is like", "is blank", ...; "is one of" for InList).
const char* FilterOperatorCaption(FilterOperator op);

// How the value of a condition with this operator is entered.
FilterValueKind ValueKindOf(FilterOperator op);

// The condition on `column` that a dialog for that one column can show and
// change, taken from the whole row filter: a group of one or two items on
// `column` (none of them InList), with its join. It is found
//  - as the whole filter, when the filter refers to `column` only (possibly
//    as the one group inside an otherwise empty group), or
//  - inside a filter joined by AND, as the items on `column` directly in it
//    (then joined by AND) or as the one nested group on `column` alone,
//    the rest of the filter being on other columns.
// Nullopt when the filter does not refer to `column` or refers to it in any
// other form (three conditions, a value list, mixed with other columns
// under OR, nested deeper).
std::optional<FilterGroup> ColumnCondition(const FilterGroup& filter, int column);

}  // namespace rowdesk
