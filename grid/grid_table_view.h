// GridTableView: a data-bound table view of a grid. It owns its data
// controller (the link to the data source and the copy of the records), keeps
// its columns in order (it refers to them; the window owns them), its options
// and its focused column, the user's sorting and grouping, and its row filter
// with its recently used filters (ViewFilter), and says what each cell and
// indicator shows (the texts are made by grid/cell_text.h) and what each key
// means (grid/key_action.h). Plain logic: no widgets (the Grid widget draws
// what this class says).
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "data/component.h"
#include "data/value.h"
#include "grid/cell_text.h"
#include "grid/editor_kind.h"
#include "grid/filter_condition.h"
#include "grid/grid_column.h"
#include "grid/grid_data_controller.h"
#include "grid/grid_options.h"
#include "grid/key_action.h"
#include "grid/navigator_buttons.h"
#include "grid/view_filter.h"

namespace rowdesk {

class Field;

// The mark in a row's indicator cell.
enum class IndicatorKind { ikNone, ikArrow, ikEdit, ikInsert };

// How a header was clicked: alone, with Shift held, or with Ctrl held.
enum class SortClick { Plain, Shift, Ctrl };

// One entry of a column's filter value list: a distinct stored value and the
// text the view's cells show for it.
struct FilterValueEntry {
  QString text;
  Value value;
};

class GridTableView : public Component, private GridColumn::Host {
 public:
  using SortClick = rowdesk::SortClick;
  using FilterValueEntry = rowdesk::FilterValueEntry;

  static constexpr const char* kNoDataText = "<No data to display>";
  static constexpr const char* kGroupByBoxText =
      "Drag a column header here to group by that column";
  static constexpr std::size_t kRecentFilterCount = ViewFilter::kRecentFilterCount;
  static constexpr std::size_t kRecentColumnFilterCount = ViewFilter::kRecentColumnFilterCount;

  GridTableView() = default;
  ~GridTableView() override;
  std::string_view ClassName() const override { return "GridTableView"; }

  GridDataController& DataController() { return controller_; }
  const GridDataController& DataController() const { return controller_; }

  // --- Columns, in view order ---
  const std::vector<GridColumn*>& Columns() const { return columns_; }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  GridColumn* Column(int index) const;
  int IndexOfColumn(const GridColumn* column) const;
  // Appends a column (the view refers to it; it does not own it).
  void AddColumn(GridColumn* column);
  void RemoveColumn(GridColumn* column);

  // --- Focused column (an index into Columns(), or -1 without columns) ---
  // Invariant: the focused column is one of HeaderColumns() whenever that
  // list is not empty.
  int FocusedColumn() const { return focusedColumn_; }
  // Focuses a column of the header row; any other index is ignored.
  void SetFocusedColumn(int column);
  void FocusFirstColumn();
  void FocusLastColumn();
  void FocusPriorColumn();
  void FocusNextColumn();

  // --- Layout of the columns (lasts until the view goes; stored nowhere) ---
  // The columns the header row shows, in view order: the visible columns
  // that are not grouped; when every visible column is grouped, the last
  // column of the grouping list stays there.
  std::vector<int> HeaderColumns() const;
  // Moves the column at view index `from` so that it stands at index `to`,
  // the columns between shifting by one. The focused column stays focused;
  // sorting, grouping, the filter and the rows stay as they are. Ignored
  // for an index out of range or a column whose Options().moving is off.
  void MoveColumn(int from, int to);
  // Sets a column's width, never below its MinWidth.
  void SetColumnWidth(int column, int width);

  // --- Sorting (columns' SortOrder and SortIndex) ---
  // A click on a column's header: Plain clears the sort of every column that
  // is not grouped (unless this column is grouped), then sorts this column
  // ascending, or descending when it was ascending; Shift keeps the other
  // columns' sort and does the same to this column (a column new to the sort
  // comes last); Ctrl takes this column out of the sort. A grouped column's
  // order is the order of its groups. Ignored for a column whose
  // Options().sorting is off. A pending change is settled first (its errors
  // propagate, nothing changed); the rows are then arranged again and the
  // focused row stays focused and in view.
  void HeaderClicked(int column, SortClick click);
  // The sorted columns (grouped ones included), in sort priority.
  std::vector<int> SortedColumns() const;

