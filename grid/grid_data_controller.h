// GridDataController: the view's link to its data source and its own copy of
// the table's records. It holds one compact value column per view column,
// the rows shown (a separate list mapping rows to records), the focused row,
// the table's current record as a stored-record index, the rows in view, and
// the edit cycle: the new row of a record being inserted, settling a pending
// change before the focus leaves its row, and keeping the stored records in
// step with each posted or deleted record without re-reading the table.
// Plain C++: no widgets; the widget listens through Observer and lends the
// cell editor through EditorHost.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/data_link.h"
#include "data/dataset.h"
#include "data/value.h"
#include "data/value_column.h"
#include "grid/grid_row_list.h"

namespace rowdesk {

class DataSet;
class DataSource;
class Field;
class GridColumn;

class GridDataController : public DataLink {
 public:
  // Told about every change a view's widget must show.
  class Observer {
   public:
    virtual ~Observer() = default;
    // The records or rows were replaced as a whole (loaded, cleared).
    virtual void RowsChanged() = 0;
    // The focused row or the first row in view changed.
    virtual void FocusChanged() = 0;
    // The data set's state or a record's values changed: repaint.
    virtual void ContentChanged() = 0;
    // The controller is going away; drop every reference to it.
    virtual void ControllerDestroyed(GridDataController* controller) = 0;
  };

  // The cell editor that the view's widget keeps open over the focused cell,
  // as the edit cycle needs it.
  class EditorHost {
   public:
    virtual ~EditorHost() = default;
    // Writes an open editor's value into its field when it was changed, then
    // closes the editor. When writing raises, the editor stays open, marked in
    // error, and the error propagates.
    virtual void AcceptEditor() = 0;
    // Closes an open editor without writing its value.
    virtual void DiscardEditor() = 0;
  };

  GridDataController() = default;
  ~GridDataController() override;
  GridDataController(const GridDataController&) = delete;
  GridDataController& operator=(const GridDataController&) = delete;

  // The data source whose data set the view shows. Linking to an open data
  // set binds the columns and loads at once; null unlinks and clears.
  DataSource* GetDataSource() const { return dataSource_; }
  void SetDataSource(DataSource* source);
  // The data source's data set, or null.
  DataSet* GetDataSet() const;
  // Whether the data set is open.
  bool Active() const;

  // The view's columns, in view order; one stored value column each.
  const std::vector<GridColumn*>& Columns() const { return columns_; }
  // Replaces the column list; rebinds and reloads when the data set is open.
  void SetColumns(std::vector<GridColumn*> columns);

  // --- Stored records (indexes follow the table's order at load time) ---
  int RecordCount() const { return recordCount_; }
  // The stored value of a record in a view column; Null for an unbound column.
  Value GetValue(int record, int column) const;
  // The stored values of a view column, or null while it is unbound.
  const ValueColumn* ColumnValues(int column) const;
  std::size_t MemoryBytes() const;

  // --- Rows (what the view shows, in view order) ---
  // While the data set inserts, the rows include the new row: it stands for
  // the record being entered, which is not stored until it is posted.
  int RowCount() const { return rows_.Count() + (newRow_ >= 0 ? 1 : 0); }
  // The stored record of a row (row in [0, RowCount())); -1 for the new row.
  int RecordOfRow(int row) const {
    if (newRow_ >= 0) {
      if (row == newRow_) return -1;
      if (row > newRow_) --row;
    }
    return rows_.RecordOfRow(row);
  }
  // The row of a stored record, or -1 when it has none.
  int RowOfRecord(int record) const {
    const int row = rows_.RowOfRecord(record);
    return newRow_ >= 0 && row >= newRow_ ? row + 1 : row;
  }
  // The row of the record being inserted, or -1 while nothing is inserted.
  // Invariant: while there is a new row it is the focused row.
  int NewRow() const { return newRow_; }
  // The value a cell shows: on the focused row while the data set edits or
  // inserts, the value being entered into the record; otherwise the stored
  // value. Null for an unbound column or a row out of range.
  Value RowValue(int row, int column) const;
  // Puts the rows in the given record order (sorting, grouping and filtering
  // use this); the focus stays on the table's current record when it has a
  // row, and a new row being inserted keeps standing before that record.
  void ApplyRowOrder(std::vector<std::uint32_t> recordOfRow);

  // --- Focus ---
  int FocusedRow() const { return focusedRow_; }
  // The focused row's stored record, or -1.
  int FocusedRecord() const;
  // The table's current record as a stored-record index, or -1.
  int TableCurrentRecord() const { return tableCurrentRecord_; }
  bool HasPriorRow() const { return focusedRow_ > 0; }
  bool HasNextRow() const { return focusedRow_ >= 0 && focusedRow_ + 1 < RowCount(); }
  // Focuses a row (clamped to the rows) and moves the table's current record
  // to its record. A pending change of the focused row is settled first (see
  // EndEdit); the target is the row the caller saw, followed to where it is
  // once a new row has been dropped or posted. Errors of the settling or of
  // the move propagate; the focus then stays where it was.
  void SetFocusedRow(int row);
  void GotoFirst() { SetFocusedRow(0); }
  void GotoPrior() {
    if (HasPriorRow()) SetFocusedRow(focusedRow_ - 1);
  }
  void GotoNext() {
    if (HasNextRow()) SetFocusedRow(focusedRow_ + 1);
  }
  void GotoLast() { SetFocusedRow(RowCount() - 1); }
  // The Down key: the next row; on the last row the pending change is
  // settled all the same, no record is added and the focus stays.
  void MoveDown();
  // Page moves: focus the top (bottom) row in view; when it already has the
  // focus, scroll up (down) by the rows in view first and focus the new top
  // (bottom) row.
  void GotoPriorPage();
  void GotoNextPage();

