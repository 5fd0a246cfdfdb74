/*
 * Works out the rows a view shows. The arrangement becomes an ArrangeInput that BuildArrangedRows
 * turns into rows, and TakeArranged swaps those in and reapplies the user's collapsed group paths
 * by value. Between arrangements, single inserts and erases patch rows_, arranged_ and kept_ by
 * shifting record indexes. groups_ holds ranges into arranged_, and groupKeys_ gives, per level,
 * the column a group's value is read from. RowKey lookups map group paths and records back to
 * shown rows, allowing for the new row.
 */
#include "grid/row_layout.h"

#include <algorithm>
#include <utility>

namespace rowdesk {

namespace {

// Orders grouping-value paths as CompareValues orders their values, outer first.
int ComparePaths(const std::vector<Value>& a, const std::vector<Value>& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int order = CompareValues(a[i], b[i]);
    if (order != 0) return order;
  }
  // All values equal so far: the shorter path orders first, so {A} sorts before {A, B}.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

// --- Arrangement ---

void RowLayout::SetArrangement(RowArrangementSpec arrangement) {
  std::vector<int> oldGroupColumns, newGroupColumns;
  for (const ArrangementKey& key : arrangement_.groups) oldGroupColumns.push_back(key.column);
  for (const ArrangementKey& key : arrangement.groups) newGroupColumns.push_back(key.column);
  // Collapsed paths are values of the grouping columns in order, so they only name the same groups
  // while those columns stay the same.
  if (oldGroupColumns != newGroupColumns) collapsed_.clear();
  arrangement_ = std::move(arrangement);
  kept_.clear();
}

void RowLayout::MoveColumn(int from, int to, int columnCount) {
  // Where each column now stands.
  std::vector<int> newIndexOf(static_cast<std::size_t>(columnCount));
  // Example with from 1, to 3 of 5 columns: 1 goes to 3, 2 and 3 shift left to 1 and 2, and 0 and
  // 4 stay.
  for (int c = 0; c < columnCount; ++c) {
    int index = c;
    if (c == from) {
      index = to;
    } else if (from < to && c > from && c <= to) {
      index = c - 1;
    } else if (to < from && c >= to && c < from) {
      index = c + 1;
    }
    newIndexOf[static_cast<std::size_t>(c)] = index;
  }
  arrangement_.RenumberColumns(newIndexOf);
  for (ArrangementKey& key : groupKeys_) {
    // Keys naming a column outside [0, columnCount) become -1 rather than indexing past
    // newIndexOf.
    key.column = key.column >= 0 && key.column < columnCount
                     ? newIndexOf[static_cast<std::size_t>(key.column)]
                     : -1;
  }
}

ArrangeInput RowLayout::ArrangeInputFor(int columnCount) const {
  ArrangeInput input;
  input.recordCount = static_cast<std::uint32_t>(store_.Count());
  input.arrangement = arrangement_;
  input.kept = kept_;
  // Without sorting, grouping or filter the build needs only the record count and the kept
  // records, so no columns or ranks are handed over.
  if (arrangement_.Identity()) return input;
  for (int c = 0; c < columnCount; ++c) {
    input.columns.push_back(store_.SharedColumn(c));
    input.ranks.push_back(store_.KnownRanks(c));
  }
  return input;
}

void RowLayout::TakeArranged(ArrangedRows& arranged) {
  for (auto& [column, ranks] : arranged.newRanks) store_.KeepRanks(column, std::move(ranks));
  arranged.newRanks.clear();
  // Swaps, not moves: afterwards `arranged` holds the replaced rows for the caller to free.
  std::swap(rows_, arranged.rows);
  std::swap(groups_, arranged.groups);
  std::swap(arranged_, arranged.arranged);
  std::swap(groupKeys_, arranged.groupKeys);
  if (groups_.Count() > 0 && !collapsed_.empty()) {
    ApplyCollapsedGroups();
    LayOutGroupRows();
  }
}

void RowLayout::FitRowsToRecords() {
  const int count = store_.Count();
  // With at least as many records as the rows know of, every record they name still exists; with
  // fewer, groups are dropped and the rows become the table's order.
  if (count >= rows_.RecordCount()) {
    rows_.AddRecords(count);
    return;
  }
  groups_.Clear();
  arranged_.clear();
  groupKeys_.clear();
  rows_.AssignIdentity(count);
}

void RowLayout::PatchInsertedRecord(int record, int row) {
  rows_.InsertRecord(record, row);
  const auto inserted = static_cast<std::uint32_t>(record);
  // Every arranged index at or past the insert moves up one: {2, 5} with an insert at 3 becomes
  // {2, 6}. The new record itself is not added.
  for (std::uint32_t& entry : arranged_) entry += entry >= inserted ? 1 : 0;
}

void RowLayout::PatchErasedRecord(int record) {
  rows_.EraseRecord(record);
  if (arranged_.empty()) return;
  const auto erased = static_cast<std::uint32_t>(record);
  const auto it = std::find(arranged_.begin(), arranged_.end(), erased);
  if (it != arranged_.end()) {
    // The group keeps its place in arranged_ through a record of its own
    // (all of which share its grouping values); a group left without one
    // shows until the rows are arranged again.
    const auto position = static_cast<std::uint32_t>(it - arranged_.begin());
    // The erased record's slot is refilled from the same leaf group, next entry first, else the
    // previous, so group ranges stay valid and GroupValue still reads that group's record.
    const int leaf = groups_.LeafAt(position);
    if (leaf >= 0 && position + 1 < groups_.At(leaf).end) {
      *it = arranged_[position + 1];
    } else if (leaf >= 0 && position > groups_.At(leaf).begin) {
      *it = arranged_[position - 1];
    }
  }
  // Example: {2, 6, 9} with 6 erased, its slot refilled with 9, becomes {2, 8, 8}.
  for (std::uint32_t& entry : arranged_) entry -= entry > erased ? 1 : 0;
}

void RowLayout::AssignOrder(std::vector<std::uint32_t> recordOfRow) {
  groups_.Clear();
  arranged_.clear();
  groupKeys_.clear();
  rows_.AssignOrder(std::move(recordOfRow), store_.Count());
}

void RowLayout::KeepShown(int record) {
  const auto kept = static_cast<std::uint32_t>(record);
  // kept_ stays ascending without duplicates: an equal entry at the insertion point means the
  // record is already kept.
  const auto it = std::lower_bound(kept_.begin(), kept_.end(), kept);
  if (it == kept_.end() || *it != kept) kept_.insert(it, kept);
}

void RowLayout::FollowInsertedRecord(int record) {
  for (std::uint32_t& kept : kept_) kept += kept >= static_cast<std::uint32_t>(record) ? 1 : 0;
}

void RowLayout::FollowErasedRecord(int record) {
  const auto erased = static_cast<std::uint32_t>(record);
  kept_.erase(std::remove(kept_.begin(), kept_.end(), erased), kept_.end());
  // The erased index is removed before shifting, so no entry names the record that moved into it.
  for (std::uint32_t& kept : kept_) kept -= kept > erased ? 1 : 0;
}

void RowLayout::Clear() {
  kept_.clear();
  newRow_ = -1;
}

void RowLayout::LayOutGroupRows() {
  rows_.AssignRows(groups_.Rows(arranged_), store_.Count(), groups_.Count());
}

void RowLayout::ApplyCollapsedGroups() {
  if (collapsed_.empty() || groups_.Count() == 0) return;
  std::vector<std::vector<Value>> sorted = collapsed_;
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return ComparePaths(a, b) < 0; });
  // Each group's path is its parent's path and its own value: walk the
  // groups in order, keeping the path of the current branch.
  std::vector<Value> path;
  for (int group = 0; group < groups_.Count(); ++group) {
    // Groups come in tree order, so trimming the path to the group's level leaves its parent's
    // path; a level-1 group under X yields {X, its value}.
    path.resize(groups_.At(group).level);
    path.push_back(GroupValue(group));
    if (std::binary_search(sorted.begin(), sorted.end(), path,
                           [](const auto& a, const auto& b) { return ComparePaths(a, b) < 0; })) {
      groups_.SetExpanded(group, false);
    }
  }
}

