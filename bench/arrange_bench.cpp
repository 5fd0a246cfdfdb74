// Sorting, grouping and filtering the rows of a grid view that holds the
// 1,000,000 records of the table `test`, against what SQLite takes to hand
// out the same rows: a plain scan of the four columns, and the same SELECT
// with ORDER BY on the unindexed column. The view works on its own copy of
// the records; each measured step starts from freshly loaded records (no
// ranks kept from an earlier step) unless its name says "warm". At the end
// the run prints each step's time as a ratio of the SQLite figure it is held
// against, with the target beside it.
//
// The database file lives in the system's temporary folder and is made once
// (rowdesk-bench-1000000.sqlite, shared with the load benchmark).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "data/connection.h"
#include "data/data_source.h"
#include "data/table.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "tools/sample_data.h"

namespace {

using rowdesk::FilterGroup;
using rowdesk::FilterOperator;
using rowdesk::SortClick;
using rowdesk::Value;

using rowdesk::bench::kRows;
constexpr int kName = 1;     // 村名
constexpr int kOpening = 2;  // 期初

const std::string& DatabasePath() { return rowdesk::bench::SampleDatabasePath(); }

void StepQuery(benchmark::State& state, const char* sql) {
  rowdesk::bench::StepEveryRow(state, DatabasePath(), sql);
}

void BM_SqliteScan(benchmark::State& state) {
  StepQuery(state, "SELECT ID, 村名, 期初, 期末 FROM test");
}
void BM_SqliteOrderByName(benchmark::State& state) {
  StepQuery(state, "SELECT ID, 村名, 期初, 期末 FROM test ORDER BY 村名");
}
void BM_SqliteOrderByOpening(benchmark::State& state) {
  StepQuery(state, "SELECT ID, 村名, 期初, 期末 FROM test ORDER BY 期初");
}

// The window's table and view, wired the same way and loaded once for all
// the view's steps.
struct LoadedView {
  rowdesk::Connection connection;
  rowdesk::Table table;
  rowdesk::DataSource source;
  std::vector<std::unique_ptr<rowdesk::GridColumn>> columns;
  rowdesk::GridTableView view;

  LoadedView() {
    connection.SetConnectionString("Provider=SQLite;Data Source=" + DatabasePath());
    table.SetName("tbl1");
    table.SetConnection(&connection);
    table.SetTableName("test");
    source.SetDataSet(&table);
    for (const char* name : {"ID", "村名", "期初", "期末"}) {
      columns.push_back(std::make_unique<rowdesk::GridColumn>());
      columns.back()->SetProperty("DataBinding.FieldName", std::string(name));
      view.AddColumn(columns.back().get());
    }
    // Each step is timed as the work it is, not as the start of a
    // background job (see arrange_stall_bench.cpp for that).
    view.DataController().SetBackgroundArrangingFrom(INT_MAX);
    view.DataController().SetDataSource(&source);
    connection.Open();
    table.Open();
  }
  rowdesk::GridDataController& controller() { return view.DataController(); }

