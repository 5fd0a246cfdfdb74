// The cost of painting the grid, at 100 and at 1,000,000 rows: painting reads
// the rows in view only, so both should cost the same. Also the cost of
// reloading the view's storage from an open in-memory table of 1,000,000
// rows, and the memory the open table and the view hold per row. And the
// cost of painting rows that hold a 50 MB text and a 50 MB binary value,
// which should be that of any other rows. And the time from a click on a
// column's filter button to its drop-down shown with the column's 73,000
// distinct values.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "bench/bench_tables.h"
#include "data/connection.h"
#include "data/table.h"
#include "grid/load_pump.h"
#include "grid/widgets/filter_popup.h"
#include "tests/grid/widgets/grid_fixture.h"
#include "tests/support/paint_counter.h"

namespace {

using rowdesk::testing::GeneratedDataSet;
using rowdesk::testing::GridFixture;

// A grid at the main window's size over `rows` generated records, opened and
// shown.
std::unique_ptr<GridFixture> ShownGrid(std::int64_t rows) {
  auto fixture = std::make_unique<GridFixture>(std::make_unique<GeneratedDataSet>(rows));
  fixture->dataSet->Open();
  fixture->grid->resize(624, 441);
  fixture->grid->show();
  QApplication::processEvents();
  return fixture;
}

// The grid over the benchmark database (ROWDESK_BENCH_ROWS rows, a million
// unless set), opened as the program opens it: the time from the open to
// the first paint of rows, and the message loop's longest gap between two
// turns of a 1 ms timer while the rest of the rows arrives.
void BM_FirstRowsPaintedThenLoad(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string path = rowdesk::bench::SampleDatabasePath();
  double firstPaint = 0;
  double wholeLoad = 0;
  double longestGap = 0;
  for (auto _ : state) {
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
    rowdesk::testing::PaintCounter watch;
    fixture.grid->viewport()->installEventFilter(&watch);

    const auto start = Clock::now();
    opened.Open();
    fixture.grid->show();
    while (watch.paints == 0 || fixture.controller().RowCount() == 0) {
      QApplication::processEvents(QEventLoop::AllEvents);
    }
    firstPaint = std::chrono::duration<double>(Clock::now() - start).count();

    Clock::time_point last = Clock::now();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const auto now = Clock::now();
      longestGap = std::max(longestGap, std::chrono::duration<double>(now - last).count());
      last = now;
    });
    probe.start();
    while (opened.Loading()) QApplication::processEvents(QEventLoop::AllEvents);
    wholeLoad = std::chrono::duration<double>(Clock::now() - start).count();
    probe.stop();
    if (fixture.controller().RecordCount() != rowdesk::bench::kRows) {
      state.SkipWithError("not every record loaded");
    }
  }
  state.counters["first_paint_ms"] = firstPaint * 1000;
  state.counters["whole_load_s"] = wholeLoad;
  state.counters["longest_loop_gap_ms"] = longestGap * 1000;
}

// Renders the grid's rows area into an image, as a paint event would.
void PaintInto(GridFixture& fixture, QImage& image) { fixture.grid->viewport()->render(&image); }

