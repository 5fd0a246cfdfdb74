// RecordStore: a view's own copy of its table's records, one compact value
// column per view column, with the ranks of the stored values that sorting,
// grouping and value lists work on. A stored record's index is its position
// in the table at load time, and stays its table position as posts, inserts
// and deletes are followed one record at a time. The store knows nothing of
// rows, focus or the edit cycle: the data controller decides when to load
// and which record to read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/recordset.h"
#include "data/value.h"
#include "data/value_column.h"
#include "grid/row_arrangement.h"

namespace rowdesk {

class DataSet;
class GridColumn;

class RecordStore {
 public:
  int Count() const { return count_; }
  // The stored value of a record in a view column; Null for an unbound
  // column or a record out of range.
  Value Get(int record, int column) const {
    const ValueColumn* values = Column(column);
    if (values == nullptr || record < 0 || record >= count_) return Value{};
    return values->Get(static_cast<std::size_t>(record));
  }
  // The same, text and bytes cut to their first `maxBytes` bytes
  // (ValueColumn::GetPrefix).
  Value GetPrefix(int record, int column, std::size_t maxBytes) const {
    const ValueColumn* values = Column(column);
    if (values == nullptr || record < 0 || record >= count_) return Value{};
    return values->GetPrefix(static_cast<std::size_t>(record), maxBytes);
  }
  // The stored values of a view column, or null while it is unbound (or out
  // of range).
  const ValueColumn* Column(int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= values_.size()) return nullptr;
    return values_[static_cast<std::size_t>(column)].get();
  }
  // The bytes of the stored values.
  std::size_t MemoryBytes() const;

  // Forgets every record and every known rank, making room for
  // `columnCount` view columns, all unbound.
  void Clear(std::size_t columnCount);
  // Reads every record of the data set, from its first to its end, into
  // storage (a value column for each view column bound to a field, sized for
  // the whole table), then takes the table back to the record it was at.
  // Returns the stored index of the table's current record, or -1 without
  // records; when going back fails, the table stays at its end, where the
  // reading left it, and the index says so. Must follow
  // Clear(columns.size()). An error of reading propagates with the records
  // read so far stored.
  int Load(const std::vector<GridColumn*>& columns, DataSet& dataSet);
  // Stores the data set's current record as a new record at index `record`
  // (0..Count()): the records from there on move up one, and every rank is
  // worked out again when next needed.
  void InsertCurrent(int record, const std::vector<GridColumn*>& columns, const DataSet& dataSet);
  // Reads the data set's current record again into stored record `record`.
  // Ranks stay known for each column whose value did not change.
  void ReplaceWithCurrent(int record, const std::vector<GridColumn*>& columns,
                          const DataSet& dataSet);
  // Removes stored record `record`: the records after it move down one, and
  // the known ranks stay valid.
  void Erase(int record);
  // The column at view index `from` moves to `to`, those between shifting by
  // one; values and known ranks go with their columns.
  void MoveColumn(int from, int to);

  // The ranks of a column's stored values, worked out now unless they are
  // known. A reference stays good only until the ranks of another column are
  // asked for (the cache may move its entries while it fills one).
  const ColumnRankCache::Ranks& RanksOf(int column) const {
    return ranks_.Get(column, Column(column), static_cast<std::uint32_t>(count_));
  }
  // One record for each distinct stored value of a column, in the order of
  // the values (Null first), over every stored record.
  std::vector<std::uint32_t> DistinctValueRecords(int column) const;
  // Forgets every known rank; they are worked out again when next needed.
  void DropRanks() { ranks_.InvalidateAll(); }

 private:
  // The reading of Load: returns the index of the record at `bookmark`, or
  // -1 when none is (kNoBookmark finds none); the data set is left at its end.
  int ReadAll(const std::vector<GridColumn*>& columns, DataSet& dataSet, Bookmark bookmark);
  // Stores or overwrites record `record` with the data set's current values.
  void ReadCurrentInto(int record, bool insert, const std::vector<GridColumn*>& columns,
                       const DataSet& dataSet);

  // Invariant: values_ has one entry per view column; an entry is null when
  // its column was unbound at the last load, else it holds exactly count_
  // values. ranks_ has one entry per view column and knows only ranks of the
  // current stored values.
  std::vector<std::unique_ptr<ValueColumn>> values_;
  int count_ = 0;
  mutable ColumnRankCache ranks_;  // a cache: filling it changes no stored value
};

}  // namespace rowdesk