  // --- Grouping (columns' GroupIndex) ---
  // Groups the rows by a column, placing it at `position` in the grouping
  // list (-1 or past the end: last); a grouped column moves there. A column
  // without a sort order is given soAscending (groups ascending). Ignored
  // for a column whose Options().grouping is off. Settles a pending change first.
  void GroupByColumn(int column, int position);
  // Ends the grouping by a column; it keeps its sort order.
  void Ungroup(int column);
  // The grouped columns in grouping order (the group-by box's order).
  std::vector<int> GroupedColumns() const;

  // --- Row filter (applied by the view to its own records) ---
  const FilterGroup& Filter() const { return filter_.Filter(); }
  // Applies a filter and switches the filter on; a non-empty one goes to the
  // front of RecentFilters. Settles a pending change first.
  void SetFilter(FilterGroup filter);
  // Removes the whole filter (the filter box hides).
  void ClearFilter();
  // Whether the filter is in effect; switched off, it is kept but the rows
  // are unfiltered.
  bool FilterEnabled() const { return filter_.Enabled(); }
  void SetFilterEnabled(bool enabled);
  // Whether a filter is set, in effect or not (the filter box shows).
  bool FilterSet() const { return filter_.Set(); }
  // The filter as text: columns by caption, values as the cells show them,
  // text as it is, Null as "(Blanks)"; e.g. "村名 = 张家村 AND 期初 > 1000".
  std::string FilterText() const { return FilterText(filter_.Filter()); }
  // Any filter on the view's columns written the same way (a column index
  // outside the view as "#index"). Every place that shows a filter as text
  // (the filter box, the drop-down's recent conditions, the filter builder)
  // writes it through here.
  std::string FilterText(const FilterGroup& filter) const;
  // The 10 most recent filters, newest first (ViewFilter::Recent).
  const std::vector<FilterGroup>& RecentFilters() const { return filter_.Recent(); }
  // The 5 most recent distinct conditions set on a column through its
  // drop-down, newest first.
  std::vector<FilterGroup> RecentColumnFilters(int column) const {
    return filter_.RecentOfColumn(column);
  }
  // Keeps only the rows whose value in the column is one of `values` (Null
  // in the list standing for "(Blanks)": Null or empty text), replacing the
  // column's part of the filter; an empty list removes it ("(All)").
  void SetColumnFilterValues(int column, std::vector<Value> values);
  // Replaces the column's part of the filter by a condition group on that
  // column ("(Custom...)", "(Blanks)", "(NonBlanks)", a recent condition);
  // its items are put on the column. An empty group removes the column's part.
  void SetColumnFilter(int column, const FilterGroup& condition);
  // Removes the column's part of the filter ("(All)").
  void ClearColumnFilter(int column);
  // The column's part of the filter (its items, and the groups that refer to
  // it alone); empty when the filter does not filter the column on its own.
  FilterGroup ColumnFilter(int column) const { return filter_.ColumnPart(column); }
  // Whether the filter refers to the column.
  bool ColumnFiltered(int column) const { return filter_.RefersTo(column); }
  // The column's distinct stored values over all records (filtered out or
  // not), as the cells show them, in value order; Null and empty text left
  // out (they are "(Blanks)").
  std::vector<FilterValueEntry> ColumnFilterValues(int column) const;
  // The same list read as it is shown, an entry at a time: the records
  // that hold the values, in that order, and how each one's text is made.
  // A drop-down of tens of thousands of values makes the texts it shows.
  struct FilterValueList {
    std::shared_ptr<const ValueColumn> values;  // null: an unbound column, no entries
    std::vector<std::uint32_t> records;
    // The text of the value of a record of `values`.
    std::function<QString(std::uint32_t record)> text;
  };
  FilterValueList ColumnFilterValueList(int column) const;
  // Whether any stored value of the column is Null or empty text.
  bool ColumnHasBlanks(int column) const;

