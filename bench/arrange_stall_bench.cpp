// How long the message loop stands still while a grid view of many records
// (10,000,000 generated villages by default, ROWDESK_STALL_ROWS to change)
// is sorted by its village name (some 73,000 distinct names), grouped by it,
// or filtered. A 10 ms timer on the message loop notes the longest gap
// between two of its firings from the moment the arrangement is asked for
// until its rows show: that gap ("longest_gap_ms", the timer's own 10 ms
// included) is the longest the window could not paint or take input. The
// iteration time is the arrangement's whole time. Each step runs once in
// the background and once at once (the previous behaviour) for comparison,
// each from freshly reset rows with no ranks kept. The filter drop-down's
// value list is timed the same way.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/dataset.h"
#include "data/recordset.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "tests/support/memory_dataset.h"
#include "tools/sample_data.h"

namespace {

using rowdesk::FilterGroup;
using rowdesk::FilterOperator;
using rowdesk::SortClick;
using rowdesk::Value;
using Clock = std::chrono::steady_clock;

constexpr int kName = 1;     // 村名
constexpr int kOpening = 2;  // 期初

std::int64_t RowCount() {
  const char* rows = std::getenv("ROWDESK_STALL_ROWS");
  return rows != nullptr && *rows != '\0' ? std::atoll(rows) : 10000000;
}

// The generated sample records (tools/sample_data.h), filled straight into
// the recordset: no database between.
class GeneratedVillages final : public rowdesk::DataSet {
 public:
  explicit GeneratedVillages(std::int64_t rows) : rows_(rows) { SetName("villages"); }
  ~GeneratedVillages() override { Close(); }
  std::string_view ClassName() const override { return "GeneratedVillages"; }

 protected:
  std::unique_ptr<rowdesk::Recordset> OpenRecordset() override {
    auto recordset = std::make_unique<rowdesk::Recordset>(rowdesk::testing::VillageColumns());
    recordset->Reserve(static_cast<std::size_t>(rows_));
    for (std::int64_t i = 0; i < rows_; ++i) {
      const rowdesk::SampleRecord record =
          rowdesk::GeneratedSampleRecord(static_cast<std::uint64_t>(i));
      recordset->MutableColumn(0).AppendInt(i + 1);
      recordset->MutableColumn(1).AppendText(record.village);
      recordset->MutableColumn(2).AppendDecimal(rowdesk::Decimal{record.openingCents * 100, 4});
      recordset->MutableColumn(3).AppendDecimal(rowdesk::Decimal{record.closingCents * 100, 4});
      recordset->FinishRow();
    }
    return recordset;
  }

 private:
  std::int64_t rows_;
};

struct LoadedView {
  GeneratedVillages data{RowCount()};
  rowdesk::DataSource source;
  std::vector<std::unique_ptr<rowdesk::GridColumn>> columns;
  rowdesk::GridTableView view;

  LoadedView() {
    for (const char* name : {"ID", "村名", "期初", "期末"}) {
      columns.push_back(std::make_unique<rowdesk::GridColumn>());
      columns.back()->SetFieldName(name);
      view.AddColumn(columns.back().get());
    }
    source.SetDataSet(&data);
    controller().SetDataSource(&source);
    data.Open();
  }
  rowdesk::GridDataController& controller() { return view.DataController(); }

  // Back to the table's order, no filter, no grouping, no ranks kept.
  void Reset() {
    controller().SetBackgroundArrangingFrom(INT_MAX);
    view.ClearFilter();
    for (int c = 0; c < view.ColumnCount(); ++c) {
      view.Ungroup(c);
      view.HeaderClicked(c, SortClick::Ctrl);
    }
    controller().DropCachedRanks();
  }
};

LoadedView& View() {
  static LoadedView* loaded = new LoadedView();  // lives for the whole run
  return *loaded;
}

// Asks for an arrangement with a 10 ms timer running on the message loop,
// runs the loop until the rows show, and returns the longest gap between
// two firings (or between the ask and the first firing), in ms.
template <class Step, class Busy>
double LongestGap(LoadedView& v, Step step, Busy busy) {
  double longest = 0;
  Clock::time_point last;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });
  probe.start(10);
  last = Clock::now();
  step(v);
  while (busy()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // The gap of the step itself when it ended without the loop.
  const Clock::time_point now = Clock::now();
  longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
  return longest;
}

