// RowLayout: the rows a view shows, in view order, worked out from the
// stored records and the arrangement (sorting, grouping and the row filter).
// With grouping, each group has a group row before its rows, and a group
// collapsed by the user hides them. While the data set inserts, the rows
// include the new row, which stands for the record being entered and is
// not stored until it is posted. A row is found again after the rows are
// rebuilt through its RowKey. The layout reads the records from a
// RecordStore it does not own, and never touches the table, the focus or
// the edit cycle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "data/value.h"
#include "grid/grid_row_list.h"
#include "grid/record_store.h"
#include "grid/row_arrangement.h"

namespace rowdesk {

class RowLayout {
 public:
  // What a row stands for, to find it again after the rows are rebuilt: a
  // data row by its record, a group row by its grouping values.
  struct RowKey {
    int record = -1;
    std::vector<Value> groupPath;  // outermost value first; empty for a data row
  };

  // The layout of the records in `store`, which must outlive it.
  explicit RowLayout(const RecordStore& store) : store_(store) {}
  RowLayout(const RowLayout&) = delete;
  RowLayout& operator=(const RowLayout&) = delete;

  // --- Rows and what they stand for (per painted cell: kept inline) ---
  int Count() const { return rows_.Count() + (newRow_ >= 0 ? 1 : 0); }
  // The stored record of a row; -1 for the new row, a group row or a row
  // out of range.
  int RecordOfRow(int row) const {
    const int listed = ListedRow(row);
    return listed >= 0 ? rows_.RecordOfRow(listed) : -1;
  }
  // The group of a row, or -1 for a data row, the new row or a row out of range.
  int GroupOfRow(int row) const {
    const int listed = ListedRow(row);
    return listed >= 0 ? rows_.GroupOfRow(listed) : -1;
  }
  // The row of a stored record, or -1 when it has none (filtered out, or
  // inside a collapsed group).
  int RowOfRecord(int record) const { return ShownRow(rows_.RowOfRecord(record)); }
  // Whether the rows are the stored records one to one, in the table's order
  // (the new row aside).
  bool FollowsTable() const { return rows_.IsIdentity(); }
  // The number of rows standing for stored records or groups (the new row
  // not counted).
  int ListedCount() const { return rows_.Count(); }

  // --- The new row ---
  // The new row's place, or -1 while nothing is inserted. Invariant:
  // NewRow() >= 0 only while the data set inserts.
  int NewRow() const { return newRow_; }
  // Shows the new row at `row` (0..ListedCount()): the rows from there on
  // move down one.
  void ShowNewRow(int row) { newRow_ = row; }
  // Drops the new row; returns the place it had.
  int DropNewRow() {
    const int place = newRow_;
    newRow_ = -1;
    return place;
  }
  // Puts the new row before the row of `record`, or after the last row when
  // that record has none; returns its place.
  int PlaceNewRowBefore(int record) {
    const int before = rows_.RowOfRecord(record);
    newRow_ = before >= 0 ? before : rows_.Count();
    return newRow_;
  }

  // --- Arrangement ---
  const RowArrangementSpec& Arrangement() const { return arrangement_; }
  // Whether the rows are sorted, grouped or filtered.
  bool Arranged() const { return !arrangement_.Identity(); }
  // Takes a new arrangement; the rows follow it from the next Arrange (or
  // TakeArranged) on. The records kept shown are let go, and the collapsed
  // groups are forgotten when the grouping columns change.
  void SetArrangement(RowArrangementSpec arrangement);
  // The view's column at `from` moved to `to` (of `columnCount`): the
  // arrangement's columns follow; the rows stay as they are.
  void MoveColumn(int from, int to, int columnCount);
  // Rebuilds the rows from the stored records and the arrangement over view
  // columns [0, columnCount): the records that meet the filter or are kept
  // shown, in order, grouped, collapsed groups hiding their rows. The new
  // row keeps its place number.
  void Arrange(int columnCount) {
    ArrangedRows arranged = BuildArrangedRows(ArrangeInputFor(columnCount));
    TakeArranged(arranged);
  }
  // Arranging in two halves, so that the work between them
  // (BuildArrangedRows) can run on another thread while the layout goes on
  // showing its rows: what the work reads, and taking what it made. The
  // records and the arrangement must stay as they were in between; the
  // ranks it worked out go to the store's cache. Afterwards `arranged`
  // holds the rows replaced, for the caller to let go of where it likes.
  ArrangeInput ArrangeInputFor(int columnCount) const;
  void TakeArranged(ArrangedRows& arranged);
  // While the rows wait for an arrangement worked out elsewhere, after the
  // records were replaced: the rows stay as they are when every record they
  // stand for is still there (the records beyond them getting no rows);
  // otherwise they become the records in the table's order.
  void FitRowsToRecords();
  // Puts the rows in the given record order, with no groups, until the rows
  // are arranged again.
  void AssignOrder(std::vector<std::uint32_t> recordOfRow);
  // A posted record keeps its row while the filter stays as it is.
  void KeepShown(int record);

