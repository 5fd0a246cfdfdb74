// What the benchmarks share: the database of generated records (1,000,000,
// or ROWDESK_BENCH_ROWS), and the components the program's window holds for
// its data, wired the same way.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/data_source.h"
#include "data/table.h"
#include "grid/grid_column.h"
#include "grid/grid_data_controller.h"
#include "tools/sample_data.h"

namespace rowdesk::bench {

// The records of the benchmark database: ROWDESK_BENCH_ROWS when set, else
// a million.
inline std::int64_t RowsFromEnvironment() {
  const char* rows = std::getenv("ROWDESK_BENCH_ROWS");
  const std::int64_t wanted = rows != nullptr ? std::atoll(rows) : 0;
  return wanted > 0 ? wanted : 1000000;
}
inline const std::int64_t kRows = RowsFromEnvironment();

// Where the benchmark databases live: ROWDESK_BENCH_DIR when set, else the
// system's temporary folder.
inline std::filesystem::path BenchFolder() {
  const char* folder = std::getenv("ROWDESK_BENCH_DIR");
  return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder)
                                              : std::filesystem::temp_directory_path();
}

// A database of kRows generated records, made once and kept for later runs.
// Benchmarks that change it work on a copy (SampleDatabaseCopy).
inline const std::string& SampleDatabasePath() {
  static const std::string path = [] {
    const auto file =
        BenchFolder() / std::string("rowdesk-bench-").append(std::to_string(kRows)).append(".sqlite");
    if (!std::filesystem::exists(file)) CreateSampleDatabase(file.string(), kRows);
    return file.string();
  }();
  return path;
}

// A fresh copy of the sample database under `name`, for benchmarks that write.
inline std::string SampleDatabaseCopy(const std::string& name) {
  const auto copy = BenchFolder() / name;
  std::filesystem::copy_file(SampleDatabasePath(), copy,
                             std::filesystem::copy_options::overwrite_existing);
  return copy.string();
}

// Steps through every row of a query on the database at `path`, reading
// the four columns of `test` as the view's load reads them: what SQLite
// alone takes to hand out those rows.
inline void StepEveryRow(benchmark::State& state, const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    std::int64_t rows = 0, sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      sum += sqlite3_column_int64(stmt, 0);
      sum += sqlite3_column_bytes(stmt, 1);
      const unsigned char* name = sqlite3_column_text(stmt, 1);
      benchmark::DoNotOptimize(name);
      sum += static_cast<std::int64_t>(sqlite3_column_double(stmt, 2));
      sum += static_cast<std::int64_t>(sqlite3_column_double(stmt, 3));
      ++rows;
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sum);
    state.counters["rows"] = static_cast<double>(rows);
  }
  sqlite3_close(db);
}

// The connection, the table `test`, the data source and a view's data
// controller with the four columns, as the main window wires them. The
// connection is open; the table is opened by the caller (or by `open`).
struct OpenView {
  Connection connection;
  Table table;
  DataSource source;
  std::vector<std::unique_ptr<GridColumn>> columns;
  GridDataController controller;

  explicit OpenView(const std::string& path, bool open = false) {
    connection.SetConnectionString("Provider=SQLite;Data Source=" + path);
    table.SetName("tbl1");
    table.SetConnection(&connection);
    table.SetTableName("test");
    source.SetDataSet(&table);
    std::vector<GridColumn*> list;
    for (const char* name : {"ID", "村名", "期初", "期末"}) {
      columns.push_back(std::make_unique<GridColumn>());
      columns.back()->SetProperty("DataBinding.FieldName", std::string(name));
      list.push_back(columns.back().get());
    }
    controller.SetColumns(list);
    controller.SetDataSource(&source);
    connection.Open();
    if (open) table.Open();
  }
};

}  // namespace rowdesk::bench
