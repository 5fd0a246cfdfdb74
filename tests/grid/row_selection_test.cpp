// The selected rows without a widget: RowSelection's rules over rows given
// as a list (plain clicks, Ctrl toggles, Shift ranges from the anchor, group
// rows never selected, records stored and erased one at a time), ranges over
// ten million rows in little time and memory; the view's selection following
// its records through sorting and deletes and emptied by a reload or a new
// filter; and the copied text: its quoting and its limits.
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "grid/copy_text.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/row_selection.h"
#include "tests/grid/memory_dataset.h"
#include "tests/grid/village_view.h"

namespace rowdesk {
namespace {

// Rows given by the record of each row (-1: a group row).
class ListedRows final : public RowSelection::Rows {
 public:
  explicit ListedRows(std::vector<int> recordOfRow) : recordOfRow_(std::move(recordOfRow)) {}
  int Count() const override { return static_cast<int>(recordOfRow_.size()); }
  int RecordOfRow(int row) const override { return recordOfRow_[static_cast<std::size_t>(row)]; }
  int RowOfRecord(int record) const override {
    const auto it = std::find(recordOfRow_.begin(), recordOfRow_.end(), record);
    return it == recordOfRow_.end() ? -1 : static_cast<int>(it - recordOfRow_.begin());
  }
  bool InRecordOrder() const override {
    for (std::size_t row = 0; row < recordOfRow_.size(); ++row) {
      if (recordOfRow_[row] != static_cast<int>(row)) return false;
    }
    return true;
  }

 private:
  std::vector<int> recordOfRow_;
};

// n rows in the table's order, or in reverse, computed (no list kept).
class CountedRows final : public RowSelection::Rows {
 public:
  CountedRows(int count, bool reversed) : count_(count), reversed_(reversed) {}
  int Count() const override { return count_; }
  int RecordOfRow(int row) const override { return reversed_ ? count_ - 1 - row : row; }
  int RowOfRecord(int record) const override { return reversed_ ? count_ - 1 - record : record; }
  bool InRecordOrder() const override { return !reversed_; }

