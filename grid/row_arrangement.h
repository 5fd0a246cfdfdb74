// Row arrangement: how a view's stored records become its rows. The records
// that meet the row filter are ordered by the grouping columns (outermost
// first) and then by the sort columns; consecutive records with the same
// grouping values form a group, and each group gets a group row above its
// records (GroupTree). The work is done on dense ranks of the columns
// (record_ranking.h), which ColumnRankCache keeps until the records change.
// Plain C++: the data controller owns one of each and turns them into rows.
#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

#include "grid/filter_condition.h"
#include "grid/grid_row_list.h"
#include "grid/record_ranking.h"

namespace rowdesk {

class ValueColumn;

// One sorting or grouping key: a view column and its direction.
struct ArrangementKey {
  int column = -1;
  bool descending = false;

  friend bool operator==(const ArrangementKey&, const ArrangementKey&) = default;
};

// What the rows are arranged by. Columns are view column indexes.
struct RowArrangementSpec {
  // The grouping levels, outermost first; a level's groups follow its
  // direction.
  std::vector<ArrangementKey> groups;
  // The sort inside the innermost groups (or over all rows without groups),
  // first key first. A column that groups is not listed here.
  std::vector<ArrangementKey> sorts;
  // The records shown: those that meet it (every record when empty).
  FilterGroup filter;

  // Whether the rows are simply the records in the table's order.
  bool Identity() const { return groups.empty() && sorts.empty() && filter.Empty(); }
  // The same arrangement with column c renamed newIndexOf[c] (see
  // FilterGroup::RenumberColumns); keys on a column that is gone are dropped.
  void RenumberColumns(const std::vector<int>& newIndexOf);

  friend bool operator==(const RowArrangementSpec&, const RowArrangementSpec&) = default;
};

// The dense ranks of each view column's stored values, computed on first
// use and kept until the values change. Invariant: a valid entry holds one
// rank per stored record, ordered as the values are (ranks need not be
// dense after EraseRecord: the order is what counts), and every rank is
// below its entry's `distinct`. The ranks are held through shared pointers
// so that arranging on another thread can read them while the cache moves
// on: nothing changes a column's Ranks once another holder has them.
class ColumnRankCache {
 public:
  struct Ranks {
    RankArray ranks;             // per record
    std::uint32_t distinct = 0;  // every rank is below this
  };

  // Forgets every column's ranks and makes room for `columnCount` columns.
  void Reset(std::size_t columnCount);
  // The ranks of a column's first `recordCount` values, computed now unless
  // they are known. Null `values` (an unbound column) ranks every record 0.
  // The reference stays good until the column's ranks are forgotten.
  const Ranks& Get(int column, const ValueColumn* values, std::uint32_t recordCount);
  // The column's known ranks of `recordCount` records, or null.
  std::shared_ptr<const Ranks> Shared(int column, std::uint32_t recordCount) const;
  // Takes ranks worked out elsewhere for the column's current values.
  void Keep(int column, std::shared_ptr<const Ranks> ranks);
  bool Known(int column) const;
  // The column's values changed: its ranks are computed again when next asked for.
  void Invalidate(int column);
  void InvalidateAll();
  // The record at `record` was erased from every column: the known ranks
  // lose its entry and stay valid.
  void EraseRecord(std::uint32_t record);
  // The column at `from` now stands at `to`, those between shifting by one.
  void MoveColumn(int from, int to);
  // The bytes of the known ranks.
  std::size_t MemoryBytes() const;

 private:
  // Null where the column's ranks are not known.
  std::vector<std::shared_ptr<const Ranks>> entries_;
};

// One record for each distinct value of a column, in the order of the
// values (Null first), worked out from its ranks of `recordCount` records:
// the first record of each rank. What a filter drop-down lists.
struct DistinctRecords {
  std::uint32_t recordCount = 0;
  std::vector<std::uint32_t> records;
};
std::shared_ptr<const DistinctRecords> FirstRecordOfEachRank(const ColumnRankCache::Ranks& ranks,
                                                             std::uint32_t recordCount,
                                                             const std::stop_token& stop = {});

// Works out the ranks of a column's first `recordCount` values (see
// DenseRanksInto); null `values` ranks every record 0.
std::shared_ptr<const ColumnRankCache::Ranks> ComputeRanks(const ValueColumn* values,
                                                           std::uint32_t recordCount,
                                                           const std::stop_token& stop = {});

// The groups of an arranged record list, as a tree kept in pre-order: a
// group is followed by its subgroups, each followed by its own. Each group
// covers a run of the arranged records.
class GroupTree {
 public:
  struct Node {
    std::uint32_t begin = 0;  // its records: arranged[begin, end)
    std::uint32_t end = 0;
    std::uint32_t subtreeEnd = 0;  // the index after its last descendant
    std::int32_t parent = -1;      // -1 at the outermost level
    std::uint16_t level = 0;       // 0 = outermost
    bool expanded = true;
  };

