// GridRowList: the rows a view shows, each standing for one stored record.
// Kept apart from the records themselves, so that ordering or leaving out
// rows never moves a record: a row's record index stays its place in the
// table. While the rows follow the records one to one (the table's order)
// the list holds no per-row memory at all.
#pragma once

#include <cstdint>
#include <vector>

namespace rowdesk {

class GridRowList {
 public:
  // One row per record, in record order.
  void AssignIdentity(int recordCount);
  // Rows in the given order; every entry must be a record index below
  // recordCount, each at most once. Records not listed have no row.
  void AssignOrder(std::vector<std::uint32_t> recordOfRow, int recordCount);
  void Clear() { AssignIdentity(0); }

  int Count() const { return count_; }
  int RecordCount() const { return recordCount_; }
  bool IsIdentity() const { return identity_; }
  // The record of a row; row must be in [0, Count()).
  int RecordOfRow(int row) const {
    return identity_ ? row : static_cast<int>(recordOfRow_[static_cast<std::size_t>(row)]);
  }
  // The row of a record, or -1 when the record has no row.
  int RowOfRecord(int record) const;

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

 private:
  // Invariant: identity_ implies both vectors are empty and record == row for
  // every row below count_ == recordCount_; otherwise recordOfRow_ has count_
  // entries and rowOfRecord_ has recordCount_ entries mapping each record to
  // its row or -1, the two being inverse to each other.
  bool identity_ = true;
  int count_ = 0;
  int recordCount_ = 0;
  std::vector<std::uint32_t> recordOfRow_;
  std::vector<std::int32_t> rowOfRecord_;
};

}  // namespace rowdesk
