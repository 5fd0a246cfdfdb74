#include "grid/record_ranking.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

#include "data/value_column.h"

namespace rowdesk {

namespace {

using Storage = ValueColumn::Storage;

// Ranks by sorting (value, record) pairs of the Normal values: Null keeps
// rank 0, distinct values take 1, 2, ... in order.
template <class T, class Read, class Ranks>
std::uint32_t RankBySortingPairs(const ValueColumn& column, std::uint32_t recordCount, Read read,
                                 Ranks& ranks, StopCheck& check) {
  using Pair = std::pair<T, std::uint32_t>;
  std::vector<Pair, LargeBlockAllocator<Pair>> pairs;
  pairs.reserve(recordCount);
  for (std::uint32_t r = 0; r < recordCount; ++r) {
    check.Step();
    if (!column.IsNull(r)) pairs.emplace_back(read(r), r);
  }
  std::sort(pairs.begin(), pairs.end(), [&check](const auto& a, const auto& b) {
    check.Step();
    return a.first < b.first;
  });
  check.Now();
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i == 0 || pairs[i - 1].first < pairs[i].first) ++rank;
    ranks[pairs[i].second] = rank;
  }
  return rank + 1;
}

// Whether two texts of equal length are equal; short ones are compared as
// two overlapping words, without a call.
bool SameText(const char* a, const char* b, std::size_t length) {
  auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  auto half = [](const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  };
  if (length >= 8 && length <= 16) {
    return word(a) == word(b) && word(a + length - 8) == word(b + length - 8);
  }
  if (length >= 4 && length < 8) {
    return half(a) == half(b) && half(a + length - 4) == half(b + length - 4);
  }
  return std::memcmp(a, b, length) == 0;
}

// The distinct texts of a column, each with an id in order of first use:
// an open-addressed table (linear probing) of 32-bit hash tags and ids, so
// that a lookup touches one slot and, on a tag match, one text. The texts
// are copied side by side, so that checking a match reads a small, dense
// block instead of wherever the column first stored the text.
class DistinctTexts {
 public:
  explicit DistinctTexts(std::size_t expected) {
    std::size_t capacity = 1024;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, 0);
    starts_.push_back(0);
  }
  // The tag that IdOf needs for `text`.
  static std::uint32_t TagOf(std::string_view text) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(text) >> 32);
  }
  // Asks the processor to fetch the slot where a lookup of `tag` starts.
  void Prefetch(std::uint32_t tag) const {
    __builtin_prefetch(slots_.data() + (tag & (slots_.size() - 1)));
  }
  // The id of `text`, whose tag is `tag`, added when new.
  std::uint32_t IdOf(std::string_view text, std::uint32_t tag) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = tag & mask;; slot = (slot + 1) & mask) {
      const std::uint64_t entry = slots_[slot];
      if (entry == 0) break;
      if (static_cast<std::uint32_t>(entry >> 32) == tag) {
        const auto id = static_cast<std::uint32_t>(entry) - 1;
        const std::uint32_t start = starts_[id];
        if (starts_[id + 1] - start == text.size() &&
            SameText(texts_.data() + start, text.data(), text.size())) {
          return id;
        }
      }
    }
    const auto id = Count();
    texts_.append(text);
    starts_.push_back(static_cast<std::uint32_t>(texts_.size()));
    if (static_cast<std::size_t>(Count()) * 2 > slots_.size()) Grow();
    Place(tag, id);
    return id;
  }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(starts_.size() - 1); }
  std::string_view Text(std::uint32_t id) const {
    return std::string_view(texts_).substr(starts_[id], starts_[id + 1] - starts_[id]);
  }

 private:
  void Place(std::uint32_t tag, std::uint32_t id) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = tag & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = (static_cast<std::uint64_t>(tag) << 32) | (id + 1);
  }
  void Grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    for (std::uint64_t entry : old) {
      if (entry != 0) {
        Place(static_cast<std::uint32_t>(entry >> 32), static_cast<std::uint32_t>(entry) - 1);
      }
    }
  }

  // Invariant: a slot is 0 (free) or tag << 32 | (id + 1), and at most half
  // the slots are taken; text `id` is texts_[starts_[id], starts_[id + 1]).
  std::vector<std::uint64_t> slots_;
  std::string texts_;
  std::vector<std::uint32_t> starts_;
};