  // Builds the groups of `arranged`, which is ordered by the grouping levels
  // first: a new group of level l starts wherever the rank of level l or of
  // an outer level changes. Every group starts expanded.
  // `levelRanks` holds each level's ranks (one per record). Throws
  // ArrangingStopped when `stop` is asked to stop meanwhile.
  void Build(const std::vector<std::uint32_t>& arranged,
             const std::vector<const std::uint32_t*>& levelRanks, const std::stop_token& stop = {});
  void Clear();

  int Count() const { return static_cast<int>(nodes_.size()); }
  int Levels() const { return levels_; }
  const Node& At(int group) const { return nodes_[static_cast<std::size_t>(group)]; }
  void SetExpanded(int group, bool expanded) {
    nodes_[static_cast<std::size_t>(group)].expanded = expanded;
  }
  // The record standing for the group's value (its first record).
  std::uint32_t FirstRecord(int group, const std::vector<std::uint32_t>& arranged) const {
    return arranged[At(group).begin];
  }
  // The innermost group holding arranged position `position`, or -1.
  int LeafAt(std::uint32_t position) const;
  // The outermost collapsed group on the way down to `group` (itself
  // included), or -1 when that whole way is expanded: the group whose row
  // stands for `group` while it is hidden.
  int OutermostCollapsed(int group) const;

  // The rows: each group's row (GridRowList::kGroupFlag | group), followed,
  // when it is expanded, by its subgroups' rows or, at the innermost level,
  // by its records.
  std::vector<std::uint32_t> Rows(const std::vector<std::uint32_t>& arranged) const;

 private:
  int levels_ = 0;
  std::vector<Node> nodes_;
};

// The records of [0, recordCount) as rows: those that meet `filter` (or
// are listed in `kept`, ascending), ordered by `keys` with ties in record
// order. Each key's ranks come from `ranks`.
struct RankedColumnKey {
  const ColumnRankCache::Ranks* ranks;
  bool descending;
};
// Throws ArrangingStopped when `stop` is asked to stop meanwhile.
std::vector<std::uint32_t> ArrangeRecords(std::uint32_t recordCount, const FilterMatcher* filter,
                                          const std::vector<std::uint32_t>& kept,
                                          const std::vector<RankedColumnKey>& keys,
                                          const std::stop_token& stop = {});

// Everything arranging a view's records reads, taken on the message loop's
// thread, so that the work can run on another one: the value columns and
// the known ranks are shared, never copied, and stay as they are while the
// work runs (the view stops the work before the table changes a value).
struct ArrangeInput {
  std::uint32_t recordCount = 0;
  RowArrangementSpec arrangement;
  // One entry per view column: its stored values (null: unbound) and its
  // known ranks (null: not known yet).
  std::vector<std::shared_ptr<const ValueColumn>> columns;
  std::vector<std::shared_ptr<const ColumnRankCache::Ranks>> ranks;
  // Records that keep their rows whatever the filter says, ascending.
  std::vector<std::uint32_t> kept;
  // Columns whose ranks are wanted besides those the arrangement needs
  // (a value list's).
  std::vector<int> rankColumns;
  // Columns whose distinct records are wanted (a value list's): worked out
  // from their ranks, known or new.
  std::vector<int> distinctColumns;
};

// What arranging produced: the rows (every group expanded), the arranged
// records and groups while grouped (else both empty), and the ranks worked
// out on the way, for the cache.
struct ArrangedRows {
  GridRowList rows;
  std::vector<std::uint32_t> arranged;
  GroupTree groups;
  std::vector<ArrangementKey> groupKeys;  // the grouping keys, one per level
  std::vector<std::pair<int, std::shared_ptr<const ColumnRankCache::Ranks>>> newRanks;
  std::vector<std::pair<int, std::shared_ptr<const DistinctRecords>>> newDistinct;
};

// Arranges the records of `input` by its arrangement: those that meet the
// filter or are kept, ordered by the grouping and sort keys (keys on
// columns out of range are left out), grouped; works out the ranks of the
// rank columns too. Reads only `input`, so it
// may run on any thread. Throws ArrangingStopped when `stop` is asked to
// stop meanwhile.
ArrangedRows BuildArrangedRows(const ArrangeInput& input, const std::stop_token& stop = {});

}  // namespace rowdesk
