// A data set over rows held in memory, for tests that need records but no database.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/dataset.h"

namespace rowdesk::testing {

class MemoryDataSet : public DataSet {
 public:
  MemoryDataSet(std::vector<ColumnInfo> columns, std::vector<std::vector<Value>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {
    SetName("mem1");
  }
  ~MemoryDataSet() override { Close(); }
  std::string_view ClassName() const override { return "MemoryDataSet"; }

  // The rows the next Open reads.
  std::vector<std::vector<Value>>& Rows() { return rows_; }

 protected:
  std::unique_ptr<Recordset> OpenRecordset() override {
    auto recordset = std::make_unique<Recordset>(columns_);
    for (const auto& row : rows_) {
      for (std::size_t c = 0; c < columns_.size(); ++c) recordset->MutableColumn(c).Append(row[c]);
      recordset->FinishRow();
    }
    return recordset;
  }

 private:
  std::vector<ColumnInfo> columns_;
  std::vector<std::vector<Value>> rows_;
};

// The columns of the sample table: ID, 村名, 期初, 期末.
inline std::vector<ColumnInfo> VillageColumns() {
  return {
      {"ID", FieldType::ftInteger, 0, 0, 0, false, true, false, false},
      {"村名", FieldType::ftWideString, 50, 0, 0, true, false, false, false},
      {"期初", FieldType::ftBCD, 0, 19, 4, true, false, true, false},
      {"期末", FieldType::ftBCD, 0, 19, 4, true, false, true, false},
  };
}

inline std::vector<Value> VillageRow(std::int64_t id, std::string name, const char* opening,
                                     const char* closing) {
  return {Value{id}, Value{std::move(name)}, Value{*Decimal::Parse(opening)},
          Value{*Decimal::Parse(closing)}};
}

}  // namespace rowdesk::testing
