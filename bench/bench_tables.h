// What the benchmarks share: the database of 1,000,000 generated records, and
// the components the program's window holds for its data, wired the same way.
#pragma once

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

constexpr std::int64_t kRows = 1000000;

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
    const auto file = BenchFolder() / "rowdesk-bench-1000000.sqlite";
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
