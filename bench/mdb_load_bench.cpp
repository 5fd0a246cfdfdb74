// Opening and loading the largest tables of the sample .mdb files through the
// connection and the table, against mdbtools' mdb-export writing the same
// table to /dev/null, measured in one run. Each iteration times both, one
// after the other, so that the ratio compares the same moment of the
// machine; the benchmark's own time is rowdesk's, and the counters give
// mdb-export's time and the ratio (rowdesk / mdb-export; the target is at
// most 1.0).
//
// The sample files are read from shared/fixtures/mdb beside the repository.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "data/connection.h"
#include "data/table.h"

extern char** environ;

namespace {

std::string Fixture(const std::string& name) {
  return (std::filesystem::path(ROWDESK_SOURCE_DIR).parent_path() / "shared" / "fixtures" / "mdb" /
          name)
      .string();
}

// Runs mdb-export FILE TABLE with its output going to /dev/null; false when
// it cannot run or fails.
bool RunMdbExport(const std::string& file, const std::string& table) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"mdb-export", file.c_str(), table.c_str(), nullptr};
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, "mdb-export", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// rowdesk: the connection chooses the provider by the file's header, the
// table reads every row; the rows are counted afterwards.
int OpenAndLoad(const std::string& file, const std::string& tableName) {
  rowdesk::Connection connection;
  connection.SetConnectionString("Data Source=" + file);
  rowdesk::Table table;
  table.SetName("tbl1");
  table.SetConnection(&connection);
  table.SetTableName(tableName);
  connection.Open();
  table.Open();
  return table.RecordCount();
}

void BM_OpenAndLoadAgainstMdbExport(benchmark::State& state, const std::string& fileName,
                                    const std::string& tableName, int rows) {
  const std::string file = Fixture(fileName);
  if (!std::filesystem::exists(file)) {
    state.SkipWithError("the sample files are not there");
    return;
  }
  using Clock = std::chrono::steady_clock;
  double oursSeconds = 0;
  double exportSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const int loaded = OpenAndLoad(file, tableName);
    const auto middle = Clock::now();
    const bool exported = RunMdbExport(file, tableName);
    const auto end = Clock::now();
    if (loaded != rows) {
      state.SkipWithError("not every row was loaded");
      return;
    }
    if (!exported) {
      state.SkipWithError("mdb-export did not run (is mdbtools installed?)");
      return;
    }
    const double ours = std::chrono::duration<double>(middle - start).count();
    oursSeconds += ours;
    exportSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(ours);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["mdb_export_ms"] = exportSeconds / iterations * 1000;
  state.counters["ratio"] = exportSeconds > 0 ? oursSeconds / exportSeconds : 0;
  state.counters["rows"] = rows;
}

}  // namespace

// The table with the most rows, the one with the most bytes (photos and
// notes in long values), and a wide one.
BENCHMARK_CAPTURE(BM_OpenAndLoadAgainstMdbExport, OrderDetails, std::string("nwind.mdb"),
                  std::string("Order Details"), 2155)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_OpenAndLoadAgainstMdbExport, Employees, std::string("nwind.mdb"),
                  std::string("Employees"), 9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_OpenAndLoadAgainstMdbExport, Orders, std::string("nwind.mdb"),
                  std::string("Orders"), 830)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
// From the newer sample files: the one with every character of its code
// page, and the ones with calculated and with complex columns (whose
// entries come from tables of their own, which mdb-export does not read).
BENCHMARK_CAPTURE(BM_OpenAndLoadAgainstMdbExport, IndexCodes,
                  std::string("testIndexCodesV1997.mdb"), std::string("Table1"), 275)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_OpenAndLoadAgainstMdbExport, Calculated,
                  std::string("calcFieldTestV2010.accdb"), std::string("Table1"), 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(BM_OpenAndLoadAgainstMdbExport, Complex,
                  std::string("complexDataTestV2007.accdb"), std::string("Table1"), 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_MAIN();
