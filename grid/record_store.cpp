#include "grid/record_store.h"

#include <algorithm>

#include "data/dataset.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/move_in_list.h"

namespace rowdesk {

std::size_t RecordStore::MemoryBytes() const { return ranks_.MemoryBytes(); }

void RecordStore::Clear(std::size_t columnCount) {
  values_.clear();
  values_.resize(columnCount);
  rewritesSeen_.assign(columnCount, 0);
  ranks_.Reset(columnCount);
  count_ = 0;
}

int RecordStore::Load(const std::vector<GridColumn*>& columns, const DataSet& dataSet) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const Field* field = columns[c]->BoundField();
    if (field != nullptr) values_[c] = dataSet.FieldValues(field->Index());
  }
  NoteRewrites();
  count_ = std::max(dataSet.RecordCount(), 0);
  if (count_ == 0 || dataSet.RecNo() < 0) return -1;
  return std::min(dataSet.RecNo(), count_ - 1);
}

void RecordStore::Grow(int count) {
  if (count == count_) return;
  count_ = count;
  ranks_.InvalidateAll();
}

void RecordStore::Inserted(int record) {
  (void)record;
  ++count_;
  NoteRewrites();
  ranks_.InvalidateAll();
}

void RecordStore::Updated(int record) {
  (void)record;
  for (std::size_t c = 0; c < values_.size(); ++c) {
    if (values_[c] == nullptr || values_[c]->Rewrites() == rewritesSeen_[c]) continue;
    rewritesSeen_[c] = values_[c]->Rewrites();
    ranks_.Invalidate(static_cast<int>(c));
  }
}

void RecordStore::Erased(int record) {
  --count_;
  NoteRewrites();
  ranks_.EraseRecord(static_cast<std::uint32_t>(record));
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
}

std::vector<std::uint32_t> RecordStore::DistinctValueRecords(int column) const {
  const auto count = static_cast<std::uint32_t>(count_);
  const ColumnRankCache::Ranks& ranks = RanksOf(column);
  std::vector<std::uint32_t> first(ranks.distinct, UINT32_MAX);
  for (std::uint32_t record = 0; record < count; ++record) {
    std::uint32_t& slot = first[ranks.ranks[record]];
    if (slot == UINT32_MAX) slot = record;
  }
  first.erase(std::remove(first.begin(), first.end(), UINT32_MAX), first.end());
  return first;
}

}  // namespace rowdesk
