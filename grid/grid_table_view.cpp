/*
 * Holds a table view's columns, focused column, options and row filter, and turns them into work
 * for its data controller, which supplies the rows and values. Each change to the column list,
 * sorting, grouping or filter ends in ApplyArrangement. It builds a RowArrangementSpec from the
 * columns' group and sort indexes and the filter in effect, then hands it to the controller.
 * Sorting, grouping and filter changes first call the controller's EndEdit, so a pending edit is
 * settled before the rows move. Cell texts are read through the controller by row or record, cut
 * to a shown prefix and formatted with the bound field and the view's locale.
 */
#include "grid/grid_table_view.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <string>

#include "data/data_source.h"
#include "data/dataset.h"
#include "data/field.h"
#include "data/field_type.h"
#include "data/value_column.h"

namespace rowdesk {

GridTableView::~GridTableView() {
  // Clears each column's host pointer, so no column keeps pointing at a view that is gone.
  for (GridColumn* column : columns_) column->SetColumnHost(nullptr);
}

GridColumn* GridTableView::Column(int index) const {
  // Out-of-range indexes give null, so callers test for null instead of range-checking.
  if (index < 0 || index >= ColumnCount()) return nullptr;
  return columns_[static_cast<std::size_t>(index)];
}

int GridTableView::IndexOfColumn(const GridColumn* column) const {
  // Linear search. A column that is not listed, or null, gives -1.
  const auto it = std::find(columns_.begin(), columns_.end(), column);
  return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin());
}

void GridTableView::AddColumn(GridColumn* column) {
  // Null and already listed columns are ignored. A column held by another view is released there
  // first, so it is listed by one view only.
  if (column == nullptr || IndexOfColumn(column) >= 0) return;
  if (column->ColumnHost() != nullptr) column->ColumnHost()->ReleaseColumn(column);
  // The old list is copied so ColumnsChanged can map old indexes to new ones.
  const std::vector<GridColumn*> before = columns_;
  columns_.push_back(column);
  column->SetColumnHost(this);
  ColumnsChanged(before);
  // A column is listed by one view at a time, the view that is its host.
  assert(column->ColumnHost() == static_cast<GridColumn::Host*>(this) &&
         std::count(columns_.begin(), columns_.end(), column) == 1);
}

void GridTableView::RemoveColumn(GridColumn* column) {
  const int index = IndexOfColumn(column);
  if (index < 0) return;
  const std::vector<GridColumn*> before = columns_;
  columns_.erase(columns_.begin() + index);
  // Unlike ColumnDestroyed, a removed column lives on, so its host is cleared and it is unbound.
  column->SetColumnHost(nullptr);
  column->Unbind();
  ColumnsChanged(before);
}

void GridTableView::ColumnDestroyed(GridColumn* column) {
  const int index = IndexOfColumn(column);
  if (index < 0) return;
  const std::vector<GridColumn*> before = columns_;
  // The column is being destroyed, so only the list changes; the column itself is not called.
  columns_.erase(columns_.begin() + index);
  ColumnsChanged(before);
}

void GridTableView::ColumnsChanged(const std::vector<GridColumn*>& before) {
  // The focused column is found by pointer in the old list, so focus follows it across the
  // renumbering. For example, with {A,B,C} focused on C (2), removing A moves focus to 1. If the
  // focused column itself went, focus moves to the first header column.
  const GridColumn* focused =
      focusedColumn_ >= 0 && static_cast<std::size_t>(focusedColumn_) < before.size()
          ? before[static_cast<std::size_t>(focusedColumn_)]
          : nullptr;
  // The filter is renumbered before ApplyArrangement, which reads the filter in effect.
  RenumberFilterColumns(before);

  focusedColumn_ = IndexOfColumn(focused);
  if (!ColumnInHeader(focusedColumn_)) focusedColumn_ = NextVisibleColumn(-1, 1);
  // The arrangement first, so that the load arranges the rows by it.
  ApplyArrangement();
  controller_.SetColumns(columns_);
}

void GridTableView::SetFocusedColumn(int column) {
  // Only columns shown in the header can take focus; any other index is ignored.
  if (!ColumnInHeader(column)) return;
  focusedColumn_ = column;
}

