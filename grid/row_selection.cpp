/*
 * Keeps the selected rows as a bitmap over record indexes, 64 records per word, together with the
 * anchor that Shift ranges start from. Every change to the bits goes through setRecord or
 * setRecordRange. These grow words_ when setting and trim it when clearing, so the last word stays
 * nonzero. Rows are turned into records through the Rows interface at each call, so reordering or
 * filtering rows needs nothing from this class. FollowInsertedRecord and FollowErasedRecord shift
 * the bits across word boundaries so that the selection stays with its records when their indexes
 * move.
 */
#include "grid/row_selection.h"

#include <algorithm>
#include <bit>

namespace rowdesk {

namespace {

constexpr int kWordBits = 64;

// The bits of a word from `first` to `last` (0..63, first <= last).
std::uint64_t BitsBetween(int first, int last) {
  // A shift by 64 is undefined, so a range ending at bit 63 takes all ones. For example, first 2
  // and last 4 give upTo 0b11111 and below 0b11, which leaves 0b11100.
  const std::uint64_t upTo =
      last == kWordBits - 1 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last + 1)) - 1;
  const std::uint64_t below = (std::uint64_t{1} << first) - 1;
  return upTo & ~below;
}

}  // namespace

// The last word is never zero, so any word at all means some record is selected.
bool RowSelection::Empty() const { return words_.empty(); }

std::size_t RowSelection::Count() const {
  std::size_t count = 0;
  for (const std::uint64_t word : words_) count += static_cast<std::size_t>(std::popcount(word));
  return count;
}

bool RowSelection::Contains(int record) const {
  if (record < 0) return false;
  // Record 70, for example, is bit 6 of word 1; records past the last word are unselected.
  const auto word = static_cast<std::size_t>(record / kWordBits);
  return word < words_.size() && ((words_[word] >> (record % kWordBits)) & 1U) != 0;
}

bool RowSelection::RowSelected(const Rows& rows, int row) const {
  // Rows without a record give -1, which Contains rejects.
  if (words_.empty() || row < 0 || row >= rows.Count()) return false;
  return Contains(rows.RecordOfRow(row));
}

int RowSelection::AnchorRow(const Rows& rows) const {
  // An anchor held by record follows its record's current row, which is -1 while that record has
  // no row.
  if (anchor_.record >= 0) return rows.RowOfRecord(anchor_.record);
  // An anchor without a record keeps its row number, clamped to the last row: row 10 with 8 rows
  // gives 7.
  if (anchor_.row >= 0 && rows.Count() > 0) return std::min(anchor_.row, rows.Count() - 1);
  return -1;
}

RowSelection::Anchor RowSelection::AnchorAt(const Rows& rows, int row) {
  if (row < 0 || row >= rows.Count()) return {};
  const int record = rows.RecordOfRow(row);
  return record >= 0 ? Anchor{record, -1} : Anchor{-1, row};
}

void RowSelection::Clear() {
  words_.clear();
  // Only Clear gives the memory back, so MemoryBytes falls; the other clears keep the capacity.
  words_.shrink_to_fit();
  anchor_ = {};
}

void RowSelection::SelectOnly(const Rows& rows, int row) {
  words_.clear();
  anchor_ = AnchorAt(rows, row);
  // A group row or the new row still becomes the anchor, but selects nothing.
  if (anchor_.record >= 0) setRecord(anchor_.record, true);
}

void RowSelection::Toggle(const Rows& rows, int row) {
  anchor_ = AnchorAt(rows, row);
  if (anchor_.record >= 0) setRecord(anchor_.record, !Contains(anchor_.record));
}

void RowSelection::SelectRange(const Rows& rows, const Anchor& start, int row, bool add) {
  // An anchor already set stays for the whole Shift run; `start` only seeds a missing one.
  if (!anchor_.Set()) anchor_ = start;
  int from = AnchorRow(rows);
  const int count = rows.Count();
  // The old selection goes before the early return, so a replacing range over no rows leaves
  // nothing selected.
  if (!add) words_.clear();
  if (count == 0 || row < 0) return;
  row = std::min(row, count - 1);
  // An anchor whose record lost its row (filtered out, in a collapsed
  // group): the range starts from the row moved to.
  if (from < 0) from = row;
  const int first = std::min(from, row);
  const int last = std::max(from, row);
  if (rows.InRecordOrder()) {
    // Here rows equal records. For example, rows 3 to 130 set bits 3 to 63 of word 0, all of word
    // 1 and bits 0 to 2 of word 2.
    setRecordRange(first, last, true);
    return;
  }
  for (int r = first; r <= last; ++r) {
    const int record = rows.RecordOfRow(r);
    if (record >= 0) setRecord(record, true);
  }
}

