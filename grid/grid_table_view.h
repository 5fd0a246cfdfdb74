// GridTableView: a data-bound table view of a grid. It owns its data
// controller (the link to the data source and the copy of the records), keeps
// its columns in order (it refers to them; the window owns them), its options
// and its focused column, and decides what each cell and indicator shows.
// Plain logic: no widgets (the Grid widget draws what this class says).
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "data/component.h"
#include "data/value.h"
#include "grid/editor_kind.h"
#include "grid/grid_data_controller.h"
#include "grid/grid_options.h"

namespace rowdesk {

class Field;
class GridColumn;

// The mark in a row's indicator cell.
enum class IndicatorKind { ikNone, ikArrow, ikEdit, ikInsert };

// What a key does in the view, with or without a cell editor open.
enum class KeyAction {
  kaNone,               // not the view's: the editor (or the widget) handles it
  kaIgnore,             // consumed, nothing happens (Tab while editing)
  kaOpenEditorWithKey,  // open the editor and hand it the key as its first input
  kaOpenEditor,         // open the editor with the field's value
  kaCloseEditor,        // close the editor, its value written into the record
  kaDiscardEditor,      // close the editor, a changed value thrown away
  kaCancelRecord,       // cancel the pending change of the record
  kaPriorRow,
  kaNextRow,
  kaPriorPage,
  kaNextPage,
  kaFirstRow,
  kaLastRow,
  kaPriorColumn,
  kaNextColumn,
  kaFirstColumn,
  kaLastColumn,
  kaInsertRecord,
  kaDeleteRecord,  // after the confirmation
};

class GridTableView : public Component {
 public:
  static constexpr const char* kNoDataText = "<No data to display>";
  static constexpr const char* kGroupByBoxText =
      "Drag a column header here to group by that column";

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
  int FocusedColumn() const { return focusedColumn_; }
  // Focuses a visible column; an invisible or out-of-range index is ignored.
  void SetFocusedColumn(int column);
  void FocusFirstColumn();
  void FocusLastColumn();
  void FocusPriorColumn();
  void FocusNextColumn();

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
  // Whether a cell editor may open in the focused cell: a row and an
  // editable column are focused, the column has a field, and the data set is
  // open. (Whether the value may change is asked later, see BeginCellChange.)
  bool CanOpenEditor() const;
  // Whether a new record may be started: inserting is allowed and the data
  // set is open and modifiable.
  bool CanInsert() const;
  // Whether the focused record may be deleted: deleting is allowed, the data
  // set is open and modifiable, and there is a row.
  bool CanDelete() const;
  // Asked by a column's cell editor before its first change: whether the
  // field may change, the data set having entered its edit state
  // (GridDataController::BeginFieldChange).
  bool BeginCellChange(int column);
  // The action of a key press. `text` is the text the key produces;
  // `editorOpen` whether a cell editor is open in the view.
  static KeyAction KeyActionFor(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                bool editorOpen);

  // --- What a row and a cell show ---
  // The indicator mark of a row: on the focused row the arrow, or the edit or
  // insert mark while the data set edits or inserts; none on other rows.
  IndicatorKind RowIndicator(int row) const;
  // The text a cell shows (empty for Null values and unbound columns).
  QString CellText(int row, int column) const;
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

  // The display text of a value of a field: integers plain, other numbers and
  // dates in the locale (no digit grouping), currency with two decimals,
  // memo its first line, binary data "(BLOB)".
  static QString DisplayText(const Value& value, const Field& field, const QLocale& locale);
  const QLocale& Locale() const { return locale_; }
  void SetLocale(const QLocale& locale) { locale_ = locale; }

  void SetProperty(std::string_view property, const PropertyValue& value) override;
  void SetReference(std::string_view property, Component* target) override;
  void AttachChild(Component* child) override;

 private:
  friend class GridColumn;
  void ColumnDestroyed(GridColumn* column);
  void ColumnsChanged();
  // The value shown at (row, column), or Null.
  Value CellValue(int row, int column) const;
  int NextVisibleColumn(int from, int step) const;

  GridDataController controller_;
  std::vector<GridColumn*> columns_;
  int focusedColumn_ = -1;
  GridOptionsView optionsView_;
  GridOptionsSelection optionsSelection_;
  GridOptionsBehavior optionsBehavior_;
  GridNavigatorSettings navigator_;
  GridOptionsData optionsData_;
  QLocale locale_;
  mutable std::uint64_t cellRequests_ = 0;
};

}  // namespace rowdesk
