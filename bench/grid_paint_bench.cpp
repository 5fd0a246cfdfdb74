// The cost of painting the grid, at 100 and at 1,000,000 rows: painting reads
// the rows in view only, so both should cost the same. Also the cost of
// reloading the view's storage from an open in-memory table of 1,000,000
// rows, and the memory the open table and the view hold per row. And the
// cost of painting rows that hold a 50 MB text and a 50 MB binary value,
// which should be that of any other rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <memory>

#include "tests/grid/widgets/grid_fixture.h"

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

}  // namespace

BENCHMARK(BM_PaintGrid)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
// Focused on the row of small values (1) and on the row of 50 MB values (0).
BENCHMARK(BM_PaintRowOf50MegabyteValues)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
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