void BM_PaintGrid(benchmark::State& state) {
  auto fixture = ShownGrid(state.range(0));
  // Paint in the middle of the table, where rows are above and below.
  fixture->controller().SetFocusedRow(static_cast<int>(state.range(0) / 2));
  QImage image(fixture->grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  PaintInto(*fixture, image);
  const std::uint64_t before = fixture->view.CellRequestCount();
  std::int64_t paints = 0;
  for (auto _ : state) {
    PaintInto(*fixture, image);
    benchmark::DoNotOptimize(image.constBits());
    ++paints;
  }
  state.counters["cell_reads_per_paint"] =
      static_cast<double>(fixture->view.CellRequestCount() - before) / static_cast<double>(paints);
  state.counters["rows"] = static_cast<double>(fixture->controller().RowCount());
}

// A grid whose first row holds 50 MB of text and 50 MB of binary data.
void BM_PaintRowOf50MegabyteValues(benchmark::State& state) {
  using rowdesk::ColumnInfo;
  using rowdesk::FieldType;
  using rowdesk::Value;
  std::vector<ColumnInfo> columns = {{"ID", FieldType::ftInteger},
                                     {"村名", FieldType::ftWideMemo},
                                     {"期初", FieldType::ftBlob},
                                     {"期末", FieldType::ftWideString, 50}};
  std::vector<std::vector<Value>> rows;
  rows.push_back({Value{std::int64_t{1}}, Value{std::string(50 << 20, 'x')},
                  Value{rowdesk::Bytes(50 << 20, std::uint8_t{7})}, Value{std::string("a")}});
  for (std::int64_t i = 2; i <= 30; ++i) {
    rows.push_back(
        {Value{i}, Value{std::string("short")}, Value{rowdesk::Bytes{1}}, Value{std::string("b")}});
  }
  GridFixture fixture(
      std::make_unique<rowdesk::testing::LiveMemoryDataSet>(std::move(columns), std::move(rows)));
  fixture.dataSet->Open();
  fixture.grid->resize(624, 441);
  fixture.grid->show();
  QApplication::processEvents();
  fixture.controller().SetFocusedRow(static_cast<int>(state.range(0)));
  QImage image(fixture.grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    PaintInto(fixture, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_ReloadView(benchmark::State& state) {
  auto fixture = ShownGrid(state.range(0));
  for (auto _ : state) {
    fixture->controller().Reload();
    benchmark::DoNotOptimize(fixture->controller().RecordCount());
  }
  const double rows = static_cast<double>(fixture->controller().RecordCount());
  const auto* recordset = fixture->dataSet->GetRecordset();
  state.counters["view_bytes_per_row"] =
      static_cast<double>(fixture->controller().MemoryBytes()) / rows;
  state.counters["table_and_view_bytes_per_row"] =
      static_cast<double>(fixture->controller().MemoryBytes() + recordset->MemoryBytes()) / rows;
}

// Opens the filter drop-down of the village-name column, whose 146,000 rows
// hold 73,000 distinct names of different lengths (each twice), and takes
// the time until the drop-down is shown and its list drawn once.
void BM_OpenFilterDropDown(benchmark::State& state) {
  const std::int64_t distinct = state.range(0);
  std::vector<std::vector<rowdesk::Value>> rows;
  rows.reserve(static_cast<std::size_t>(2 * distinct));
  for (std::int64_t i = 0; i < 2 * distinct; ++i) {
    const std::int64_t name = i % distinct;
    std::string text;
    for (std::int64_t k = 0; k <= name % 5; ++k) text += "庄";
    text += "村" + std::to_string(name);
    rows.push_back({rowdesk::Value{i + 1}, rowdesk::Value{std::move(text)},
                    rowdesk::Value{rowdesk::Decimal{i, 4}},
                    rowdesk::Value{rowdesk::Decimal{i, 4}}});
  }
  GridFixture fixture(std::make_unique<rowdesk::testing::LiveMemoryDataSet>(
      rowdesk::testing::VillageColumns(), std::move(rows)));
  fixture.dataSet->Open();
  fixture.grid->resize(624, 441);
  fixture.grid->show();
  QApplication::processEvents();
  constexpr int kName = 1;
  int listed = 0;
  for (auto _ : state) {
    fixture.grid->ShowFilterPopup(kName);
    rowdesk::FilterPopup* popup = fixture.grid->OpenFilterPopup();
    if (popup == nullptr) {
      state.SkipWithError("the drop-down did not open");
      break;
    }
    QApplication::processEvents();
    QImage image(popup->size(), QImage::Format_ARGB32_Premultiplied);
    popup->render(&image);
    benchmark::DoNotOptimize(image.constBits());
    state.PauseTiming();
    if (const auto* list = popup->findChild<QAbstractItemView*>(QStringLiteral("filterValues"))) {
      listed = list->model()->rowCount();
    }
    popup->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["rows_listed"] = listed;
}

}  // namespace

BENCHMARK(BM_OpenFilterDropDown)->Arg(73000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PaintGrid)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
// Focused on the row of small values (1) and on the row of 50 MB values (0).
BENCHMARK(BM_PaintRowOf50MegabyteValues)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstRowsPaintedThenLoad)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReloadView)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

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
