#include "grid/record_ranking.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "data/value_column.h"

namespace rowdesk {

namespace {

enum class Storage { Int, Real, Text };

Storage StorageOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::Float:
      return Storage::Real;
    case ValueKind::Text:
    case ValueKind::Bytes:
      return Storage::Text;
    default:
      return Storage::Int;
  }
}

// Ranks by sorting (value, record) pairs of the Normal values: Null keeps
// rank 0, distinct values take 1, 2, ... in order.
template <class T, class Read>
std::uint32_t RankBySortingPairs(const ValueColumn& column, std::uint32_t recordCount, Read read,
                                 std::vector<std::uint32_t>& ranks) {
  std::vector<std::pair<T, std::uint32_t>> pairs;
  pairs.reserve(recordCount);
  for (std::uint32_t r = 0; r < recordCount; ++r) {
    if (!column.IsNull(r)) pairs.emplace_back(read(r), r);
  }
  std::sort(pairs.begin(), pairs.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i == 0 || pairs[i - 1].first < pairs[i].first) ++rank;
    ranks[pairs[i].second] = rank;
  }
  return rank + 1;
}

// Ranks text by its distinct values: each distinct text is sorted once,
// however many records hold it.
std::uint32_t RankText(const ValueColumn& column, std::uint32_t recordCount,
                       std::vector<std::uint32_t>& ranks) {
  std::unordered_map<std::string_view, std::uint32_t> idOf;
  std::vector<std::string_view> distinct;
  std::vector<std::uint32_t> ids(recordCount, UINT32_MAX);
  for (std::uint32_t r = 0; r < recordCount; ++r) {
    if (column.IsNull(r)) continue;
    const std::string_view text = column.TextAt(r);
    const auto [it, added] = idOf.try_emplace(text, static_cast<std::uint32_t>(distinct.size()));
    if (added) distinct.push_back(text);
    ids[r] = it->second;
  }
  std::vector<std::uint32_t> byValue(distinct.size());
  std::iota(byValue.begin(), byValue.end(), 0u);
  std::sort(byValue.begin(), byValue.end(),
            [&](std::uint32_t a, std::uint32_t b) { return distinct[a] < distinct[b]; });
  std::vector<std::uint32_t> rankOfId(distinct.size());
  for (std::size_t i = 0; i < byValue.size(); ++i) {
    rankOfId[byValue[i]] = static_cast<std::uint32_t>(i) + 1;
  }
  for (std::uint32_t r = 0; r < recordCount; ++r) {
    ranks[r] = ids[r] == UINT32_MAX ? 0 : rankOfId[ids[r]];
  }
  return static_cast<std::uint32_t>(distinct.size()) + 1;
}

// Any column, values kept aside included: by the column's own comparison.
std::uint32_t RankByComparing(const ValueColumn& column, std::uint32_t recordCount,
                              std::vector<std::uint32_t>& ranks) {
  std::vector<std::uint32_t> order(recordCount);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return column.Compare(a, b) < 0; });
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && column.Compare(order[i - 1], order[i]) != 0) ++rank;
    ranks[order[i]] = rank;
  }
  return recordCount == 0 ? 0 : rank + 1;
}

}  // namespace

std::vector<std::uint32_t> DenseRanks(const ValueColumn& column, std::uint32_t recordCount,
                                      std::uint32_t& distinct) {
  std::vector<std::uint32_t> ranks(recordCount, 0);
  bool keptAside = false;
  for (std::uint32_t r = 0; r < recordCount && !keptAside; ++r) {
    keptAside = column.TagAt(r) == ValueColumn::Tag::Other;
  }
  if (keptAside) {
    distinct = RankByComparing(column, recordCount, ranks);
    return ranks;
  }
  switch (StorageOf(column.Kind())) {
    case Storage::Int:
      distinct = RankBySortingPairs<std::int64_t>(
          column, recordCount, [&](std::uint32_t r) { return column.IntAt(r); }, ranks);
      break;
    case Storage::Real:
      distinct = RankBySortingPairs<double>(
          column, recordCount, [&](std::uint32_t r) { return column.RealAt(r); }, ranks);
      break;
    case Storage::Text:
      distinct = RankText(column, recordCount, ranks);
      break;
  }
  return ranks;
}

void OrderByRanks(std::vector<std::uint32_t>& records, const std::vector<RankedKey>& keys) {
  std::vector<std::uint32_t> sorted(records.size());
  std::vector<std::uint32_t> counts;
  // Least significant key first; each pass is stable, so earlier keys decide.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    const std::vector<std::uint32_t>& ranks = *key->ranks;
    const std::uint32_t top = key->distinct == 0 ? 0 : key->distinct - 1;
    auto slot = [&](std::uint32_t record) {
      return key->descending ? top - ranks[record] : ranks[record];
    };
    counts.assign(static_cast<std::size_t>(key->distinct) + 1, 0);
    for (std::uint32_t record : records) ++counts[slot(record) + 1];
    for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    for (std::uint32_t record : records) sorted[counts[slot(record)]++] = record;
    records.swap(sorted);
  }
}

}  // namespace rowdesk
