// GridDataController: the view's link to its data source and its own copy of
// the table's records. It holds one compact value column per view column,
// the rows shown (a separate list mapping rows to records), the focused row,
// the table's current record as a stored-record index, and the rows in view.
// Plain C++: no widgets; the widget listens through Observer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/data_link.h"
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
  int RowCount() const { return rows_.Count(); }
  int RecordOfRow(int row) const { return rows_.RecordOfRow(row); }
  int RowOfRecord(int record) const { return rows_.RowOfRecord(record); }
  // Puts the rows in the given record order (sorting, grouping and filtering
  // use this); the focus stays on the table's current record when it has a row.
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
  // to its record. Database errors of the move propagate; the focus then
  // stays where it was.
  void SetFocusedRow(int row);
  void GotoFirst() { SetFocusedRow(0); }
  void GotoPrior() {
    if (HasPriorRow()) SetFocusedRow(focusedRow_ - 1);
  }
  void GotoNext() {
    if (HasNextRow()) SetFocusedRow(focusedRow_ + 1);
  }
  void GotoLast() { SetFocusedRow(RowCount() - 1); }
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

  // Reads every record of the data set again (see LoadRecords).
  void Reload() { LoadRecords(); }
  // Whether a load (or a move of the table this controller started) is under way.
  bool Busy() const { return loading_ || locating_; }

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  void DataEventReceived(DataEvent event, std::int64_t info, Field* field) override;
  void DataSourceDestroyed(DataSource* source) override;

 protected:
  // Called before the focus leaves the focused row for another one; the place
  // where an edit in progress is ended.
  virtual void BeforeFocusedRowChange() {}

 private:
  void ActiveChanged();
  void DataSetChanged();
  void DataSetScrolled(int distance);
  void BindColumns();
  void UnbindColumns();
  void ClearRecords();
  void LoadRecords();
  void CancelPendingEdit(DataSet& dataSet);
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

  std::vector<Observer*> observers_;
};

}  // namespace rowdesk
