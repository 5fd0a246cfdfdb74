/*
 * Builds the text style for a view's filters from two lambdas that capture the view by reference
 * and look a column up by its index each time they are called.
 */
#include "grid/filter_text_style.h"

#include <string>

#include "grid/grid_column.h"
#include "grid/grid_table_view.h"

namespace rowdesk {

FilterTextStyle ViewFilterTextStyle(const GridTableView& view) {
  FilterTextStyle style;
  style.columnName = [&view](int column) -> std::string {
    if (const GridColumn* target = view.Column(column)) return target->DisplayCaption();
    return "#" + std::to_string(column);
  };
  style.valueText = [&view](int column, const Value& value) -> std::string {
    if (IsNull(value)) return "(Blanks)";
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    const GridColumn* target = view.Column(column);
    // A column outside the view, or one without a bound field, falls back to ToText of the value
    // alone.
    if (target == nullptr || target->BoundField() == nullptr) return ToText(value);
    return GridTableView::DisplayText(value, *target->BoundField(), view.Locale()).toStdString();
  };
  return style;
}

}  // namespace rowdesk