  // --- Rows in view ---
  int TopRow() const { return topRow_; }
  // Scrolls so that row is the first row in view (clamped).
  void SetTopRow(int row);
  // How many whole rows the widget shows at once (at least 1).
  int RowsInView() const { return rowsInView_; }
  void SetRowsInView(int rows);
  // The last row in view, or -1 without rows.
  int BottomRowInView() const;
  // Scrolls just enough for the focused row to be in view.
  void MakeFocusedRowVisible();

  // --- The edit cycle ---
  // The data set's state; dsInactive without a data set.
  DataSetState State() const;
  // Whether the data set edits or inserts a record (a pending change).
  bool Editing() const;
  // Whether the data set can change records (open and modifiable).
  bool CanModify() const;
  // Asked before the cell editor of a field changes its content for the first
  // time: true when the field may be changed, the data set having been put
  // into its edit state through the data source (its AutoEdit) unless it
  // already edits or inserts. False, with nothing changed, for a closed or
  // unmodifiable data set or field. Errors of Edit propagate.
  bool BeginFieldChange(const Field* field);
  // Settles a pending change as leaving its row does: the open editor's value
  // is written, then the record is posted when modified and cancelled (a new
  // row dropped) when not. Errors propagate with the change kept.
  void EndEdit();
  // Starts a new record before the focused one: the pending change is
  // settled, then the data set inserts, and a new empty row takes the focused
  // row's place and the focus.
  void InsertRecord();
  // Deletes the focused record without asking: an open editor is closed
  // without writing, a new row is dropped, a stored record is deleted from
  // the table; a neighbouring row takes the focus.
  void DeleteFocusedRecord();
  // Puts the focused record into the data set's edit state.
  void EditFocused();
  // Posts the pending change (the open editor's value written first).
  void PostEdit();
  // Drops the pending change: the editor closes without writing, the record
  // gets its stored values back, and a new row is removed; the focus stays at
  // the same row position, or the last row when that position is gone.
  void CancelEdit();
  // The widget whose cell editor the edit cycle writes and closes; null for none.
  void SetEditorHost(EditorHost* host) { editorHost_ = host; }
  EditorHost* GetEditorHost() const { return editorHost_; }

  // Reads every record of the data set again (see LoadRecords).
  void Reload() { LoadRecords(); }
  // Whether a load (or a move of the table this controller started) is under way.
  bool Busy() const { return loading_ || locating_; }

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  void DataEventReceived(DataEvent event, std::int64_t info, Field* field) override;
  void DataSourceDestroyed(DataSource* source) override;

 protected:
  // Called before the focus leaves the focused row for another one: ends an
  // edit in progress (EndEdit).
  virtual void BeforeFocusedRowChange();

 private:
  void ActiveChanged();
  void DataSetChanged();
  void DataSetScrolled(int distance);
  // Follows the data set into its new state: a new row appears when it starts
  // inserting and goes when the insert ends without a post; an editor left
  // open when the pending change ends is closed.
  void StateChanged();
  // One record was written or deleted at a table position (see DataEvent).
  void RecordUpdated(int position);
  void RecordInserted(int position);
  void RecordDeleted(int position);
  void ShowNewRow();
  void DropNewRow();
  // Re-reads a stored record from the data set's current record.
  void ReadCurrentInto(int record, bool insert);
  void BindColumns();
  void UnbindColumns();
  void ClearRecords();
  void LoadRecords();
  void CancelPendingEdit(DataSet& dataSet);
  // Follows a tracked record index across a record inserted or erased at `record`.
  static void ShiftForInsert(int& tracked, int record);
  static void ShiftForErase(int& tracked, int record);
  void RebuildRows();
  // Focuses the row of the table's current record without moving the table.
  void SyncFocusWithTable();
  void FocusRowQuietly(int row);
  int MaxTopRow() const;
  void NotifyRowsChanged();
  void NotifyFocusChanged();
  void NotifyContentChanged();

  DataSource* dataSource_ = nullptr;
  std::vector<GridColumn*> columns_;

  // Storage. Invariant: values_ has one entry per column; an entry is null
  // when its column was unbound at the last load, else it holds exactly
  // recordCount_ values.
  std::vector<std::unique_ptr<ValueColumn>> values_;
  int recordCount_ = 0;
  GridRowList rows_;

  // Invariant: -1 <= focusedRow_ < RowCount(), and focusedRow_ is -1 only
  // while there are no rows; -1 <= tableCurrentRecord_ < recordCount_.
  int focusedRow_ = -1;
  int tableCurrentRecord_ = -1;
  int topRow_ = 0;
  int rowsInView_ = 1;
  bool loading_ = false;   // LoadRecords is under way
  bool locating_ = false;  // this controller is moving the table

  // The new row's place among the rows, or -1. Invariant: newRow_ >= 0 only
  // while the data set is in dsInsert, and then focusedRow_ == newRow_.
  int newRow_ = -1;
  // The record a focus move is heading for while the pending change is being
  // settled (posts and deletes shift it with the others), or -1.
  int targetRecord_ = -1;
  // The data set's state as last seen, to tell where a state change came from.
  DataSetState seenState_ = DataSetState::dsInactive;
  EditorHost* editorHost_ = nullptr;

  std::vector<Observer*> observers_;
};

}  // namespace rowdesk