// Searches from `from` plus `step` onwards, `from` itself excluded, for the first index that is in
// the header; -1 if there is none. For example, with header {0,2,3}, from 0 and step 1 give 2.
int GridTableView::NextVisibleColumn(int from, int step) const {
  const std::vector<int> header = HeaderColumns();
  for (int index = from + step; index >= 0 && index < ColumnCount(); index += step) {
    if (std::find(header.begin(), header.end(), index) != header.end()) return index;
  }
  return -1;
}

bool GridTableView::ColumnInHeader(int column) const {
  const std::vector<int> header = HeaderColumns();
  return std::find(header.begin(), header.end(), column) != header.end();
}

void GridTableView::FocusFirstColumn() {
  const int column = NextVisibleColumn(-1, 1);
  // When no column qualifies, the focus stays where it was; the other Focus methods below behave
  // the same way.
  if (column >= 0) focusedColumn_ = column;
}

void GridTableView::FocusLastColumn() {
  // Starting at ColumnCount() makes the last index the first one checked.
  const int column = NextVisibleColumn(ColumnCount(), -1);
  if (column >= 0) focusedColumn_ = column;
}

void GridTableView::FocusPriorColumn() {
  const int column = NextVisibleColumn(focusedColumn_, -1);
  if (column >= 0) focusedColumn_ = column;
}

void GridTableView::FocusNextColumn() {
  const int column = NextVisibleColumn(focusedColumn_, 1);
  if (column >= 0) focusedColumn_ = column;
}

IndicatorKind GridTableView::RowIndicator(int row) const {
  // Only the focused row shows an indicator. The data set's edit or insert state picks its kind,
  // and otherwise it is the arrow.
  if (row < 0 || row != controller_.FocusedRow()) return IndicatorKind::ikNone;
  const DataSet* dataSet = controller_.GetDataSet();
  if (dataSet != nullptr) {
    if (dataSet->State() == DataSetState::dsEdit) return IndicatorKind::ikEdit;
    if (dataSet->State() == DataSetState::dsInsert) return IndicatorKind::ikInsert;
  }
  return IndicatorKind::ikArrow;
}

Value GridTableView::CellValue(int row, int column) const {
  // Every request is counted, even for a missing column.
  ++cellRequests_;
  return controller_.RowValue(row, column);
}

QString GridTableView::CellText(int row, int column) const {
  const GridColumn* target = Column(column);
  ++cellRequests_;
  if (target == nullptr || target->BoundField() == nullptr) return {};
  // Only the first CellShownBytes of the value are read, so a long value is never fetched whole
  // for a cell.
  const Value value =
      controller_.RowValuePrefix(row, column, CellShownBytes(*target->BoundField()));
  return CellDisplayText(value, *target->BoundField(), locale_);
}

QString GridTableView::RecordCellText(int record, int column) const {
  const GridColumn* target = Column(column);
  ++cellRequests_;
  if (target == nullptr || target->BoundField() == nullptr) return {};
  const Value value =
      controller_.RecordValuePrefix(record, column, CellShownBytes(*target->BoundField()));
  return CellDisplayText(value, *target->BoundField(), locale_);
}

QString GridTableView::ValueText(int column, const Value& value) const {
  const GridColumn* target = Column(column);
  if (target == nullptr || target->BoundField() == nullptr) {
    // Without a bound field, the value's plain text form is used.
    return QString::fromStdString(ToText(value));
  }
  return CellDisplayText(value, *target->BoundField(), locale_);
}

QString GridTableView::GroupValueText(int row) const {
  // A row that is not a group row gives -1 and empty text.
  const int column = controller_.GroupColumnOfRow(row);
  if (column < 0) return {};
  const GridColumn* target = Column(column);
  // If the grouping column is gone or unbound, the default prefix size is used.
  const std::size_t shown = target != nullptr && target->BoundField() != nullptr
                                ? CellShownBytes(*target->BoundField())
                                : kCellShownBytes;
  return ValueText(column, controller_.GroupValuePrefixOfRow(row, shown));
}

std::optional<bool> GridTableView::CellChecked(int row, int column) const {
  return CellCheckState(CellValue(row, column));
}

bool GridTableView::ColumnShowsNumbers(int column) const {
  const GridColumn* target = Column(column);
  // A number column shows as numbers only if the column also shows text.
  return target != nullptr && target->BoundField() != nullptr &&
         IsNumericType(target->BoundField()->DataType()) && ColumnShowsText(column);
}