// --- Groups ---

Value RowLayout::GroupValue(int group, std::size_t maxBytes) const {
  if (group < 0 || group >= groups_.Count()) return Value{};
  const int level = groups_.At(group).level;
  if (static_cast<std::size_t>(level) >= groupKeys_.size()) return Value{};
  // A group's value is read from its first record in arranged order, in the column its level is
  // grouped by; SIZE_MAX reads it whole.
  const int record = static_cast<int>(groups_.FirstRecord(group, arranged_));
  const int column = groupKeys_[static_cast<std::size_t>(level)].column;
  if (maxBytes == SIZE_MAX) return store_.Get(record, column);
  return store_.GetPrefix(record, column, maxBytes);
}

std::vector<Value> RowLayout::GroupPath(int group) const {
  std::vector<Value> path;
  // Climbs parents innermost first until the index turns negative, then reverses to outermost
  // first.
  for (int g = group; g >= 0; g = groups_.At(g).parent) path.push_back(GroupValue(g));
  std::reverse(path.begin(), path.end());
  return path;
}

int RowLayout::FindGroup(const std::vector<Value>& path) const {
  if (path.empty() || static_cast<int>(path.size()) > groups_.Levels()) return -1;
  // Siblings follow each other by their subtreeEnd; a group's first child
  // follows it.
  int group = 0;
  int end = groups_.Count();
  for (std::size_t level = 0; level < path.size(); ++level) {
    // Skips whole sibling subtrees until one has this level's value; a match narrows the search to
    // its children, which start right after it.
    while (group < end && CompareValues(GroupValue(group), path[level]) != 0) {
      group = static_cast<int>(groups_.At(group).subtreeEnd);
    }
    if (group >= end) return -1;
    if (level + 1 == path.size()) return group;
    end = static_cast<int>(groups_.At(group).subtreeEnd);
    ++group;
  }
  return -1;
}

