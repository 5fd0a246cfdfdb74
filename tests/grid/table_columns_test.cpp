// The columns a view takes for a table of the user's own: the described
// columns stay when they show exactly the table's fields, and otherwise give
// way to one column per field, owned by whoever takes them.
#include <gtest/gtest.h>

#include <QLocale>
#include <memory>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/table_columns.h"
#include "tests/grid/memory_dataset.h"

namespace rowdesk {
namespace {

using testing::LiveMemoryDataSet;

// Describes one table field of the given name and type; the remaining members are the same for
// every field in these tests.
ColumnInfo Column(std::string name, FieldType type) {
  return {std::move(name), type, 20, 0, 0, true, false, false, false};
}

// A view whose described columns name `described`, over a table of an ID,
// a name and an amount.
struct DescribedView {
  // Held by pointer so the data set keeps one address while the source and the view refer to it.
  std::unique_ptr<LiveMemoryDataSet> data;
  DataSource source;
  std::vector<std::unique_ptr<GridColumn>> described;
  // Receives the columns that ShowTheColumnsOfTheTable hands over; the view only refers to them.
  std::vector<std::unique_ptr<GridColumn>> adopted;
  // Declared last, so it is destroyed first, before the columns and the source it points at.
  GridTableView view;

  // Builds one row, 7, 村 and 2.5, but leaves the data set closed: each test opens it or, to check
  // the closed case, does not.
  explicit DescribedView(const std::vector<std::string>& names) {
    data = std::make_unique<LiveMemoryDataSet>(
        std::vector<ColumnInfo>{Column("ID", FieldType::ftInteger),
                                Column("Name", FieldType::ftWideString),
                                Column("Amount", FieldType::ftFloat)},
        std::vector<std::vector<Value>>{
            {Value{std::int64_t{7}}, Value{std::string("村")}, Value{2.5}}});
    source.SetDataSet(data.get());
    for (const std::string& name : names) {
      described.push_back(std::make_unique<GridColumn>());
      described.back()->SetFieldName(name);
      described.back()->SetCaption("described " + name);
      // Captions start with "described " so that they can be told apart from the field-name
      // captions of the replacement columns.
      view.AttachChild(described.back().get());
    }
    view.SetReference("DataController.DataSource", &source);
    view.SetLocale(QLocale::c());
  }

  void ShowTheTable() {
    // The callback takes ownership of each new column and returns a reference to it where it now
    // lives, in adopted.
    ShowTheColumnsOfTheTable(view, *data,
                             [this](std::unique_ptr<GridColumn> column) -> GridColumn& {
                               adopted.push_back(std::move(column));
                               return *adopted.back();
                             });
  }

  // Captions in the order the view holds its columns.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const GridColumn* column : view.Columns()) captions.push_back(column->DisplayCaption());
    return captions;
  }
};

struct TableColumnsCase {
  const char* what;
  std::vector<std::string> described;
  bool kept;
};

class TableColumns : public ::testing::TestWithParam<TableColumnsCase> {};

TEST_P(TableColumns, StayWhenTheyShowEveryFieldAndGiveWayOtherwise) {
  const TableColumnsCase& c = GetParam();
  DescribedView v(c.described);
  v.data->Open();
  v.ShowTheTable();
  // Kept: nothing was adopted and the view still holds the described columns, in the order they
  // were attached.
  if (c.kept) {
    EXPECT_TRUE(v.adopted.empty()) << c.what;
    ASSERT_EQ(v.view.ColumnCount(), static_cast<int>(c.described.size())) << c.what;
    for (std::size_t i = 0; i < c.described.size(); ++i) {
      EXPECT_EQ(v.view.Column(static_cast<int>(i)), v.described[i].get()) << c.what;
    }
    return;
  }
  // One column per field, in the table's order, captioned with its name.
  EXPECT_EQ(v.adopted.size(), 3u) << c.what;
  // The replacement columns are captioned with the bare field names.
  EXPECT_EQ(v.Captions(), (std::vector<std::string>{"ID", "Name", "Amount"})) << c.what;
  for (int i = 0; i < v.view.ColumnCount(); ++i) {
    EXPECT_EQ(v.view.Column(i), v.adopted[static_cast<std::size_t>(i)].get()) << c.what;
    EXPECT_EQ(v.view.Column(i)->BoundField(), v.data->Fields()[static_cast<std::size_t>(i)].get())
        << c.what;
  }
  // The new set passes the same check that decides whether columns are kept.
  EXPECT_TRUE(ColumnsShowTheTable(v.view, *v.data)) << c.what;
  EXPECT_EQ(v.view.CellText(0, 1), "村") << c.what;
  // The amount reads "2.5" because the view was given the C locale.
  EXPECT_EQ(v.view.CellText(0, 2), "2.5") << c.what;
  // The described columns left the view, unbound, and stay with their owner.
  for (const auto& column : v.described) {
    EXPECT_EQ(column->ColumnHost(), nullptr) << c.what;
    EXPECT_EQ(column->BoundField(), nullptr) << c.what;
  }
}

// Two cases keep the columns, since they name the same set of fields whatever the order or case;
// the other three replace them.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableColumns,
    ::testing::Values(
        TableColumnsCase{"every field, in the table's order", {"ID", "Name", "Amount"}, true},
        TableColumnsCase{"every field in another order and case", {"amount", "id", "NAME"}, true},
        TableColumnsCase{"a field left out", {"ID", "Name"}, false},
        TableColumnsCase{"a column of no field", {"ID", "Name", "Amount", "Owner"}, false},
        TableColumnsCase{"no columns", {}, false}));

TEST(TableColumns, AClosedTableLeavesTheDescribedColumns) {
  DescribedView v({"Owner"});
  // The data was never opened, so the view keeps the described column even though "Owner" names no
  // field of the table.
  v.ShowTheTable();
  EXPECT_TRUE(v.adopted.empty());
  ASSERT_EQ(v.view.ColumnCount(), 1);
  EXPECT_EQ(v.view.Column(0), v.described[0].get());
}

}  // namespace
}  // namespace rowdesk
