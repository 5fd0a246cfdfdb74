// Ordering a view's stored records by its columns, for sorting and grouping.
// Each sort key's column is first reduced to a dense rank per record (equal
// values share a rank, ranks follow the value order with Null first); the
// records are then put in order by those ranks with stable counting sorts,
// last key first. So the work per key is one pass over the distinct values
// plus linear passes over the records, and ties keep the table's order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

#include "data/large_block_allocator.h"

namespace rowdesk {

class ValueColumn;

// Thrown out of arranging work whose stop was asked for through its
// std::stop_token (from another thread); whatever the work had built is
// dropped with it.
struct ArrangingStopped {};

// Makes `values` hold `count` copies of `value`, in blocks with the stop
// checked between two: filling fresh memory touches its pages for the first
// time, which on a large array takes a while.
template <class Vector>
void AssignInBlocks(Vector& values, std::size_t count, typename Vector::value_type value,
                    const std::stop_token& stop) {
  constexpr std::size_t kBlock = std::size_t{1} << 18;
  values.clear();
  values.reserve(count);
  while (values.size() < count) {
    if (stop.stop_requested()) throw ArrangingStopped{};
    values.insert(values.end(), std::min(kBlock, count - values.size()), value);
  }
}

// Counts the steps of a long loop or sort and, every few thousand of them,
// throws ArrangingStopped once `stop` has been asked to stop. A default
// std::stop_token never stops.
class StopCheck {
 public:
  explicit StopCheck(const std::stop_token& stop) : stop_(stop) {}
  void Step() {
    if ((++steps_ & 0x3FFFu) == 0) Now();
  }
  void Now() const {
    if (stop_.stop_requested()) throw ArrangingStopped{};
  }

 private:
  const std::stop_token& stop_;
  std::uint32_t steps_ = 0;
};

// A rank per record, in blocks that a million records fill on few pages.
using RankArray = std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>>;

// Dense ranks of the first `recordCount` values of a column: rank[r] <
// rank[s] exactly when value r orders before value s as
// ValueColumn::Compare orders them (Null lowest); equal values share a rank.
// Returns the ranks and sets `distinct` to the number of distinct values.
std::vector<std::uint32_t> DenseRanks(const ValueColumn& column, std::uint32_t recordCount,
                                      std::uint32_t& distinct);
// The same into `ranks` (resized to recordCount). Throws ArrangingStopped
// when `stop` is asked to stop meanwhile.
void DenseRanksInto(const ValueColumn& column, std::uint32_t recordCount, RankArray& ranks,
                    std::uint32_t& distinct, const std::stop_token& stop = {});

struct RankedKey {
  const std::vector<std::uint32_t>* ranks;  // per record
  std::uint32_t distinct;
  bool descending;
};

// Puts `records` in order by the keys, the first key first; records equal on
// every key keep their order in `records`.
void OrderByRanks(std::vector<std::uint32_t>& records, const std::vector<RankedKey>& keys);

// A key given by its ranks' first element (one rank per record).
struct RankedSpan {
  const std::uint32_t* ranks;
  std::uint32_t distinct;  // every rank is below this
  bool descending;
};
// Throws ArrangingStopped, `records` then in some order, when `stop` is
// asked to stop meanwhile.
void OrderByRanks(std::vector<std::uint32_t>& records, const std::vector<RankedSpan>& keys,
                  const std::stop_token& stop = {});

}  // namespace rowdesk
