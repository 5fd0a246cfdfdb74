// How a grid view writes a row filter as text: each column by its caption,
// each value as the view's cells show it. The filter dialogs show the filter
// they build in this form, and so can the filter box.
#pragma once

#include "grid/filter_condition.h"

namespace rowdesk {

class GridTableView;

// The text style of `view`'s filters: a column by its DisplayCaption (an
// index outside the view's columns as "#index"); a value of a bound column
// as GridTableView::DisplayText shows it in the view's locale, except that
// text (a LIKE pattern too) is written as it is; Null as "(Blanks)". The
// style refers to the view and must not outlive it.
FilterTextStyle ViewFilterTextStyle(const GridTableView& view);

}  // namespace rowdesk