Qt::Alignment GridTableView::CellAlignment(int column) const {
  const GridColumn* target = Column(column);
  return CellTextAlignment(target != nullptr ? target->BoundField() : nullptr);
}

bool GridTableView::CanOpenEditor() const {
  const GridColumn* column = Column(focusedColumn_);
  // Every part must hold: the view's and the column's editing options, a visible and bound column,
  // an active controller, and a focused data row rather than a group row.
  return optionsData_.editing && column != nullptr && column->Visible() &&
         column->Options().editing && column->BoundField() != nullptr && controller_.Active() &&
         controller_.FocusedRow() >= 0 &&
         controller_.KindOfRow(controller_.FocusedRow()) == RowKind::Data;
}

bool GridTableView::CanInsert() const { return optionsData_.inserting && controller_.CanModify(); }

bool GridTableView::CanAppend() const { return optionsData_.appending && controller_.CanModify(); }

bool GridTableView::CanDelete() const {
  // The row count is tested before the focused row's kind is read.
  return optionsData_.deleting && controller_.CanModify() && controller_.RowCount() > 0 &&
         controller_.KindOfRow(controller_.FocusedRow()) == RowKind::Data;
}

bool GridTableView::BeginCellChange(int column) {
  const GridColumn* target = Column(column);
  if (target == nullptr || !optionsData_.editing || !target->Options().editing) return false;
  // For a read-only active table, the data set's CheckCanModify runs before the controller is
  // asked to begin the change.
  if (TableReadOnly() && target->BoundField() != nullptr) {
    controller_.GetDataSet()->CheckCanModify();
  }
  return controller_.BeginFieldChange(target->BoundField());
}

bool GridTableView::TableReadOnly() const {
  const DataSet* dataSet = controller_.GetDataSet();
  // Only an active data set that cannot be modified counts. No data set, or an inactive one, is
  // not read-only here.
  return dataSet != nullptr && dataSet->Active() && !dataSet->CanModify();
}

void GridTableView::CheckChangeAllowed(KeyAction action) const {
  // This applies only to record-changing actions on a read-only table.
  if (!ChangesRecords(action) || !TableReadOnly()) return;
  const int row = controller_.FocusedRow();
  // Group rows hold no record, so inserting or deleting on them is not attempted.
  const bool onGroupRow = row >= 0 && controller_.KindOfRow(row) == RowKind::Group;
  bool attempted = false;
  switch (action) {
    case KeyAction::kaOpenEditorWithKey:
      attempted = CanOpenEditor();
      break;
    case KeyAction::kaInsertRecord:
      attempted = optionsData_.inserting && !onGroupRow;
      break;
    case KeyAction::kaDeleteRecord:
      attempted = optionsData_.deleting && row >= 0 && !onGroupRow;
      break;
    default:
      break;
  }
  // CheckCanModify runs only when the view's own options would have let the action go ahead. For
  // example, kaDeleteRecord on a group row skips it.
  if (attempted) controller_.GetDataSet()->CheckCanModify();
}

EditorKind GridTableView::ColumnEditorKind(int column) const {
  const GridColumn* target = Column(column);
  return DefaultEditorKind(target != nullptr ? target->BoundField() : nullptr);
}

