// Sorting, grouping and filtering asked for while a table's rows are still
// read in steps: the rows read so far are arranged at once, rows arriving
// later wait without a row, and once every row is there the rows are
// exactly those of the same arrangement over the table read whole.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/data_source.h"
#include "data/load_scheduler.h"
#include "data/table.h"
#include "grid/grid_column.h"
#include "grid/grid_data_controller.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

constexpr int kRows = 3000;

// Hands the rows left to read back to the test, which takes them in itself,
// a few at a time (ReadSome).
class TestDrivenReading final : public LoadScheduler {
 public:
  void Schedule(DataSet&) override {}
  void Unschedule(DataSet&) noexcept override {}
  std::chrono::milliseconds FirstRowsTime() const override { return std::chrono::milliseconds(0); }
};

// A view of ID, 村名, 期初 over the table of a file: read in steps, or whole.
struct OpenView {
  TestDrivenReading reading;
  Connection connection;
  Table table;
  DataSource source;
  std::vector<std::unique_ptr<GridColumn>> columns;
  GridDataController controller;

  OpenView(const std::string& path, bool inSteps) {
    connection.SetConnectionString("Data Source=" + path);
    if (inSteps) connection.SetLoadScheduler(&reading);
    table.SetConnection(&connection);
    table.SetTableName("test");
    source.SetDataSet(&table);
    std::vector<GridColumn*> list;
    for (const char* name : {"ID", "村名", "期初"}) {
      columns.push_back(std::make_unique<GridColumn>());
      columns.back()->SetFieldName(name);
      list.push_back(columns.back().get());
    }
    controller.SetColumns(list);
    controller.SetDataSource(&source);
    table.Open();
  }
  ~OpenView() { table.Close(); }

  // Takes in the next rows read, waiting for them if need be; whether rows
  // remain.
  bool ReadSome() {
    return table.LoadMore(std::chrono::steady_clock::now() + std::chrono::seconds(10), 100);
  }

  // Each row as text: a data row's ID, a group row's level and value.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < controller.RowCount(); ++row) {
      if (controller.KindOfRow(row) == GridDataController::RowKind::Group) {
        rows.push_back("group " + std::to_string(controller.GroupLevelOfRow(row)) + " " +
                       ToText(controller.GroupValueOfRow(row)));
      } else {
        rows.push_back(ToText(controller.RowValue(row, 0)));
      }
    }
    return rows;
  }
};

RowArrangementSpec SortBy(int column, bool descending) {
  RowArrangementSpec spec;
  spec.sorts.push_back({column, descending});
  return spec;
}

RowArrangementSpec GroupBy(int column) {
  RowArrangementSpec spec;
  spec.groups.push_back({column, false});
  spec.sorts.push_back({2, true});
  return spec;
}

RowArrangementSpec Where(FilterOperator op, Value value) {
  RowArrangementSpec spec;
  FilterItem item;
  item.column = 1;
  item.op = op;
  item.value = std::move(value);
  spec.filter.items.push_back(item);
  return spec;
}

struct Case {
  const char* name;
  RowArrangementSpec spec;
};

TEST(LoadingArrangement, AnArrangementChosenDuringTheLoadEndsAsOverTheWholeTable) {
  testing::TempDir dir;
  const std::string path = dir.File("villages.sqlite");
  // Names repeat every 37 records, openings every 101: ties, groups and
  // matches spread over the whole table.
  testing::RunSql(path, R"(
    CREATE TABLE test (ID INTEGER PRIMARY KEY, 村名 TEXT, 期初 INTEGER);
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
    INSERT INTO test SELECT i, '村' || (i % 37), i % 101 FROM n;
  )");
  const Case cases[] = {
      {"sort by name", SortBy(1, false)},
      {"sort by opening, descending", SortBy(2, true)},
      {"group by name", GroupBy(1)},
      {"filter by one name", Where(FilterOperator::Equal, Value{std::string("村5")})},
      {"filter by a pattern", Where(FilterOperator::Like, Value{std::string("村1%")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenView whole(path, false);
    whole.controller.SetArrangement(c.spec);

    OpenView loading(path, true);
    ASSERT_TRUE(loading.table.Loading());
    ASSERT_TRUE(loading.ReadSome());
    loading.controller.SetArrangement(c.spec);
    // Arranged now: only records read so far have rows, and they stay put
    // while more records arrive.
    const int arrangedOver = loading.controller.RecordCount();
    const std::vector<std::string> early = loading.Rows();
    ASSERT_TRUE(loading.ReadSome());
    EXPECT_GT(loading.controller.RecordCount(), arrangedOver);
    EXPECT_EQ(loading.Rows(), early);
    for (int row = 0; row < loading.controller.RowCount(); ++row) {
      EXPECT_LT(loading.controller.RecordOfRow(row), arrangedOver);
    }

    while (loading.ReadSome()) {
    }
    ASSERT_EQ(loading.controller.RecordCount(), kRows);
    EXPECT_EQ(loading.Rows(), whole.Rows());
  }
}

}  // namespace
}  // namespace rowdesk
