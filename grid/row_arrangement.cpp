/*
 * Implements the rank cache, the group tree and the arranging pipeline. BuildArrangedRows reads
 * only its ArrangeInput: it computes the ranks the input lacks (for rank columns, distinct columns
 * and every grouping and sort key), filters and orders the records with ArrangeRecords, then, when
 * grouping, builds a GroupTree and flattens it into rows. The ranks it computes come back in
 * newRanks so the caller can hand them to the cache. A published Ranks object is never edited: Get
 * and EraseRecord replace entries instead.
 */
#include "grid/row_arrangement.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <optional>

#include "data/value_column.h"
#include "grid/grid_row_list.h"
#include "grid/record_ranking.h"

namespace rowdesk {

// --- RowArrangementSpec ---

void RowArrangementSpec::RenumberColumns(const std::vector<int>& newIndexOf) {
  // Drops keys whose column lies outside newIndexOf or maps to a negative index, keeping order and
  // direction, e.g. newIndexOf {2, -1, 0} turns keys on 0, 1, 2 into keys on 2 and 0.
  auto renumber = [&](std::vector<ArrangementKey>& keys) {
    std::vector<ArrangementKey> kept;
    for (ArrangementKey key : keys) {
      if (key.column < 0 || static_cast<std::size_t>(key.column) >= newIndexOf.size()) continue;
      key.column = newIndexOf[static_cast<std::size_t>(key.column)];
      if (key.column >= 0) kept.push_back(key);
    }
    keys = std::move(kept);
  };
  renumber(groups);
  renumber(sorts);
  filter.RenumberColumns(newIndexOf);
}

// --- ColumnRankCache ---

std::size_t ColumnRankCache::MemoryBytes() const {
  std::size_t bytes = 0;
  for (const auto& entry : entries_) {
    if (entry != nullptr) bytes += entry->ranks.capacity() * sizeof(std::uint32_t);
  }
  return bytes;
}

void ColumnRankCache::Reset(std::size_t columnCount) {
  entries_.clear();
  entries_.resize(columnCount);
}

std::shared_ptr<const ColumnRankCache::Ranks> ComputeRanks(const ValueColumn* values,
                                                           std::uint32_t recordCount,
                                                           const std::stop_token& stop) {
  auto ranks = std::make_shared<ColumnRankCache::Ranks>();
  if (values != nullptr) {
    DenseRanksInto(*values, recordCount, ranks->ranks, ranks->distinct, stop);
  } else {
    // An unbound column ranks every record 0 with one distinct value, so it sorts as all ties and
    // groups into one group.
    ranks->ranks.assign(recordCount, 0);
    ranks->distinct = 1;
  }
  return ranks;
}

std::shared_ptr<const DistinctRecords> FirstRecordOfEachRank(const ColumnRankCache::Ranks& ranks,
                                                             std::uint32_t recordCount,
                                                             const std::stop_token& stop) {
  auto distinct = std::make_shared<DistinctRecords>();
  distinct->recordCount = recordCount;
  // One slot per rank, UINT32_MAX meaning no record yet; scanning records upward leaves each
  // rank's lowest record, and the slots stay in rank order.
  std::vector<std::uint32_t> first(ranks.distinct, UINT32_MAX);
  StopCheck check(stop);
  for (std::uint32_t record = 0; record < recordCount; ++record) {
    check.Step();
    std::uint32_t& slot = first[ranks.ranks[record]];
    if (slot == UINT32_MAX) slot = record;
  }
  // Ranks left without records (after EraseRecord) keep UINT32_MAX and go here, e.g. ranks {1,0,1}
  // with distinct 3 give first {1,0,MAX}, then records {1,0}.
  first.erase(std::remove(first.begin(), first.end(), UINT32_MAX), first.end());
  distinct->records = std::move(first);
  return distinct;
}

const ColumnRankCache::Ranks& ColumnRankCache::Get(int column, const ValueColumn* values,
                                                   std::uint32_t recordCount) {
  // A negative column is read as column 0, while Shared and Keep ignore it; the vector grows to
  // hold any larger index.
  if (column < 0) column = 0;
  if (static_cast<std::size_t>(column) >= entries_.size()) {
    entries_.resize(static_cast<std::size_t>(column) + 1);
  }
  auto& entry = entries_[static_cast<std::size_t>(column)];
  // An entry of another length is stale and is replaced, not edited, so holders of the old shared
  // Ranks keep reading it unchanged.
  if (entry == nullptr || entry->ranks.size() != recordCount) {
    entry = ComputeRanks(values, recordCount);
  }
  return *entry;
}

std::shared_ptr<const ColumnRankCache::Ranks> ColumnRankCache::Shared(
    int column, std::uint32_t recordCount) const {
  if (column < 0 || static_cast<std::size_t>(column) >= entries_.size()) return nullptr;
  const auto& entry = entries_[static_cast<std::size_t>(column)];
  // A length mismatch reports unknown but leaves the entry in place.
  if (entry == nullptr || entry->ranks.size() != recordCount) return nullptr;
  return entry;
}

void ColumnRankCache::Keep(int column, std::shared_ptr<const Ranks> ranks) {
  if (column < 0) return;
  if (static_cast<std::size_t>(column) >= entries_.size()) {
    entries_.resize(static_cast<std::size_t>(column) + 1);
  }
  // No length check here (RecordStore::KeepRanks makes one); a null ranks clears the entry.
  entries_[static_cast<std::size_t>(column)] = std::move(ranks);
}

bool ColumnRankCache::Known(int column) const {
  return column >= 0 && static_cast<std::size_t>(column) < entries_.size() &&
         entries_[static_cast<std::size_t>(column)] != nullptr;
}

void ColumnRankCache::Invalidate(int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= entries_.size()) return;
  entries_[static_cast<std::size_t>(column)].reset();
}