  // --- Options ---
  GridOptionsView& OptionsView() { return optionsView_; }
  const GridOptionsView& OptionsView() const { return optionsView_; }
  GridOptionsSelection& OptionsSelection() { return optionsSelection_; }
  const GridOptionsSelection& OptionsSelection() const { return optionsSelection_; }
  GridOptionsBehavior& OptionsBehavior() { return optionsBehavior_; }
  const GridOptionsBehavior& OptionsBehavior() const { return optionsBehavior_; }
  GridNavigatorSettings& Navigator() { return navigator_; }
  const GridNavigatorSettings& Navigator() const { return navigator_; }
  GridOptionsData& OptionsData() { return optionsData_; }
  const GridOptionsData& OptionsData() const { return optionsData_; }

  // --- Editing: what the user may do now, and what a key means ---
  // Whether a cell editor may open in the focused cell: a data row and an
  // editable column are focused, the column has a field, and the data set is
  // open. (Whether the value may change is asked later, see BeginCellChange.)
  bool CanOpenEditor() const;
  // Whether a new record may be started: inserting is allowed and the data
  // set is open and modifiable.
  bool CanInsert() const;
  // Whether a new record may be added after the last one (appending is allowed).
  bool CanAppend() const;
  // Whether the focused record may be deleted: deleting is allowed, the data
  // set is open and modifiable, and a data row is focused.
  bool CanDelete() const;
  // Asked by a column's cell editor before its first change: whether the
  // field may change, the data set having entered its edit state
  // (GridDataController::BeginFieldChange). On a read-only table (see
  // TableReadOnly) it raises the table's error instead, so that an editor
  // open there refuses each change with the reason; a read-only field of a
  // table that can be changed is refused quietly (false).
  bool BeginCellChange(int column);

  // --- Changes a read-only table refuses ---
  // Whether the view's open table refuses every change of its records: its
  // rows cannot be modified (a file open for reading only, a table without
  // a key, an Access file). A table whose rows can be changed is not, even
  // when some of its fields (an auto-number) are read-only.
  bool TableReadOnly() const;
  // Whether a key action asks to change the table's records: a key that
  // opens the editor with itself as the first input (a character,
  // Backspace, Ctrl+V, Ctrl+X), Insert (a new record), Delete and
  // Ctrl+Delete (deleting the focused record).
  static bool ChangesRecords(KeyAction action) { return rowdesk::ChangesRecords(action); }
  // Raises the table's own error, "Cannot modify a read-only dataset" with
  // the reason its rows give (DataSet::CheckCanModify), when `action` asks
  // for a change (ChangesRecords) that the view would carry out on a table
  // that can be changed — the options allow it; for a key that opens the
  // editor, an editable column of a data row is focused; for Delete, a data
  // row — and the table is read-only. Returns otherwise: the action is then
  // carried out, or refused quietly by the rule that refuses it (an option
  // switched off, a group row). One call, one error: each attempt says why once.
  void CheckChangeAllowed(KeyAction action) const;
  // The action of a key press (KeyActionFor in grid/key_action.h). `text`
  // is the text the key produces; `editorOpen` whether a cell editor is open
  // in the view.
  static KeyAction KeyActionFor(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                bool editorOpen) {
    return rowdesk::KeyActionFor(key, modifiers, text, editorOpen);
  }

