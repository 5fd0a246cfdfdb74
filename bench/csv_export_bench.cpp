// Exporting a table of 1,000,000 rows (or ROWDESK_BENCH_ROWS) with several
// kinds of columns to a CSV file: `rowdesk --export-csv OUT FILE things`
// against `sqlite3 -csv -header FILE "SELECT * FROM things" > OUT`, both
// run as programs from a shell, both writing a file in the same folder, in
// the same run, turn about. Reports each one's median time and their ratio
// (rowdesk's time over sqlite3's; the aim is at most 1.5). rowdesk's time
// includes what sqlite3 does not do: it brings the file to disk before it
// renames it into place.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_tables.h"

#ifndef ROWDESK_BINARY
#error "ROWDESK_BINARY must name the rowdesk executable"
#endif

namespace {

using rowdesk::bench::BenchFolder;
using rowdesk::bench::kRows;

// A database with the table `things`: an integer key, text (some with
// commas, quotes and line breaks, some Null, some empty), an amount of
// money, a floating-point ratio, a date, a date-time, a truth value and a
// short binary value. Made once and kept for later runs.
const std::string& ThingsDatabasePath() {
  static const std::string path = [] {
    std::string name = "rowdesk-bench-things-";
    name += std::to_string(kRows);
    name += ".sqlite";
    const std::filesystem::path file = BenchFolder() / name;
    if (std::filesystem::exists(file)) return file.string();
    const std::filesystem::path part = BenchFolder() / (name + ".part");
    std::filesystem::remove(part);
    sqlite3* db = nullptr;
    sqlite3_open(part.string().c_str(), &db);
    std::string sql =
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
        "CREATE TABLE things (id INTEGER PRIMARY KEY, name VARCHAR(60), note TEXT, amount MONEY,"
        " ratio REAL, day DATE, at DATETIME, flag BOOLEAN, data BLOB);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ";
    sql += std::to_string(kRows);
    sql +=
        ") INSERT INTO things SELECT i, 'village ' || (i % 9973),"
        " CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN 'a, b and \"c\"'"
        "  WHEN 3 THEN 'two' || char(10) || 'lines' ELSE 'plain note ' || i END,"
        " (i * 7919 % 10000000) / 100.0, i / 7.0,"
        " date('2000-01-01', '+' || (i % 9000) || ' days'),"
        " datetime('2000-01-01 00:00:00', '+' || (i * 37) || ' seconds'),"
        " i % 2, CASE WHEN i % 3 = 0 THEN NULL ELSE randomblob(8) END FROM n;";
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "cannot make %s: %s\n", part.string().c_str(), error);
      std::abort();
    }
    sqlite3_close(db);
    std::filesystem::rename(part, file);
    return file.string();
  }();
  return path;
}

// A word for the shell, in single quotes.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs a shell command and returns its time in seconds; negative when it failed.
double Timed(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return status == 0 ? took.count() : -1.0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_ExportCsvAgainstSqlite3(benchmark::State& state) {
  if (std::system("command -v sqlite3 > /dev/null 2>&1") != 0) {
    state.SkipWithError(
        "the sqlite3 command-line program is missing (Debian package sqlite3; "
        "scripts/install-deps.sh installs it)");
    return;
  }
  const std::string& db = ThingsDatabasePath();
  const std::string rowdeskOut = (BenchFolder() / "rowdesk-bench-export.csv").string();
  const std::string sqliteOut = (BenchFolder() / "rowdesk-bench-sqlite3.csv").string();
  const std::string rowdesk =
      Quoted(ROWDESK_BINARY) + " --export-csv " + Quoted(rowdeskOut) + " " + Quoted(db) + " things";
  const std::string sqlite =
      "sqlite3 -csv -header " + Quoted(db) + " 'SELECT * FROM things' > " + Quoted(sqliteOut);
  // Each program once before measuring: the database in the page cache.
  if (Timed(rowdesk) < 0 || Timed(sqlite) < 0) {
    state.SkipWithError("an export failed");
    return;
  }
  std::vector<double> rowdeskTimes;
  std::vector<double> sqliteTimes;
  for (auto _ : state) {
    const double ours = Timed(rowdesk);
    const double theirs = Timed(sqlite);
    if (ours < 0 || theirs < 0) {
      state.SkipWithError("an export failed");
      return;
    }
    rowdeskTimes.push_back(ours);
    sqliteTimes.push_back(theirs);
  }
  const double ours = Median(rowdeskTimes);
  const double theirs = Median(sqliteTimes);
  state.counters["rows"] = static_cast<double>(kRows);
  state.counters["rowdesk_s"] = ours;
  state.counters["sqlite3_s"] = theirs;
  state.counters["ratio"] = ours / theirs;
  state.counters["rowdesk_MB"] = static_cast<double>(std::filesystem::file_size(rowdeskOut)) / 1e6;
  state.counters["sqlite3_MB"] = static_cast<double>(std::filesystem::file_size(sqliteOut)) / 1e6;
  std::filesystem::remove(rowdeskOut);
  std::filesystem::remove(sqliteOut);
}
BENCHMARK(BM_ExportCsvAgainstSqlite3)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
