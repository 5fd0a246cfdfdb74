#include "data/recordset.h"

#include <algorithm>

namespace rowdesk {

ValueKind ValueKindOf(const ColumnInfo& column) {
  switch (column.type) {
    case FieldType::ftBoolean:
      return ValueKind::Bool;
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
      return ValueKind::Integer;
    case FieldType::ftFloat:
      return ValueKind::Float;
    case FieldType::ftCurrency:
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
      return ValueKind::Decimal;
    case FieldType::ftDate:
      return ValueKind::Date;
    case FieldType::ftTime:
      return ValueKind::Time;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
      return ValueKind::DateTime;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes:
    case FieldType::ftBlob:
    case FieldType::ftGraphic:
    case FieldType::ftParadoxOle:
    case FieldType::ftDBaseOle:
    case FieldType::ftTypedBinary:
      return ValueKind::Bytes;
    case FieldType::ftUnknown:
      // A hidden row identifier is an integer; other unmapped columns keep text.
      return column.rowIdentifier ? ValueKind::Integer : ValueKind::Text;
    default:
      return ValueKind::Text;
  }
}

Recordset::Recordset(std::vector<ColumnInfo> columns) : columns_(std::move(columns)) {
  columns_data_.reserve(columns_.size());
  for (const ColumnInfo& column : columns_) {
    columns_data_.emplace_back(ValueKindOf(column), column.scale);
  }
}

void Recordset::FinishRow() {
  order_.push_back(static_cast<std::uint32_t>(columns_data_.empty() ? order_.size()
                                                                    : columns_data_[0].Size() - 1));
  positionsValid_ = false;
}

void Recordset::Reserve(std::size_t rows) {
  order_.reserve(rows);
  for (ValueColumn& column : columns_data_) column.Reserve(rows);
}

void Recordset::ClearRows() {
  order_.clear();
  positionOfSlot_.clear();
  positionsValid_ = false;
  for (ValueColumn& column : columns_data_) column.Clear();
}

std::optional<std::size_t> Recordset::PositionOf(Bookmark bookmark) const {
  if (bookmark == kNoBookmark) return std::nullopt;
  const std::uint64_t slot = bookmark - 1;
  // The common case: nothing was inserted or deleted, so slot and position agree.
  if (slot < order_.size() && order_[slot] == slot) return static_cast<std::size_t>(slot);
  if (!positionsValid_) {
    std::size_t slots = columns_data_.empty() ? order_.size() : columns_data_[0].Size();
    positionOfSlot_.assign(slots, UINT32_MAX);
    for (std::size_t position = 0; position < order_.size(); ++position) {
      positionOfSlot_[order_[position]] = static_cast<std::uint32_t>(position);
    }
    positionsValid_ = true;
  }
  if (slot >= positionOfSlot_.size() || positionOfSlot_[slot] == UINT32_MAX) return std::nullopt;
  return positionOfSlot_[slot];
}

std::vector<Value> Recordset::RowValues(std::size_t position) const {
  std::vector<Value> values;
  values.reserve(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) values.push_back(GetValue(position, c));
  return values;
}

void Recordset::UpdateRow(std::size_t position, const RowChange& change) {
  std::vector<Value> after = WriteUpdate(position, change);
  const std::uint32_t slot = order_[position];
  for (std::size_t c = 0; c < columns_.size() && c < after.size(); ++c) {
    columns_data_[c].Set(slot, after[c]);
  }
}

Bookmark Recordset::InsertRow(std::size_t position, const RowChange& change) {
  std::vector<Value> written = WriteInsert(change);
  written.resize(columns_.size());
  // The row takes a new slot at the end of the storage; only the order puts
  // it in its place, so no stored value moves.
  const auto slot =
      static_cast<std::uint32_t>(columns_data_.empty() ? order_.size() : columns_data_[0].Size());
  for (std::size_t c = 0; c < columns_.size(); ++c) columns_data_[c].Append(written[c]);
  position = std::min(position, order_.size());
  order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(position), slot);
  positionsValid_ = false;
  return Bookmark{slot} + 1;
}

void Recordset::DeleteRow(std::size_t position) {
  WriteDelete(position);
  // The slot's values stay behind unreachable; bookmarks of other rows keep
  // their meaning.
  order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(position));
  positionsValid_ = false;
}

std::optional<std::size_t> Recordset::Requery(std::optional<std::size_t> keepPosition) {
  std::optional<std::size_t> kept = ReadAgain(keepPosition);
  positionsValid_ = false;
  return kept;
}

std::vector<Value> Recordset::WriteUpdate(std::size_t position, const RowChange& change) {
  std::vector<Value> after = RowValues(position);
  for (std::size_t i = 0; i < change.columns.size(); ++i) {
    after[change.columns[i]] = change.values[i];
  }
  return after;
}

std::vector<Value> Recordset::WriteInsert(const RowChange& change) {
  std::vector<Value> written(columns_.size());
  for (std::size_t i = 0; i < change.columns.size(); ++i) {
    written[change.columns[i]] = change.values[i];
  }
  return written;
}

void Recordset::WriteDelete(std::size_t position) { (void)position; }

std::optional<std::size_t> Recordset::ReadAgain(std::optional<std::size_t> keepPosition) {
  return keepPosition;
}

std::size_t Recordset::MemoryBytes() const {
  std::size_t bytes = order_.capacity() * sizeof(std::uint32_t) +
                      positionOfSlot_.capacity() * sizeof(std::uint32_t);
  for (const ValueColumn& column : columns_data_) bytes += column.MemoryBytes();
  return bytes;
}

}  // namespace rowdesk