// Ranks text by its distinct values: each distinct text is sorted once,
// however many records hold it.
template <class Ranks>
std::uint32_t RankText(const ValueColumn& column, std::uint32_t recordCount, Ranks& ranks,
                       StopCheck& check) {
  DistinctTexts distinct(std::min<std::size_t>(recordCount, 1 << 17));
  // Each record's text id first, in the ranks' own place; mapped to ranks last.
  Ranks& ids = ranks;
  // In batches: the tags of a batch first, their slots fetched while the
  // next ones are hashed, then the lookups; a lookup's first slot is then
  // mostly at hand instead of a miss each.
  constexpr std::uint32_t kBatch = 16;
  std::uint32_t tags[kBatch];
  for (std::uint32_t first = 0; first < recordCount; first += kBatch) {
    check.Step();
    const std::uint32_t end = std::min(first + kBatch, recordCount);
    for (std::uint32_t r = first; r < end; ++r) {
      if (column.IsNull(r)) continue;
      tags[r - first] = DistinctTexts::TagOf(column.TextAt(r));
      distinct.Prefetch(tags[r - first]);
    }
    for (std::uint32_t r = first; r < end; ++r) {
      ids[r] = column.IsNull(r) ? UINT32_MAX : distinct.IdOf(column.TextAt(r), tags[r - first]);
    }
  }
  std::vector<std::string_view> texts(distinct.Count());
  for (std::uint32_t id = 0; id < distinct.Count(); ++id) texts[id] = distinct.Text(id);
  std::vector<std::uint32_t> byValue(texts.size());
  std::iota(byValue.begin(), byValue.end(), 0u);
  std::sort(byValue.begin(), byValue.end(), [&](std::uint32_t a, std::uint32_t b) {
    check.Step();
    return texts[a] < texts[b];
  });
  std::vector<std::uint32_t> rankOfId(texts.size());
  for (std::size_t i = 0; i < byValue.size(); ++i) {
    rankOfId[byValue[i]] = static_cast<std::uint32_t>(i) + 1;
  }
  check.Now();
  for (std::uint32_t r = 0; r < recordCount; ++r) {
    ranks[r] = ids[r] == UINT32_MAX ? 0 : rankOfId[ids[r]];
  }
  return static_cast<std::uint32_t>(texts.size()) + 1;
}

// Any column, values kept aside included: by the column's own comparison.
template <class Ranks>
std::uint32_t RankByComparing(const ValueColumn& column, std::uint32_t recordCount, Ranks& ranks,
                              StopCheck& check) {
  std::vector<std::uint32_t> order(recordCount);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    check.Step();
    return column.Compare(a, b) < 0;
  });
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && column.Compare(order[i - 1], order[i]) != 0) ++rank;
    ranks[order[i]] = rank;
  }
  return recordCount == 0 ? 0 : rank + 1;
}

template <class Ranks>
void RankInto(const ValueColumn& column, std::uint32_t recordCount, Ranks& ranks,
              std::uint32_t& distinct, const std::stop_token& stop) {
  StopCheck check(stop);
  AssignInBlocks(ranks, recordCount, 0u, stop);
  bool keptAside = false;
  for (std::uint32_t r = 0; r < recordCount && !keptAside; ++r) {
    check.Step();
    keptAside = column.TagAt(r) == ValueColumn::Tag::Other;
  }
  if (keptAside) {
    distinct = RankByComparing(column, recordCount, ranks, check);
    return;
  }
  switch (column.StorageKind()) {
    case Storage::Int:
      distinct = RankBySortingPairs<std::int64_t>(
          column, recordCount, [&](std::uint32_t r) { return column.IntAt(r); }, ranks, check);
      break;
    case Storage::Real:
      distinct = RankBySortingPairs<double>(
          column, recordCount, [&](std::uint32_t r) { return column.RealAt(r); }, ranks, check);
      break;
    case Storage::Text:
      distinct = RankText(column, recordCount, ranks, check);
      break;
  }
}

}  // namespace

std::vector<std::uint32_t> DenseRanks(const ValueColumn& column, std::uint32_t recordCount,
                                      std::uint32_t& distinct) {
  std::vector<std::uint32_t> ranks;
  RankInto(column, recordCount, ranks, distinct, std::stop_token{});
  return ranks;
}

void DenseRanksInto(const ValueColumn& column, std::uint32_t recordCount, RankArray& ranks,
                    std::uint32_t& distinct, const std::stop_token& stop) {
  RankInto(column, recordCount, ranks, distinct, stop);
}

void OrderByRanks(std::vector<std::uint32_t>& records, const std::vector<RankedKey>& keys) {
  std::vector<RankedSpan> spans;
  spans.reserve(keys.size());
  for (const RankedKey& key : keys)
    spans.push_back({key.ranks->data(), key.distinct, key.descending});
  OrderByRanks(records, spans);
}

void OrderByRanks(std::vector<std::uint32_t>& records, const std::vector<RankedSpan>& keys,
                  const std::stop_token& stop) {
  if (keys.empty() || records.empty()) return;
  StopCheck check(stop);
  // Each pass moves the records from one buffer to the other.
  RankArray scratch;
  AssignInBlocks(scratch, records.size(), 0u, stop);
  std::uint32_t* from = records.data();
  std::uint32_t* to = scratch.data();
  const std::size_t count = records.size();
  std::vector<std::uint32_t> counts;
  // Least significant key first; each pass is stable, so earlier keys decide.
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    const std::uint32_t* ranks = key->ranks;
    const std::uint32_t top = key->distinct == 0 ? 0 : key->distinct - 1;
    auto slot = [&](std::uint32_t record) {
      return key->descending ? top - ranks[record] : ranks[record];
    };
    // The passes go in blocks, the stop being checked between two.
    constexpr std::size_t kBlock = 1 << 16;
    counts.assign(static_cast<std::size_t>(key->distinct) + 1, 0);
    for (std::size_t begin = 0; begin < count; begin += kBlock) {
      check.Now();
      const std::size_t end = std::min(begin + kBlock, count);
      for (std::size_t i = begin; i < end; ++i) ++counts[slot(from[i]) + 1];
    }
    for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
    for (std::size_t begin = 0; begin < count; begin += kBlock) {
      check.Now();
      const std::size_t end = std::min(begin + kBlock, count);
      for (std::size_t i = begin; i < end; ++i) to[counts[slot(from[i])]++] = from[i];
    }
    std::swap(from, to);
  }
  if (from != records.data()) std::copy(from, from + count, records.data());
}

}  // namespace rowdesk
