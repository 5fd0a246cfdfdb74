// The contract every engine keeps, written once (contract_test.cpp) and run
// over each engine through a small adapter: the adapter makes the
// contract's tables with the engine's own SQL (or names the tables of a
// file it can only read) and says what they hold.
//
// The tables of an engine that can be written:
//   things (id, label, amount, ratio, day, flag, data): the key, text, a
//     decimal of 10 digits with 2 decimals, a double, a date, a truth value
//     and bytes, holding kThingRows;
//   many (n, word): the key and text, kManyRows rows of n = 1, 2, ...;
//   parents (a, b) with a key of both; lines (id, pb, pa, note) with its key
//     id, note refusing Null, and a foreign key (pa, pb) to parents (a, b).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/provider.h"
#include "data/table_description.h"
#include "data/value.h"

namespace rowdesk::testing {

// Rows of a table as they must read: the key column first among `columns`.
struct ExpectedRows {
  std::string table;
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
  // Whether `rows` are all the table's rows (else a few of them).
  bool complete = true;
};

// The rows of `things` every engine that can be written makes.
ExpectedRows ThingRows();
inline constexpr int kManyRows = 3000;

class ContractEngine {
 public:
  virtual ~ContractEngine() = default;

  // Why the engine cannot run here (its sample files missing, say); empty
  // when it can.
  virtual std::string Unavailable() const { return {}; }
  // Makes the tables in a new, empty database (nothing for an engine whose
  // tables are a file's).
  virtual void CreateTables() = 0;
  // A new connection to the database, through OpenProvider.
  virtual std::unique_ptr<ProviderConnection> Connect() = 0;
  // Why the engine's tables cannot be changed; empty when they can.
  virtual std::string ReadOnlyReason() const { return {}; }
  // Runs SQL as another program would, on a connection of its own.
  virtual void RunElsewhere(const std::string& sql) = 0;

  // Rows read exactly: `things` where it can be made.
  virtual ExpectedRows ReadRows() const { return ThingRows(); }
  // A table of many rows, for reading in steps.
  virtual std::string ManyRowsTable() const { return "many"; }
  // A table with a key of its own and a reference, and what it is.
  virtual std::string DescribedTable() const { return "lines"; }
  virtual TableDescription ExpectedDescription() const = 0;
};

// An engine for the parameterised suite: its name in the tests' names, and
// how to make its adapter.
struct EngineParam {
  std::string name;
  std::function<std::unique_ptr<ContractEngine>()> make;
};

inline void PrintTo(const EngineParam& engine, std::ostream* out) { *out << engine.name; }

inline std::string EngineName(const ::testing::TestParamInfo<EngineParam>& info) {
  return info.param.name;
}

class ProviderContract : public ::testing::TestWithParam<EngineParam> {
 protected:
  void SetUp() override {
    engine_ = GetParam().make();
    if (const std::string why = engine_->Unavailable(); !why.empty()) GTEST_SKIP() << why;
    engine_->CreateTables();
  }
  ContractEngine& Engine() { return *engine_; }

 private:
  std::unique_ptr<ContractEngine> engine_;
};

}  // namespace rowdesk::testing