void GridTableView::SetProperty(std::string_view property, const PropertyValue& value) {
  // The converters are given the property name along with the value.
  auto flag = [&](bool& target) { target = BoolOf(property, value); };
  // The integer is narrowed to int by a plain cast.
  auto number = [&](int& target) { target = static_cast<int>(IntegerOf(property, value)); };

  if (property == "OptionsView.Indicator") {
    flag(optionsView_.indicator);
  } else if (property == "OptionsView.Header") {
    flag(optionsView_.header);
  } else if (property == "OptionsView.GroupByBox") {
    flag(optionsView_.groupByBox);
  } else if (property == "OptionsView.IndicatorWidth") {
    number(optionsView_.indicatorWidth);
  } else if (property == "OptionsView.Footer") {
    flag(optionsView_.footer);
  } else if (property == "OptionsView.ColumnAutoWidth") {
    flag(optionsView_.columnAutoWidth);
  } else if (property == "OptionsView.CellAutoHeight") {
    flag(optionsView_.cellAutoHeight);
  } else if (property == "OptionsView.CellEndEllipsis") {
    flag(optionsView_.cellEndEllipsis);
  } else if (property == "OptionsView.HeaderAutoHeight") {
    flag(optionsView_.headerAutoHeight);
  } else if (property == "OptionsView.DataRowHeight") {
    number(optionsView_.dataRowHeight);
  } else if (property == "OptionsView.HeaderHeight") {
    number(optionsView_.headerHeight);
  } else if (property == "OptionsView.FocusRect") {
    flag(optionsView_.focusRect);
  } else if (property == "OptionsView.GridLines") {
    // Each enumerator is matched by the name used in the form description.
    optionsView_.gridLines = EnumeratorOf<GridLines>(property, value,
                                                     {{"glNone", GridLines::glNone},
                                                      {"glHorizontal", GridLines::glHorizontal},
                                                      {"glVertical", GridLines::glVertical},
                                                      {"glBoth", GridLines::glBoth}});
  } else if (property == "OptionsView.ScrollBars") {
    optionsView_.scrollBars = EnumeratorOf<ScrollBars>(property, value,
                                                       {{"ssNone", ScrollBars::ssNone},
                                                        {"ssHorizontal", ScrollBars::ssHorizontal},
                                                        {"ssVertical", ScrollBars::ssVertical},
                                                        {"ssBoth", ScrollBars::ssBoth}});
  } else if (property == "OptionsSelection.CellSelect") {
    flag(optionsSelection_.cellSelect);
  } else if (property == "OptionsSelection.MultiSelect") {
    flag(optionsSelection_.multiSelect);
  } else if (property == "OptionsSelection.CellMultiSelect") {
    flag(optionsSelection_.cellMultiSelect);
  } else if (property == "OptionsSelection.InvertSelect") {
    flag(optionsSelection_.invertSelect);
  } else if (property == "OptionsSelection.HideSelection") {
    flag(optionsSelection_.hideSelection);
  } else if (property == "OptionsBehavior.IncSearch") {
    flag(optionsBehavior_.incSearch);
  } else if (property == "OptionsBehavior.ColumnHeaderHints") {
    flag(optionsBehavior_.columnHeaderHints);
  } else if (property == "OptionsBehavior.CellHints") {
    flag(optionsBehavior_.cellHints);
  } else if (property == "OptionsBehavior.NavigatorHints") {
    flag(optionsBehavior_.navigatorHints);
  } else if (property == "OptionsBehavior.ImmediateEditor") {
    flag(optionsBehavior_.immediateEditor);
  } else if (property == "OptionsData.Editing") {
    flag(optionsData_.editing);
  } else if (property == "OptionsData.Inserting") {
    flag(optionsData_.inserting);
  } else if (property == "OptionsData.Deleting") {
    flag(optionsData_.deleting);
  } else if (property == "OptionsData.DeletingConfirmation") {
    flag(optionsData_.deletingConfirmation);
  } else if (property == "OptionsData.CancelOnExit") {
    flag(optionsData_.cancelOnExit);
  } else if (property == "OptionsData.Appending") {
    flag(optionsData_.appending);
  } else if (property == "Navigator.Visible") {
    flag(navigator_.visible);
  } else if (property == "Navigator.Buttons.ConfirmDelete") {
    flag(navigator_.buttons.confirmDelete);
  } else if (property.starts_with(kButtonsPrefix)) {
    SetNavigatorButtonProperty(property, value);
  } else {
    // Names not listed here go to UnknownProperty.
    UnknownProperty(property);
  }
}

