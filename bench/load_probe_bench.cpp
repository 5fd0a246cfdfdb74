// The whole life of a large table in the window, measured in one run over
// the benchmark database (ROWDESK_BENCH_ROWS rows, a million unless set):
//   - a plain SQLite scan of every column, the floor any load stands on;
//   - the program's load of the table through the path the window takes
//     (table, load pump, grid shown offscreen), its time against the scan;
//   - the message loop's longest gap between two turns of a 1 ms timer
//     during that load, during a sort by 村名 run the way a header click
//     runs it, and from a click on 村名's filter button until its
//     drop-down is open with every distinct name;
//   - the memory the process gained for the table and its view after the
//     load, after the sort and after the drop-down, per row, from the grid
//     shown empty on: its own resident pages (what the system lends,
//     whichever way it was asked) and the allocator's count.
// Prints one line per figure.
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "bench/bench_tables.h"
#include "data/connection.h"
#include "data/table.h"
#include "grid/grid_table_view.h"
#include "grid/load_pump.h"
#include "grid/widgets/filter_popup.h"
#include "tests/grid/widgets/grid_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using rowdesk::testing::GridFixture;

constexpr int kName = 1;  // 村名

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The process's resident anonymous memory (its own pages, not those of the
// files it maps), from /proc/self/status.
std::size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) == 0) return std::stoull(line.substr(8)) * 1024;
  }
  return 0;
}

std::size_t AllocatedBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Steps through every row of `test`, reading each column as its storage
// class says: what SQLite alone takes to hand out the table.
double RawScanSeconds(const std::string& path, std::int64_t& rows) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  const auto start = Clock::now();
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM test", -1, &stmt, nullptr);
  const int columns = sqlite3_column_count(stmt);
  std::int64_t sum = 0;
  rows = 0;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
          sum += sqlite3_column_int64(stmt, c);
          break;
        case SQLITE_FLOAT:
          sum += static_cast<std::int64_t>(sqlite3_column_double(stmt, c));
          break;
        case SQLITE_TEXT:
          sum += reinterpret_cast<std::intptr_t>(sqlite3_column_text(stmt, c)) & 1;
          sum += sqlite3_column_bytes(stmt, c);
          break;
        default:
          break;
      }
    }
    ++rows;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  const double took = Seconds(Clock::now() - start);
  if (sum == 42) std::puts("");  // keeps the reads
  return took;
}

// Notes the longest gap between two turns of a 1 ms timer on the message
// loop from Start on.
class LoopProbe {
 public:
  LoopProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Turn(); });
  }
  void Start() {
    longest_ = 0;
    start_ = last_ = Clock::now();
    timer_.start();
  }
  // Runs the loop until `done`, then stops; returns the longest gap in ms.
  double RunUntil(const std::function<bool()>& done) {
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Turn();
    timer_.stop();
    return longest_ * 1000;
  }
  // When the longest gap began, in ms from Start.
  double LongestAt() const { return longestAt_ * 1000; }

 private:
  void Turn() {
    const auto now = Clock::now();
    if (Seconds(now - last_) > longest_) {
      longest_ = Seconds(now - last_);
      longestAt_ = Seconds(last_ - start_);
    }
    last_ = now;
  }
  QTimer timer_;
  Clock::time_point start_;
  Clock::time_point last_;
  double longest_ = 0;
  double longestAt_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string path = rowdesk::bench::SampleDatabasePath();
  const auto rows = static_cast<double>(rowdesk::bench::kRows);

  // Once to bring the file into the page cache, then measured.
  std::int64_t scanned = 0;
  RawScanSeconds(path, scanned);
  const double raw = RawScanSeconds(path, scanned);

  rowdesk::LoadPump pump;
  rowdesk::Connection connection;
  connection.SetConnectionString("Provider=SQLite;Data Source=" + path);
  connection.SetLoadScheduler(&pump);
  auto table = std::make_unique<rowdesk::Table>();
  rowdesk::Table& opened = *table;
  opened.SetConnection(&connection);
  opened.SetTableName("test");
  GridFixture fixture(std::move(table));
  fixture.grid->resize(624, 441);
  fixture.grid->show();
  QApplication::processEvents();

  // From an empty grid on: what the table and its view take.
  malloc_trim(0);
  const std::size_t residentBefore = ResidentBytes();
  const std::size_t allocatedBefore = AllocatedBytes();
  auto perRow = [&](const char* when) {
    std::printf("%-34s resident %6.1f B/row, allocated %6.1f B/row\n", when,
                static_cast<double>(ResidentBytes() - residentBefore) / rows,
                static_cast<double>(AllocatedBytes() - allocatedBefore) / rows);
  };

  LoopProbe probe;
  probe.Start();
  const auto start = Clock::now();
  opened.Open();
  const double loadGap = probe.RunUntil([&] { return !opened.Loading(); });
  const double load = Seconds(Clock::now() - start);
  if (fixture.controller().RecordCount() != rowdesk::bench::kRows) {
    std::fprintf(stderr, "not every record loaded: %d\n", fixture.controller().RecordCount());
    return 1;
  }
  std::printf("rows                               %.0f\n", rows);
  std::printf("raw SQLite scan                    %8.3f s\n", raw);
  std::printf("load through the window's path     %8.3f s  (%.2fx the scan)\n", load, load / raw);
  std::printf("longest loop gap while loading     %8.1f ms (from %.0f ms on)\n", loadGap,
              probe.LongestAt());
  perRow("after the load");

  // A click on 村名's header sorts by it, in the background for many rows.
  probe.Start();
  const auto sortStart = Clock::now();
  fixture.view.HeaderClicked(kName, rowdesk::SortClick::Plain);
  const double sortGap = probe.RunUntil([&] { return !fixture.controller().Arranging(); });
  std::printf(
      "sort by 村名                       %8.3f s, longest loop gap %.1f ms (from %.0f ms on)\n",
      Seconds(Clock::now() - sortStart), sortGap, probe.LongestAt());
  perRow("after the sort");

  // The filter button's drop-down: its values are read in the background,
  // then it opens with every distinct name.
  probe.Start();
  const auto listStart = Clock::now();
  fixture.grid->ShowFilterPopup(kName);
  const double listGap = probe.RunUntil([&] { return fixture.grid->OpenFilterPopup() != nullptr; });
  int listed = 0;
  if (const auto* list = fixture.grid->OpenFilterPopup()->findChild<QAbstractItemView*>(
          QStringLiteral("filterValues"))) {
    listed = list->model()->rowCount();
  }
  std::printf(
      "村名 drop-down open                %8.3f s, longest loop gap %.1f ms (from %.0f ms on), %d "
      "entries\n",
      Seconds(Clock::now() - listStart), listGap, probe.LongestAt(), listed);
  perRow("after the drop-down");
  fixture.grid->OpenFilterPopup()->close();
  QApplication::processEvents();

  // What the message loop does once the values are known, step by step.
  auto took = [](const std::function<void()>& work) {
    const auto begin = Clock::now();
    work();
    return Seconds(Clock::now() - begin) * 1000;
  };
  const double blanks = took([&] { fixture.view.ColumnHasBlanks(kName); });
  const double values = took([&] { fixture.view.ColumnFilterValues(kName); });
  const double made = took([&] { delete new rowdesk::FilterPopup(fixture.view, kName); });
  std::printf("  of which blanks %.1f ms, value texts %.1f ms, the whole drop-down %.1f ms\n",
              blanks, values, made);
  return 0;
}
