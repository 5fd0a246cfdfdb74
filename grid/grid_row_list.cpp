/*
 * Maintains the two-way mapping between a view's rows and the record or group index each row
 * stands for. AssignIdentity switches to identity mode, where row equals record and no arrays are
 * held. AssignOrder and AssignRows load an explicit row order, build the inverse maps from it and
 * check a stop token as they go. The patch methods keep both directions in step as single records
 * are inserted, erased or appended, without a rebuild. rowOfRecord_ stores each record's row plus
 * one, so zero means the record has no row.
 */
#include "grid/grid_row_list.h"

#include <algorithm>
#include <utility>

#include "grid/record_ranking.h"

namespace rowdesk {

void GridRowList::AssignIdentity(int recordCount) {
  identity_ = true;
  // A negative count is taken as zero. Identity mode keeps count_ and recordCount_ equal.
  count_ = recordCount < 0 ? 0 : recordCount;
  recordCount_ = count_;
  recordOfRow_.clear();
  // shrink_to_fit hands the arrays' memory back, because identity mode needs none.
  recordOfRow_.shrink_to_fit();
  rowOfRecord_.clear();
  rowOfGroup_.clear();
  rowOfGroup_.shrink_to_fit();
}

void GridRowList::AddRecords(int recordCount) {
  // Only growth is handled; a count at or below the current one leaves the list unchanged.
  if (recordCount <= recordCount_) return;
  if (identity_) {
    // Each new record gets a row at the end. For example, 10 records plus AddRecords(12) gives
    // rows 10 and 11 for records 10 and 11.
    count_ = recordCount_ = recordCount;
    return;
  }
  // count_ stays the same, so the new records have no row until the rows are assigned again.
  rowOfRecord_.GrowZeroed(static_cast<std::size_t>(recordCount));
  recordCount_ = recordCount;
}

void GridRowList::AssignOrder(std::vector<std::uint32_t> recordOfRow, int recordCount,
                              const std::stop_token& stop) {
  // An order without groups is AssignRows with zero groups.
  AssignRows(std::move(recordOfRow), recordCount, 0, stop);
}

void GridRowList::AssignRows(std::vector<std::uint32_t> entries, int recordCount, int groupCount,
                             const std::stop_token& stop) {
  identity_ = false;
  recordOfRow_ = std::move(entries);
  count_ = static_cast<int>(recordOfRow_.size());
  recordCount_ = recordCount;
  // Every record starts with 0, meaning no row; only records listed in entries get one.
  rowOfRecord_.AssignZeroed(static_cast<std::size_t>(recordCount));
  // Groups with no entry (inside a collapsed group) keep -1. A negative groupCount is taken as
  // zero.
  rowOfGroup_.assign(static_cast<std::size_t>(std::max(groupCount, 0)), -1);
  for (int row = 0; row < count_; ++row) {
    // The stop token is read only every 65536 rows, at rows 0, 65536 and so on. Before throwing,
    // the list is reset to an empty identity so its invariant still holds.
    if ((row & 0xFFFF) == 0 && stop.stop_requested()) {
      AssignIdentity(0);
      throw ArrangingStopped{};
    }
    const std::uint32_t entry = recordOfRow_[static_cast<std::size_t>(row)];
    if ((entry & kGroupFlag) != 0) {
      // The low 31 bits are the group index. For example, 0x80000003 stores row for group 3.
      rowOfGroup_[entry & ~kGroupFlag] = row;
    } else {
      // Stored as row plus one. Row 0 is stored as 1, because 0 means no row.
      rowOfRecord_[entry] = static_cast<std::uint32_t>(row) + 1;
    }
  }
}

int GridRowList::RowOfRecord(int record) const {
  // A record outside [0, RecordCount()) has no row.
  if (record < 0 || record >= recordCount_) return -1;
  if (identity_) return record;
  // A stored 0 comes out as -1, no row.
  return static_cast<int>(rowOfRecord_[static_cast<std::size_t>(record)]) - 1;
}

int GridRowList::RowOfGroup(int group) const {
  if (group < 0 || static_cast<std::size_t>(group) >= rowOfGroup_.size()) return -1;
  return rowOfGroup_[static_cast<std::size_t>(group)];
}

void GridRowList::InsertRecord(int record, int row) {
  // The record index is clamped into 0..RecordCount().
  record = std::clamp(record, 0, recordCount_);
  // In identity mode the new record takes its own place as its row, so `row` is ignored and only
  // the counts grow.
  if (identity_) {
    ++count_;
    ++recordCount_;
    return;
  }
  row = std::clamp(row, 0, count_);
  const auto shiftedRecord = static_cast<std::uint32_t>(record);
  // Plain loops over flat arrays: the compiler turns them into vector code.
  // Group entries carry the flag bit and are never shifted.
  for (std::uint32_t& entry : recordOfRow_) {
    // Record indices at or after the inserted one go up by one. Group entries are at least
    // kGroupFlag and stay as they are. For example, inserting record 4 into {3, 0x80000001, 5}
    // gives {3, 0x80000001, 6}.
    entry += (entry >= shiftedRecord && entry < kGroupFlag) ? 1u : 0u;
  }
  // Rows from `row` on (stored plus one) move down one; 0 (no row) stays.
  const auto shiftedRow = static_cast<std::uint32_t>(row);
  std::uint32_t* rowOf = rowOfRecord_.data();
  // A stored value greater than `row` means a row at or after it. When inserting at row 2, stored
  // 3 (row 2) becomes 4 and stored 2 (row 1) stays. A stored 0 is never greater, so records
  // without a row keep none.
  for (std::size_t r = 0; r < rowOfRecord_.size(); ++r) rowOf[r] += rowOf[r] > shiftedRow ? 1u : 0u;
  // -1 is never at least row, which is 0 or more, so groups without a row keep -1.
  for (std::int32_t& entry : rowOfGroup_) entry += entry >= row ? 1 : 0;
  // The new entries go in only after the shifts, so they are not shifted themselves.
  recordOfRow_.insert(recordOfRow_.begin() + row, shiftedRecord);
  rowOfRecord_.Insert(static_cast<std::size_t>(record), shiftedRow + 1);
  ++count_;
  ++recordCount_;
}

void GridRowList::EraseRecord(int record) {
  // An index outside the records is ignored.
  if (record < 0 || record >= recordCount_) return;
  if (identity_) {
    --count_;
    --recordCount_;
    return;
  }
  // The row is read before the record's slot is erased.
  const int row = static_cast<int>(rowOfRecord_[static_cast<std::size_t>(record)]) - 1;
  rowOfRecord_.Erase(static_cast<std::size_t>(record));
  // A record without a row changes no row; only the later record indices shift down.
  if (row >= 0) {
    recordOfRow_.erase(recordOfRow_.begin() + row);
    // Rows after `row` (stored plus one) move up one.
    const auto erasedRow = static_cast<std::uint32_t>(row) + 1;
    std::uint32_t* rowOf = rowOfRecord_.data();
    // A stored value above row plus one means a row after the erased one, which moves up. For
    // example, when erasing row 2 (stored 3), stored 5 becomes 4.
    for (std::size_t r = 0; r < rowOfRecord_.size(); ++r)
      rowOf[r] -= rowOf[r] > erasedRow ? 1u : 0u;
    for (std::int32_t& entry : rowOfGroup_) entry -= entry > row ? 1 : 0;
    --count_;
  }
  const auto erased = static_cast<std::uint32_t>(record);
  // This runs after the record's own entry is gone, so only later records are renumbered down.
  for (std::uint32_t& entry : recordOfRow_)
    entry -= (entry > erased && entry < kGroupFlag) ? 1u : 0u;
  --recordCount_;
}

}  // namespace rowdesk
