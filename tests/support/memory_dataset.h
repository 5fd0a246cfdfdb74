// A data set over rows held in memory, for tests that need records but no database.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/dataset.h"
#include "data/exception.h"

namespace rowdesk::testing {

// A recordset held in memory that can be changed, and told to refuse every
// write the way a database refuses one.
class MemoryRecordset : public Recordset {
 public:
  using Recordset::Recordset;
  // Non-empty: every write raises ProviderError with this text.
  std::string refuseWith;
  // Writes that reached the "database".
  int writes = 0;
  // Why the rows cannot be changed, as a provider says it.
  std::string readOnlyReason;
  std::string ReadOnlyReason() const override { return CanModify() ? "" : readOnlyReason; }

 protected:
  std::vector<Value> WriteUpdate(std::size_t position, const RowChange& change) override {
    Check();
    return Recordset::WriteUpdate(position, change);
  }
  std::vector<Value> WriteInsert(const RowChange& change) override {
    Check();
    return Recordset::WriteInsert(change);
  }
  void WriteDelete(std::size_t position) override {
    Check();
    Recordset::WriteDelete(position);
  }

 private:
  void Check() {
    if (!refuseWith.empty()) throw ProviderError(refuseWith);
    ++writes;
  }
};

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
  // Whether the next Open gives a recordset that can be changed.
  void SetModifiable(bool modifiable) { modifiable_ = modifiable; }
  // Why the next Open's recordset, when it cannot be changed, says it cannot.
  void SetReadOnlyReason(std::string reason) { readOnlyReason_ = std::move(reason); }
  // The open recordset, or null while closed.
  MemoryRecordset* OpenMemoryRecordset() const { return Active() ? open_ : nullptr; }

 protected:
  std::unique_ptr<Recordset> OpenRecordset() override {
    auto recordset = std::make_unique<MemoryRecordset>(columns_);
    for (const auto& row : rows_) {
      for (std::size_t c = 0; c < columns_.size(); ++c) recordset->MutableColumn(c).Append(row[c]);
      recordset->FinishRow();
    }
    recordset->SetCanModify(modifiable_);
    recordset->readOnlyReason = readOnlyReason_;
    open_ = recordset.get();
    return recordset;
  }

 private:
  bool modifiable_ = false;
  std::string readOnlyReason_;
  MemoryRecordset* open_ = nullptr;  // owned by the data set while open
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
