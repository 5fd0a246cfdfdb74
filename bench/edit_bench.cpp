// Changing one record of a 1,000,000-row table while the grid's view shows
// it: posting an edited record, posting a new record and deleting a record,
// each written to the database file and patched into the view's copy, against
// re-reading the whole table and reloading the view. Reports the median of
// each operation, and beside them the same one-row writes done with SQLite
// alone: what the engine and the disk cost (each commit waits for the data to
// reach the disk), which no caller can save.
//
// Also the cell editor over a text of 50 MB: opening it, and one keystroke
// typed into it (with the repaint it causes), in the editor the grid gives
// such a text (Arg 0) and, for comparison, in the column's own single-line
// editor (Arg 1), which holds the whole text.
//
// The files live in the system's temporary folder, or in ROWDESK_BENCH_DIR
// when set (to compare disks).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "data/field.h"
#include "data/table.h"
#include "grid/widgets/cell_editor.h"
#include "tests/grid/widgets/grid_fixture.h"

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

// A grid over a SQLite file whose one row holds 50 MB of text in 村名, with
// that cell focused; `ownEditor` gives the column its own line editor
// whatever the text's size.
struct HugeTextGrid {
  rowdesk::Connection connection;
  std::unique_ptr<rowdesk::testing::GridFixture> fixture;

  explicit HugeTextGrid(bool ownEditor) {
    const std::string path = (rowdesk::bench::BenchFolder() / "rowdesk-bench-huge-text.sqlite").string();
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "CREATE TABLE test (ID INTEGER PRIMARY KEY, 村名 TEXT, 期初 BLOB, 期末 TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO test VALUES (1, ?1, NULL, 'a')", -1, &insert, nullptr);
    const std::string text(std::size_t{50} << 20, 'x');
    sqlite3_bind_text64(insert, 1, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    sqlite3_close(db);

    connection.SetConnectionString("Provider=SQLite;Data Source=" + path);
    connection.Open();
    auto table = std::make_unique<rowdesk::Table>();
    table->SetConnection(&connection);
    table->SetTableName("test");
    fixture = std::make_unique<rowdesk::testing::GridFixture>(std::move(table));
    if (ownEditor) {
      fixture->grid->SetEditorFactory(
          [](rowdesk::EditorKind kind, const rowdesk::Field& field, const QLocale& locale) {
            if (kind == rowdesk::EditorKind::LongTextEditor) kind = rowdesk::EditorKind::MaskEditor;
            return rowdesk::CreateCellEditor(kind, field, locale);
          });
    }
    fixture->dataSet->Open();
    fixture->grid->resize(624, 441);
    fixture->grid->show();
    fixture->grid->activateWindow();
    QApplication::processEvents();
    fixture->view.SetFocusedColumn(1);
  }

  // Opens the editor and lets the grid paint it.
  void Open() {
    fixture->grid->ShowEditor();
    QApplication::processEvents();
  }
  QWidget* Focus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus : fixture->grid.get();
  }
  void Key(Qt::Key key) {
    QTest::keyClick(Focus(), key);
    QApplication::processEvents();
  }
};

void BM_OpenEditorOn50MegabyteText(benchmark::State& state) {
  HugeTextGrid grid(state.range(0) == 1);
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    grid.Open();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    times.push_back(elapsed.count() * 1000);
    grid.Key(Qt::Key_Escape);  // closes the editor
  }
  state.counters["median_ms"] = Median(std::move(times));
}

void BM_KeystrokeIn50MegabyteText(benchmark::State& state) {
  HugeTextGrid grid(state.range(0) == 1);
  grid.Open();
  grid.Key(Qt::Key_End);
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(grid.Focus(), 'a');
    QApplication::processEvents();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    times.push_back(elapsed.count() * 1000);
  }
  state.counters["median_ms"] = Median(std::move(times));
  grid.Key(Qt::Key_Escape);  // the editor's text
  grid.Key(Qt::Key_Escape);  // the record's changes
}

}  // namespace

BENCHMARK(BM_OpenEditorOn50MegabyteText)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_KeystrokeIn50MegabyteText)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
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
// Google Benchmark inside a QApplication on the offscreen platform.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
