// Changing one record of a 1,000,000-row table while the grid's view shows
// it: posting an edited record, posting a new record and deleting a record,
// each written to the database file and patched into the view's copy, against
// re-reading the whole table and reloading the view. Reports the median of
// each operation, and beside them the same one-row writes done with SQLite
// alone: what the engine and the disk cost (each commit waits for the data to
// reach the disk), which no caller can save.
//
// The files live in the system's temporary folder, or in ROWDESK_BENCH_DIR
// when set (to compare disks).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "data/field.h"

namespace {

using rowdesk::bench::OpenView;

const std::string& DatabasePath() {
  static const std::string path =
      rowdesk::bench::SampleDatabaseCopy("rowdesk-bench-edit-1000000.sqlite");
  return path;
}

// One open view for every benchmark of the run, with 30 rows in view.
OpenView& View() {
  static OpenView& view = []() -> OpenView& {
    static OpenView made(DatabasePath(), true);
    made.controller.SetRowsInView(30);
    return made;
  }();
  return view;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Times `operation` once per iteration (with `prepare` outside the timing)
// and reports the median in milliseconds.
template <class Prepare, class Operation>
void TimeEach(benchmark::State& state, Prepare&& prepare, Operation&& operation) {
  std::vector<double> times;
  for (auto _ : state) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    operation();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    times.push_back(elapsed.count() * 1000);
  }
  state.counters["median_ms"] = Median(std::move(times));
  state.counters["rows"] = View().controller.RowCount();
}

void BM_PostEditedRecord(benchmark::State& state) {
  OpenView& view = View();
  int round = 0;
  TimeEach(
      state,
      [&] {
        view.controller.SetFocusedRow(view.controller.RowCount() / 2 + round % 1000);
        view.table.Edit();
        view.table.FieldByName("村名")->SetValue(rowdesk::Value{"改名" + std::to_string(round++)});
      },
      [&] { view.table.Post(); });
}

void BM_PostNewRecord(benchmark::State& state) {
  OpenView& view = View();
  int round = 0;
  TimeEach(
      state,
      [&] {
        view.controller.SetFocusedRow(view.controller.RowCount() / 3);
        view.table.Insert();
        view.table.FieldByName("村名")->SetValue(rowdesk::Value{"新村" + std::to_string(round++)});
      },
      [&] { view.table.Post(); });
}

void BM_DeleteRecord(benchmark::State& state) {
  OpenView& view = View();
  TimeEach(
      state, [&] { view.controller.SetFocusedRow(view.controller.RowCount() / 4); },
      [&] { view.table.Delete(); });
}

// For comparison: what a post or delete would cost if it re-read the table
// and reloaded the view.
void BM_FullRefreshAndReload(benchmark::State& state) {
  OpenView& view = View();
  TimeEach(
      state, [] {}, [&] { view.table.Refresh(); });
}

// The engine alone: one row updated, and one deleted, each in its own
// transaction on a connection of its own, as the provider writes them.
void RawWrite(benchmark::State& state, const char* sql) {
  View();  // the file exists and the view holds its rows, as in the runs above
  sqlite3* db = nullptr;
  sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  std::int64_t id = 700000;
  TimeEach(
      state, [] {},
      [&] {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(statement, 1, id++);
        sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      });
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

void BM_RawSqliteUpdateOneRow(benchmark::State& state) {
  RawWrite(state, "UPDATE test SET 村名 = 'raw' WHERE ID = ?1");
}

void BM_RawSqliteDeleteOneRow(benchmark::State& state) {
  RawWrite(state, "DELETE FROM test WHERE ID = ?1");
}

}  // namespace

BENCHMARK(BM_RawSqliteUpdateOneRow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(BM_RawSqliteDeleteOneRow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(BM_PostEditedRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_PostNewRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_DeleteRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FullRefreshAndReload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
