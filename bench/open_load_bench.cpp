// Opening the table `test` and loading the view's storage, against a plain
// SQLite scan of the same four columns, at 1,000,000 rows. Also reports the
// memory that the open table and its view hold per row, counted as the
// process really holds it: every allocated byte, the large blocks that the
// allocator maps directly included, and the growth of resident memory over
// the process's first load (a fresh process, as a user meets it, pays for
// fresh pages; later loads reuse freed ones).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_tables.h"
#include "data/load_scheduler.h"

namespace {

using rowdesk::bench::kRows;
using rowdesk::bench::OpenView;

const std::string& DatabasePath() { return rowdesk::bench::SampleDatabasePath(); }

// Bytes handed out by the allocator, in its arenas and in directly mapped blocks.
std::size_t AllocatedBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The process's resident memory, from /proc/self/statm.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void BM_RawSqliteScan(benchmark::State& state) {
  rowdesk::bench::StepEveryRow(state, DatabasePath(), "SELECT ID, 村名, 期初, 期末 FROM test");
}

void BM_OpenTableAndLoadView(benchmark::State& state) {
  double bytesPerRow = 0;
  // The first load of this process: its time and its growth of resident memory.
  static double firstLoadSeconds = 0;
  static double firstResidentPerRow = 0;
  static bool firstDone = false;
  for (auto _ : state) {
    state.PauseTiming();
    auto open = std::make_unique<OpenView>(DatabasePath());
    malloc_trim(0);
    const std::size_t before = AllocatedBytes();
    const std::size_t residentBefore = ResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();

    open->table.Open();

    state.PauseTiming();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const std::size_t after = AllocatedBytes();
    bytesPerRow = static_cast<double>(after - before) / static_cast<double>(kRows);
    if (!firstDone) {
      firstDone = true;
      firstLoadSeconds = took.count();
      firstResidentPerRow =
          static_cast<double>(ResidentBytes() - residentBefore) / static_cast<double>(kRows);
    }
    if (open->controller.RecordCount() != kRows) state.SkipWithError("not every record loaded");
    open.reset();
    state.ResumeTiming();
  }
  state.counters["allocated_bytes_per_row"] = bytesPerRow;
  state.counters["first_load_s"] = firstLoadSeconds;
  state.counters["first_load_resident_bytes_per_row"] = firstResidentPerRow;
}

// Reads the rows a step at a time, as the program's message loop does: the
// data sets it is handed are read by the benchmark loop itself.
class SteppingScheduler final : public rowdesk::LoadScheduler {
 public:
  void Schedule(rowdesk::DataSet& dataSet) override { scheduled = &dataSet; }
  void Unschedule(rowdesk::DataSet& dataSet) noexcept override {
    if (scheduled == &dataSet) scheduled = nullptr;
  }
  std::chrono::milliseconds FirstRowsTime() const override {
    return std::chrono::milliseconds(20);
  }
  rowdesk::DataSet* scheduled = nullptr;
};

// The table opened as the program opens it: the first rows at once, the
// rest in steps of 12 ms. Reports when the first rows were there to show,
// the longest step (the message loop's longest stall while loading), the
// whole load, and the memory the table and its view hold per row.
void BM_OpenInStepsAndLoadView(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double firstRows = 0;
  double longestStep = 0;
  double bytesPerRow = 0;
  double residentPerRow = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SteppingScheduler scheduler;
    auto open = std::make_unique<OpenView>(DatabasePath());
    open->connection.SetLoadScheduler(&scheduler);
    malloc_trim(0);
    const std::size_t before = AllocatedBytes();
    const std::size_t residentBefore = ResidentBytes();
    state.ResumeTiming();

    const auto start = Clock::now();
    open->table.Open();
    firstRows = std::chrono::duration<double>(Clock::now() - start).count();
    bool more = scheduler.scheduled != nullptr;
    while (more) {
      const auto stepStart = Clock::now();
      more = open->table.LoadMore(stepStart + std::chrono::milliseconds(12));
      longestStep = std::max(longestStep,
                             std::chrono::duration<double>(Clock::now() - stepStart).count());
    }

    state.PauseTiming();
    bytesPerRow = static_cast<double>(AllocatedBytes() - before) / static_cast<double>(kRows);
    residentPerRow = static_cast<double>(ResidentBytes() - residentBefore) / static_cast<double>(kRows);
    if (open->controller.RecordCount() != kRows) state.SkipWithError("not every record loaded");
    open.reset();
    state.ResumeTiming();
  }
  state.counters["first_rows_ms"] = firstRows * 1000;
  state.counters["longest_step_ms"] = longestStep * 1000;
  state.counters["allocated_bytes_per_row"] = bytesPerRow;
  state.counters["resident_bytes_per_row"] = residentPerRow;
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
BENCHMARK(BM_OpenInStepsAndLoadView)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
