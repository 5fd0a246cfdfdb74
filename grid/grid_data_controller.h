// GridDataController: the view's link to its data source and its own copy of
// the table's records. It holds one compact value column per view column,
// the rows shown (a separate list mapping rows to records or groups), the
// arrangement of the rows (sorting, grouping and the row filter, worked out
// from the stored records, never from the table), the focused row, the
// table's current record as a stored-record index, the rows in view, and the
// edit cycle: the new row of a record being inserted, settling a pending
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
#include "grid/row_arrangement.h"

namespace rowdesk {

// What a row stands for: one stored record (or the record being inserted),
// or a group of records with the same grouping values.
enum class RowKind { Data, Group };

class DataSet;
class DataSource;
class Field;
class GridColumn;

class GridDataController : public DataLink {
 public:
  using RowKind = rowdesk::RowKind;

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
  // The rows are the stored records that meet the row filter, ordered by the
  // grouping and sort columns; with grouping, each group has a group row
  // before its rows. While the data set inserts, the rows include the new
  // row: it stands for the record being entered, which is not stored until
  // it is posted.
  int RowCount() const { return rows_.Count() + (newRow_ >= 0 ? 1 : 0); }
  // The stored record of a row (row in [0, RowCount())); -1 for the new row
  // and for a group row.
  int RecordOfRow(int row) const {
    const int listed = ListedRow(row);
    return listed >= 0 ? rows_.RecordOfRow(listed) : -1;
  }
  // The row of a stored record, or -1 when it has none (filtered out, or
  // inside a collapsed group).
  int RowOfRecord(int record) const { return ShownRow(rows_.RowOfRecord(record)); }
  // The row of the record being inserted, or -1 while nothing is inserted.
  // Invariant: while there is a new row it is the focused row.
  int NewRow() const { return newRow_; }
  // The value a cell shows: on the focused row while the data set edits or
  // inserts, the value being entered into the record; otherwise the stored
  // value. Null for an unbound column, a group row or a row out of range.
  Value RowValue(int row, int column) const;
  // Puts the rows in the given record order, with no groups, until the rows
  // are arranged again (a reload, a new arrangement, a patch while arranged);
  // the focus stays on the table's current record when it has a row, and a
  // new row being inserted keeps standing before that record.
  void ApplyRowOrder(std::vector<std::uint32_t> recordOfRow);

  // --- Arrangement: sorting, grouping, filtering ---
  // The arrangement the rows follow. Setting it settles nothing (the view
  // ends a pending change first), rebuilds the rows from the stored records
  // and keeps the focus on the same record or group row when it still has a
  // row (else the outermost collapsed group holding the record, else the
  // first row, the table following to a data row), then brings it into view.
  const RowArrangementSpec& Arrangement() const { return arrangement_; }
  void SetArrangement(RowArrangementSpec arrangement);
  // Whether the rows are sorted, grouped or filtered.
  bool Arranged() const { return !arrangement_.Identity(); }
  // The column at view index `from` moves to `to` (the view's columns have
  // moved the same way): stored values, known ranks and the arrangement
  // follow, and the rows stay as they are.
  void MoveColumn(int from, int to);
  // One record for each distinct stored value of a column, in the order of
  // the values (Null first), over every stored record whether or not it has
  // a row. Empty for a column out of range.
  std::vector<std::uint32_t> DistinctValueRecords(int column) const;
  // Forgets the ranks kept for sorting, grouping and value lists; they are
  // worked out again when next needed (the rows stay as they are). Frees
  // memory, and lets a measurement start from freshly loaded records.
  void DropCachedRanks() { ranks_.InvalidateAll(); }

  // --- Row kinds and groups ---
  RowKind KindOfRow(int row) const {
    const int listed = ListedRow(row);
    return listed >= 0 && rows_.GroupOfRow(listed) >= 0 ? RowKind::Group : RowKind::Data;
  }
  // The number of grouping levels.
  int GroupingLevels() const { return groups_.Levels(); }
  // A group row's level (0 = outermost); for a data row the number of
  // grouping levels (its indent). -1 for a row out of range.
  int GroupLevelOfRow(int row) const;
  // A group row's value (the value of its grouping column that its records
  // share); Null for a data row.
  Value GroupValueOfRow(int row) const;
  // A group row's grouping column (a view column); -1 for a data row.
  int GroupColumnOfRow(int row) const;
  // How many data records a group row stands for (those that meet the
  // filter, nested groups' included); 0 for a data row.
  int GroupRecordCountOfRow(int row) const;
  // Whether a group row shows its rows beneath it; false for a data row.
  // Groups start expanded; a group collapsed by the user stays collapsed
  // across rebuilds of the rows as long as the grouping columns stay the same.
  bool RowExpanded(int row) const;
  // Expands or collapses a group row (a data row is ignored). A pending
  // change is settled first (its errors propagate, nothing changed). When
  // the focused row is among the rows that hide, the group row takes the
  // focus and the table does not move.
  void SetRowExpanded(int row, bool expanded);