void GridTableView::SetNavigatorButtonProperty(std::string_view property,
                                               const PropertyValue& value) {
  // Navigator.Buttons.<Button>.<Setting>
  const std::string_view rest = property.substr(std::string_view(kButtonsPrefix).size());
  // The button name runs up to the first dot and the setting follows it. For example,
  // "Navigator.Buttons.X.Hint" gives name "X" and setting "Hint". Without a dot the setting is
  // empty, which falls through to UnknownProperty.
  const std::size_t dot = rest.find('.');
  const std::string_view name = rest.substr(0, dot);
  const std::string_view setting = dot == std::string_view::npos ? "" : rest.substr(dot + 1);
  // Each known button is compared by name, and the first match ends the search. A name matching no
  // button is reported as unknown.
  for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
    if (NavigatorButtonName(NavigatorButtonAt(i)) != name) continue;
    NavigatorButton& button = navigator_.buttons.Button(NavigatorButtonAt(i));
    if (setting == "Enabled") {
      button.enabled = BoolOf(property, value);
    } else if (setting == "Visible") {
      button.visible = BoolOf(property, value);
    } else if (setting == "Hint") {
      button.hint = StringOf(property, value);
    } else if (setting == "ImageIndex") {
      button.imageIndex = static_cast<int>(IntegerOf(property, value));
    } else {
      UnknownProperty(property);
    }
    return;
  }
  UnknownProperty(property);
}

void GridTableView::SetReference(std::string_view property, Component* target) {
  // Only the data source reference belongs to the view; other references go to the base class.
  if (property != "DataController.DataSource") {
    Component::SetReference(property, target);
    return;
  }
  controller_.SetDataSource(ReferenceOf<DataSource>(property, target));
}

void GridTableView::AttachChild(Component* child) {
  // Column children become the view's columns; any other child goes to the base class.
  if (auto* column = dynamic_cast<GridColumn*>(child)) {
    AddColumn(column);
    return;
  }
  Component::AttachChild(child);
}

// --- Layout of the columns ---

std::vector<int> GridTableView::HeaderColumns() const {
  // Visible ungrouped columns are listed in view order, because grouped columns are not shown in
  // the header.
  std::vector<int> header;
  int lastGrouped = -1;
  int lastGroupIndex = -1;
  for (int c = 0; c < ColumnCount(); ++c) {
    const GridColumn* column = columns_[static_cast<std::size_t>(c)];
    if (!column->Visible()) continue;
    if (column->GroupIndex() < 0) {
      header.push_back(c);
    } else if (column->GroupIndex() > lastGroupIndex) {
      lastGroupIndex = column->GroupIndex();
      lastGrouped = c;
    }
  }
  // If every visible column is grouped, the one grouped last is kept, so the header is never empty
  // while a column is visible.
  if (header.empty() && lastGrouped >= 0) header.push_back(lastGrouped);
  return header;
}

void GridTableView::MoveColumn(int from, int to) {
  const GridColumn* moving = Column(from);
  if (moving == nullptr || to < 0 || to >= ColumnCount() || from == to) return;
  // Only a column whose options allow moving can be moved.
  if (!moving->Options().moving) return;
  const GridColumn* focused = Column(focusedColumn_);
  const std::vector<GridColumn*> before = columns_;
  auto first = columns_.begin();
  if (from < to) {
    // Columns between the two places shift by one. For example, moving 1 to 3 in {A,B,C,D} gives
    // {A,C,D,B}, and moving 3 to 1 gives {A,D,B,C}.
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else {
    std::rotate(first + to, first + from, first + from + 1);
  }
  RenumberFilterColumns(before);
  controller_.MoveColumn(from, to);
  // Focus follows the focused column by pointer.
  focusedColumn_ = IndexOfColumn(focused);
}

void GridTableView::SetColumnWidth(int column, int width) {
  GridColumn* target = Column(column);
  if (target == nullptr) return;
  // A width below the column's minimum is raised to it.
  target->SetWidth(std::max(width, target->MinWidth()));
}

// --- Sorting and grouping ---

std::vector<int> GridTableView::SortedColumns() const {
  std::vector<int> sorted;
  for (int c = 0; c < ColumnCount(); ++c) {
    // Only columns with a sort order take part.
    if (columns_[static_cast<std::size_t>(c)]->SortOrder() != SortOrder::soNone)
      sorted.push_back(c);
  }
  // Sort priority; columns without an index (set from outside) last, in view order.
  std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
    const auto key = [&](int c) {
      const int index = columns_[static_cast<std::size_t>(c)]->SortIndex();
      // INT_MAX puts unindexed columns after every indexed one. The stable sort keeps them in view
      // order.
      return index < 0 ? INT_MAX : index;
    };
    return key(a) < key(b);
  });
  return sorted;
}

