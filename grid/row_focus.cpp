/*
 * Keeps the focus's tracked record indexes in step with single inserts and erases, and keeps the
 * first row in view between 0 and MaxTopRow, which comes from the RowLayout's current row count
 * and the rows that fit; each setter reports whether it changed what is shown.
 */
#include "grid/row_focus.h"

#include <algorithm>

namespace rowdesk {

void RowFocus::FollowInsertedRecord(int record) {
  ShiftForInsert(bookmarkRecord_, record);
  ShiftForInsert(targetRecord_, record);
}

void RowFocus::FollowErasedRecord(int record) {
  ShiftForErase(targetRecord_, record);
  ShiftForErase(bookmarkRecord_, record);
}

int RowFocus::BottomRowInView() const {
  if (rows_.Count() == 0) return -1;
  return std::min(topRow_ + rowsInView_ - 1, rows_.Count() - 1);
}

int RowFocus::MaxTopRow() const { return std::max(0, rows_.Count() - rowsInView_); }

bool RowFocus::SetTopRow(int row) {
  const int top = std::clamp(row, 0, MaxTopRow());
  if (top == topRow_) return false;
  topRow_ = top;
  return true;
}

bool RowFocus::SetRowsInView(int rows) {
  rows = std::max(rows, 1);
  if (rows == rowsInView_) return false;
  rowsInView_ = rows;
  ClampTopRow();
  return true;
}

void RowFocus::ClampTopRow() { topRow_ = std::clamp(topRow_, 0, MaxTopRow()); }

bool RowFocus::BringFocusIntoView() {
  int top = topRow_;
  if (focusedRow_ >= 0) {
    if (focusedRow_ < top) top = focusedRow_;
    // Example: with 10 rows in view, top 5 and focused row 20, 20 is past 14, so top becomes 11
    // and row 20 shows at the bottom.
    if (focusedRow_ > top + rowsInView_ - 1) top = focusedRow_ - rowsInView_ + 1;
  }
  top = std::clamp(top, 0, MaxTopRow());
  if (top == topRow_) return false;
  topRow_ = top;
  return true;
}

void RowFocus::ShiftForInsert(int& tracked, int record) {
  if (tracked >= record) ++tracked;
}

void RowFocus::ShiftForErase(int& tracked, int record) {
  // The record a tracked index named is gone, so tracking stops rather than naming its successor.
  if (tracked == record) {
    tracked = -1;
  } else if (tracked > record) {
    --tracked;
  }
}

}  // namespace rowdesk
