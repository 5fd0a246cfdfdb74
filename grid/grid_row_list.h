// GridRowList: the rows a view shows, each standing for one stored record (a
// data row) or for one group of records (a group row). Kept apart from the
// records themselves, so that ordering, grouping or leaving out rows never
// moves a record: a data row's record index stays its place in the table.
// While the rows follow the records one to one (the table's order) the list
// holds no per-row memory at all.
#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "data/large_block_allocator.h"

namespace rowdesk {

class GridRowList {
 public:
  // An entry of AssignRows with this bit set stands for a group row; the
  // other bits are the group's index (see GroupTree).
  static constexpr std::uint32_t kGroupFlag = 0x80000000u;

  // One row per record, in record order.
  void AssignIdentity(int recordCount);
  // Rows in the given order; every entry must be a record index below
  // recordCount, each at most once. Records not listed have no row.
  void AssignOrder(std::vector<std::uint32_t> recordOfRow, int recordCount,
                   const std::stop_token& stop = {});
  // Data rows and group rows in the given order: an entry is a record index
  // below recordCount (each at most once) or kGroupFlag | a group index below
  // groupCount (each at most once). Both throw ArrangingStopped, the list
  // then empty, when `stop` is asked to stop meanwhile.
  void AssignRows(std::vector<std::uint32_t> entries, int recordCount, int groupCount,
                  const std::stop_token& stop = {});
  void Clear() { AssignIdentity(0); }

  int Count() const { return count_; }
  int RecordCount() const { return recordCount_; }
  bool IsIdentity() const { return identity_; }
  // The record of a row, or -1 for a group row; row must be in [0, Count()).
  int RecordOfRow(int row) const {
    if (identity_) return row;
    const std::uint32_t entry = recordOfRow_[static_cast<std::size_t>(row)];
    return (entry & kGroupFlag) != 0 ? -1 : static_cast<int>(entry);
  }
  // The group of a row, or -1 for a data row; row must be in [0, Count()).
  int GroupOfRow(int row) const {
    if (identity_) return -1;
    const std::uint32_t entry = recordOfRow_[static_cast<std::size_t>(row)];
    return (entry & kGroupFlag) != 0 ? static_cast<int>(entry & ~kGroupFlag) : -1;
  }
  // The row of a record, or -1 when the record has no row.
  int RowOfRecord(int record) const;
  // The row of a group, or -1 when the group has no row (it lies inside a
  // collapsed group, or there is no such group).
  int RowOfGroup(int group) const;
  // Whether any row is a group row.
  bool HasGroupRows() const { return !rowOfGroup_.empty(); }

  // --- Patches: one record added to or taken from the records, the other
  // records keeping their rows. Each costs at most a few linear passes over
  // flat arrays (moves and increments), never a rebuild.

  // A record was inserted at index `record` (0..RecordCount()): records at or
  // after it now have an index one higher. The new record gets a row: in the
  // table's order its own place (the list stays one to one), otherwise row
  // `row` (0..Count()), the rows from there on moving down by one.
  void InsertRecord(int record, int row);
  // The record at index `record` was removed: its row (if it had one) goes,
  // and the records after it now have an index one lower.
  void EraseRecord(int record);
  // Records were added after the last, up to `recordCount` in all: in the
  // table's order each gets its row at the end; otherwise none gets a row
  // until the rows are assigned again.
  void AddRecords(int recordCount);

 private:
  // Invariant: identity_ implies all vectors are empty and record == row for
  // every row below count_ == recordCount_; otherwise recordOfRow_ has count_
  // entries (records, or kGroupFlag | group), rowOfRecord_ has recordCount_
  // entries mapping each record to its row (plus one) or 0, and rowOfGroup_ maps each
  // group to its row or -1, the maps being inverse to recordOfRow_.
  bool identity_ = true;
  int count_ = 0;
  int recordCount_ = 0;
  std::vector<std::uint32_t> recordOfRow_;
  // Each record's row plus one, 0 for none: records that arrive while the
  // rows wait for an arrangement join without a write (fresh memory reads
  // as zero) and without moving the others (GrowingArray).
  GrowingArray<std::uint32_t> rowOfRecord_{std::size_t{1} << 31};
  std::vector<std::int32_t> rowOfGroup_;
};

}  // namespace rowdesk
