// ValueColumn: one column of values kept compactly, for tables of millions of
// rows. Integers, decimals, truth values and dates live in one int64 array,
// floating-point numbers in a double array, text and bytes in one arena.
// A value that does not match the column's kind (text in a number column, say)
// is kept aside as it is, so that it still reads back and displays.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/large_block_allocator.h"
#include "data/value.h"

namespace rowdesk {

// The kind of value a column holds, derived from its field type.
enum class ValueKind : std::uint8_t {
  Bool,
  Integer,
  Float,
  Decimal,
  Text,
  Date,
  Time,
  DateTime,
  Bytes
};

class ValueColumn {
 public:
  enum class Tag : std::uint8_t { Normal, Null, Other };
  // Where a Normal value lives: IntAt (integers, decimals, truth values,
  // dates and times), RealAt (floating point) or TextAt (text and bytes).
  enum class Storage : std::uint8_t { Int, Real, Text };
  static Storage StorageOf(ValueKind kind);

  explicit ValueColumn(ValueKind kind = ValueKind::Text, int scale = 0);

  ValueKind Kind() const { return kind_; }
  Storage StorageKind() const { return storage_; }
  int Scale() const { return scale_; }
  std::size_t Size() const { return tags_.size(); }
  void Reserve(std::size_t rows);
  void Clear();

  void Append(const Value& value);
  // Appends row `row` of another column: a plain copy when both columns hold
  // the same kind, else through Value.
  void AppendFrom(const ValueColumn& source, std::size_t row);
  void AppendNull();
  // Fast paths for readers that already know the kind; a value that does not
  // fit the column is kept as it is, like Append does.
  void AppendInt(std::int64_t value);
  void AppendReal(double value);
  void AppendText(std::string_view text);
  // A decimal at the column's own scale goes straight into the column;
  // others go through Append.
  void AppendDecimal(const Decimal& value);
  // Makes room for this many bytes of text (or bytes) in all, so that a
  // reader that can estimate the total appends without regrowing.
  void ReserveText(std::size_t bytes);
  void Set(std::size_t row, const Value& value);
  void Insert(std::size_t row, const Value& value);
  void Erase(std::size_t row);
  Value Get(std::size_t row) const;
  // As Get, except that text and bytes longer than `maxBytes` come back cut
  // to at most their first `maxBytes` bytes (text before a character that
  // would not fit whole), and the rest is never copied: what a cell or a
  // list shows of a value of any size. Values of other kinds come whole.
  Value GetPrefix(std::size_t row, std::size_t maxBytes) const;

  Tag TagAt(std::size_t row) const { return static_cast<Tag>(tags_[row]); }
  bool IsNull(std::size_t row) const { return TagAt(row) == Tag::Null; }
  // Raw access for a Normal row of the matching storage.
  std::int64_t IntAt(std::size_t row) const { return ints_[row]; }
  double RealAt(std::size_t row) const { return reals_[row]; }
  std::string_view TextAt(std::size_t row) const;
  // Orders two rows as CompareValues orders their values.
  int Compare(std::size_t a, std::size_t b) const;

  // How many times Set replaced a stored value: readers that keep something
  // worked out from the values (ranks) see whether it may be stale.
  std::uint64_t Rewrites() const { return rewrites_; }

  std::size_t MemoryBytes() const;
  // Bytes of text (or binary) held, the discarded versions of updated rows included.
  std::size_t TextBytes() const { return arena_.size(); }

 private:
  // Puts the value into the slot of row (whose storage already exists).
  void Store(std::size_t row, const Value& value);
  bool TryEncode(const Value& value, std::int64_t& out) const;
  // Renumbers the kept-aside values at or after `from` by delta.
  void ShiftOthers(std::size_t from, int delta);

  ValueKind kind_;
  Storage storage_;
  int scale_;
  // Arrays of a row each; a million rows fill them on few huge pages.
  template <class T>
  using Array = std::vector<T, LargeBlockAllocator<T>>;
  Array<std::uint8_t> tags_;
  Array<std::int64_t> ints_;
  Array<double> reals_;
  Array<std::uint32_t> textOffsets_;  // where row i's text begins in arena_
  Array<std::uint32_t> textLengths_;
  std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>> arena_;
  std::unordered_map<std::uint32_t, Value> others_;  // Tag::Other rows, by row
  std::uint64_t rewrites_ = 0;
};

}  // namespace rowdesk
