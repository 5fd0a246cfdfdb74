// The columns a view takes for a table of the user's own: one per field of
// the open table, in the table's order, captioned with the field's name.
// A window described for one table shows its described columns; opened on
// another table, they give way to these.
#pragma once

#include <functional>
#include <memory>

namespace rowdesk {

class DataSet;
class GridColumn;
class GridTableView;

// Takes a new column into the keeping of whatever owns the view's columns
// (the window) and returns it; the view only refers to its columns.
using AdoptColumn = std::function<GridColumn&(std::unique_ptr<GridColumn> column)>;

// Whether the view's columns show exactly the fields of `table`: each
// column is bound to a field, and there are as many columns as fields.
bool ColumnsShowTheTable(const GridTableView& view, const DataSet& table);

// Unless the view's columns show exactly the fields of the open `table`
// (ColumnsShowTheTable), replaces them by one column per field, in the
// table's order, each bound to its field and captioned with its name; the
// columns taken out stay with their owner. Nothing changes for a closed
// table.
void ShowTheColumnsOfTheTable(GridTableView& view, const DataSet& table, const AdoptColumn& adopt);

}  // namespace rowdesk