 private:
  int count_;
  bool reversed_;
};

std::vector<int> Selected(const RowSelection& selection, int records) {
  std::vector<int> selected;
  for (int record = 0; record < records; ++record) {
    if (selection.Contains(record)) selected.push_back(record);
  }
  return selected;
}

// One step of a case: what the user did, on which row.
enum class Op { Only, Toggle, Range, AddRange, Clear };
struct Step {
  Op op;
  int row;
  int startRow = -1;  // Range: the focused row before the move (the anchor when none is set)
};

struct SelectionCase {
  const char* name;
  std::vector<int> recordOfRow;
  std::vector<Step> steps;
  std::vector<int> selectedRecords;
  int anchorRow;
};

TEST(RowSelection, FollowsClicksTogglesAndRanges) {
  const std::vector<int> plain = {0, 1, 2, 3, 4, 5, 6, 7};
  // Sorted: row r shows record sorted[r].
  const std::vector<int> sorted = {5, 2, 7, 0, 3, 6, 1, 4};
  // Two groups: a group row, three records, a group row, three records.
  const std::vector<int> grouped = {-1, 4, 0, 2, -1, 1, 5, 3};
  const SelectionCase cases[] = {
      {"a row alone", plain, {{Op::Only, 3}}, {3}, 3},
      {"another row alone", plain, {{Op::Only, 3}, {Op::Only, 5}}, {5}, 5},
      {"Ctrl adds and takes out",
       plain,
       {{Op::Only, 1}, {Op::Toggle, 4}, {Op::Toggle, 6}, {Op::Toggle, 1}},
       {4, 6},
       1},
      {"Ctrl on nothing selected", plain, {{Op::Toggle, 2}}, {2}, 2},
      {"Shift down from the focused row", plain, {{Op::Range, 4, 1}}, {1, 2, 3, 4}, 1},
      {"Shift up from the focused row", plain, {{Op::Range, 1, 4}}, {1, 2, 3, 4}, 4},
      {"Shift keeps the anchor",
       plain,
       {{Op::Only, 3}, {Op::Range, 6, 3}, {Op::Range, 1, 6}},
       {1, 2, 3},
       3},
      {"Shift after Ctrl starts at the last toggled row",
       plain,
       {{Op::Only, 0}, {Op::Toggle, 5}, {Op::Range, 7, 5}},
       {5, 6, 7},
       5},
      {"Ctrl+Shift adds the range",
       plain,
       {{Op::Only, 0}, {Op::Toggle, 5}, {Op::AddRange, 7, 5}},
       {0, 5, 6, 7},
       5},
      {"Shift onto the same row", plain, {{Op::Range, 2, 2}}, {2}, 2},
      {"clear forgets the anchor",
       plain,
       {{Op::Only, 6}, {Op::Clear, 0}, {Op::Range, 2, 0}},
       {0, 1, 2},
       0},
      {"sorted rows select their records", sorted, {{Op::Range, 3, 1}}, {0, 2, 7}, 1},
      {"sorted anchor by record", sorted, {{Op::Only, 6}, {Op::Range, 4, 6}}, {1, 3, 6}, 6},
      {"group rows are never selected", grouped, {{Op::Range, 5, 0}}, {0, 1, 2, 4}, 0},
      {"a group row alone selects nothing", grouped, {{Op::Only, 4}}, {}, 4},
      {"Ctrl on a group row changes nothing", grouped, {{Op::Only, 1}, {Op::Toggle, 4}}, {4}, 4},
      {"a range from a group row", grouped, {{Op::Only, 4}, {Op::Range, 7, 4}}, {1, 3, 5}, 4},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ListedRows rows(c.recordOfRow);
    RowSelection selection;
    for (const Step& step : c.steps) {
      const RowSelection::Anchor start = RowSelection::AnchorAt(rows, step.startRow);
      switch (step.op) {
        case Op::Only:
          selection.SelectOnly(rows, step.row);
          break;
        case Op::Toggle:
          selection.Toggle(rows, step.row);
          break;
        case Op::Range:
        case Op::AddRange:
          selection.SelectRange(rows, start, step.row, step.op == Op::AddRange);
          break;
        case Op::Clear:
          selection.Clear();
          break;
      }
    }
    EXPECT_EQ(Selected(selection, 8), c.selectedRecords);
    EXPECT_EQ(selection.Count(), c.selectedRecords.size());
    EXPECT_EQ(selection.Empty(), c.selectedRecords.empty());
    EXPECT_EQ(selection.AnchorRow(rows), c.anchorRow);
    for (int row = 0; row < rows.Count(); ++row) {
      const int record = rows.RecordOfRow(row);
      EXPECT_EQ(selection.RowSelected(rows, row),
                record >= 0 &&
                    std::count(c.selectedRecords.begin(), c.selectedRecords.end(), record) == 1)
          << "row " << row;
    }
  }
}

// Records stored and erased one at a time shift the selected ones as a list
// of flags would, across word boundaries, and the anchor with them.
TEST(RowSelection, FollowsRecordsStoredAndErased) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const int count = 1 + static_cast<int>(random() % 300);
    std::vector<bool> model(static_cast<std::size_t>(count));
    RowSelection selection;
    const CountedRows rows(count, false);
    for (int record = 0; record < count; ++record) {
      if (random() % 3 == 0) {
        selection.Toggle(rows, record);
        model[static_cast<std::size_t>(record)] = true;
      }
    }
    int anchor = selection.GetAnchor().record;
    for (int change = 0; change < 60 && !model.empty(); ++change) {
      const int at = static_cast<int>(random() % (model.size() + (change % 2 == 0 ? 1 : 0)));
      if (change % 2 == 0) {
        selection.FollowInsertedRecord(at);
        model.insert(model.begin() + at, false);
        if (anchor >= at) ++anchor;
      } else {
        selection.FollowErasedRecord(at);
        model.erase(model.begin() + at);
        if (anchor == at) {
          anchor = -1;
        } else if (anchor > at) {
          --anchor;
        }
      }
      const int size = static_cast<int>(model.size());
      for (int record = 0; record < size + 70; ++record) {
        ASSERT_EQ(selection.Contains(record),
                  record < size && model[static_cast<std::size_t>(record)])
            << "round " << round << " change " << change << " record " << record;
      }
      ASSERT_EQ(selection.Count(),
                static_cast<std::size_t>(std::count(model.begin(), model.end(), true)));
      ASSERT_EQ(selection.GetAnchor().record, anchor);
    }
  }
}

// Shift+End over ten million rows keeps one bit per record and takes a
// pass over the rows at most, in the table's order or another.
TEST(RowSelection, ARangeOfTenMillionRowsIsCheap) {
  constexpr int kRows = 10'000'000;
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "table order");
    const CountedRows rows(kRows, reversed);
    RowSelection selection;
    const auto started = std::chrono::steady_clock::now();
    selection.SelectRange(rows, RowSelection::AnchorAt(rows, 0), kRows - 1, false);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::milliseconds(reversed ? 1500 : 100));
    EXPECT_EQ(selection.Count(), static_cast<std::size_t>(kRows));
    EXPECT_LE(selection.MemoryBytes(), static_cast<std::size_t>(kRows / 8 + 4096));
    EXPECT_TRUE(selection.RowSelected(rows, kRows - 1));
    // Shift+Up from there: one row less, the anchor where it was.
    selection.SelectRange(rows, {}, kRows - 2, false);
    EXPECT_EQ(selection.Count(), static_cast<std::size_t>(kRows - 1));
    EXPECT_FALSE(selection.RowSelected(rows, kRows - 1));
    EXPECT_EQ(selection.AnchorRow(rows), 0);
  }
}

// --- The view's selection ---

constexpr int kId = 0, kName = 1, kOpening = 2;

// Eight generated villages (ID 1..8) in a view of the four village columns.
struct SelectingView : testing::VillageView {
  SelectingView() : VillageView(testing::VillageDataSet(8), true) {}
  // The IDs of the selected rows, in view order.
  std::vector<std::int64_t> SelectedIds() {
    std::vector<std::int64_t> ids;
    for (const int row : controller().SelectedRows()) {
      ids.push_back(std::get<std::int64_t>(controller().RowValue(row, kId)));
    }
    return ids;
  }
};

