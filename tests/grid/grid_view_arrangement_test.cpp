// Sorting, grouping and filtering a grid view's rows, without a widget: the
// header click rules, group rows and their expansion, the row filter with
// its value lists, text and recent lists, the focus and the table's current
// record across every rearrangement, reloads, record patches and column moves.
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "tests/grid/memory_dataset.h"
#include "tests/grid/village_view.h"

namespace rowdesk {
namespace {

using testing::LiveMemoryDataSet;
using testing::VillageColumns;
using testing::VillageRow;
using Ids = std::vector<std::int64_t>;
using Layout = std::vector<std::string>;
using RowKind = GridDataController::RowKind;

constexpr int kId = 0, kName = 1, kOpening = 2, kClosing = 3;

Value Text(const char* text) { return Value{std::string(text)}; }
Value Amount(const char* amount) { return Value{*Decimal::Parse(amount)}; }
Value Id(std::int64_t id) { return Value{id}; }

FilterGroup One(int column, FilterOperator op, Value value = {}) {
  FilterGroup filter;
  FilterItem item;
  item.column = column;
  item.op = op;
  item.value = std::move(value);
  filter.items.push_back(std::move(item));
  return filter;
}

// Eight villages: names repeat, one is Null and one empty; 期末 is 1 or 2.
std::vector<std::vector<Value>> EightVillages() {
  std::vector<std::vector<Value>> rows = {
      VillageRow(1, "张家村", "100", "1"),    VillageRow(2, "李家庄", "2000.5", "2"),
      VillageRow(3, "王家坝", "1500", "1"),   VillageRow(4, "张家村", "50", "2"),
      VillageRow(5, "", "700", "1"),          VillageRow(6, "", "300", "2"),
      VillageRow(7, "李家庄", "2000.5", "1"), VillageRow(8, "赵家湾", "10", "2"),
  };
  rows[4][kName] = Value{};  // ID 5 has no name; ID 6 an empty one
  return rows;
}

// A view with the four village columns over the eight villages, open.
struct ArrangedView : testing::VillageView {
  explicit ArrangedView(bool modifiable = false)
      : VillageView(std::make_unique<LiveMemoryDataSet>(VillageColumns(), EightVillages()),
                    modifiable) {}
  GridColumn& column(int index) { return *view.Column(index); }
  int IdColumn() const { return view.IndexOfColumn(columns[0].get()); }
  std::int64_t IdOfRecord(int record) const {
    return std::get<std::int64_t>(view.DataController().GetValue(record, IdColumn()));
  }
  // The IDs of the data rows, in row order.
  Ids RowIds() const {
    const GridDataController& c = view.DataController();
    Ids ids;
    for (int row = 0; row < c.RowCount(); ++row) {
      if (c.RecordOfRow(row) >= 0) ids.push_back(IdOfRecord(c.RecordOfRow(row)));
    }
    return ids;
  }
  // Each row: a data row's ID, a group row as "[level value count]" with a
  // "+" when it is collapsed.
  Layout Rows() const {
    const GridDataController& c = view.DataController();
    Layout rows;
    for (int row = 0; row < c.RowCount(); ++row) {
      if (c.KindOfRow(row) == RowKind::Data) {
        rows.push_back(std::to_string(IdOfRecord(c.RecordOfRow(row))));
        continue;
      }
      std::string text(1, '[');
      text.append(std::to_string(c.GroupLevelOfRow(row)))
          .append(" ")
          .append(view.GroupValueText(row).toStdString())
          .append(" ")
          .append(std::to_string(c.GroupRecordCountOfRow(row)))
          .append(c.RowExpanded(row) ? "]" : "]+");
      rows.push_back(std::move(text));
    }
    return rows;
  }
  // The ID of the table's current record.
  std::int64_t TableId() const {
    return std::get<std::int64_t>(data->FieldByName("ID")->GetValue());
  }
  // The focused data row stands for the table's current record.
  void ExpectFocusOnTableRecord() const {
    const GridDataController& c = view.DataController();
    ASSERT_GE(c.FocusedRecord(), 0);
    EXPECT_EQ(c.FocusedRecord(), data->RecNo());
    EXPECT_EQ(c.TableCurrentRecord(), data->RecNo());
    EXPECT_EQ(IdOfRecord(c.FocusedRecord()), TableId());
  }
};

// --- Sorting by header clicks ---

TEST(GridViewSorting, ThreeClicksOnIdThenCtrlRestoresTheTablesOrder) {
  ArrangedView t;
  GridColumn& id = t.column(kId);
  const Ids tableOrder{1, 2, 3, 4, 5, 6, 7, 8};
  const Ids reversed{8, 7, 6, 5, 4, 3, 2, 1};
  struct Step {
    SortClick click;
    SortOrder order;
    Ids ids;
  };
  const Step steps[] = {
      {SortClick::Plain, SortOrder::soAscending, tableOrder},
      {SortClick::Plain, SortOrder::soDescending, reversed},
      {SortClick::Plain, SortOrder::soAscending, tableOrder},
      {SortClick::Shift, SortOrder::soDescending, reversed},
      {SortClick::Ctrl, SortOrder::soNone, tableOrder},
      {SortClick::Ctrl, SortOrder::soNone, tableOrder},  // nothing left to remove
  };
  int i = 0;
  for (const Step& step : steps) {
    t.view.HeaderClicked(kId, step.click);
    EXPECT_EQ(id.SortOrder(), step.order) << "step " << i;
    EXPECT_EQ(id.SortIndex(), step.order == SortOrder::soNone ? -1 : 0) << "step " << i;
    EXPECT_EQ(t.RowIds(), step.ids) << "step " << i;
    ++i;
  }
  EXPECT_TRUE(t.view.SortedColumns().empty());
  EXPECT_FALSE(t.controller().Arranged());
}

TEST(GridViewSorting, ValuesSortByValueWithNullFirstAndTiesInTableOrder) {
  ArrangedView t;
  t.view.HeaderClicked(kName, SortClick::Plain);
  EXPECT_EQ(t.RowIds(), (Ids{5, 6, 1, 4, 2, 7, 3, 8}));
  t.view.HeaderClicked(kName, SortClick::Plain);
  EXPECT_EQ(t.RowIds(), (Ids{8, 3, 2, 7, 1, 4, 6, 5}));
  t.view.HeaderClicked(kOpening, SortClick::Plain);  // amounts by value, not by text
  EXPECT_EQ(t.RowIds(), (Ids{8, 4, 1, 6, 5, 3, 2, 7}));
  EXPECT_EQ(t.column(kName).SortOrder(), SortOrder::soNone);
}

TEST(GridViewSorting, ShiftBuildsASortOverSeveralColumnsInClickOrder) {
  ArrangedView t;
  t.view.HeaderClicked(kClosing, SortClick::Plain);
  EXPECT_EQ(t.RowIds(), (Ids{1, 3, 5, 7, 2, 4, 6, 8}));
  t.view.HeaderClicked(kName, SortClick::Shift);
  EXPECT_EQ(t.RowIds(), (Ids{5, 1, 7, 3, 6, 4, 2, 8}));
  t.view.HeaderClicked(kName, SortClick::Shift);  // the second key turns, the first stays
  EXPECT_EQ(t.RowIds(), (Ids{3, 7, 1, 5, 8, 2, 4, 6}));
  t.view.HeaderClicked(kOpening, SortClick::Shift);
  EXPECT_EQ(t.view.SortedColumns(), (std::vector<int>{kClosing, kName, kOpening}));
  EXPECT_EQ(t.column(kOpening).SortIndex(), 2);

  t.view.HeaderClicked(kName, SortClick::Ctrl);  // the others close ranks
  EXPECT_EQ(t.view.SortedColumns(), (std::vector<int>{kClosing, kOpening}));
  EXPECT_EQ(t.column(kOpening).SortIndex(), 1);
  EXPECT_EQ(t.RowIds(), (Ids{1, 5, 3, 7, 8, 4, 6, 2}));

  t.view.HeaderClicked(kId, SortClick::Plain);  // a plain click starts over
  EXPECT_EQ(t.view.SortedColumns(), (std::vector<int>{kId}));
  EXPECT_EQ(t.column(kClosing).SortOrder(), SortOrder::soNone);
  EXPECT_EQ(t.RowIds(), (Ids{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(GridViewSorting, AClickOnAGroupedColumnTurnsItsGroupsAndKeepsTheSort) {
  ArrangedView t;
  t.view.GroupByColumn(kName, -1);
  EXPECT_EQ(t.column(kName).SortOrder(), SortOrder::soAscending);
  t.view.HeaderClicked(kOpening, SortClick::Plain);
  t.view.HeaderClicked(kId, SortClick::Plain);  // replaces 期初, not the grouping's order
  EXPECT_EQ(t.column(kOpening).SortOrder(), SortOrder::soNone);
  EXPECT_EQ(t.view.SortedColumns(), (std::vector<int>{kName, kId}));

  t.view.HeaderClicked(kName, SortClick::Plain);
  EXPECT_EQ(t.column(kName).SortOrder(), SortOrder::soDescending);
  EXPECT_EQ(t.column(kId).SortOrder(), SortOrder::soAscending);
  EXPECT_EQ(t.Rows(), (Layout{"[0 赵家湾 1]", "8", "[0 王家坝 1]", "3", "[0 李家庄 2]", "2", "7",
                              "[0 张家村 2]", "1", "4", "[0  1]", "6", "[0  1]", "5"}));
  t.view.HeaderClicked(kId, SortClick::Plain);  // descending IDs inside the groups
  EXPECT_EQ(t.RowIds(), (Ids{8, 3, 7, 2, 4, 1, 6, 5}));

  t.view.HeaderClicked(kName, SortClick::Ctrl);  // no order of its own: groups ascending
  EXPECT_EQ(t.column(kName).GroupIndex(), 0);
  EXPECT_EQ(t.RowIds(), (Ids{5, 6, 4, 1, 7, 2, 3, 8}));
}

TEST(GridViewSorting, AColumnThatMayNotSortIgnoresClicks) {
  ArrangedView t;
  t.column(kId).Options().sorting = false;
  t.view.HeaderClicked(kId, SortClick::Plain);
  EXPECT_EQ(t.column(kId).SortOrder(), SortOrder::soNone);
  EXPECT_FALSE(t.controller().Arranged());
}

// --- Grouping ---

TEST(GridViewGrouping, GroupRowsCarryValueColumnAndCountAndTheColumnLeavesTheHeader) {
  ArrangedView t;
  EXPECT_EQ(t.view.HeaderColumns(), (std::vector<int>{0, 1, 2, 3}));
  t.view.GroupByColumn(kName, -1);
  EXPECT_EQ(t.view.GroupedColumns(), (std::vector<int>{kName}));
  EXPECT_EQ(t.view.HeaderColumns(), (std::vector<int>{kId, kOpening, kClosing}));
  EXPECT_EQ(t.Rows(), (Layout{"[0  1]", "5", "[0  1]", "6", "[0 张家村 2]", "1", "4",
                              "[0 李家庄 2]", "2", "7", "[0 王家坝 1]", "3", "[0 赵家湾 1]", "8"}));
  GridDataController& c = t.controller();
  EXPECT_EQ(c.KindOfRow(4), RowKind::Group);
  EXPECT_EQ(c.RecordOfRow(4), -1);
  EXPECT_EQ(c.GroupColumnOfRow(4), kName);
  EXPECT_EQ(ToText(c.GroupValueOfRow(4)), "张家村");
  EXPECT_TRUE(IsNull(c.GroupValueOfRow(0)));
  EXPECT_EQ(c.KindOfRow(5), RowKind::Data);
  EXPECT_EQ(c.GroupLevelOfRow(5), 1);
  EXPECT_EQ(c.GroupColumnOfRow(5), -1);
  EXPECT_EQ(c.GroupRecordCountOfRow(5), 0);
  EXPECT_TRUE(c.RowValue(4, kName) == Value{});  // a group row has no cells

  t.view.Ungroup(kName);
  EXPECT_EQ(t.view.HeaderColumns(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(t.column(kName).GroupIndex(), -1);
  // The column keeps the order its grouping gave it.
  EXPECT_EQ(t.column(kName).SortOrder(), SortOrder::soAscending);
  EXPECT_EQ(t.RowIds(), (Ids{5, 6, 1, 4, 2, 7, 3, 8}));
}

TEST(GridViewGrouping, NestedGroupsFollowTheBoxOrder) {
  ArrangedView t;
  t.view.GroupByColumn(kName, -1);
  t.view.GroupByColumn(kClosing, 0);  // 期末 outside, 村名 inside
  EXPECT_EQ(t.view.GroupedColumns(), (std::vector<int>{kClosing, kName}));
  EXPECT_EQ(t.column(kClosing).GroupIndex(), 0);
  EXPECT_EQ(t.column(kName).GroupIndex(), 1);
  EXPECT_EQ(t.Rows(), (Layout{"[0 1.00 4]", "[1  1]", "5", "[1 张家村 1]", "1", "[1 李家庄 1]", "7",
                              "[1 王家坝 1]", "3", "[0 2.00 4]", "[1  1]", "6", "[1 张家村 1]", "4",
                              "[1 李家庄 1]", "2", "[1 赵家湾 1]", "8"}));
  EXPECT_EQ(t.controller().GroupLevelOfRow(2), 2);  // a data row: indented past both levels
  EXPECT_EQ(t.controller().GroupingLevels(), 2);

  t.view.GroupByColumn(kName, 0);  // moving inside the box swaps the levels
  EXPECT_EQ(t.view.GroupedColumns(), (std::vector<int>{kName, kClosing}));
  EXPECT_EQ(t.Rows().front(), "[0  1]");
  EXPECT_EQ(t.Rows()[4], "[1 2.00 1]");  // under the empty name: ID 6, 期末 2
}

TEST(GridViewGrouping, TheLastGroupedColumnStaysInTheHeaderWhenNoOtherIsLeft) {
  ArrangedView t;
  for (int column : {kClosing, kId, kOpening, kName}) t.view.GroupByColumn(column, -1);
  EXPECT_EQ(t.view.HeaderColumns(), (std::vector<int>{kName}));
  EXPECT_EQ(t.view.FocusedColumn(), kName);
  t.view.GroupByColumn(kName, 0);
  EXPECT_EQ(t.view.HeaderColumns(), (std::vector<int>{kOpening}));
  t.view.Ungroup(kId);
  EXPECT_EQ(t.view.HeaderColumns(), (std::vector<int>{kId}));
}

TEST(GridViewGrouping, TheFocusedColumnLeavesForTheHeaderRow) {
  ArrangedView t;
  t.view.SetFocusedColumn(kName);
  t.view.GroupByColumn(kName, -1);
  EXPECT_EQ(t.view.FocusedColumn(), kOpening);
  t.view.SetFocusedColumn(kName);  // not in the header row: ignored
  EXPECT_EQ(t.view.FocusedColumn(), kOpening);
  t.view.FocusPriorColumn();
  EXPECT_EQ(t.view.FocusedColumn(), kId);
  t.view.FocusNextColumn();
  EXPECT_EQ(t.view.FocusedColumn(), kOpening);
}

TEST(GridViewGrouping, CollapsingHidesRowsAndKeepsTheFocusOnTheGroupWithoutMovingTheTable) {
  ArrangedView t;
  t.view.GroupByColumn(kName, -1);
  GridDataController& c = t.controller();
  c.SetFocusedRow(6);  // ID 4
  t.ExpectFocusOnTableRecord();
  EXPECT_EQ(t.TableId(), 4);

  c.SetRowExpanded(4, false);
  EXPECT_EQ(t.Rows(), (Layout{"[0  1]", "5", "[0  1]", "6", "[0 张家村 2]+", "[0 李家庄 2]", "2",
                              "7", "[0 王家坝 1]", "3", "[0 赵家湾 1]", "8"}));
  EXPECT_EQ(c.FocusedRow(), 4);
  EXPECT_EQ(c.FocusedRecord(), -1);
  EXPECT_EQ(t.TableId(), 4);  // the table stays on the hidden record
  EXPECT_FALSE(t.view.CanOpenEditor());
  EXPECT_FALSE(t.view.CanDelete());

  c.SetFocusedRow(0);  // another group row: the table does not move
  EXPECT_EQ(t.TableId(), 4);
  c.SetFocusedRow(1);
  EXPECT_EQ(t.TableId(), 5);
  t.ExpectFocusOnTableRecord();

  // The table moves to a hidden record: the collapsed group stands for it.
  t.data->MoveBy(-1);
  EXPECT_EQ(t.TableId(), 4);
  EXPECT_EQ(c.FocusedRow(), 4);

  c.SetRowExpanded(4, true);
  EXPECT_EQ(c.FocusedRow(), 4);  // still the group row
  EXPECT_EQ(t.Rows()[5], "1");
  c.SetRowExpanded(5, false);  // a data row: nothing happens
  EXPECT_EQ(c.RowCount(), 14);
}

TEST(GridViewGrouping, CollapsedGroupsSurviveReloadsAndOtherSortsButNotOtherGrouping) {
  ArrangedView t;
  t.view.GroupByColumn(kName, -1);
  GridDataController& c = t.controller();
  c.SetRowExpanded(7, false);  // 李家庄
  c.Reload();
  EXPECT_EQ(t.Rows()[7], "[0 李家庄 2]+");
  t.view.HeaderClicked(kName, SortClick::Plain);  // descending groups
  EXPECT_EQ(t.Rows()[4], "[0 李家庄 2]+");
  EXPECT_EQ(c.RowCount(), 12);
  t.view.GroupByColumn(kClosing, -1);
  for (int row = 0; row < c.RowCount(); ++row) {
    if (c.KindOfRow(row) == RowKind::Group) {
      EXPECT_TRUE(c.RowExpanded(row)) << row;
    }
  }
}

// --- Filtering ---

TEST(GridViewFiltering, ValueListsBlanksNonBlanksAndConditionsOnColumns) {
  ArrangedView t;
  struct Case {
    const char* what;
    std::function<void(GridTableView&)> apply;
    Ids ids;
    std::string text;
  };
  const Case cases[] = {
      {"two values",
       [](GridTableView& v) {
         v.SetColumnFilterValues(kName, {Text("张家村"), Text("王家坝")});
       },
       {1, 3, 4},
       "村名 IN (张家村, 王家坝)"},
      {"one value",
       [](GridTableView& v) { v.SetColumnFilterValues(kName, {Text("张家村")}); },
       {1, 4},
       "村名 = 张家村"},
      {"(Blanks): Null and empty text",
       [](GridTableView& v) { v.SetColumnFilterValues(kName, {Value{}}); },
       {5, 6},
       "村名 IS BLANK"},
      {"a value and (Blanks)",
       [](GridTableView& v) {
         v.SetColumnFilterValues(kName, {Text("张家村"), Value{}});
       },
       {1, 4, 5, 6},
       "(村名 = 张家村 OR 村名 IS BLANK)"},
      {"(NonBlanks)",
       [](GridTableView& v) { v.SetColumnFilter(kName, One(kName, FilterOperator::NonBlank)); },
       {1, 2, 3, 4, 7, 8},
       "村名 IS NOT BLANK"},
      {"a custom condition on a second column narrows the first",
       [](GridTableView& v) {
         FilterGroup either;
         either.join = FilterJoin::Or;
         either.items.push_back({kOpening, FilterOperator::Less, Amount("100"), {}});
         either.items.push_back({kOpening, FilterOperator::Greater, Amount("1500"), {}});
         v.SetColumnFilter(kOpening, either);
       },
       {2, 4, 7, 8},
       "村名 IS NOT BLANK AND (期初 < 100.00 OR 期初 > 1500.00)"},
      {"(All) on the second column",
       [](GridTableView& v) { v.ClearColumnFilter(kOpening); },
       {1, 2, 3, 4, 7, 8},
       "村名 IS NOT BLANK"},
      {"a condition typed as text on a column of numbers",
       [](GridTableView& v) {
         v.SetColumnFilter(kOpening, One(99, FilterOperator::GreaterOrEqual, Text("1500")));
       },
       {2, 3, 7},
       "村名 IS NOT BLANK AND 期初 >= 1500"},
      {"LIKE",
       [](GridTableView& v) {
         v.SetColumnFilter(kName, One(kName, FilterOperator::Like, Text("%家_")));
       },
       {2, 3, 7},
       "期初 >= 1500 AND 村名 LIKE %家_"},
  };
  for (const Case& c : cases) {
    c.apply(t.view);
    EXPECT_EQ(t.RowIds(), c.ids) << c.what;
    EXPECT_EQ(t.view.FilterText(), c.text) << c.what;
    EXPECT_TRUE(t.view.FilterSet()) << c.what;
  }
}

TEST(GridViewFiltering, TheColumnsPartOfTheFilterReadsBack) {
  ArrangedView t;
  t.view.SetColumnFilterValues(kName, {Text("张家村"), Value{}});
  t.view.SetColumnFilter(kOpening, One(kOpening, FilterOperator::Less, Amount("600")));
  const FilterGroup name = t.view.ColumnFilter(kName);
  ASSERT_EQ(name.items.size(), 2u);
  EXPECT_EQ(name.join, FilterJoin::Or);
  EXPECT_EQ(name.items[0].op, FilterOperator::Equal);
  EXPECT_EQ(name.items[1].op, FilterOperator::Blank);
  EXPECT_EQ(t.view.ColumnFilter(kOpening).items.size(), 1u);
  EXPECT_TRUE(t.view.ColumnFilter(kId).Empty());
  EXPECT_TRUE(t.view.ColumnFiltered(kName));
  EXPECT_FALSE(t.view.ColumnFiltered(kClosing));
  EXPECT_EQ(t.RowIds(), (Ids{1, 4, 6}));
  t.view.SetColumnFilterValues(kName, {});  // nothing chosen: the column's part goes
  EXPECT_FALSE(t.view.ColumnFiltered(kName));
  EXPECT_EQ(t.RowIds(), (Ids{1, 4, 6, 8}));
}

TEST(GridViewFiltering, SwitchingOffKeepsTheFilterAndClearingRemovesIt) {
  ArrangedView t;
  t.view.SetColumnFilterValues(kName, {Text("李家庄")});
  EXPECT_EQ(t.RowIds(), (Ids{2, 7}));
  t.view.SetFilterEnabled(false);
  EXPECT_EQ(t.controller().RowCount(), 8);
  EXPECT_TRUE(t.view.FilterSet());
  EXPECT_EQ(t.view.FilterText(), "村名 = 李家庄");
  t.view.SetFilterEnabled(true);
  EXPECT_EQ(t.RowIds(), (Ids{2, 7}));

  t.view.SetFilterEnabled(false);
  t.view.SetColumnFilterValues(kName, {Text("赵家湾")});  // choosing a filter switches it on
  EXPECT_TRUE(t.view.FilterEnabled());
  EXPECT_EQ(t.RowIds(), (Ids{8}));

  t.view.ClearFilter();
  EXPECT_FALSE(t.view.FilterSet());
  EXPECT_EQ(t.view.FilterText(), "");
  EXPECT_EQ(t.controller().RowCount(), 8);
  EXPECT_FALSE(t.controller().Arranged());
}

TEST(GridViewFiltering, FilteringOutEveryRowLeavesNoRowAndKeepsTheFilter) {
  ArrangedView t;
  t.controller().SetFocusedRow(3);
  t.view.GroupByColumn(kName, -1);
  t.view.SetColumnFilterValues(kId, {Id(99)});
  GridDataController& c = t.controller();
  EXPECT_EQ(c.RowCount(), 0);
  EXPECT_EQ(c.FocusedRow(), -1);
  EXPECT_EQ(c.FocusedRecord(), -1);
  EXPECT_TRUE(t.view.FilterSet());
  EXPECT_EQ(t.view.FilterText(), "ID = 99");
  EXPECT_EQ(t.TableId(), 4);  // the table stays where it was
  // Sorting, grouping and collapsing with no rows do nothing harmful.
  t.view.HeaderClicked(kOpening, SortClick::Plain);
  c.SetRowExpanded(0, false);
  c.SetFocusedRow(0);
  EXPECT_EQ(c.RowCount(), 0);

  t.view.ClearColumnFilter(kId);
  EXPECT_EQ(c.RowCount(), 14);
  EXPECT_FALSE(t.view.FilterSet());
}

TEST(GridViewFiltering, TheFilterThatHidesTheFocusedRecordTakesTheTableToTheFirstRow) {
  ArrangedView t;
  t.controller().SetFocusedRow(2);  // ID 3
  t.view.SetColumnFilterValues(kName, {Text("李家庄")});
  EXPECT_EQ(t.controller().FocusedRow(), 0);
  EXPECT_EQ(t.TableId(), 2);
  t.ExpectFocusOnTableRecord();
  // The table moves on its own to a record that has no row: the focus
  // stays, and focusing that row again brings the table back.
  t.data->MoveBy(2);
  EXPECT_EQ(t.TableId(), 4);
  EXPECT_EQ(t.controller().FocusedRow(), 0);
  t.controller().SetFocusedRow(0);
  EXPECT_EQ(t.TableId(), 2);
  t.controller().SetFocusedRow(1);
  EXPECT_EQ(t.TableId(), 7);
  t.view.ClearFilter();  // the focus stays on the record
  EXPECT_EQ(t.controller().FocusedRow(), 6);
  t.ExpectFocusOnTableRecord();
}

TEST(GridViewFiltering, RecentFiltersKeepTenAndColumnsFiveNewestFirstWithoutRepeats) {
  ArrangedView t;
  for (std::int64_t id = 1; id <= 12; ++id)
    t.view.SetFilter(One(kId, FilterOperator::Equal, Id(id)));
  const std::vector<FilterGroup>& recent = t.view.RecentFilters();
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), One(kId, FilterOperator::Equal, Id(12)));
  EXPECT_EQ(recent.back(), One(kId, FilterOperator::Equal, Id(3)));
  t.view.SetFilter(One(kId, FilterOperator::Equal, Id(5)));
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), One(kId, FilterOperator::Equal, Id(5)));
  EXPECT_EQ(std::count(recent.begin(), recent.end(), One(kId, FilterOperator::Equal, Id(5))), 1);
  t.view.ClearFilter();
  t.view.SetFilter(FilterGroup{});
  EXPECT_EQ(recent.size(), 10u);  // an empty filter is not remembered

  const char* names[] = {"张家村", "李家庄", "王家坝", "赵家湾", "甲", "乙", "丙"};
  for (const char* name : names) t.view.SetColumnFilterValues(kName, {Text(name)});
  std::vector<FilterGroup> column = t.view.RecentColumnFilters(kName);
  ASSERT_EQ(column.size(), 5u);
  EXPECT_EQ(column.front(), One(kName, FilterOperator::Equal, Text("丙")));
  EXPECT_EQ(column.back(), One(kName, FilterOperator::Equal, Text("王家坝")));
  t.view.SetColumnFilter(kName, column[3]);  // a recent one chosen again comes first
  column = t.view.RecentColumnFilters(kName);
  EXPECT_EQ(column.size(), 5u);
  EXPECT_EQ(column.front(), One(kName, FilterOperator::Equal, Text("赵家湾")));
  EXPECT_EQ(t.RowIds(), (Ids{8}));
  EXPECT_TRUE(t.view.RecentColumnFilters(kOpening).empty());
  // The whole filters went to the view's list too.
  EXPECT_EQ(t.view.RecentFilters().front(), One(kName, FilterOperator::Equal, Text("赵家湾")));
}

TEST(GridViewFiltering, ValueListsHoldEveryDistinctValueInValueOrderAsTheCellsShowThem) {
  ArrangedView t;
  t.view.SetColumnFilterValues(kId, {Id(1)});  // values come from all records, shown or not
  std::vector<QString> names;
  for (const FilterValueEntry& entry : t.view.ColumnFilterValues(kName))
    names.push_back(entry.text);
  EXPECT_EQ(names, (std::vector<QString>{"张家村", "李家庄", "王家坝", "赵家湾"}));
  const std::vector<FilterValueEntry> amounts = t.view.ColumnFilterValues(kOpening);
  ASSERT_EQ(amounts.size(), 7u);
  EXPECT_EQ(amounts.front().text, "10.00");
  EXPECT_EQ(amounts[2].text, "100.00");  // by value: 10, 50, 100, not as text
  EXPECT_EQ(amounts.back().text, "2000.50");
  EXPECT_EQ(CompareValues(amounts.back().value, Amount("2000.5")), 0);
  EXPECT_TRUE(t.view.ColumnHasBlanks(kName));
  EXPECT_FALSE(t.view.ColumnHasBlanks(kId));
  EXPECT_FALSE(t.view.ColumnHasBlanks(kOpening));

  // Choosing listed values filters by them.
  t.view.SetColumnFilterValues(kOpening, {amounts[0].value, amounts.back().value});
  t.view.ClearColumnFilter(kId);
  EXPECT_EQ(t.RowIds(), (Ids{2, 7, 8}));
}

// --- Focus, reloads, patches, moved columns ---

TEST(GridViewArrangement, FocusingARowAfterSortingMovesTheTableToExactlyThatRecord) {
  ArrangedView t;
  GridDataController& c = t.controller();
  c.SetRowsInView(3);
  t.view.HeaderClicked(kId, SortClick::Plain);
  t.view.HeaderClicked(kId, SortClick::Plain);
  for (int row : {2, 7, 0, 5}) {
    c.SetFocusedRow(row);
    EXPECT_EQ(t.TableId(), 8 - row);
    t.ExpectFocusOnTableRecord();
  }
  // Another sort keeps the focus on the same record, brought into view.
  c.SetFocusedRow(7);  // ID 1
  t.view.HeaderClicked(kName, SortClick::Plain);
  EXPECT_EQ(c.FocusedRow(), 2);
  EXPECT_EQ(t.TableId(), 1);
  EXPECT_GE(c.FocusedRow(), c.TopRow());
  EXPECT_LE(c.FocusedRow(), c.BottomRowInView());
  t.ExpectFocusOnTableRecord();

  t.view.GroupByColumn(kClosing, -1);  // grouping keeps it too
  EXPECT_EQ(t.Rows()[static_cast<std::size_t>(c.FocusedRow())], "1");
  t.ExpectFocusOnTableRecord();
  c.SetFocusedRow(0);  // a group row
  EXPECT_EQ(c.KindOfRow(0), RowKind::Group);
  EXPECT_EQ(t.TableId(), 1);
  c.GotoNext();
  EXPECT_EQ(t.TableId(), 5);
  t.ExpectFocusOnTableRecord();
}

TEST(GridViewArrangement, SettingsSurviveEveryReload) {
  ArrangedView t;
  t.view.GroupByColumn(kClosing, -1);
  t.view.HeaderClicked(kId, SortClick::Plain);
  t.view.HeaderClicked(kId, SortClick::Plain);
  t.view.SetColumnFilter(kName, One(kName, FilterOperator::NonBlank));
  t.controller().SetRowExpanded(0, false);
  t.controller().SetFocusedRow(1);  // the group of 期末 2
  const Layout before = t.Rows();
  EXPECT_EQ(before, (Layout{"[0 1.00 3]+", "[0 2.00 3]", "8", "4", "2"}));

  t.controller().Reload();
  EXPECT_EQ(t.Rows(), before);
  EXPECT_EQ(t.controller().FocusedRow(), 1);  // still the group row

  // A reload that the table asks for (its records changed as a whole).
  t.data->AppendRecord(VillageRow(9, "新村", "5", "2"));
  EXPECT_EQ(t.Rows(), (Layout{"[0 1.00 3]+", "[0 2.00 4]", "9", "8", "4", "2"}));
  EXPECT_EQ(t.view.FilterText(), "村名 IS NOT BLANK");
  EXPECT_EQ(t.column(kId).SortOrder(), SortOrder::soDescending);
}

TEST(GridViewArrangement, APostedEditMovesToItsSortedPlaceAndKeepsTheFocus) {
  ArrangedView t(true);
  GridDataController& c = t.controller();
  t.view.HeaderClicked(kName, SortClick::Plain);
  c.SetFocusedRow(6);  // ID 3, 王家坝
  t.data->Edit();
  t.data->FieldByName("村名")->SetValue(Text("A村"));
  t.data->Post();
  EXPECT_EQ(t.RowIds(), (Ids{5, 6, 3, 1, 4, 2, 7, 8}));
  EXPECT_EQ(c.FocusedRow(), 2);
  EXPECT_EQ(t.TableId(), 3);
  t.ExpectFocusOnTableRecord();
  // The posted value is sorted by, and listed for the filter.
  EXPECT_EQ(t.view.ColumnFilterValues(kName).front().text, "A村");
}

TEST(GridViewArrangement, APostedRecordStaysShownUnderTheFilterUntilTheRowsAreRebuilt) {
  ArrangedView t(true);
  GridDataController& c = t.controller();
  t.view.SetColumnFilterValues(kName, {Text("张家村")});
  c.SetFocusedRow(1);  // ID 4
  t.data->Edit();
  t.data->FieldByName("村名")->SetValue(Text("李家庄"));
  t.data->Post();
  EXPECT_EQ(t.RowIds(), (Ids{1, 4}));  // no longer meets the filter, still shown
  EXPECT_EQ(c.FocusedRow(), 1);
  t.ExpectFocusOnTableRecord();

  // A new record: shown and focused while it does not meet the filter either.
  c.InsertRecord();
  EXPECT_EQ(c.NewRow(), 1);
  t.data->FieldByName("村名")->SetValue(Text("新村"));
  c.PostEdit();
  EXPECT_EQ(c.NewRow(), -1);
  EXPECT_EQ(c.RowCount(), 3);
  EXPECT_EQ(c.FocusedRecord(), t.data->RecNo());
  EXPECT_EQ(ToText(c.GetValue(c.FocusedRecord(), kName)), "新村");
  EXPECT_EQ(c.RecordCount(), 9);

  c.Reload();  // rebuilt: only the records that meet the filter
  EXPECT_EQ(t.RowIds(), (Ids{1}));
  t.ExpectFocusOnTableRecord();
}

TEST(GridViewArrangement, DeletingUnderASortFocusesTheRowThatTookItsPlace) {
  ArrangedView t(true);
  GridDataController& c = t.controller();
  t.view.HeaderClicked(kId, SortClick::Plain);
  t.view.HeaderClicked(kId, SortClick::Plain);
  c.SetFocusedRow(3);  // ID 5
  c.DeleteFocusedRecord();
  EXPECT_EQ(t.RowIds(), (Ids{8, 7, 6, 4, 3, 2, 1}));
  EXPECT_EQ(c.FocusedRow(), 3);
  EXPECT_EQ(t.TableId(), 4);
  t.ExpectFocusOnTableRecord();
  c.SetFocusedRow(0);
  c.DeleteFocusedRecord();  // the last record of the table
  EXPECT_EQ(t.RowIds(), (Ids{7, 6, 4, 3, 2, 1}));
  EXPECT_EQ(t.TableId(), 7);
  t.ExpectFocusOnTableRecord();
  // The rows still sort right after the patches.
  t.view.HeaderClicked(kId, SortClick::Plain);
  EXPECT_EQ(t.RowIds(), (Ids{1, 2, 3, 4, 6, 7}));
}

TEST(GridViewArrangement, EditingAGroupedValueMovesTheRecordToItsNewGroup) {
  ArrangedView t(true);
  GridDataController& c = t.controller();
  t.view.GroupByColumn(kName, -1);
  c.SetFocusedRow(11);  // ID 3, alone in 王家坝
  t.data->Edit();
  t.data->FieldByName("村名")->SetValue(Text("赵家湾"));
  c.SetFocusedRow(0);  // leaving the row posts it; the group rows change under the move
  EXPECT_EQ(t.Rows(), (Layout{"[0  1]", "5", "[0  1]", "6", "[0 张家村 2]", "1", "4",
                              "[0 李家庄 2]", "2", "7", "[0 赵家湾 2]", "3", "8"}));
  EXPECT_EQ(c.FocusedRow(), 0);
  EXPECT_EQ(t.TableId(), 3);  // a group row was the target: the table stays
}

TEST(GridViewArrangement, MovingColumnsCarriesTheFilterSortFocusAndValues) {
  ArrangedView t;
  t.view.SetColumnFilterValues(kName, {Text("张家村"), Text("李家庄")});
  t.view.HeaderClicked(kOpening, SortClick::Plain);
  t.view.SetFocusedColumn(kOpening);
  const Ids before = t.RowIds();
  EXPECT_EQ(before, (Ids{4, 1, 2, 7}));

  t.view.MoveColumn(kName, 3);  // ID, 期初, 期末, 村名
  EXPECT_EQ(t.view.Column(3)->FieldName(), "村名");
  EXPECT_EQ(t.view.Filter().Columns(), (std::vector<int>{3}));
  EXPECT_EQ(t.view.FilterText(), "村名 IN (张家村, 李家庄)");
  EXPECT_EQ(t.view.FocusedColumn(), 1);
  EXPECT_EQ(t.view.SortedColumns(), (std::vector<int>{1}));
  EXPECT_EQ(t.RowIds(), before);
  EXPECT_EQ(ToText(t.controller().GetValue(0, 3)), "张家村");
  EXPECT_EQ(t.view.RecentColumnFilters(3).size(), 1u);
  EXPECT_TRUE(t.view.RecentColumnFilters(1).empty());
  // The moved arrangement still arranges: a new sort and the filter apply.
  t.view.HeaderClicked(3, SortClick::Shift);
  EXPECT_EQ(t.view.SortedColumns(), (std::vector<int>{1, 3}));
  t.view.HeaderClicked(1, SortClick::Ctrl);
  EXPECT_EQ(t.RowIds(), (Ids{1, 4, 2, 7}));
  t.view.ClearColumnFilter(3);
  EXPECT_FALSE(t.view.FilterSet());

  t.view.MoveColumn(0, 0);  // nowhere: nothing changes
  t.column(0).Options().moving = false;
  t.view.MoveColumn(0, 2);
  EXPECT_EQ(t.view.Column(0)->FieldName(), "ID");
}

TEST(GridViewArrangement, WidthsNeverGoBelowTheMinimum) {
  ArrangedView t;
  t.view.SetColumnWidth(0, 5);
  EXPECT_EQ(t.column(0).AssignedWidth(), GridColumn::kDefaultMinWidth);
  t.view.SetColumnWidth(0, 57);
  EXPECT_EQ(t.column(0).AssignedWidth(), 57);
  t.column(1).SetMinWidth(30);
  t.view.SetColumnWidth(1, 25);
  EXPECT_EQ(t.column(1).Width(8), 30);
}

}  // namespace
}  // namespace rowdesk
