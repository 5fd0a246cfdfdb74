// Opening the table `test` and loading the view's storage, against a plain
// SQLite scan of the same four columns, at 1,000,000 rows. Also reports the
// heap that the open table and its view hold per row.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "bench/bench_tables.h"

namespace {

using rowdesk::bench::kRows;
using rowdesk::bench::OpenView;

const std::string& DatabasePath() { return rowdesk::bench::SampleDatabasePath(); }

void BM_RawSqliteScan(benchmark::State& state) {
  rowdesk::bench::StepEveryRow(state, DatabasePath(), "SELECT ID, 村名, 期初, 期末 FROM test");
}

void BM_OpenTableAndLoadView(benchmark::State& state) {
  double bytesPerRow = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto open = std::make_unique<OpenView>(DatabasePath());
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    state.ResumeTiming();

    open->table.Open();

    state.PauseTiming();
    const std::size_t after = mallinfo2().uordblks;
    bytesPerRow = static_cast<double>(after - before) / static_cast<double>(kRows);
    if (open->controller.RecordCount() != kRows) state.SkipWithError("not every record loaded");
    open.reset();
    state.ResumeTiming();
  }
  state.counters["heap_bytes_per_row"] = bytesPerRow;
}

// The table alone, without a view: what the provider's read costs.
void BM_OpenTableOnly(benchmark::State& state) {
  for (auto _ : state) {
    rowdesk::Connection connection;
    connection.SetConnectionString("Provider=SQLite;Data Source=" + DatabasePath());
    rowdesk::Table table;
    table.SetConnection(&connection);
    table.SetTableName("test");
    table.Open();
    state.PauseTiming();
    table.Close();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_RawSqliteScan)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_OpenTableOnly)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_OpenTableAndLoadView)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