std::vector<int> GridTableView::GroupedColumns() const {
  std::vector<int> grouped;
  for (int c = 0; c < ColumnCount(); ++c) {
    if (columns_[static_cast<std::size_t>(c)]->GroupIndex() >= 0) grouped.push_back(c);
  }
  // Stable, so columns with equal group indexes keep their view order.
  std::stable_sort(grouped.begin(), grouped.end(), [&](int a, int b) {
    return columns_[static_cast<std::size_t>(a)]->GroupIndex() <
           columns_[static_cast<std::size_t>(b)]->GroupIndex();
  });
  return grouped;
}

void GridTableView::NormalizeIndexes() {
  const std::vector<int> sorted = SortedColumns();
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // Sort indexes become consecutive from 0 in priority order. For example, {0, 2, INT_MAX-1}
    // becomes {0, 1, 2}.
    columns_[static_cast<std::size_t>(sorted[i])]->SetSortIndex(static_cast<int>(i));
  }
  for (GridColumn* column : columns_) {
    // Columns without a sort order get -1.
    if (column->SortOrder() == SortOrder::soNone) column->SetSortIndex(-1);
  }
  const std::vector<int> grouped = GroupedColumns();
  for (std::size_t i = 0; i < grouped.size(); ++i) {
    // Group indexes also become consecutive from 0, which closes any gap a removed group left.
    columns_[static_cast<std::size_t>(grouped[i])]->SetGroupIndex(static_cast<int>(i));
  }
}

void GridTableView::HeaderClicked(int column, SortClick click) {
  GridColumn* target = Column(column);
  if (target == nullptr || !target->Options().sorting) return;
  // A pending edit is settled before the rows move.
  controller_.EndEdit();
  if (click == SortClick::Ctrl) {
    // A Ctrl click takes the column out of the sort; on an unsorted column it does nothing.
    if (target->SortOrder() == SortOrder::soNone) return;
    target->SetSortOrder(SortOrder::soNone);
  } else {
    // A plain click on an ungrouped column clears the sort of the other ungrouped columns. Grouped
    // columns keep theirs, because it sets the direction of their groups.
    if (click == SortClick::Plain && target->GroupIndex() < 0) {
      for (GridColumn* other : columns_) {
        if (other != target && other->GroupIndex() < 0) other->SetSortOrder(SortOrder::soNone);
      }
    }
    if (target->SortOrder() == SortOrder::soNone) {
      // INT_MAX - 1 stays below the INT_MAX that SortedColumns gives unindexed columns, and
      // NormalizeIndexes then renumbers it.
      target->SetSortIndex(INT_MAX - 1);  // joins the sort last
    }
    // Unsorted or descending becomes ascending, and ascending becomes descending.
    target->SetSortOrder(target->SortOrder() == SortOrder::soAscending ? SortOrder::soDescending
                                                                       : SortOrder::soAscending);
  }
  NormalizeIndexes();
  ApplyArrangement();
}

void GridTableView::GroupByColumn(int column, int position) {
  GridColumn* target = Column(column);
  if (target == nullptr || !target->Options().grouping) return;
  controller_.EndEdit();
  std::vector<int> grouped = GroupedColumns();
  // An already grouped column is taken out first, so grouping it again moves it.
  grouped.erase(std::remove(grouped.begin(), grouped.end(), column), grouped.end());
  const int count = static_cast<int>(grouped.size());
  // A negative or too large position means the end. For example, grouped {2,5} and
  // GroupByColumn(7, 1) give {2,7,5} with group indexes 0, 1 and 2.
  const int place = position < 0 || position > count ? count : position;
  grouped.insert(grouped.begin() + place, column);
  for (std::size_t i = 0; i < grouped.size(); ++i) {
    columns_[static_cast<std::size_t>(grouped[i])]->SetGroupIndex(static_cast<int>(i));
  }
  // MakeArrangement reads each group's direction from the column's sort order, so an unsorted
  // column is given ascending.
  if (target->SortOrder() == SortOrder::soNone) {
    target->SetSortOrder(SortOrder::soAscending);
    target->SetSortIndex(INT_MAX - 1);
  }
  NormalizeIndexes();
  ApplyArrangement();
}

