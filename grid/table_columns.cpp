/*
 * Replaces a view's columns with one column per field of an open table, unless every column is
 * already bound and their count equals the field count. Each new column is named after its field,
 * handed to the adopt callback for keeping, then added to the view and bound to the table, in
 * field order.
 */
#include "grid/table_columns.h"

#include <cassert>
#include <vector>

#include "data/dataset.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"

namespace rowdesk {

bool ColumnsShowTheTable(const GridTableView& view, const DataSet& table) {
  for (const GridColumn* column : view.Columns()) {
    if (column->BoundField() == nullptr) return false;
  }
  return view.Columns().size() == table.Fields().size();
}

void ShowTheColumnsOfTheTable(GridTableView& view, const DataSet& table, const AdoptColumn& adopt) {
  if (!table.Active() || ColumnsShowTheTable(view, table)) return;
  // This is a copy, so removing columns from the view does not disturb the loop over them.
  const std::vector<GridColumn*> described = view.Columns();
  for (GridColumn* column : described) view.RemoveColumn(column);
  for (const auto& field : table.Fields()) {
    auto column = std::make_unique<GridColumn>();
    column->SetFieldName(field->FieldName());
    GridColumn& adopted = adopt(std::move(column));
    view.AddColumn(&adopted);
    adopted.Bind(&table);
  }
  // After the rebuild, the check that decides whether to rebuild must pass.
  assert(ColumnsShowTheTable(view, table));
}

}  // namespace rowdesk