template <class Before, class Step>
void Measure(benchmark::State& state, Before before, Step step) {
  LoadedView& v = View();
  const bool background = state.range(0) != 0;
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    v.Reset();
    v.controller().SetBackgroundArrangingFrom(
        background ? rowdesk::GridDataController::kBackgroundArrangingFrom : INT_MAX);
    before(v);
    state.ResumeTiming();
    longest = std::max(longest, LongestGap(v, step, [&] { return v.controller().Arranging(); }));
  }
  state.counters["longest_gap_ms"] = longest;
  state.counters["rows"] = static_cast<double>(v.controller().RowCount());
  state.counters["records"] = static_cast<double>(v.controller().RecordCount());
  state.SetLabel(background ? "in the background" : "at once");
}

template <class Step>
void Measure(benchmark::State& state, Step step) {
  Measure(state, [](LoadedView&) {}, step);
}

void BM_SortByName(benchmark::State& state) {
  Measure(state, [](LoadedView& v) { v.view.HeaderClicked(kName, SortClick::Plain); });
}

// From rows grouped by name to rows sorted by 期初: the previous rows are
// ten million entries to let go of.
void BM_GroupedThenSortByOpening(benchmark::State& state) {
  Measure(
      state,
      [](LoadedView& v) {
        v.view.GroupByColumn(kName, -1);
        while (v.controller().Arranging()) QCoreApplication::processEvents();
      },
      [](LoadedView& v) {
        v.view.Ungroup(kName);
        v.view.HeaderClicked(kOpening, SortClick::Plain);
      });
}

void BM_GroupByName(benchmark::State& state) {
  Measure(state, [](LoadedView& v) { v.view.GroupByColumn(kName, -1); });
}

// 期初 > 500000 AND 村名 LIKE '%家村'.
void BM_FilterByCondition(benchmark::State& state) {
  FilterGroup filter;
  filter.items.push_back(
      {kOpening, FilterOperator::Greater, Value{*rowdesk::Decimal::Parse("500000")}, {}});
  filter.items.push_back({kName, FilterOperator::Like, Value{std::string("%家村")}, {}});
  Measure(state, [&](LoadedView& v) { v.view.SetFilter(filter); });
}

// The filter drop-down's value list of 村名: its values read in the
// background (PrepareValueList, as the drop-down does) or at once, then
// the list's entries made.
void BM_NameValueList(benchmark::State& state) {
  LoadedView& v = View();
  const bool background = state.range(0) != 0;
  std::size_t entries = 0;
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    v.Reset();
    v.controller().SetBackgroundArrangingFrom(
        background ? rowdesk::GridDataController::kBackgroundArrangingFrom : INT_MAX);
    state.ResumeTiming();
    bool listed = false;
    auto list = [&] {
      entries = v.view.ColumnFilterValues(kName).size();
      listed = true;
    };
    longest = std::max(longest, LongestGap(
                                    v, [&](LoadedView& view) {
                                      view.controller().PrepareValueList(kName, list);
                                    },
                                    [&] { return !listed; }));
  }
  state.counters["longest_gap_ms"] = longest;
  state.counters["values"] = static_cast<double>(entries);
  state.SetLabel(background ? "in the background" : "at once");
}

}  // namespace

BENCHMARK(BM_SortByName)->Arg(1)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupByName)->Arg(1)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupedThenSortByOpening)->Arg(1)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterByCondition)->Arg(1)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameValueList)->Arg(1)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