  // --- What a row and a cell show ---
  // The indicator mark of a row: on the focused row the arrow, or the edit or
  // insert mark while the data set edits or inserts; none on other rows.
  IndicatorKind RowIndicator(int row) const;
  // The most bytes of a text or binary value that a cell or a list entry
  // shows (kCellShownBytes).
  static constexpr std::size_t kShownValueBytes = kCellShownBytes;
  // How many bytes of a field's values its cells and list entries read
  // (CellShownBytes).
  static std::size_t ShownBytes(const Field& field) { return CellShownBytes(field); }
  // The text a cell shows (empty for Null values, unbound columns and group
  // rows): of long text only its beginning (kShownValueBytes).
  QString CellText(int row, int column) const;
  // The text a stored record's cell shows in a column, made as CellText
  // makes it from the stored value: for a record without a row of its own
  // (one inside a collapsed group).
  QString RecordCellText(int record, int column) const;
  // Whether a column's cells show their text (a check-box column shows a
  // box in its place).
  bool ColumnShowsText(int column) const {
    return ColumnEditorKind(column) != EditorKind::CheckBoxEditor;
  }
  // Whether a column's cells show numbers: its field is of a number type
  // and the column shows text. A number wider than its cell is shown marked
  // as cut (FitNumberText, grid/text_fit.h), never clipped into a shorter
  // number; other texts are clipped at the cell's edge.
  bool ColumnShowsNumbers(int column) const;
  // The text of a group row's value as its column's cells show it.
  QString GroupValueText(int row) const;
  // The text a value of a column shows in its cells.
  QString ValueText(int column, const Value& value) const;
  // For a check-box column: whether the cell's box is checked; nullopt for a
  // Null value (drawn greyed).
  std::optional<bool> CellChecked(int row, int column) const;
  // The column's text alignment: its field's Alignment (left when unbound).
  Qt::Alignment CellAlignment(int column) const;
  // The default editor of a column's field (MaskEditor when unbound).
  EditorKind ColumnEditorKind(int column) const;
  // How many cell texts and check states have been asked for since the view
  // was created: lets tests and benchmarks see what painting reads.
  std::uint64_t CellRequestCount() const { return cellRequests_; }

  // The display text of a value of a field (CellDisplayText).
  static QString DisplayText(const Value& value, const Field& field, const QLocale& locale) {
    return CellDisplayText(value, field, locale);
  }
  const QLocale& Locale() const { return locale_; }
  void SetLocale(const QLocale& locale) { locale_ = locale; }

  void SetProperty(std::string_view property, const PropertyValue& value) override;
  void SetReference(std::string_view property, Component* target) override;
  void AttachChild(Component* child) override;

 private:
  static constexpr const char* kButtonsPrefix = "Navigator.Buttons.";
  // Navigator.Buttons.<Button>.Enabled / Visible / Hint / ImageIndex.
  void SetNavigatorButtonProperty(std::string_view property, const PropertyValue& value);
  // GridColumn::Host: a column of the view is destroyed, or another view
  // takes it.
  void ColumnDestroyed(GridColumn* column) override;
  void ReleaseColumn(GridColumn* column) override { RemoveColumn(column); }
  // The column list changed from `before`: the filter and the recent lists
  // follow the columns that stay, and the records are read again.
  void ColumnsChanged(const std::vector<GridColumn*>& before);
  // Renames the columns in the filter and the recent lists after the column
  // list changed from `before` (see ViewFilter::ColumnsRenumbered).
  void RenumberFilterColumns(const std::vector<GridColumn*>& before);
  // The arrangement the columns' settings and the filter make.
  RowArrangementSpec MakeArrangement() const;
  // Gives the data controller the arrangement and keeps the focused column
  // on the header row.
  void ApplyArrangement();
  // Numbers the sorted columns' SortIndex 0, 1, ... in their order, and the
  // grouped columns' GroupIndex likewise.
  void NormalizeIndexes();
  bool ColumnInHeader(int column) const;
  void ApplyFilter(FilterGroup filter, bool remember);
  // The value shown at (row, column), or Null.
  Value CellValue(int row, int column) const;
  int NextVisibleColumn(int from, int step) const;

  GridDataController controller_;
  std::vector<GridColumn*> columns_;
  int focusedColumn_ = -1;
  // Its recent column conditions are kept in step with columns_.
  ViewFilter filter_;
  GridOptionsView optionsView_;
  GridOptionsSelection optionsSelection_;
  GridOptionsBehavior optionsBehavior_;
  GridNavigatorSettings navigator_;
  GridOptionsData optionsData_;
  QLocale locale_;
  mutable std::uint64_t cellRequests_ = 0;
};

}  // namespace rowdesk
