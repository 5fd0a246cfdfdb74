#include "grid/record_store.h"

#include <algorithm>

#include "data/dataset.h"
#include "data/exception.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/move_in_list.h"

namespace rowdesk {

namespace {

// Rows a column reserves beyond the records loaded, so that the first
// records inserted after a load do not move a whole column to a new block.
std::size_t InsertHeadroom(std::size_t records) {
  return std::min<std::size_t>(records / 64, 16384) + 16;
}

// The stored kind of a field's values: the same mapping the table's own
// recordset uses for a column of that type, so values are stored without
// conversion.
ValueColumn StorageFor(const Field& field) {
  ColumnInfo info;
  info.name = field.FieldName();
  info.type = field.DataType();
  info.size = field.Size();
  info.precision = field.Precision();
  info.scale = field.Scale();
  info.currency = field.Currency();
  return ValueColumn(ValueKindOf(info), field.Scale());
}

}  // namespace

std::size_t RecordStore::MemoryBytes() const {
  std::size_t bytes = 0;
  for (const auto& values : values_) {
    if (values != nullptr) bytes += values->MemoryBytes();
  }
  return bytes;
}

void RecordStore::Clear(std::size_t columnCount) {
  values_.clear();
  values_.resize(columnCount);
  ranks_.Reset(columnCount);
  count_ = 0;
}

int RecordStore::Load(const std::vector<GridColumn*>& columns, DataSet& dataSet) {
  const bool hasRecord = dataSet.RecNo() >= 0 && !dataSet.IsEmpty();
  const Bookmark bookmark = hasRecord ? dataSet.GetBookmark() : kNoBookmark;
  const bool wasBof = dataSet.Bof();
  const bool wasEof = dataSet.Eof();

  const int current = ReadAll(columns, dataSet, bookmark);

  // Back to where the table was. When that fails the table stays at its
  // end, where the reading left it.
  bool returned = false;
  try {
    if (bookmark != kNoBookmark && dataSet.BookmarkValid(bookmark)) {
      dataSet.GotoBookmark(bookmark);
      returned = true;
    }
    if (wasBof && !dataSet.Bof()) dataSet.Prior();
    if (wasEof && !dataSet.Eof()) dataSet.Next();
  } catch (const DatabaseError&) {
    returned = false;
  }
  if (returned && current >= 0) return current;
  // Stored-record indexes are table positions: the scan started at First.
  const int position = dataSet.RecNo();
  if (count_ == 0) return -1;
  return position < 0 ? count_ - 1 : std::min(position, count_ - 1);
}

int RecordStore::ReadAll(const std::vector<GridColumn*>& columns, DataSet& dataSet,
                         Bookmark bookmark) {
  // One value column per bound view column, sized for the whole table.
  std::vector<int> fieldIndexes(columns.size(), -1);
  const std::size_t expected = static_cast<std::size_t>(std::max(dataSet.RecordCount(), 0));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const Field* field = columns[c]->BoundField();
    if (field == nullptr) continue;
    fieldIndexes[c] = field->Index();
    values_[c] = std::make_unique<ValueColumn>(StorageFor(*field));
    values_[c]->Reserve(expected + InsertHeadroom(expected));
    const std::size_t textBytes = dataSet.FieldTextBytes(fieldIndexes[c]);
    values_[c]->ReserveText(textBytes + textBytes / 64);
  }

  int found = -1;
  dataSet.First();
  while (!dataSet.Eof()) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (fieldIndexes[c] >= 0) dataSet.AppendFieldValueTo(fieldIndexes[c], *values_[c]);
    }
    if (found < 0 && bookmark != kNoBookmark &&
        dataSet.CompareBookmarks(dataSet.GetBookmark(), bookmark) == 0) {
      found = count_;
    }
    ++count_;
    dataSet.Next();
  }
  return found;
}

void RecordStore::InsertCurrent(int record, const std::vector<GridColumn*>& columns,
                                const DataSet& dataSet) {
  ReadCurrentInto(record, true, columns, dataSet);
  ++count_;
  ranks_.InvalidateAll();
}

void RecordStore::ReplaceWithCurrent(int record, const std::vector<GridColumn*>& columns,
                                     const DataSet& dataSet) {
  ReadCurrentInto(record, false, columns, dataSet);
}

void RecordStore::ReadCurrentInto(int record, bool insert, const std::vector<GridColumn*>& columns,
                                  const DataSet& dataSet) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    ValueColumn* values = values_[c].get();
    const Field* field = columns[c]->BoundField();
    if (values == nullptr || field == nullptr) continue;
    const Value value = dataSet.FieldValue(field->Index());
    if (insert) {
      values->Insert(static_cast<std::size_t>(record), value);
    } else {
      // Ranks stay right for a column whose value did not change.
      if (ranks_.Known(static_cast<int>(c)) &&
          CompareValues(values->Get(static_cast<std::size_t>(record)), value) != 0) {
        ranks_.Invalidate(static_cast<int>(c));
      }
      values->Set(static_cast<std::size_t>(record), value);
    }
  }
}

void RecordStore::Erase(int record) {
  for (auto& values : values_) {
    if (values != nullptr) values->Erase(static_cast<std::size_t>(record));
  }
  --count_;
  ranks_.EraseRecord(static_cast<std::uint32_t>(record));
}

void RecordStore::MoveColumn(int from, int to) {
  MoveInList(values_, from, to);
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