int RowLayout::CollapsedRowOfRecord(int record) const {
  if (groups_.Count() == 0 || record < 0) return -1;
  const auto it = std::find(arranged_.begin(), arranged_.end(), static_cast<std::uint32_t>(record));
  if (it == arranged_.end()) return -1;
  // The record's arranged position gives its leaf group, whose outermost collapsed ancestor, if
  // any, supplies the row shown for it.
  const int leaf = groups_.LeafAt(static_cast<std::uint32_t>(it - arranged_.begin()));
  const int collapsed = leaf >= 0 ? groups_.OutermostCollapsed(leaf) : -1;
  return collapsed >= 0 ? ShownRow(rows_.RowOfGroup(collapsed)) : -1;
}

int RowLayout::GroupLevelOfRow(int row) const {
  if (row < 0 || row >= Count()) return -1;
  const int group = GroupOfRow(row);
  return group >= 0 ? groups_.At(group).level : groups_.Levels();
}

int RowLayout::GroupColumnOfRow(int row) const {
  const int group = GroupOfRow(row);
  if (group < 0) return -1;
  const auto level = static_cast<std::size_t>(groups_.At(group).level);
  return level < groupKeys_.size() ? groupKeys_[level].column : -1;
}

int RowLayout::GroupRecordCountOfRow(int row) const {
  const int group = GroupOfRow(row);
  if (group < 0) return 0;
  return static_cast<int>(groups_.At(group).end - groups_.At(group).begin);
}

int RowLayout::GroupRecordOfRow(int row, int index) const {
  const int group = GroupOfRow(row);
  if (group < 0 || index < 0) return -1;
  const auto& node = groups_.At(group);
  if (static_cast<std::size_t>(index) >= static_cast<std::size_t>(node.end - node.begin)) return -1;
  return static_cast<int>(arranged_[node.begin + static_cast<std::size_t>(index)]);
}

bool RowLayout::RowExpanded(int row) const {
  const int group = GroupOfRow(row);
  return group >= 0 && groups_.At(group).expanded;
}

std::span<const std::uint32_t> RowLayout::RecordsOfGroupRow(int row) const {
  const int group = GroupOfRow(row);
  if (group < 0) return {};
  const GroupTree::Node& node = groups_.At(group);
  return std::span<const std::uint32_t>(arranged_).subspan(node.begin, node.end - node.begin);
}

bool RowLayout::SetGroupExpanded(const std::vector<Value>& path, bool expanded) {
  const int group = FindGroup(path);
  if (group < 0 || groups_.At(group).expanded == expanded) return false;
  groups_.SetExpanded(group, expanded);
  const auto known = std::find_if(collapsed_.begin(), collapsed_.end(),
                                  [&](const auto& p) { return ComparePaths(p, path) == 0; });
  // collapsed_ holds each path at most once: expanding removes it, collapsing adds it only when
  // absent.
  if (expanded && known != collapsed_.end()) collapsed_.erase(known);
  if (!expanded && known == collapsed_.end()) collapsed_.push_back(path);
  LayOutGroupRows();
  return true;
}

// --- Finding rows again ---

RowLayout::RowKey RowLayout::KeyOfRow(int row) const {
  RowKey key;
  const int group = GroupOfRow(row);
  if (group >= 0) {
    key.groupPath = GroupPath(group);
  } else {
    key.record = RecordOfRow(row);
  }
  return key;
}

int RowLayout::RowOfKey(const RowKey& key) const {
  if (!key.groupPath.empty()) {
    const int group = FindGroup(key.groupPath);
    if (group < 0) return -1;
    const int row = rows_.RowOfGroup(group);
    // A group inside a collapsed ancestor has no row of its own; that ancestor's row stands for
    // it.
    if (row >= 0) return ShownRow(row);
    const int collapsed = groups_.OutermostCollapsed(group);
    return collapsed >= 0 ? ShownRow(rows_.RowOfGroup(collapsed)) : -1;
  }
  if (key.record < 0) return -1;
  const int row = RowOfRecord(key.record);
  // A record without its own row, filtered out or inside a collapsed group, falls back to the
  // collapsed group's row.
  return row >= 0 ? row : CollapsedRowOfRecord(key.record);
}

std::size_t RowLayout::MemoryBytes() const {
  std::size_t bytes = 0;
  // The row-to-record and record-to-row maps are counted only when the rows differ from the
  // table's order.
  if (!rows_.IsIdentity()) {
    bytes += static_cast<std::size_t>(rows_.Count()) * sizeof(std::uint32_t) +
             static_cast<std::size_t>(store_.Count()) * sizeof(std::int32_t);
  }
  bytes += arranged_.capacity() * sizeof(std::uint32_t) +
           static_cast<std::size_t>(groups_.Count()) * sizeof(GroupTree::Node);
  return bytes;
}

}  // namespace rowdesk
