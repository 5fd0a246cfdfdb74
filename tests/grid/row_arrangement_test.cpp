// The pieces that turn stored records into rows: filtering and ordering by
// ranks, the group tree and its rows, the row list with group rows, and the
// rank cache across record patches and column moves.
#include "grid/row_arrangement.h"

#include <gtest/gtest.h>

#include <string>

#include "data/value_column.h"
#include "grid/grid_row_list.h"

namespace rowdesk {
namespace {

using V = std::vector<std::uint32_t>;
constexpr std::uint32_t G = GridRowList::kGroupFlag;

// Eight records: a village (with a Null), a region, an amount.
class ArrangementTest : public ::testing::Test {
 protected:
  ArrangementTest() : village_(ValueKind::Text), region_(ValueKind::Integer) {
    const char* villages[] = {"b", "a", nullptr, "b", "c", "a", "b", "a"};
    const int regions[] = {2, 1, 1, 2, 1, 2, 2, 1};
    for (int i = 0; i < 8; ++i) {
      village_.Append(villages[i] ? Value{std::string(villages[i])} : Value{});
      region_.Append(Value{std::int64_t{regions[i]}});
    }
    cache_.Reset(2);
  }
  const ColumnRankCache::Ranks& Ranks(int column) {
    return cache_.Get(column, column == 0 ? &village_ : &region_, 8);
  }
  ValueColumn village_, region_;
  ColumnRankCache cache_;
};

TEST_F(ArrangementTest, FiltersThenOrdersWithTiesInRecordOrderAndKeepsKeptRecords) {
  FilterGroup onlyA;
  onlyA.items.push_back({0, FilterOperator::Equal, Value{std::string("a")}, {}});
  const FilterMatcher matcher(onlyA, {&village_, &region_});
  EXPECT_EQ(ArrangeRecords(8, &matcher, {}, {}), (V{1, 5, 7}));
  // Kept records stay although they do not meet the filter.
  EXPECT_EQ(ArrangeRecords(8, &matcher, {0, 5}, {}), (V{0, 1, 5, 7}));
  EXPECT_EQ(ArrangeRecords(8, &matcher, {0}, {{&Ranks(1), true}}), (V{0, 5, 1, 7}));
  // No filter: every record; Null first ascending.
  EXPECT_EQ(ArrangeRecords(8, nullptr, {}, {{&Ranks(0), false}}), (V{2, 1, 5, 7, 0, 3, 6, 4}));
  EXPECT_EQ(ArrangeRecords(8, nullptr, {}, {{&Ranks(0), true}, {&Ranks(1), false}}),
            (V{4, 0, 3, 6, 1, 7, 5, 2}));
}

TEST_F(ArrangementTest, GroupTreeNestsRunsAndLaysOutRowsByExpansion) {
  // Region, then village.
  const V arranged = ArrangeRecords(8, nullptr, {}, {{&Ranks(1), false}, {&Ranks(0), false}});
  ASSERT_EQ(arranged, (V{2, 1, 7, 4, 5, 0, 3, 6}));
  GroupTree tree;
  tree.Build(arranged, {Ranks(1).ranks.data(), Ranks(0).ranks.data()});
  ASSERT_EQ(tree.Count(), 7);  // region 1: {Null, a, c}; region 2: {a, b}
  EXPECT_EQ(tree.Levels(), 2);
  struct Expected {
    std::uint32_t begin, end, subtreeEnd;
    int parent, level;
  };
  const Expected expected[] = {{0, 4, 4, -1, 0}, {0, 1, 2, 0, 1}, {1, 3, 3, 0, 1}, {3, 4, 4, 0, 1},
                               {4, 8, 7, -1, 0}, {4, 5, 6, 4, 1}, {5, 8, 7, 4, 1}};
  for (int g = 0; g < 7; ++g) {
    const GroupTree::Node& node = tree.At(g);
    const Expected& e = expected[g];
    EXPECT_EQ(node.begin, e.begin) << g;
    EXPECT_EQ(node.end, e.end) << g;
    EXPECT_EQ(node.subtreeEnd, e.subtreeEnd) << g;
    EXPECT_EQ(node.parent, e.parent) << g;
    EXPECT_EQ(node.level, e.level) << g;
    EXPECT_TRUE(node.expanded);
  }
  EXPECT_EQ(tree.FirstRecord(4, arranged), 5u);

  EXPECT_EQ(tree.Rows(arranged),
            (V{G | 0, G | 1, 2, G | 2, 1, 7, G | 3, 4, G | 4, G | 5, 5, G | 6, 0, 3, 6}));
  tree.SetExpanded(2, false);
  tree.SetExpanded(4, false);
  EXPECT_EQ(tree.Rows(arranged), (V{G | 0, G | 1, 2, G | 2, G | 3, 4, G | 4}));
  // Hidden inside a collapsed group: the collapsed group stands for it.
  EXPECT_EQ(tree.LeafAt(6), 6);
  EXPECT_EQ(tree.OutermostCollapsed(6), 4);
  EXPECT_EQ(tree.LeafAt(2), 2);
  EXPECT_EQ(tree.OutermostCollapsed(2), 2);
  EXPECT_EQ(tree.OutermostCollapsed(3), -1);
}

TEST(GridRowListTest, GroupRowsMapBothWaysAndSurvivePatches) {
  GridRowList rows;
  // Records 0..4; records 1 and 3 filtered out.
  rows.AssignRows({G | 0, 4, G | 1, 2, 0}, 5, 2);
  EXPECT_EQ(rows.Count(), 5);
  EXPECT_EQ(rows.RecordOfRow(0), -1);
  EXPECT_EQ(rows.GroupOfRow(0), 0);
  EXPECT_EQ(rows.RecordOfRow(1), 4);
  EXPECT_EQ(rows.GroupOfRow(1), -1);
  EXPECT_EQ(rows.RowOfGroup(1), 2);
  EXPECT_EQ(rows.RowOfRecord(3), -1);
  EXPECT_TRUE(rows.HasGroupRows());

  rows.InsertRecord(1, 2);  // a new record 1 at row 2: records 1.. move up
  EXPECT_EQ(rows.RecordOfRow(2), 1);
  EXPECT_EQ(rows.GroupOfRow(3), 1);
  EXPECT_EQ(rows.RowOfGroup(1), 3);
  EXPECT_EQ(rows.RecordOfRow(1), 5);
  EXPECT_EQ(rows.RowOfRecord(3), 4);

  rows.EraseRecord(5);  // the old record 4, at row 1
  EXPECT_EQ(rows.Count(), 5);
  EXPECT_EQ(rows.RowOfGroup(1), 2);
  for (int row = 0; row < rows.Count(); ++row) {
    const int record = rows.RecordOfRow(row);
    if (record >= 0) {
      EXPECT_EQ(rows.RowOfRecord(record), row);
    } else {
      EXPECT_EQ(rows.RowOfGroup(rows.GroupOfRow(row)), row);
    }
  }
}

TEST_F(ArrangementTest, RankCacheKeepsOrderAcrossErasesAndMovesAndForgetsOnRequest) {
  const RankArray before = Ranks(0).ranks;
  cache_.EraseRecord(2);  // the Null
  village_.Erase(2);
  region_.Erase(2);
  ASSERT_TRUE(cache_.Known(0));
  const ColumnRankCache::Ranks& after = cache_.Get(0, &village_, 7);
  ASSERT_EQ(after.ranks.size(), 7u);
  EXPECT_EQ(ArrangeRecords(7, nullptr, {}, {{&after, false}}), (V{1, 4, 6, 0, 2, 5, 3}));
  EXPECT_EQ(after.ranks[0], before[0]);  // kept, not recomputed

  cache_.Get(1, &region_, 7);
  cache_.MoveColumn(1, 0);
  EXPECT_TRUE(cache_.Known(0));
  EXPECT_EQ(cache_.Get(0, &region_, 7).distinct, 3u);  // Null's rank and two values
  cache_.Invalidate(0);
  EXPECT_FALSE(cache_.Known(0));
  // An unbound column ranks everything alike.
  const ColumnRankCache::Ranks& none = cache_.Get(0, nullptr, 7);
  EXPECT_EQ(none.distinct, 1u);
  EXPECT_EQ(none.ranks, RankArray(7, 0));
}

TEST(FilterGroupTest, RenumberingFollowsMovedColumnsAndDropsGoneOnes) {
  FilterGroup filter;
  filter.items.push_back({0, FilterOperator::Equal, Value{std::int64_t{1}}, {}});
  FilterGroup inner;
  inner.join = FilterJoin::Or;
  inner.items.push_back({2, FilterOperator::Blank, {}, {}});
  filter.groups.push_back(inner);
  FilterGroup gone = filter;
  filter.RenumberColumns({1, 0, 2});
  EXPECT_EQ(filter.Columns(), (std::vector<int>{1, 2}));
  gone.RenumberColumns({0, 1, -1});
  EXPECT_EQ(gone.Columns(), (std::vector<int>{0}));
  EXPECT_TRUE(gone.groups.empty());
}

}  // namespace
}  // namespace rowdesk
