#include "grid/grid_row_list.h"

#include <utility>

namespace rowdesk {

void GridRowList::AssignIdentity(int recordCount) {
  identity_ = true;
  count_ = recordCount < 0 ? 0 : recordCount;
  recordCount_ = count_;
  recordOfRow_.clear();
  recordOfRow_.shrink_to_fit();
  rowOfRecord_.clear();
  rowOfRecord_.shrink_to_fit();
}

void GridRowList::AssignOrder(std::vector<std::uint32_t> recordOfRow, int recordCount) {
  identity_ = false;
  recordOfRow_ = std::move(recordOfRow);
  count_ = static_cast<int>(recordOfRow_.size());
  recordCount_ = recordCount;
  rowOfRecord_.assign(static_cast<std::size_t>(recordCount), -1);
  for (int row = 0; row < count_; ++row) {
    rowOfRecord_[recordOfRow_[static_cast<std::size_t>(row)]] = row;
  }
}

int GridRowList::RowOfRecord(int record) const {
  if (record < 0 || record >= recordCount_) return -1;
  if (identity_) return record;
  return rowOfRecord_[static_cast<std::size_t>(record)];
}

}  // namespace rowdesk