void GridTableView::Ungroup(int column) {
  GridColumn* target = Column(column);
  if (target == nullptr || target->GroupIndex() < 0) return;
  controller_.EndEdit();
  // The column keeps its sort order and, once ungrouped, takes part in the plain sort.
  target->SetGroupIndex(-1);
  NormalizeIndexes();
  ApplyArrangement();
}

RowArrangementSpec GridTableView::MakeArrangement() const {
  RowArrangementSpec spec;
  for (int c : GroupedColumns()) {
    // Groups come in group-index order, each descending only if its column's sort order is
    // descending.
    spec.groups.push_back(
        {c, columns_[static_cast<std::size_t>(c)]->SortOrder() == SortOrder::soDescending});
  }
  for (int c : SortedColumns()) {
    const GridColumn* column = columns_[static_cast<std::size_t>(c)];
    // Grouped columns are left out of the sorts, because their groups already order by them.
    if (column->GroupIndex() >= 0) continue;
    spec.sorts.push_back({c, column->SortOrder() == SortOrder::soDescending});
  }
  spec.filter = filter_.InEffect();
  return spec;
}

void GridTableView::ApplyArrangement() {
  controller_.SetArrangement(MakeArrangement());
  // Changing the arrangement can change which columns are grouped, and so the header.
  const std::vector<int> header = HeaderColumns();
  if (!ColumnInHeader(focusedColumn_) && !header.empty()) {
    // The nearest header column to the right, else the last one.
    const auto next = std::lower_bound(header.begin(), header.end(), focusedColumn_);
    focusedColumn_ = next != header.end() ? *next : header.back();
  }
  assert(header.empty() || ColumnInHeader(focusedColumn_));
}

// --- Row filter ---

void GridTableView::ApplyFilter(FilterGroup filter, bool remember) {
  controller_.EndEdit();
  // The filter is replaced, with `remember` passed along.
  filter_.Replace(std::move(filter), remember);
  ApplyArrangement();
}

void GridTableView::SetFilter(FilterGroup filter) {
  // Switching on first: the pending change is settled before anything changes.
  controller_.EndEdit();
  filter_.SetEnabled(true);
  // A filter set this way is remembered.
  ApplyFilter(std::move(filter), true);
}

void GridTableView::ClearFilter() {
  controller_.EndEdit();
  filter_.SetEnabled(true);
  // An empty group, not remembered, clears the filter.
  ApplyFilter(FilterGroup{}, false);
}

void GridTableView::SetFilterEnabled(bool enabled) {
  // No change means no EndEdit and no rearranging.
  if (enabled == filter_.Enabled()) return;
  controller_.EndEdit();
  filter_.SetEnabled(enabled);
  ApplyArrangement();
}

std::string GridTableView::FilterText(const FilterGroup& filter) const {
  FilterTextStyle style;
  style.columnName = [this](int column) -> std::string {
    // A missing column is named by '#' and its index, for example "#7".
    if (const GridColumn* target = Column(column)) return target->DisplayCaption();
    std::string text(1, '#');
    return text.append(std::to_string(column));
  };
  style.valueText = [this](int column, const Value& value) -> std::string {
    // A null value reads as "(Blanks)", strings are shown as they are, and other values are
    // formatted as the column's cells are.
    if (IsNull(value)) return "(Blanks)";
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return ValueText(column, value).toStdString();
  };
  return rowdesk::FilterText(filter, style);
}

void GridTableView::SetColumnFilterValues(int column, std::vector<Value> values) {
  if (Column(column) == nullptr) return;
  SetColumnFilter(column, ViewFilter::ValueListCondition(column, std::move(values)));
}

void GridTableView::SetColumnFilter(int column, const FilterGroup& condition) {
  if (Column(column) == nullptr) return;
  // An empty condition removes the column's condition instead of adding one.
  if (condition.Empty()) {
    ClearColumnFilter(column);
    return;
  }
  // The column's condition is merged into the current filter, then set, enabled and remembered.
  SetFilter(filter_.WithColumnCondition(column, condition));
}

void GridTableView::ClearColumnFilter(int column) {
  // Nothing happens when the filter does not mention the column.
  if (!filter_.RefersTo(column)) return;
  ApplyFilter(filter_.Filter().Without(column), false);
}

