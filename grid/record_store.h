// RecordStore: a view's records, read where the table keeps them (one value
// column per view column, shared with the table's recordset, never copied),
// with the ranks of the values that sorting, grouping and value lists work
// on. A record's index is its position in the table; posts, inserts and
// deletes are followed one record at a time, and the table's rows that
// arrive while a load runs join at the end. The store knows nothing of
// rows, focus or the edit cycle: the data controller decides when to load
// and which record changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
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
    if (!Holds(values, record)) return Value{};
    return values->Get(static_cast<std::size_t>(record));
  }
  // The same, text and bytes cut to their first `maxBytes` bytes
  // (ValueColumn::GetPrefix).
  Value GetPrefix(int record, int column, std::size_t maxBytes) const {
    const ValueColumn* values = Column(column);
    if (!Holds(values, record)) return Value{};
    return values->GetPrefix(static_cast<std::size_t>(record), maxBytes);
  }
  // The stored values of a view column, or null while it is unbound (or out
  // of range).
  const ValueColumn* Column(int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= values_.size()) return nullptr;
    return values_[static_cast<std::size_t>(column)].get();
  }
  // The same, shared: what arranging on another thread reads (see
  // ArrangeInput).
  std::shared_ptr<const ValueColumn> SharedColumn(int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= values_.size()) return nullptr;
    return values_[static_cast<std::size_t>(column)];
  }
  // The bytes the store holds of its own (the ranks and distinct records);
  // the values are the table's.
  std::size_t MemoryBytes() const;

  // Forgets every record and every known rank, making room for
  // `columnCount` view columns, all unbound.
  void Clear(std::size_t columnCount);
  // Takes the data set's records: each view column bound to a field reads
  // that field's values, and the records are those the data set holds now.
  // Returns the index of the data set's current record, or -1 without one.
  // Must follow Clear(columns.size()). Moves nothing.
  int Load(const std::vector<GridColumn*>& columns, const DataSet& dataSet);
  // The records that arrived at the table's end since (a load running):
  // the store holds `count` records now, every one before them unchanged.
  // Known ranks are worked out again when next needed.
  void Grow(int count);
  // A record was inserted at index `record` (0..Count()): the records from
  // there on moved up one, and every rank is worked out again when next
  // needed.
  void Inserted(int record);
  // Record `record` was posted: ranks stay known for each column whose
  // values were not rewritten.
  void Updated(int record);
  // Record `record` was removed: the records after it moved down one, and
  // the known ranks stay valid.
  void Erased(int record);
  // The column at view index `from` moves to `to`, those between shifting by
  // one; values and known ranks go with their columns.
  void MoveColumn(int from, int to);

  // The ranks of a column's stored values, worked out now unless they are
  // known. A reference stays good only until the ranks of another column are
  // asked for (the cache may move its entries while it fills one).
  const ColumnRankCache::Ranks& RanksOf(int column) const {
    return ranks_.Get(column, Column(column), static_cast<std::uint32_t>(count_));
  }
  // A column's ranks when they are known, else null; nothing is worked out.
  std::shared_ptr<const ColumnRankCache::Ranks> KnownRanks(int column) const {
    return ranks_.Shared(column, static_cast<std::uint32_t>(count_));
  }
  // Keeps ranks worked out elsewhere from the column's current values (see
  // BuildArrangedRows); ranks of another number of records are ignored.
  void KeepRanks(int column, std::shared_ptr<const ColumnRankCache::Ranks> ranks) const {
    if (ranks != nullptr && ranks->ranks.size() == static_cast<std::size_t>(count_)) {
      ranks_.Keep(column, std::move(ranks));
    }
  }
  // One record for each distinct stored value of a column, in the order of
  // the values (Null first), over every stored record: kept when known
  // (KeepDistinct), else from the column's ranks.
  std::vector<std::uint32_t> DistinctValueRecords(int column) const;
  // Whether a column's distinct records are kept for the records there are.
  bool KnowsDistinct(int column) const;
  // Keeps a column's distinct records worked out elsewhere from its current
  // values (see BuildArrangedRows); those of another number of records are
  // ignored. They are forgotten when the ranks would be, and whenever a
  // record is inserted or erased.
  void KeepDistinct(int column, std::shared_ptr<const DistinctRecords> distinct) const;
  // Forgets every known rank and distinct record; they are worked out again
  // when next needed.
  void DropRanks() {
    ranks_.InvalidateAll();
    ForgetDistinct();
  }

 private:
  // Whether `values` holds a value of `record`: a column can hold fewer
  // values than the store counts only while the table's changes are being
  // told, and then reads as Null.
  bool Holds(const ValueColumn* values, int record) const {
    return values != nullptr && record >= 0 && record < count_ &&
           static_cast<std::size_t>(record) < values->Size();
  }
  // Notes each column's rewrites as seen.
  void NoteRewrites();
  void ForgetDistinct() const {
    for (auto& entry : distinct_) entry.reset();
  }

  // Invariant: values_ and rewritesSeen_ have one entry per view column; an
  // entry of values_ is null when its column was unbound at the last load.
  // ranks_ has one entry per view column and knows only ranks of the current
  // values of records [0, count_).
  std::vector<std::shared_ptr<const ValueColumn>> values_;
  std::vector<std::uint64_t> rewritesSeen_;
  int count_ = 0;
  mutable ColumnRankCache ranks_;  // a cache: filling it changes no value
  // Per view column, its distinct records when kept (a filter value
  // list's), else null; a cache as ranks_ is, with no ranks held for it.
  mutable std::vector<std::shared_ptr<const DistinctRecords>> distinct_;
};

}  // namespace rowdesk