void RowSelection::setRecord(int record, bool selected) {
  const auto word = static_cast<std::size_t>(record / kWordBits);
  const std::uint64_t bit = std::uint64_t{1} << (record % kWordBits);
  if (selected) {
    // Only setting grows the vector; clearing a record past the end has nothing to clear.
    if (word >= words_.size()) words_.resize(word + 1, 0);
    words_[word] |= bit;
  } else if (word < words_.size()) {
    words_[word] &= ~bit;
    trim();
  }
}

void RowSelection::setRecordRange(int first, int last, bool selected) {
  // An empty or negative range changes nothing.
  if (first > last || first < 0) return;
  const auto firstWord = static_cast<std::size_t>(first / kWordBits);
  const auto lastWord = static_cast<std::size_t>(last / kWordBits);
  // When clearing, `end` stops at the last word held, since bits past it are already clear.
  if (selected && lastWord >= words_.size()) words_.resize(lastWord + 1, 0);
  const std::size_t end = std::min(lastWord + 1, words_.size());
  for (std::size_t w = firstWord; w < end; ++w) {
    // Only the first and last words take partial masks; the words between take all 64 bits.
    const int low = w == firstWord ? first % kWordBits : 0;
    const int high = w == lastWord ? last % kWordBits : kWordBits - 1;
    const std::uint64_t mask = BitsBetween(low, high);
    words_[w] = selected ? (words_[w] | mask) : (words_[w] & ~mask);
  }
  if (!selected) trim();
}

void RowSelection::trim() {
  while (!words_.empty() && words_.back() == 0) words_.pop_back();
}

void RowSelection::FollowInsertedRecord(int record) {
  if (record < 0) return;
  // The anchor record at or after the insertion moves up with its record.
  if (anchor_.record >= record) ++anchor_.record;
  const auto word = static_cast<std::size_t>(record / kWordBits);
  // With no word at or past the insertion, no selected bit has to move.
  if (word >= words_.size()) return;
  // The highest bit moves into a word of its own.
  if ((words_.back() >> (kWordBits - 1)) != 0) words_.push_back(0);
  for (std::size_t w = words_.size() - 1; w > word; --w) {
    // Each word above moves up one bit and takes the top bit of the word below.
    words_[w] = (words_[w] << 1) | (words_[w - 1] >> (kWordBits - 1));
  }
  const std::uint64_t below = (std::uint64_t{1} << (record % kWordBits)) - 1;
  // Bits below the insertion stay, and the rest move up. For example, with record 5, bit 5 moves
  // to 6 and bit 5 is left clear for the new record.
  words_[word] = (words_[word] & below) | ((words_[word] & ~below) << 1);
}

void RowSelection::FollowErasedRecord(int record) {
  if (record < 0) return;
  // An anchor on the erased record is dropped entirely, not moved to a neighbour.
  if (anchor_.record == record) {
    anchor_ = {};
  } else if (anchor_.record > record) {
    --anchor_.record;
  }
  const auto word = static_cast<std::size_t>(record / kWordBits);
  if (word >= words_.size()) return;
  const std::uint64_t below = (std::uint64_t{1} << (record % kWordBits)) - 1;
  // Bit 0 of the next word slides into bit 63 of this one.
  const std::uint64_t carried = word + 1 < words_.size() ? words_[word + 1] << (kWordBits - 1) : 0;
  // Shifting the upper bits down overwrites the erased record's bit with that of the record after
  // it.
  words_[word] = (words_[word] & below) | ((words_[word] >> 1) & ~below) | carried;
  for (std::size_t w = word + 1; w < words_.size(); ++w) {
    const std::uint64_t next = w + 1 < words_.size() ? words_[w + 1] << (kWordBits - 1) : 0;
    words_[w] = (words_[w] >> 1) | next;
  }
  // The shift can empty the last word, which would break the invariant Empty relies on.
  trim();
}

}  // namespace rowdesk