void GridTableView::RenumberFilterColumns(const std::vector<GridColumn*>& before) {
  std::vector<int> newIndexOf;
  newIndexOf.reserve(before.size());
  // Each old index maps to the column's new index, or -1 if it is gone. For example, removing B
  // from {A,B,C} gives {0,-1,1}.
  for (const GridColumn* column : before) newIndexOf.push_back(IndexOfColumn(column));
  filter_.ColumnsRenumbered(newIndexOf, columns_.size());
  assert(filter_.ColumnCount() == columns_.size());
}

std::vector<FilterValueEntry> GridTableView::ColumnFilterValues(int column) const {
  std::vector<FilterValueEntry> entries;
  const FilterValueList list = ColumnFilterValueList(column);
  entries.reserve(list.records.size());
  for (const std::uint32_t record : list.records) {
    // The entry shows the value's beginning; it filters by the whole value.
    entries.push_back({list.text(record), list.values->Get(record)});
  }
  return entries;
}

GridTableView::FilterValueList GridTableView::ColumnFilterValueList(int column) const {
  FilterValueList list;
  // Without values for the column the list is empty. The values are shared, so the list keeps them
  // alive on its own.
  list.values = controller_.SharedColumnValues(column);
  if (list.values == nullptr) return list;
  const ValueColumn& values = *list.values;
  const bool text = values.Kind() == ValueKind::Text;
  // Blanks are left out here; ColumnHasBlanks says whether there are any.
  for (const std::uint32_t record : controller_.DistinctValueRecords(column)) {
    // Null and empty text are the blanks.
    const ValueColumn::Tag tag = values.TagAt(record);
    if (tag == ValueColumn::Tag::Null) continue;
    if (tag == ValueColumn::Tag::Normal && text && values.TextAt(record).empty()) continue;
    if (tag == ValueColumn::Tag::Other) {
      const Value value = values.Get(record);
      if (const auto* other = std::get_if<std::string>(&value);
          other != nullptr && other->empty()) {
        continue;
      }
    }
    list.records.push_back(record);
  }
  const GridColumn* target = Column(column);
  const Field* field = target != nullptr ? target->BoundField() : nullptr;
  // What the text needs of the field, taken now: the field may go before
  // the list does.
  const std::size_t shownBytes = field != nullptr ? CellShownBytes(*field) : kCellShownBytes;
  const std::optional<EditorKind> kind =
      field != nullptr ? std::optional<EditorKind>(DefaultEditorKind(field)) : std::nullopt;
  const bool attachments = field != nullptr && field->Attachments();
  // The lambda captures only the shared values and settings copied from the field, never the field
  // itself.
  list.text = [values = list.values, shownBytes, kind, attachments,
               locale = locale_](std::uint32_t record) {
    // Rows read again since (a refresh) may be fewer.
    if (record >= values->Size()) return QString();
    const Value head = values->GetPrefix(record, shownBytes);
    return kind ? CellDisplayText(head, *kind, attachments, locale)
                : QString::fromStdString(ToText(head));
  };
  return list;
}

bool GridTableView::ColumnHasBlanks(int column) const {
  const ValueColumn* values = controller_.ColumnValues(column);
  // Without a value column the method treats every value as Null, so there are blanks exactly when
  // there is a record.
  if (values == nullptr) return controller_.RecordCount() > 0;  // every value is Null
  const bool text = values->Kind() == ValueKind::Text || values->Kind() == ValueKind::Bytes;
  // Each distinct value once when the value list is at hand: a blank is
  // one of them (Null and empty text are values of their own).
  std::vector<std::uint32_t> records;
  const bool distinct = controller_.ValueListReady(column);
  if (distinct) records = controller_.DistinctValueRecords(column);
  const std::size_t count =
      distinct ? records.size() : static_cast<std::size_t>(controller_.RecordCount());
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = distinct ? records[i] : i;
    switch (values->TagAt(record)) {
      case ValueColumn::Tag::Null:
        return true;
      case ValueColumn::Tag::Normal:
        // Empty text counts as a blank for text and byte columns.
        if (text && values->TextAt(record).empty()) return true;
        break;
      case ValueColumn::Tag::Other: {
        const Value value = values->Get(record);
        const auto* other = std::get_if<std::string>(&value);
        if (other != nullptr && other->empty()) return true;
        break;
      }
    }
  }
  return false;
}

}  // namespace rowdesk
