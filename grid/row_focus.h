// RowFocus: where a view's attention is. The focused row, the table's
// current record as a stored-record index (the two follow each other, the
// data controller moving one after the other), the bookmarked record, and
// the rows in view: the first row in view and how many fit. It keeps its
// numbers within the rows of a RowLayout it does not own; telling anyone of
// a change is the caller's job, so each change says whether it changed
// what is shown.
#pragma once

#include "grid/row_layout.h"

namespace rowdesk {

class RowFocus {
 public:
  // The focus over the rows of `rows`, which must outlive it.
  explicit RowFocus(const RowLayout& rows) : rows_(rows) {}
  RowFocus(const RowFocus&) = delete;
  RowFocus& operator=(const RowFocus&) = delete;

  // --- The focused row ---
  // Invariant (kept by the data controller): -1 <= Row() < the row count,
  // and Row() is -1 only while there are no rows; while there is a new row
  // it is the focused row.
  int Row() const { return focusedRow_; }
  void SetRow(int row) { focusedRow_ = row; }
  bool HasPriorRow() const { return focusedRow_ > 0; }
  bool HasNextRow() const { return focusedRow_ >= 0 && focusedRow_ + 1 < rows_.Count(); }

  // --- The table's current record, and where a focus move is heading ---
  // Invariant: -1 <= TableRecord() < the stored record count.
  int TableRecord() const { return tableRecord_; }
  void SetTableRecord(int record) { tableRecord_ = record; }
  // The record a focus move is heading for while the pending change is being
  // settled (posts and deletes shift it with the others), or -1.
  int TargetRecord() const { return targetRecord_; }
  void SetTargetRecord(int record) { targetRecord_ = record; }

  // --- The bookmark: one remembered stored record, or -1 ---
  int BookmarkRecord() const { return bookmarkRecord_; }
  // Remembers `record`; -1 (a group row, the new row) changes nothing.
  void SaveBookmark(int record) {
    if (record >= 0) bookmarkRecord_ = record;
  }

  // --- Records added and removed one at a time ---
  // The bookmark and the target follow a record stored at `record` (those
  // from there on move up one) or removed from there (the removed one is
  // dropped, those after it move down one).
  void FollowInsertedRecord(int record);
  void FollowErasedRecord(int record);
  // Forgets the focused row, the table's record and the bookmark, as when the
  // records are emptied; the rows in view stay.
  void Clear() {
    bookmarkRecord_ = -1;
    tableRecord_ = -1;
    focusedRow_ = -1;
  }

  // --- Rows in view ---
  int TopRow() const { return topRow_; }
  // How many whole rows the widget shows at once (at least 1).
  int RowsInView() const { return rowsInView_; }
  // The last row in view, or -1 without rows.
  int BottomRowInView() const;
  // The highest first row in view: the one that shows the last row at the bottom.
  int MaxTopRow() const;
  // Makes `row` the first row in view (clamped); returns whether that changed it.
  bool SetTopRow(int row);
  // Sets how many rows are in view (at least 1), the first row in view
  // clamped to the rows; returns whether the count changed.
  bool SetRowsInView(int rows);
  // Keeps the first row in view within the rows, after they changed.
  void ClampTopRow();
  void ResetTopRow() { topRow_ = 0; }
  // Scrolls just enough for the focused row to be in view; returns whether
  // the first row in view changed.
  bool BringFocusIntoView();

 private:
  // Follows a tracked record index across a record inserted or erased at `record`.
  static void ShiftForInsert(int& tracked, int record);
  static void ShiftForErase(int& tracked, int record);

  const RowLayout& rows_;
  int focusedRow_ = -1;
  int tableRecord_ = -1;
  int targetRecord_ = -1;
  int bookmarkRecord_ = -1;
  int topRow_ = 0;
  int rowsInView_ = 1;
};

}  // namespace rowdesk