  // --- Records added and removed one at a time ---
  // A record was stored at index `record`: the records kept shown from there
  // on move up one. In the table's order, InsertRow then gives it its row.
  void FollowInsertedRecord(int record);
  // Stored record `record` was removed: it is no longer kept shown, and
  // those after it move down one. In the table's order, EraseRow then takes
  // its row.
  void FollowErasedRecord(int record);
  // Patches the rows for a record stored at `record` (see
  // GridRowList::InsertRecord); `row` is its row unless the rows follow the table.
  void InsertRow(int record, int row) { rows_.InsertRecord(record, row); }
  // Patches the rows for stored record `record` removed.
  void EraseRow(int record) { rows_.EraseRecord(record); }
  // The same for arranged rows (rows that will be arranged again soon, the
  // groups shown meanwhile): a record stored at `record` gets row `row`, a
  // removed record loses its row, and the groups' records follow.
  void PatchInsertedRecord(int record, int row);
  void PatchErasedRecord(int record);
  // Records arrived at the end of the store (a load running): in the
  // table's order they get their rows at once; arranged rows stay as they
  // are, the new records without rows, until the rows are arranged again.
  void AddRecords() { rows_.AddRecords(store_.Count()); }
  // Forgets the records kept shown and the new row, as when the records are
  // emptied; the rows and their groups wait for the next arrangement.
  void Clear();

  // --- Groups ---
  int GroupingLevels() const { return groups_.Levels(); }
  // A group row's level (0 = outermost); for a data row the number of
  // grouping levels. -1 for a row out of range.
  int GroupLevelOfRow(int row) const;
  // A group row's value; Null for a data row.
  Value GroupValueOfRow(int row) const { return GroupValue(GroupOfRow(row)); }
  // The same, text and bytes cut to their first `maxBytes` bytes
  // (ValueColumn::GetPrefix): what a group row shows.
  Value GroupValuePrefixOfRow(int row, std::size_t maxBytes) const {
    return GroupValue(GroupOfRow(row), maxBytes);
  }
  // A group row's grouping column (a view column); -1 for a data row.
  int GroupColumnOfRow(int row) const;
  // How many data records a group row stands for; 0 for a data row.
  int GroupRecordCountOfRow(int row) const;
  // Whether a group row shows its rows beneath it; false for a data row.
  bool RowExpanded(int row) const;
  // The stored records a group row stands for, nested groups' included, in
  // the order their rows show in when every group is expanded; empty for a
  // data row, the new row or a row out of range.
  std::span<const std::uint32_t> RecordsOfGroupRow(int row) const;
  // The stored record at `index` (0 to GroupRecordCountOfRow(row) - 1) of
  // the records a group row stands for, in arranged order, nested groups'
  // included; -1 for a data row or an index out of range.
  int GroupRecordOfRow(int row, int index) const;
  // The grouping values of a group, outermost first.
  std::vector<Value> GroupPath(int group) const;
  // Expands or collapses the group with these grouping values and lays out
  // the rows again; the group stays so across rebuilds while the grouping
  // columns stay the same. Returns false, with nothing changed, when there
  // is no such group or it already is so.
  bool SetGroupExpanded(const std::vector<Value>& path, bool expanded);

  // --- Finding rows again ---
  RowKey KeyOfRow(int row) const;
  // The row standing for a key: its own row, or, while it lies inside a
  // collapsed group, that group's row; -1 when it has none.
  int RowOfKey(const RowKey& key) const;

  // The bytes the rows take beyond the stored records.
  std::size_t MemoryBytes() const;

 private:
  // The index into rows_ of a row, or -1 for the new row or a row out of range.
  int ListedRow(int row) const {
    if (row < 0 || row >= Count()) return -1;
    if (newRow_ >= 0) {
      if (row == newRow_) return -1;
      if (row > newRow_) return row - 1;
    }
    return row;
  }
  // The row of an index into rows_ (-1 stays -1).
  int ShownRow(int listed) const { return newRow_ >= 0 && listed >= newRow_ ? listed + 1 : listed; }
  // A group's value; of text and bytes at most `maxBytes` bytes.
  Value GroupValue(int group, std::size_t maxBytes = SIZE_MAX) const;
  // The group with these grouping values, or -1.
  int FindGroup(const std::vector<Value>& path) const;
  // The row of the outermost collapsed group holding `record`, or -1 when the
  // record is not among the arranged records or no group holding it is collapsed.
  int CollapsedRowOfRecord(int record) const;
  // Marks the groups on the collapsed list as collapsed.
  void ApplyCollapsedGroups();
  // Lays out the group rows again after an expand or collapse.
  void LayOutGroupRows();

  const RecordStore& store_;
  GridRowList rows_;
  // The new row's place among the rows, or -1.
  int newRow_ = -1;
  // Invariants: while the rows are grouped, arranged_ holds the records that
  // have rows, in arranged order, groups_ its groups and groupKeys_ the
  // grouping keys they were built by; otherwise all three are empty. The
  // rows follow arrangement_ except while a new one is being worked out.
  RowArrangementSpec arrangement_;
  GroupTree groups_;
  std::vector<std::uint32_t> arranged_;
  std::vector<ArrangementKey> groupKeys_;
  // Records posted since the rows were last arranged for a new arrangement
  // or a reload, ascending: they keep their rows even when they no longer
  // meet the filter, so that a record never vanishes under the user's hands.
  std::vector<std::uint32_t> kept_;
  // The grouping values of the groups the user collapsed; cleared when the
  // grouping columns change.
  std::vector<std::vector<Value>> collapsed_;
};

}  // namespace rowdesk