  // Back to the table's order, no filter, no grouping, no ranks kept.
  void Reset() {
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

// Runs `step` on freshly reset rows each iteration; `warm` keeps the ranks
// that a first, untimed run of the step computed.
template <class Step>
void TimeStep(benchmark::State& state, Step step, bool warm = false) {
  LoadedView& loaded = View();
  if (loaded.controller().RecordCount() != kRows) {
    state.SkipWithError("the view did not load every record");
    return;
  }
  if (warm) {
    loaded.Reset();
    step(loaded);
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (warm) {
      loaded.view.ClearFilter();
      for (int c = 0; c < loaded.view.ColumnCount(); ++c) {
        loaded.view.Ungroup(c);
        loaded.view.HeaderClicked(c, SortClick::Ctrl);
      }
    } else {
      loaded.Reset();
    }
    state.ResumeTiming();
    step(loaded);
  }
  state.counters["rows"] = static_cast<double>(loaded.controller().RowCount());
}

void BM_ViewSortByName(benchmark::State& state) {
  TimeStep(state, [](LoadedView& v) { v.view.HeaderClicked(kName, SortClick::Plain); });
}
void BM_ViewSortByOpening(benchmark::State& state) {
  TimeStep(state, [](LoadedView& v) { v.view.HeaderClicked(kOpening, SortClick::Plain); });
}
void BM_ViewSortByNameWarm(benchmark::State& state) {
  TimeStep(
      state, [](LoadedView& v) { v.view.HeaderClicked(kName, SortClick::Plain); }, true);
}
void BM_ViewGroupByName(benchmark::State& state) {
  TimeStep(state, [](LoadedView& v) { v.view.GroupByColumn(kName, -1); });
}

// Three of the names, spread over the value list.
const std::vector<Value>& ThreeNames() {
  static const std::vector<Value> names = [] {
    const auto entries = View().view.ColumnFilterValues(kName);
    return std::vector<Value>{entries[entries.size() / 10].value, entries[entries.size() / 2].value,
                              entries.back().value};
  }();
  return names;
}

void BM_ViewFilterByThreeNames(benchmark::State& state) {
  const std::vector<Value> names = ThreeNames();
  TimeStep(state, [&](LoadedView& v) { v.view.SetColumnFilterValues(kName, names); });
}

FilterGroup OpeningAndNameLike(const char* pattern) {
  FilterGroup filter;
  filter.items.push_back(
      {kOpening, FilterOperator::Greater, Value{*rowdesk::Decimal::Parse("500000")}, {}});
  filter.items.push_back({kName, FilterOperator::Like, Value{std::string(pattern)}, {}});
  return filter;
}

// 期初 > 500000 AND 村名 LIKE '村1%' (no generated name starts so).
void BM_ViewFilterByCondition(benchmark::State& state) {
  const FilterGroup filter = OpeningAndNameLike("村1%");
  TimeStep(state, [&](LoadedView& v) { v.view.SetFilter(filter); });
}
// The same with a pattern that many names meet: 期初 > 500000 AND 村名 LIKE '%家村'.
void BM_ViewFilterByConditionMatching(benchmark::State& state) {
  const FilterGroup filter = OpeningAndNameLike("%家村");
  TimeStep(state, [&](LoadedView& v) { v.view.SetFilter(filter); });
}

void BM_ViewNameValueList(benchmark::State& state) {
  std::size_t entries = 0;
  TimeStep(state, [&](LoadedView& v) { entries = v.view.ColumnFilterValues(kName).size(); });
  state.counters["values"] = static_cast<double>(entries);
}
void BM_ViewNameValueListWarm(benchmark::State& state) {
  TimeStep(
      state, [](LoadedView& v) { benchmark::DoNotOptimize(v.view.ColumnFilterValues(kName)); },
      true);
}

// Keeps each benchmark's mean time per iteration, beside the usual output.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
        millis_[run.run_name.function_name] =
            run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\nRatios (view step / SQLite figure; target in brackets)\n");
    Ratio("BM_ViewSortByName", "BM_SqliteOrderByName", 0.5);
    Ratio("BM_ViewSortByNameWarm", "BM_SqliteOrderByName", 0.5);
    Ratio("BM_ViewSortByOpening", "BM_SqliteOrderByOpening", 0.5);
    Ratio("BM_ViewGroupByName", "BM_SqliteOrderByName", 1.0);
    Ratio("BM_ViewFilterByThreeNames", "BM_SqliteScan", 0.2);
    Ratio("BM_ViewFilterByCondition", "BM_SqliteScan", 0.2);
    Ratio("BM_ViewFilterByConditionMatching", "BM_SqliteScan", 0.2);
    Ratio("BM_ViewNameValueList", "BM_SqliteScan", 0.5);
    Ratio("BM_ViewNameValueListWarm", "BM_SqliteScan", 0.5);
  }

 private:
  void Ratio(const std::string& step, const std::string& against, double target) const {
    const auto a = millis_.find(step);
    const auto b = millis_.find(against);
    if (a == millis_.end() || b == millis_.end() || b->second <= 0) return;
    const double ratio = a->second / b->second;
    std::printf("  %-34s %9.1f ms / %-24s %9.1f ms = %5.3f [<= %.1f] %s\n", step.c_str(), a->second,
                against.c_str(), b->second, ratio, target, ratio <= target ? "ok" : "MISSED");
  }

  std::map<std::string, double> millis_;
};

}  // namespace

BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_SqliteOrderByName)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_SqliteOrderByOpening)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ViewSortByName)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ViewSortByNameWarm)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ViewSortByOpening)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ViewGroupByName)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ViewFilterByThreeNames)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ViewFilterByCondition)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ViewFilterByConditionMatching)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ViewNameValueList)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ViewNameValueListWarm)->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