TEST(ViewSelection, FollowsItsRecordsThroughSortingAndDeletes) {
  SelectingView v;
  GridDataController& c = v.controller();
  c.SelectOnlyRow(1);
  c.SelectRowsTo(3, {}, false);  // IDs 2, 3, 4
  c.ToggleRowSelected(6);        // ID 7
  EXPECT_EQ(v.SelectedIds(), (std::vector<std::int64_t>{2, 3, 4, 7}));

  // Descending by ID: the same records, in the new order.
  v.view.HeaderClicked(kId, SortClick::Plain);
  v.view.HeaderClicked(kId, SortClick::Plain);
  EXPECT_EQ(v.SelectedIds(), (std::vector<std::int64_t>{7, 4, 3, 2}));
  EXPECT_TRUE(c.RowSelected(1));   // ID 7
  EXPECT_FALSE(c.RowSelected(0));  // ID 8

  // Deleting ID 3 takes it out; the others keep their places.
  c.SetFocusedRow(5);
  ASSERT_EQ(std::get<std::int64_t>(c.RowValue(5, kId)), 3);
  c.DeleteFocusedRecord();
  EXPECT_EQ(v.SelectedIds(), (std::vector<std::int64_t>{7, 4, 2}));

  // Grouping keeps it; group rows are not selected.
  v.view.GroupByColumn(kName, 0);
  EXPECT_EQ(c.SelectedRows().size(), 3u);
  for (int row = 0; row < c.RowCount(); ++row) {
    if (c.KindOfRow(row) == RowKind::Group) {
      EXPECT_FALSE(c.RowSelected(row));
    }
  }
}

TEST(ViewSelection, IsEmptiedByAReloadAndANewFilterButNotBySorting) {
  SelectingView v;
  GridDataController& c = v.controller();
  c.SelectRowsTo(4, c.FocusedAnchor(), false);
  ASSERT_EQ(c.Selection().Count(), 5u);
  v.view.HeaderClicked(kOpening, SortClick::Plain);
  EXPECT_EQ(c.Selection().Count(), 5u);
  v.view.ClearFilter();  // no filter before or after: nothing changes
  EXPECT_EQ(c.Selection().Count(), 5u);

  FilterGroup filter;
  FilterItem item;
  item.column = kId;
  item.op = FilterOperator::Greater;
  item.value = Value{std::int64_t{2}};
  filter.items.push_back(item);
  v.view.SetFilter(filter);
  EXPECT_TRUE(c.Selection().Empty());

  c.SelectOnlyRow(0);
  ASSERT_FALSE(c.Selection().Empty());
  c.Reload();
  EXPECT_TRUE(c.Selection().Empty());
  EXPECT_FALSE(c.Selection().GetAnchor().Set());
}

// --- The copied text ---

TEST(CopyText, QuotesFieldsAsSpreadsheetsReadThem) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"with space ", "with space "},
      {"村名", "村名"},
      {"a\tb", "\"a\tb\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"'single'", "'single'"},
  };
  for (const Case& c : cases) EXPECT_EQ(CopyField(c.text), c.written) << c.text;
}

TEST(CopyText, TheFocusedCellAloneOrTheSelectedRowsWithAHeader) {
  SelectingView v;
  GridDataController& c = v.controller();
  v.columns[3]->SetVisible(false);
  c.SetFocusedRow(2);
  v.view.SetFocusedColumn(kOpening);
  CopiedText copied = CopyText(v.view);
  EXPECT_EQ(copied.outcome, CopiedText::Outcome::Copied);
  EXPECT_EQ(copied.text, "0.1450") << "ID 3's 期初 as stored, four decimals";

  c.SelectOnlyRow(0);
  c.ToggleRowSelected(7);
  copied = CopyText(v.view);
  EXPECT_EQ(copied.outcome, CopiedText::Outcome::Copied);
  EXPECT_EQ(copied.rows, 2u);
  EXPECT_EQ(copied.text, "ID\t村名\t期初\n1\t村0\t0.1250\n8\t村7\t0.1950\n")
      << "the hidden column left out";
}

TEST(CopyText, RefusesAboveItsLimits) {
  SelectingView v;
  GridDataController& c = v.controller();
  c.SelectRowsTo(7, c.FocusedAnchor(), false);
  CopiedText copied = CopyText(v.view, CopyLimits{7, kCopyByteLimit});
  EXPECT_EQ(copied.outcome, CopiedText::Outcome::TooManyRows);
  EXPECT_EQ(copied.rows, 8u);
  EXPECT_TRUE(copied.text.empty());

  copied = CopyText(v.view, CopyLimits{8, 60});
  EXPECT_EQ(copied.outcome, CopiedText::Outcome::TooLarge);
  EXPECT_TRUE(copied.text.empty());

  copied = CopyText(v.view, CopyLimits{8, 4096});
  EXPECT_EQ(copied.outcome, CopiedText::Outcome::Copied);
  EXPECT_EQ(copied.rows, 8u);
}

}  // namespace
}  // namespace rowdesk
