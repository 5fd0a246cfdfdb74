#include "grid/grid_row_list.h"

#include <algorithm>
#include <utility>

#include "grid/record_ranking.h"

namespace rowdesk {

void GridRowList::AssignIdentity(int recordCount) {
  identity_ = true;
  count_ = recordCount < 0 ? 0 : recordCount;
  recordCount_ = count_;
  recordOfRow_.clear();
  recordOfRow_.shrink_to_fit();
  rowOfRecord_.clear();
  rowOfRecord_.shrink_to_fit();
  rowOfGroup_.clear();
  rowOfGroup_.shrink_to_fit();
}

void GridRowList::AddRecords(int recordCount) {
  if (recordCount <= recordCount_) return;
  if (identity_) {
    count_ = recordCount_ = recordCount;
    return;
  }
  rowOfRecord_.resize(static_cast<std::size_t>(recordCount), -1);
  recordCount_ = recordCount;
}

void GridRowList::AssignOrder(std::vector<std::uint32_t> recordOfRow, int recordCount,
                              const std::stop_token& stop) {
  AssignRows(std::move(recordOfRow), recordCount, 0, stop);
}

void GridRowList::AssignRows(std::vector<std::uint32_t> entries, int recordCount, int groupCount,
                             const std::stop_token& stop) {
  identity_ = false;
  recordOfRow_ = std::move(entries);
  count_ = static_cast<int>(recordOfRow_.size());
  recordCount_ = recordCount;
  try {
    AssignInBlocks(rowOfRecord_, static_cast<std::size_t>(recordCount), -1, stop);
  } catch (const ArrangingStopped&) {
    AssignIdentity(0);
    throw;
  }
  rowOfGroup_.assign(static_cast<std::size_t>(std::max(groupCount, 0)), -1);
  for (int row = 0; row < count_; ++row) {
    if ((row & 0xFFFF) == 0 && stop.stop_requested()) {
      AssignIdentity(0);
      throw ArrangingStopped{};
    }
    const std::uint32_t entry = recordOfRow_[static_cast<std::size_t>(row)];
    if ((entry & kGroupFlag) != 0) {
      rowOfGroup_[entry & ~kGroupFlag] = row;
    } else {
      rowOfRecord_[entry] = row;
    }
  }
}

int GridRowList::RowOfRecord(int record) const {
  if (record < 0 || record >= recordCount_) return -1;
  if (identity_) return record;
  return rowOfRecord_[static_cast<std::size_t>(record)];
}

int GridRowList::RowOfGroup(int group) const {
  if (group < 0 || static_cast<std::size_t>(group) >= rowOfGroup_.size()) return -1;
  return rowOfGroup_[static_cast<std::size_t>(group)];
}

void GridRowList::InsertRecord(int record, int row) {
  record = std::clamp(record, 0, recordCount_);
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
    entry += (entry >= shiftedRecord && entry < kGroupFlag) ? 1u : 0u;
  }
  for (std::int32_t& entry : rowOfRecord_) entry += entry >= row ? 1 : 0;
  for (std::int32_t& entry : rowOfGroup_) entry += entry >= row ? 1 : 0;
  recordOfRow_.insert(recordOfRow_.begin() + row, shiftedRecord);
  rowOfRecord_.insert(rowOfRecord_.begin() + record, row);
  ++count_;
  ++recordCount_;
}

void GridRowList::EraseRecord(int record) {
  if (record < 0 || record >= recordCount_) return;
  if (identity_) {
    --count_;
    --recordCount_;
    return;
  }
  const std::int32_t row = rowOfRecord_[static_cast<std::size_t>(record)];
  rowOfRecord_.erase(rowOfRecord_.begin() + record);
  if (row >= 0) {
    recordOfRow_.erase(recordOfRow_.begin() + row);
    for (std::int32_t& entry : rowOfRecord_) entry -= entry > row ? 1 : 0;
    for (std::int32_t& entry : rowOfGroup_) entry -= entry > row ? 1 : 0;
    --count_;
  }
  const auto erased = static_cast<std::uint32_t>(record);
  for (std::uint32_t& entry : recordOfRow_)
    entry -= (entry > erased && entry < kGroupFlag) ? 1u : 0u;
  --recordCount_;
}

}  // namespace rowdesk
