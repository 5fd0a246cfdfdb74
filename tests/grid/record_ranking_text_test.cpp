// Ranks of text columns with many distinct values of every length: the
// ranks order the records exactly as the column's own comparison does.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "data/value_column.h"
#include "grid/record_ranking.h"

namespace rowdesk {
namespace {

TEST(RecordRankingTextTest, RanksAgreeWithTheColumnsComparisonForEveryLength) {
  std::mt19937 random(20240611);
  ValueColumn texts(ValueKind::Text);
  // Lengths 0..40 cover the short and long comparisons; a small alphabet
  // makes texts that share long beginnings and ends, and repeats.
  const std::string alphabet[] = {"a", "b", "张", "家", "\x01", "z"};
  std::vector<std::string> pool;
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    const int parts = static_cast<int>(random() % 20);
    for (int p = 0; p < parts; ++p) text += alphabet[random() % 6];
    pool.push_back(text);
  }
  const std::uint32_t count = 60000;
  for (std::uint32_t r = 0; r < count; ++r) {
    if (r % 97 == 0) {
      texts.Append(Value{});
    } else {
      texts.Append(Value{pool[random() % pool.size()]});
    }
  }
  std::uint32_t distinct = 0;
  const std::vector<std::uint32_t> ranks = DenseRanks(texts, count, distinct);
  ASSERT_EQ(ranks.size(), count);
  for (int probe = 0; probe < 200000; ++probe) {
    const std::uint32_t a = random() % count, b = random() % count;
    const int order = texts.Compare(a, b);
    ASSERT_EQ(order < 0, ranks[a] < ranks[b]) << a << " " << b;
    ASSERT_EQ(order == 0, ranks[a] == ranks[b]) << a << " " << b;
  }
  // Dense: every rank below `distinct` is used, Null's included.
  std::vector<bool> used(distinct, false);
  for (std::uint32_t rank : ranks) {
    ASSERT_LT(rank, distinct);
    used[rank] = true;
  }
  EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
}

}  // namespace
}  // namespace rowdesk