  // --- Focus ---
  int FocusedRow() const { return focusedRow_; }
  // The focused row's stored record, or -1 (also for a group row).
  int FocusedRecord() const;
  // The table's current record as a stored-record index, or -1.
  int TableCurrentRecord() const { return tableCurrentRecord_; }
  bool HasPriorRow() const { return focusedRow_ > 0; }
  bool HasNextRow() const { return focusedRow_ >= 0 && focusedRow_ + 1 < RowCount(); }
  // Focuses a row (clamped to the rows) and moves the table's current record
  // to its record; a group row takes the focus without moving the table.
  // A pending change of the focused row is settled first (see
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

  // --- Bookmark: one remembered record ---
  // The bookmark follows its record through posts, inserts and the
  // arrangement; it is dropped when its record is deleted and when the
  // records are read again (a refresh), since the re-read rows need not be
  // the records that were remembered.
  bool BookmarkSet() const { return bookmarkRecord_ >= 0; }
  // The bookmarked stored record, or -1.
  int BookmarkRecord() const { return bookmarkRecord_; }
  // Remembers the focused row's record. On a group row or the new row of a
  // record being inserted (no stored record yet) nothing changes.
  void SaveBookmark();
  // Focuses the bookmarked record's row, as SetFocusedRow does (a pending
  // change is settled first). A record inside a collapsed group brings the
  // focus to the group's row; a record that has no row (the filter hides
  // it) leaves the focus where it is, and the bookmark stays for when the
  // record shows again. Returns whether the focus moved to the record's row
  // (or its group's).
  bool GotoBookmark();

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
  // The same, with the new record after the last one (the data set's Append).
  void AppendRecord();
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

  // Reads every record of the data set again (see LoadRecords). The
  // arrangement, the collapsed groups and a focused group row survive it.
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

  // What a row stands for, to find it again after the rows are rebuilt: a
  // data row by its record, a group row by its grouping values.
  struct RowKey {
    int record = -1;
    std::vector<Value> groupPath;  // outermost value first; empty for a data row
  };
  RowKey KeyOfRow(int row) const;
  // The row standing for a key: its own row, or, while it lies inside a
  // collapsed group, that group's row; -1 when it has none.
  int RowOfKey(const RowKey& key) const;
  // The index into rows_ of a row, or -1 for the new row or a row out of range.
  int ListedRow(int row) const {
    if (row < 0 || row >= RowCount()) return -1;
    if (newRow_ >= 0) {
      if (row == newRow_) return -1;
      if (row > newRow_) return row - 1;
    }
    return row;
  }
  // The row of an index into rows_ (-1 stays -1).
  int ShownRow(int listed) const { return newRow_ >= 0 && listed >= newRow_ ? listed + 1 : listed; }
  // The group of a row, or -1 for a data row.
  int GroupOfRow(int row) const {
    const int listed = ListedRow(row);
    return listed >= 0 ? rows_.GroupOfRow(listed) : -1;
  }
  Value GroupValue(int group) const;
  std::vector<Value> GroupPath(int group) const;
  // The group with these grouping values, or -1.
  int FindGroup(const std::vector<Value>& path) const;
  // The row of the outermost collapsed group holding `record`, or -1 when the
  // record is not among the arranged records or no group holding it is collapsed.
  int CollapsedRowOfRecord(int record) const;

  // Rebuilds the rows from the stored records and the arrangement (no focus
  // change): the records that meet the filter or are kept, in order, grouped.
  void ArrangeRows();
  // Lays out the group rows again after an expand or collapse.
  void LayOutGroupRows();
  // After the rows were rebuilt: focuses the row of `wanted` (or the group
  // row standing for it, else the row of the table's current record, else
  // the first row); a data row focused there takes the table with it when
  // the table browses. Brings the focus into view.
  void FocusAfterArranging(const RowKey& wanted);
  // Moves the table's current record to a stored record by MoveBy (the
  // table browses); returns whether the table is now there.
  bool MoveTableTo(int record);
  // A posted record keeps its row while the filter stays as it is.
  void KeepShown(int record);
  // Marks the groups on the collapsed list as collapsed.
  void ApplyCollapsedGroups();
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
  // The bookmarked stored record, or -1. Invariant: < recordCount_.
  int bookmarkRecord_ = -1;

  // Arrangement. Invariants: ranks_ has one entry per column and knows only
  // ranks of the current stored values; while grouped, arranged_ holds the
  // records that have rows, in arranged order, and groups_ its groups.
  RowArrangementSpec arrangement_;
  mutable ColumnRankCache ranks_;  // a cache: filling it changes nothing shown
  GroupTree groups_;
  std::vector<std::uint32_t> arranged_;
  // Records posted since the rows were last arranged for a new arrangement
  // or a reload, ascending: they keep their rows even when they no longer
  // meet the filter, so that a record never vanishes under the user's hands.
  std::vector<std::uint32_t> kept_;
  // The grouping values of the groups the user collapsed; cleared when the
  // grouping columns change.
  std::vector<std::vector<Value>> collapsed_;

  std::vector<Observer*> observers_;
};

}  // namespace rowdesk
