/*
 * Keeps a view's per-column value columns, the rewrite counts last seen for each, the record count
 * and two caches (ranks and distinct records) in step as the data controller reports loads,
 * growth, inserts, posts, erases and column moves. Each report decides which cached ranks survive:
 * Grow and Inserted drop them all, Updated drops only those of columns whose rewrite count moved,
 * and Erased trims them in place. Kept distinct records are also checked against the record count
 * whenever they are read.
 */
#include "grid/record_store.h"

#include <algorithm>

#include "data/dataset.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/move_in_list.h"

namespace rowdesk {

std::size_t RecordStore::MemoryBytes() const {
  std::size_t bytes = ranks_.MemoryBytes();
  for (const auto& kept : distinct_) {
    if (kept != nullptr) bytes += kept->records.capacity() * sizeof(std::uint32_t);
  }
  return bytes;
}

void RecordStore::Clear(std::size_t columnCount) {
  values_.clear();
  values_.resize(columnCount);
  // Zero stands for nothing seen yet; Load records the real counts through NoteRewrites.
  rewritesSeen_.assign(columnCount, 0);
  ranks_.Reset(columnCount);
  distinct_.clear();
  distinct_.resize(columnCount);
  count_ = 0;
}

int RecordStore::Load(const std::vector<GridColumn*>& columns, const DataSet& dataSet) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const Field* field = columns[c]->BoundField();
    // values_ is indexed by view column, so it must already hold columns.size() entries from
    // Clear; an unbound column keeps the null Clear left.
    if (field != nullptr) values_[c] = dataSet.FieldValues(field->Index());
  }
  // Taking the rewrite counts now means a later Updated reacts only to rewrites made after this
  // load.
  NoteRewrites();
  // A negative record count from the data set is read as empty.
  count_ = std::max(dataSet.RecordCount(), 0);
  if (count_ == 0 || dataSet.RecNo() < 0) return -1;
  // Clamps the current record into range, e.g. RecNo 7 with 5 records gives 4.
  return std::min(dataSet.RecNo(), count_ - 1);
}

void RecordStore::Grow(int count) {
  if (count == count_) return;
  count_ = count;
  ranks_.InvalidateAll();
  ForgetDistinct();
}

void RecordStore::Inserted(int record) {
  (void)record;
  ++count_;
  // Refreshing the counts keeps the insert itself from looking like a rewrite to a later Updated;
  // every rank is stale because records shifted.
  NoteRewrites();
  ranks_.InvalidateAll();
  ForgetDistinct();
}

void RecordStore::Updated(int record) {
  (void)record;
  for (std::size_t c = 0; c < values_.size(); ++c) {
    // Unbound columns and columns whose rewrite count is unchanged keep their ranks and distinct
    // records.
    if (values_[c] == nullptr || values_[c]->Rewrites() == rewritesSeen_[c]) continue;
    rewritesSeen_[c] = values_[c]->Rewrites();
    ranks_.Invalidate(static_cast<int>(c));
    if (c < distinct_.size()) distinct_[c].reset();
  }
}

void RecordStore::Erased(int record) {
  --count_;
  NoteRewrites();
  // Ranks lose the erased entry instead of being recomputed; distinct records name record indexes
  // that now shift, so they are dropped.
  ranks_.EraseRecord(static_cast<std::uint32_t>(record));
  ForgetDistinct();
}

void RecordStore::NoteRewrites() {
  for (std::size_t c = 0; c < values_.size(); ++c) {
    rewritesSeen_[c] = values_[c] != nullptr ? values_[c]->Rewrites() : 0;
  }
}

void RecordStore::MoveColumn(int from, int to) {
  MoveInList(values_, from, to);
  MoveInList(rewritesSeen_, from, to);
  ranks_.MoveColumn(from, to);
  if (from >= 0 && to >= 0 && static_cast<std::size_t>(from) < distinct_.size() &&
      static_cast<std::size_t>(to) < distinct_.size()) {
    // Distinct entries move only when both indexes fall within distinct_.
    MoveInList(distinct_, from, to);
  }
}

bool RecordStore::KnowsDistinct(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= distinct_.size()) return false;
  const auto& kept = distinct_[static_cast<std::size_t>(column)];
  // A kept list counts only for the record count it was built for, e.g. one built for 100 records
  // stops counting once the store holds 120.
  return kept != nullptr && kept->recordCount == static_cast<std::uint32_t>(count_);
}

void RecordStore::KeepDistinct(int column, std::shared_ptr<const DistinctRecords> distinct) const {
  // A list built for another record count, such as one from an arrangement that ran before a Grow,
  // is dropped without notice.
  if (column < 0 || static_cast<std::size_t>(column) >= distinct_.size() || distinct == nullptr ||
      distinct->recordCount != static_cast<std::uint32_t>(count_)) {
    return;
  }
  distinct_[static_cast<std::size_t>(column)] = std::move(distinct);
}

std::vector<std::uint32_t> RecordStore::DistinctValueRecords(int column) const {
  if (KnowsDistinct(column)) return distinct_[static_cast<std::size_t>(column)]->records;
  const auto count = static_cast<std::uint32_t>(count_);
  // RanksOf works out and caches the ranks if needed; the distinct records built from them are
  // returned but not kept.
  return FirstRecordOfEachRank(RanksOf(column), count)->records;
}

}  // namespace rowdesk