void ColumnRankCache::InvalidateAll() {
  for (auto& entry : entries_) entry.reset();
}

void ColumnRankCache::EraseRecord(std::uint32_t record) {
  for (auto& entry : entries_) {
    if (entry == nullptr) continue;
    // An entry too short to hold the record cannot be trimmed and is dropped.
    if (record >= entry->ranks.size()) {
      entry.reset();
      continue;
    }
    // Taking one entry out keeps the others in order; a rank may be left
    // without records, which ordering by ranks does not mind. Ranks that
    // another holder may read are never changed: the cache takes a copy.
    auto erased = std::make_shared<Ranks>(*entry);
    // E.g. ranks {2,0,1} with record 1 erased become {2,1}; rank 0 is left without a record and
    // distinct stays 3.
    erased->ranks.erase(erased->ranks.begin() + record);
    entry = std::move(erased);
  }
}

void ColumnRankCache::MoveColumn(int from, int to) {
  const int count = static_cast<int>(entries_.size());
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  auto first = entries_.begin();
  if (from < to) {
    // Moving 1 to 3 in {A,B,C,D} rotates left to {A,C,D,B}; moving 3 to 1 rotates right to
    // {A,D,B,C}.
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else {
    std::rotate(first + to, first + from, first + from + 1);
  }
}

// --- GroupTree ---

void GroupTree::Clear() {
  levels_ = 0;
  nodes_.clear();
}

void GroupTree::Build(const std::vector<std::uint32_t>& arranged,
                      const std::vector<const std::uint32_t*>& levelRanks,
                      const std::stop_token& stop) {
  Clear();
  StopCheck check(stop);
  levels_ = static_cast<int>(levelRanks.size());
  // Without grouping levels the tree stays empty.
  if (levels_ == 0) return;
  const auto levels = static_cast<std::size_t>(levels_);
  // open[l]: the group of level l that the current record belongs to.
  std::vector<std::int32_t> open(levels, -1);
  // subtreeEnd takes the node count so far, which is correct because a group's descendants are all
  // pushed before any later group.
  auto close = [&](std::size_t level, std::uint32_t position) {
    Node& node = nodes_[static_cast<std::size_t>(open[level])];
    node.end = position;
    node.subtreeEnd = static_cast<std::uint32_t>(nodes_.size());
  };
  const std::uint32_t count = static_cast<std::uint32_t>(arranged.size());
  for (std::uint32_t position = 0; position < count; ++position) {
    check.Step();
    const std::uint32_t record = arranged[position];
    std::size_t first = levels;  // the outermost level whose value changes here
    if (position == 0) {
      first = 0;
    } else {
      const std::uint32_t previous = arranged[position - 1];
      // Comparing with the previous record is enough only because arranged is ordered by the
      // levels, so records equal at every level stand together.
      for (std::size_t l = 0; l < levels; ++l) {
        const std::uint32_t* ranks = levelRanks[l];
        if (ranks[record] != ranks[previous]) {
          first = l;
          break;
        }
      }
    }
    // No level changes: the record joins the groups already open.
    if (first == levels) continue;
    if (position > 0) {
      // Every level from the changed one inward closes at this position; outer groups stay open.
      for (std::size_t l = levels; l-- > first;) close(l, position);
    }
    // New groups open from the changed level inward, each right after its parent, keeping
    // pre-order. E.g. two levels over (a,x),(a,y),(b,x): position 0 opens nodes 0 (a) and 1 (x);
    // position 1 closes 1 and opens 2; position 2 closes 2 and 0 (end 2, subtreeEnd 3) and opens 3
    // and 4.
    for (std::size_t l = first; l < levels; ++l) {
      Node node;
      node.begin = position;
      node.parent = l == 0 ? -1 : open[l - 1];
      node.level = static_cast<std::uint16_t>(l);
      open[l] = static_cast<std::int32_t>(nodes_.size());
      nodes_.push_back(node);
    }
  }
  if (count > 0) {
    // Groups still open close at the record count; with no records there is no node to close.
    for (std::size_t l = levels; l-- > 0;) close(l, count);
  }
}

int GroupTree::LeafAt(std::uint32_t position) const {
  // In pre-order the groups' first positions never decrease, and a group
  // shares its first position with its first subgroup; so the last group
  // starting at or before `position` is the innermost one holding it.
  const auto it =
      std::upper_bound(nodes_.begin(), nodes_.end(), position,
                       [](std::uint32_t p, const Node& node) { return p < node.begin; });
  if (it == nodes_.begin()) return -1;
  const int group = static_cast<int>(std::prev(it) - nodes_.begin());
  // The group found starts at or before position but may already have ended, e.g. for a position
  // past the last record, giving -1.
  return position < At(group).end ? group : -1;
}

int GroupTree::OutermostCollapsed(int group) const {
  int found = -1;
  for (int g = group; g >= 0; g = At(g).parent) {
    // found is overwritten while walking outward, so the outermost collapsed group met wins.
    if (!At(g).expanded) found = g;
  }
  return found;
}

std::vector<std::uint32_t> GroupTree::Rows(const std::vector<std::uint32_t>& arranged) const {
  std::vector<std::uint32_t> rows;
  rows.reserve(nodes_.size() + arranged.size());
  const std::size_t innermost = static_cast<std::size_t>(levels_ - 1);
  for (std::size_t g = 0; g < nodes_.size();) {
    const Node& node = nodes_[g];
    rows.push_back(GridRowList::kGroupFlag | static_cast<std::uint32_t>(g));
    if (!node.expanded) {
      // A collapsed group shows only its own row; jumping to subtreeEnd skips all its descendants.
      g = node.subtreeEnd;
      continue;
    }
    // Only innermost groups list records; an outer group's records appear through its subgroups,
    // which follow it in pre-order.
    if (node.level == innermost) {
      rows.insert(rows.end(), arranged.begin() + node.begin, arranged.begin() + node.end);
    }
    ++g;
  }
  return rows;
}

// --- Arranging ---

std::vector<std::uint32_t> ArrangeRecords(std::uint32_t recordCount, const FilterMatcher* filter,
                                          const std::vector<std::uint32_t>& kept,
                                          const std::vector<RankedColumnKey>& keys,
                                          const std::stop_token& stop) {
  std::vector<std::uint32_t> records;
  if (filter != nullptr) {
    records = filter->MatchingRecords(recordCount, stop);
    if (!kept.empty()) {
      std::vector<std::uint32_t> merged;
      merged.reserve(records.size() + kept.size());
      // set_union merges two ascending lists, taking a record present in both once.
      std::set_union(records.begin(), records.end(), kept.begin(), kept.end(),
                     std::back_inserter(merged));
      records.swap(merged);
    }
  } else {
    // Without a filter every record is taken in table order, so kept adds nothing.
    AssignInBlocks(records, recordCount, 0u, stop);
    std::iota(records.begin(), records.end(), 0u);
  }
  StopCheck(stop).Now();
  if (!keys.empty()) {
    std::vector<RankedSpan> ranked;
    ranked.reserve(keys.size());
    for (const RankedColumnKey& key : keys) {
      // Each key reads its Ranks' raw array, so those Ranks must stay alive through OrderByRanks.
      ranked.push_back({key.ranks->ranks.data(), key.ranks->distinct, key.descending});
    }
    OrderByRanks(records, ranked, stop);
  }
  return records;
}

ArrangedRows BuildArrangedRows(const ArrangeInput& input, const std::stop_token& stop) {
  ArrangedRows result;
  const std::uint32_t count = input.recordCount;
  const RowArrangementSpec& arrangement = input.arrangement;
  const auto columnCount = static_cast<int>(input.columns.size());
  for (const int column : input.rankColumns) {
    const auto c = static_cast<std::size_t>(column);
    // Skipped for columns out of range or with given ranks; ranks computed here go only to
    // newRanks.
    if (column < 0 || column >= columnCount || (c < input.ranks.size() && input.ranks[c])) continue;
    result.newRanks.emplace_back(column, ComputeRanks(input.columns[c].get(), count, stop));
  }
  for (const int column : input.distinctColumns) {
    const auto c = static_cast<std::size_t>(column);
    if (column < 0 || column >= columnCount) continue;
    std::shared_ptr<const ColumnRankCache::Ranks> ranks =
        c < input.ranks.size() ? input.ranks[c] : nullptr;
    for (const auto& [ranked, made] : result.newRanks) {
      // Ranks just computed for this column are reused instead of computed again.
      if (ranked == column) ranks = made;
    }
    // Ranks computed only for distinct records are not returned in newRanks.
    if (ranks == nullptr) ranks = ComputeRanks(input.columns[c].get(), count, stop);
    result.newDistinct.emplace_back(column, FirstRecordOfEachRank(*ranks, count, stop));
  }
  // Rank and distinct work above runs even then; the rows are simply the records in table order,
  // with arranged and groups left empty.
  if (count == 0 || arrangement.Identity()) {
    result.rows.AssignIdentity(static_cast<int>(count));
    return result;
  }
  auto valid = [&](const ArrangementKey& key) {
    return key.column >= 0 && key.column < columnCount;
  };
  std::vector<ArrangementKey> used;
  for (const ArrangementKey& key : arrangement.groups) {
    if (valid(key)) used.push_back(key);
  }
  // Only valid grouping keys count as levels, so used holds the group keys first, then the sort
  // keys, and the first levels entries feed the tree.
  const std::size_t levels = used.size();
  for (const ArrangementKey& key : arrangement.sorts) {
    if (valid(key)) used.push_back(key);
  }

  // The ranks of each key's column: known ones as given, the others
  // worked out here (once a column, however many keys name it).
  std::vector<std::shared_ptr<const ColumnRankCache::Ranks>> ranks(input.columns.size());
  std::vector<RankedColumnKey> keys;
  std::vector<const std::uint32_t*> levelRanks;
  for (std::size_t k = 0; k < used.size(); ++k) {
    const auto column = static_cast<std::size_t>(used[k].column);
    // Each column's ranks are looked up or computed once, however many keys name it.
    if (ranks[column] == nullptr && column < input.ranks.size()) ranks[column] = input.ranks[column];
    if (ranks[column] == nullptr) {
      ranks[column] = ComputeRanks(input.columns[column].get(), count, stop);
      result.newRanks.emplace_back(used[k].column, ranks[column]);
    }
    keys.push_back({ranks[column].get(), used[k].descending});
    if (k < levels) levelRanks.push_back(ranks[column]->ranks.data());
  }

  std::optional<FilterMatcher> matcher;
  if (!arrangement.filter.Empty()) {
    std::vector<const ValueColumn*> columns;
    for (const auto& values : input.columns) columns.push_back(values.get());
    // The matcher gets every view column, nulls included, so the filter's column indexes line up
    // with view columns.
    matcher.emplace(arrangement.filter, std::move(columns));
  }
  std::vector<std::uint32_t> records =
      ArrangeRecords(count, matcher ? &*matcher : nullptr, input.kept, keys, stop);
  if (levelRanks.empty()) {
    // Without grouping the ordered records become the rows directly.
    result.rows.AssignOrder(std::move(records), static_cast<int>(count), stop);
    return result;
  }
  result.arranged = std::move(records);
  result.groupKeys.assign(used.begin(), used.begin() + static_cast<std::ptrdiff_t>(levels));
  result.groups.Build(result.arranged, levelRanks, stop);
  // Stop is checked again between building the tree and flattening it into rows.
  StopCheck(stop).Now();
  result.rows.AssignRows(result.groups.Rows(result.arranged), static_cast<int>(count),
                         result.groups.Count(), stop);
  return result;
}

}  // namespace rowdesk
