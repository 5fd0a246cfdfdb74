// Ordering stored records by ranks: value order, Null first, stable ties, several keys.
#include "grid/record_ranking.h"

#include <gtest/gtest.h>

#include "data/value_column.h"

namespace rowdesk {
namespace {

// Builds dense ranks for each (column, descending) key, starts from records in stored order and
// lets OrderByRanks sort them with the earliest key first; the result is the record order.
std::vector<std::uint32_t> Ordered(const std::vector<std::pair<const ValueColumn*, bool>>& keys,
                                   std::uint32_t count) {
  std::vector<std::vector<std::uint32_t>> ranks;
  std::vector<RankedKey> ranked;
  // Reserving up front keeps push_back from reallocating, so the pointer to ranks.back() held by
  // each RankedKey stays valid as later keys are added.
  ranks.reserve(keys.size());
  for (const auto& [column, descending] : keys) {
    std::uint32_t distinct = 0;
    ranks.push_back(DenseRanks(*column, count, distinct));
    ranked.push_back({&ranks.back(), distinct, descending});
  }
  std::vector<std::uint32_t> records(count);
  for (std::uint32_t i = 0; i < count; ++i) records[i] = i;
  OrderByRanks(records, ranked);
  return records;
}

class RecordRankingTest : public ::testing::Test {
 protected:
  // Six records; reals run 0, 1, 2, 0, 1, 2, so records 0/3, 1/4 and 2/5 tie.
  RecordRankingTest()
      : names_(ValueKind::Text), amounts_(ValueKind::Decimal, 4), reals_(ValueKind::Float) {
    const char* names[] = {"b", "a", nullptr, "b", "ä", "a"};
    const char* amounts[] = {"5", "-1", "5", nullptr, "0.5", "5"};
    for (int i = 0; i < 6; ++i) {
      names_.Append(names[i] ? Value{std::string(names[i])} : Value{});
      amounts_.Append(amounts[i] ? Value{*Decimal::Parse(amounts[i])} : Value{});
      reals_.Append(Value{static_cast<double>(i % 3)});
    }
  }
  ValueColumn names_, amounts_, reals_;
};

TEST_F(RecordRankingTest, OneKeyEachWay) {
  using V = std::vector<std::uint32_t>;
  // Ascending puts the Null (record 2) first and keeps ties in record order (1 before 5, 0 before
  // 3); the expected order puts "ä" after "b". Descending puts the Null last, and its ties still
  // keep record order.
  EXPECT_EQ(Ordered({{&names_, false}}, 6), (V{2, 1, 5, 0, 3, 4}));
  EXPECT_EQ(Ordered({{&names_, true}}, 6), (V{4, 0, 3, 1, 5, 2}));
  EXPECT_EQ(Ordered({{&amounts_, false}}, 6), (V{3, 1, 4, 0, 2, 5}));
  EXPECT_EQ(Ordered({{&reals_, true}}, 6), (V{2, 5, 1, 4, 0, 3}));
}

TEST_F(RecordRankingTest, LaterKeysOrderTiesOfEarlierOnes) {
  using V = std::vector<std::uint32_t>;
  // Amount first: Null 3, -1 at 1, 0.5 at 4, then the 5s at 0 ("b"), 2 (Null) and 5 ("a"). Names
  // descending order those as 0, 5, 2.
  EXPECT_EQ(Ordered({{&amounts_, false}, {&names_, true}}, 6), (V{3, 1, 4, 0, 5, 2}));
  EXPECT_EQ(Ordered({{&names_, false}, {&amounts_, true}}, 6), (V{2, 5, 1, 0, 3, 4}));
}

TEST_F(RecordRankingTest, ValuesKeptAsideStillOrder) {
  ValueColumn mixed(ValueKind::Integer);
  mixed.Append(Value{std::int64_t{3}});
  mixed.Append(Value{std::string("text")});  // kept aside as it is
  mixed.Append(Value{});
  mixed.Append(Value{std::int64_t{1}});
  std::uint32_t distinct = 0;
  const auto ranks = DenseRanks(mixed, 4, distinct);
  // Four ranks: Null, 1, 3 and the text, which still gets a rank of its own.
  EXPECT_EQ(distinct, 4u);
  EXPECT_EQ(ranks[2], 0u);
  EXPECT_LT(ranks[3], ranks[0]);
  EXPECT_EQ(Ordered({{&mixed, false}}, 4).front(), 2u);
}

}  // namespace
}  // namespace rowdesk
