// Recordset: a client-side static set of rows, all in memory, each with a
// stable bookmark and the values as read, plus the columns' metadata. A
// provider fills it; the table moves over it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/field_type.h"
#include "data/large_block_allocator.h"
#include "data/value_column.h"

namespace rowdesk {

using Bookmark = std::uint64_t;  // 0 is no bookmark
constexpr Bookmark kNoBookmark = 0;

struct ColumnInfo {
  std::string name;
  FieldType type = FieldType::ftUnknown;  // ftUnknown: the column gets no field
  int size = 0;                           // characters or bytes for string and byte types
  int precision = 0;
  int scale = 0;
  bool updatable = true;
  bool autoIncrement = false;
  bool currency = false;
  bool rowIdentifier = false;  // hidden: gets no field
};

ValueKind ValueKindOf(const ColumnInfo& column);

class Recordset {
 public:
  explicit Recordset(std::vector<ColumnInfo> columns);
  virtual ~Recordset() = default;

  const std::vector<ColumnInfo>& Columns() const { return columns_; }
  std::size_t RowCount() const { return order_.size(); }

  Value GetValue(std::size_t position, std::size_t column) const {
    return columns_data_[column].Get(order_[position]);
  }
  const ValueColumn& ColumnData(std::size_t column) const { return columns_data_[column]; }
  // The physical slot of a position; ColumnData is indexed by slot.
  std::uint32_t SlotAt(std::size_t position) const { return order_[position]; }

  Bookmark BookmarkAt(std::size_t position) const { return Bookmark{order_[position]} + 1; }
  std::optional<std::size_t> PositionOf(Bookmark bookmark) const;

  // Filling, for providers: append a value to every column, then FinishRow.
  ValueColumn& MutableColumn(std::size_t column) { return columns_data_[column]; }
  void FinishRow();
  void Reserve(std::size_t rows);
  // Drops every row (before a provider reads the rows again).
  void ClearRows();

  std::size_t MemoryBytes() const;

  // Whether rows can be changed through this recordset.
  virtual bool CanModify() const { return false; }

 protected:
  std::vector<ColumnInfo> columns_;
  std::vector<ValueColumn> columns_data_;
  std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> order_;  // live slots in order
  mutable std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>>
      positionOfSlot_;  // built on demand
  mutable bool positionsValid_ = false;
};

}  // namespace rowdesk
