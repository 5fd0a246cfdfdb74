// Data sets held in memory for the grid's tests and benchmarks: no database.
//  - LiveMemoryDataSet: the rows given, plus changes while it is open (a row
//    appended, a state change) reported as the table would report them.
//  - GeneratedDataSet: any number of generated village records, filled
//    straight into the compact recordset, for runs at 1,000,000 rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/dataset.h"
#include "tests/support/memory_dataset.h"

namespace rowdesk::testing {

class LiveMemoryDataSet : public MemoryDataSet {
 public:
  using MemoryDataSet::MemoryDataSet;
  ~LiveMemoryDataSet() override { Close(); }

  // Appends a record to the open data set and reports that its records
  // changed as a whole (what the table does after a post or a refresh).
  void AppendRecord(const std::vector<Value>& row) {
    for (std::size_t c = 0; c < row.size(); ++c) open_->MutableColumn(c).Append(row[c]);
    open_->FinishRow();
    DataEventOut(DataEvent::DataSetChanged);
  }
  void ReportDataSetChanged() { DataEventOut(DataEvent::DataSetChanged); }
  // Puts the data set into a state as its record operations would.
  void EnterState(DataSetState state) { SetState(state); }

 protected:
  std::unique_ptr<Recordset> OpenRecordset() override {
    std::unique_ptr<Recordset> recordset = MemoryDataSet::OpenRecordset();
    open_ = recordset.get();
    return recordset;
  }

 private:
  Recordset* open_ = nullptr;  // owned by the data set while it is open
};

// Record `index` of a generated table: ID index + 1, a village name, and two
// amounts with four decimals.
inline std::vector<Value> GeneratedRow(std::int64_t index) {
  return {Value{index + 1}, Value{"村" + std::to_string(index % 9973)},
          Value{Decimal{index * 100 + 1250, 4}}, Value{Decimal{index * 37 % 100000, 4}}};
}

class GeneratedDataSet : public DataSet {
 public:
  explicit GeneratedDataSet(std::int64_t rows) : rows_(rows) { SetName("gen1"); }
  ~GeneratedDataSet() override { Close(); }
  std::string_view ClassName() const override { return "GeneratedDataSet"; }

 protected:
  std::unique_ptr<Recordset> OpenRecordset() override {
    auto recordset = std::make_unique<Recordset>(VillageColumns());
    recordset->Reserve(static_cast<std::size_t>(rows_));
    for (std::int64_t i = 0; i < rows_; ++i) {
      recordset->MutableColumn(0).AppendInt(i + 1);
      recordset->MutableColumn(1).AppendText("村" + std::to_string(i % 9973));
      recordset->MutableColumn(2).AppendDecimal(Decimal{i * 100 + 1250, 4});
      recordset->MutableColumn(3).AppendDecimal(Decimal{i * 37 % 100000, 4});
      recordset->FinishRow();
    }
    return recordset;
  }

 private:
  std::int64_t rows_;
};

// `count` generated village records, and a live data set of them.
inline std::vector<std::vector<Value>> GeneratedRows(std::int64_t count) {
  std::vector<std::vector<Value>> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) rows.push_back(GeneratedRow(i));
  return rows;
}

inline std::unique_ptr<LiveMemoryDataSet> VillageDataSet(std::int64_t rows) {
  return std::make_unique<LiveMemoryDataSet>(VillageColumns(), GeneratedRows(rows));
}

}  // namespace rowdesk::testing
