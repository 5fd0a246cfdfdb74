// GridDataController: the view's link to its data source. It owns the four
// classes that make up what a view shows and keeps them in step with the
// table and with each other:
//   RecordStore  the view's own copy of the table's records (record_store.h);
//   RowLayout    the rows in view order, with group rows and the new row,
//                arranged from the stored records, never from the table
//                (row_layout.h);
//   RowFocus     the focused row, the table's current record, the bookmark
//                and the rows in view (row_focus.h);
//   EditCycle    the data set's edit and insert states and the cell editor
//                (edit_cycle.h).
// Beside them it keeps the selected rows (RowSelection, row_selection.h).
// It listens to the data source (DataLink): a load fills the store, a posted
// or deleted record patches store and rows without re-reading the table, and
// the focus and the table's current record follow each other. Plain C++: no
// widgets; the widget listens through Observer and lends the cell editor
// through EditorHost.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "data/data_link.h"
#include "data/dataset.h"
#include "data/value.h"
#include "data/value_column.h"
#include "grid/background_work.h"
#include "grid/edit_cycle.h"
#include "grid/record_store.h"
#include "grid/row_arrangement.h"
#include "grid/row_focus.h"
#include "grid/row_layout.h"
#include "grid/row_selection.h"

class QObject;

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
    // Arranging in the background started or ended (see Arranging).
    virtual void ArrangingChanged() {}
  };

  // The cell editor that the view's widget keeps open over the focused cell,
  // as the edit cycle needs it (see EditCycle::EditorHost).
  using EditorHost = EditCycle::EditorHost;

  GridDataController();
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
  int RecordCount() const { return store_.Count(); }
  // The stored value of a record in a view column; Null for an unbound column.
  Value GetValue(int record, int column) const { return store_.Get(record, column); }
  // The stored values of a view column, or null while it is unbound.
  const ValueColumn* ColumnValues(int column) const { return store_.Column(column); }
  // The same, shared: readable for as long as it is held.
  std::shared_ptr<const ValueColumn> SharedColumnValues(int column) const {
    return store_.SharedColumn(column);
  }
  std::size_t MemoryBytes() const;

  // --- The table's rows read in steps (DataSet::LoadMore) ---
  struct LoadStatus {
    bool loading = false;  // rows remain to be read
    bool partial = false;  // the records are only the first part of the table's
    int records = 0;       // the records there are
    double fraction = -1;  // how far reading has come, 0 to 1; negative: unknown
  };
  LoadStatus GetLoadStatus() const;
  // Ends reading with the records read so far.
  void StopLoading();

  // --- Rows (what the view shows, in view order) ---
  // The rows are the stored records that meet the row filter, ordered by the
  // grouping and sort columns; with grouping, each group has a group row
  // before its rows. While the data set inserts, the rows include the new
  // row: it stands for the record being entered, which is not stored until
  // it is posted.
  int RowCount() const { return layout_.Count(); }
  // The stored record of a row (row in [0, RowCount())); -1 for the new row
  // and for a group row.
  int RecordOfRow(int row) const { return layout_.RecordOfRow(row); }
  // The row of a stored record, or -1 when it has none (filtered out, or
  // inside a collapsed group).
  int RowOfRecord(int record) const { return layout_.RowOfRecord(record); }
  // The row of the record being inserted, or -1 while nothing is inserted.
  // Invariant: while there is a new row it is the focused row.
  int NewRow() const { return layout_.NewRow(); }
  // The value a cell shows: on the focused row while the data set edits or
  // inserts, the value being entered into the record; otherwise the stored
  // value. Null for an unbound column, a group row or a row out of range.
  Value RowValue(int row, int column) const;
  // As RowValue, with stored text and bytes cut to their first `maxBytes`
  // bytes and the rest never copied (ValueColumn::GetPrefix): what painting
  // reads, so that a cell of any size costs what a small one does; the value
  // being entered is cut the same way.
  Value RowValuePrefix(int row, int column, std::size_t maxBytes) const;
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
  const RowArrangementSpec& Arrangement() const { return layout_.Arrangement(); }
  void SetArrangement(RowArrangementSpec arrangement);
  // Whether the rows are sorted, grouped or filtered.
  bool Arranged() const { return layout_.Arranged(); }
  // The column at view index `from` moves to `to` (the view's columns have
  // moved the same way): stored values, known ranks and the arrangement
  // follow, and the rows stay as they are.
  void MoveColumn(int from, int to);
  // One record for each distinct stored value of a column, in the order of
  // the values (Null first), over every stored record whether or not it has
  // a row. Empty for a column out of range.
  std::vector<std::uint32_t> DistinctValueRecords(int column) const;

  // --- Arranging in the background ---
  // Rows of this many records or more are arranged on a thread of their own
  // (sorting, grouping, filtering, a refresh of arranged rows, a posted
  // record in arranged rows): until that work ends, the rows shown are the
  // previous ones, patched for records inserted or deleted, and the view
  // stays usable. Fewer records are arranged at once. While the work runs
  // the data set reads no further rows (HoldLoading); a change of the
  // table's values stops the work before it is made, and the rows are then
  // arranged again; so does a new arrangement. When the work ends the new
  // rows take the place of the old on the message loop, and the focus stays
  // on the record or group row it was on (as SetArrangement keeps it).
  static constexpr int kBackgroundArrangingFrom = 200000;
  int BackgroundArrangingFrom() const { return backgroundFrom_; }
  // 0 arranges every arrangement in the background (for tests).
  void SetBackgroundArrangingFrom(int records) { backgroundFrom_ = records; }
  // Whether rows are being arranged in the background.
  bool Arranging() const { return arranging_.Running(); }
  // How long the running arrangement has been at work; zero when none runs.
  std::chrono::steady_clock::duration ArrangingTime() const { return arranging_.Age(); }

  // The filter drop-down's value list (DistinctValueRecords) of many
  // records is worked out in the background as an arrangement is, from
  // the column's ranks (known ones, else ranks made for it and let go);
  // the list is kept.
  // Whether DistinctValueRecords(column) answers at once: few records, or
  // the column's list is known (known ranks still take a pass over every
  // record, which is made in the background too).
  bool ValueListReady(int column) const;
  // Works out the column's ranks in the background and calls `ready` on the
  // message loop once they are known (at once when ValueListReady). A new
  // call replaces the one waiting; a change of the table's values, a reload
  // or a column move drops it, `ready` never being called then.
  void PrepareValueList(int column, std::function<void()> ready);
  // Whether a value list's ranks are being worked out.
  bool ReadingValues() const { return readingValues_.Running(); }

  // Forgets the ranks kept for sorting, grouping and value lists; they are
  // worked out again when next needed (the rows stay as they are). Frees
  // memory, and lets a measurement start from freshly loaded records.
  void DropCachedRanks() { store_.DropRanks(); }

  // --- Row kinds and groups ---
  RowKind KindOfRow(int row) const {
    return layout_.GroupOfRow(row) >= 0 ? RowKind::Group : RowKind::Data;
  }
  // The number of grouping levels.
  int GroupingLevels() const { return layout_.GroupingLevels(); }
  // A group row's level (0 = outermost); for a data row the number of
  // grouping levels (its indent). -1 for a row out of range.
  int GroupLevelOfRow(int row) const { return layout_.GroupLevelOfRow(row); }
  // A group row's value (the value of its grouping column that its records
  // share); Null for a data row.
  Value GroupValueOfRow(int row) const { return layout_.GroupValueOfRow(row); }
  // The same, text and bytes cut to their first `maxBytes` bytes.
  Value GroupValuePrefixOfRow(int row, std::size_t maxBytes) const {
    return layout_.GroupValuePrefixOfRow(row, maxBytes);
  }
  // A group row's grouping column (a view column); -1 for a data row.
  int GroupColumnOfRow(int row) const { return layout_.GroupColumnOfRow(row); }
  // How many data records a group row stands for (those that meet the
  // filter, nested groups' included); 0 for a data row.
  int GroupRecordCountOfRow(int row) const { return layout_.GroupRecordCountOfRow(row); }
  // Whether a group row shows its rows beneath it; false for a data row.
  // Groups start expanded; a group collapsed by the user stays collapsed
  // across rebuilds of the rows as long as the grouping columns stay the same.
  bool RowExpanded(int row) const { return layout_.RowExpanded(row); }
  // The stored records the rows stand for, in row order: each data row's
  // record and, for a collapsed group row, every record of the group
  // (nested groups' included) in the order they show in when expanded. An
  // expanded group row gives none of its own (its rows follow it), nor does
  // the new row of a record being inserted. What an export of the view
  // writes.
  std::vector<std::uint32_t> RecordsInRowOrder() const;
  // Expands or collapses a group row (a data row is ignored). A pending
  // change is settled first (its errors propagate, nothing changed). When
  // the focused row is among the rows that hide, the group row takes the
  // focus and the table does not move.
  void SetRowExpanded(int row, bool expanded);
  // The stored record at `index` (0 to GroupRecordCountOfRow(row) - 1) of
  // the records a group row stands for, in arranged order; -1 for a data
  // row or an index out of range. Lets a search look into collapsed groups.
  int GroupRecordOfRow(int row, int index) const { return layout_.GroupRecordOfRow(row, index); }
  // A stored record's value in a view column, text and bytes cut to their
  // first `maxBytes` bytes (the stored value, whatever the edit cycle holds).
  Value RecordValuePrefix(int record, int column, std::size_t maxBytes) const {
    return store_.GetPrefix(record, column, maxBytes);
  }
  // Gives a stored record a row of its own by expanding the collapsed groups
  // that hold it, outermost first (each as SetRowExpanded: a pending change
  // is settled first, its errors propagate); returns the record's row, or
  // -1 when it has none (the filter hides it). The focus is not moved to it.
  int RevealRecord(int record);

  // --- Focus ---
  int FocusedRow() const { return focus_.Row(); }
  // The focused row's stored record, or -1 (also for a group row).
  int FocusedRecord() const;
  // The table's current record as a stored-record index, or -1.
  int TableCurrentRecord() const { return focus_.TableRecord(); }
  bool HasPriorRow() const { return focus_.HasPriorRow(); }
  bool HasNextRow() const { return focus_.HasNextRow(); }
  // Focuses a row (clamped to the rows) and moves the table's current record
  // to its record; a group row takes the focus without moving the table.
  // A pending change of the focused row is settled first (see
  // EndEdit); the target is the row the caller saw, followed to where it is
  // once a new row has been dropped or posted. Errors of the settling or of
  // the move propagate; the focus then stays where it was.
  void SetFocusedRow(int row);
  void GotoFirst() { SetFocusedRow(0); }
  void GotoPrior() {
    if (HasPriorRow()) SetFocusedRow(focus_.Row() - 1);
  }
  void GotoNext() {
    if (HasNextRow()) SetFocusedRow(focus_.Row() + 1);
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
  bool BookmarkSet() const { return focus_.BookmarkRecord() >= 0; }
  // The bookmarked stored record, or -1.
  int BookmarkRecord() const { return focus_.BookmarkRecord(); }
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

  // --- Selected rows (row_selection.h) ---
  // The selection is a set of stored records: it follows them through
  // sorting, grouping and posts, loses a record that is deleted, and is
  // emptied when the records are read again (a reload, a refresh, new
  // columns) and when the row filter changes (rows the user no longer sees
  // would stay selected). Group rows and the new row are never selected.
  // Changing the selection never moves the focus and never touches the
  // edit cycle: the widget moves the focus first and changes the selection
  // once the move succeeded, so a refused move leaves it as it was. Each
  // change tells the observers that the content changed.
  const RowSelection& Selection() const { return selection_; }
  bool RowSelected(int row) const { return selection_.RowSelected(selectionRows_, row); }
  // The anchor a Shift move from the focused row starts from.
  RowSelection::Anchor FocusedAnchor() const {
    return RowSelection::AnchorAt(selectionRows_, focus_.Row());
  }
  void ClearSelection();
  void SelectOnlyRow(int row);
  void ToggleRowSelected(int row);
  // Selects the rows from the selection's anchor (`start` when it has none)
  // to `row`, in place of the selection or added to it (see RowSelection).
  void SelectRowsTo(int row, const RowSelection::Anchor& start, bool add);
  // The selected rows, in view order (selected records without a row left out).
  std::vector<int> SelectedRows() const;

  // --- Rows in view ---
  int TopRow() const { return focus_.TopRow(); }
  // Scrolls so that row is the first row in view (clamped).
  void SetTopRow(int row);
  // How many whole rows the widget shows at once (at least 1).
  int RowsInView() const { return focus_.RowsInView(); }
  void SetRowsInView(int rows);
  // The last row in view, or -1 without rows.
  int BottomRowInView() const { return focus_.BottomRowInView(); }
  // Scrolls just enough for the focused row to be in view.
  void MakeFocusedRowVisible();

  // --- The edit cycle ---
  // The data set's state; dsInactive without a data set.
  DataSetState State() const { return edit_.State(); }
  // Whether the data set edits or inserts a record (a pending change).
  bool Editing() const { return edit_.Editing(); }
  // Whether the data set can change records (open and modifiable).
  bool CanModify() const { return edit_.CanModify(); }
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
  void SetEditorHost(EditorHost* host) { edit_.SetEditorHost(host); }
  EditorHost* GetEditorHost() const { return edit_.GetEditorHost(); }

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
  using RowKey = RowLayout::RowKey;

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
  void RowsArrived(int count);
  void ShowNewRow();
  void DropNewRow();
  void BindColumns();
  void UnbindColumns();
  void ClearRecords();
  void LoadRecords();
  // The group of a row, or -1 for a data row.
  int GroupOfRow(int row) const { return layout_.GroupOfRow(row); }
  // Rebuilds the rows from the stored records and the arrangement (no focus
  // change), at once or, for many records, in the background (the rows
  // then stay as they are until the work ends). A running arrangement is
  // stopped first.
  void ArrangeRows();
  // Stops the arrangement running in the background, if any, and waits for
  // its thread; lets the data set's loading go on.
  void StopArranging();
  // On the message loop once a background arrangement has ended: takes its
  // rows and restores the focus.
  void FinishArranging();
  // On the message loop after a change of the table's values stopped an
  // arrangement: arranges again unless that happened meanwhile.
  void ResumeArranging();
  // Stops the work on a value list's ranks, if any, and drops its call.
  void StopReadingValues();
  // On the message loop once that work has ended: keeps the ranks, then calls.
  void FinishReadingValues();
  void NotifyArrangingChanged();
  // Where the table's values have just changed: no work in the background
  // reads them (the invariant kept by arranging_ and readingValues_).
  void AssertNoWorkReadsTheValues() const;
  // After the rows were rebuilt: focuses the row of `wanted` (or the group
  // row standing for it, else the row of the table's current record, else
  // the first row); a data row focused there takes the table with it when
  // the table browses. Brings the focus into view.
  void FocusAfterArranging(const RowKey& wanted);
  // Moves the table's current record to a stored record by MoveBy (the
  // table browses); returns whether the table is now there.
  bool MoveTableTo(int record);
  // Focuses the row of the table's current record without moving the table.
  void SyncFocusWithTable();
  void FocusRowQuietly(int row);
  void NotifyRowsChanged();
  void NotifyFocusChanged();
  void NotifyContentChanged();

  DataSource* dataSource_ = nullptr;
  std::vector<GridColumn*> columns_;

  // The four, each built over the one before it. Invariants: the store has one
  // value column entry per view column; the focus stays within the layout's
  // rows (see RowFocus) and the table's record within the stored records;
  // the layout has a new row only while the data set is in dsInsert, and
  // then the focused row is the new row; the edit cycle works on
  // dataSource_ (both are set together).
  RecordStore store_;
  RowLayout layout_{store_};
  RowFocus focus_{layout_};
  EditCycle edit_;

  // The arrangement at work in the background, and the same for the ranks
  // of a value list, with the call waiting for them. Invariant: while work
  // runs, the table's values stay as they were when it started.
  BackgroundWork arranging_{[this] { FinishArranging(); }};
  BackgroundWork readingValues_{[this] { FinishReadingValues(); }};
  std::function<void()> valuesReady_;
  int backgroundFrom_ = kBackgroundArrangingFrom;
  // A change of the table's values stopped an arrangement that has not been
  // started again yet.
  bool resumeArranging_ = false;
  // Lets go of the rows a background arrangement replaced: freeing the
  // memory of millions of rows would hold the message loop up for a frame.
  std::jthread disposer_;
  // Lives on the thread that made the controller (the message loop's): an
  // arrangement stopped by a change of the table's values is started again
  // through it.
  std::unique_ptr<QObject> mailbox_;

  bool loading_ = false;   // LoadRecords is under way
  int arrangedCount_ = 0;  // the records there were when the rows were last arranged
  bool locating_ = false;  // this controller is moving the table

  // The rows as the selection reads them: the layout's rows now.
  class SelectionRows final : public RowSelection::Rows {
   public:
    explicit SelectionRows(const RowLayout& layout) : layout_(layout) {}
    int Count() const override { return layout_.Count(); }
    int RecordOfRow(int row) const override { return layout_.RecordOfRow(row); }
    int RowOfRecord(int record) const override { return layout_.RowOfRecord(record); }
    bool InRecordOrder() const override { return layout_.FollowsTable() && layout_.NewRow() < 0; }

   private:
    const RowLayout& layout_;
  };
  // Invariant: the selection holds stored-record indexes below the record
  // count; it follows every record stored or erased one at a time, and is
  // emptied whenever the records are replaced as a whole.
  RowSelection selection_;
  SelectionRows selectionRows_{layout_};

  std::vector<Observer*> observers_;
};

}  // namespace rowdesk
