// ValueColumn: one column of values kept compactly, for tables of millions of
// rows. Integers, decimals, truth values and dates live in 32-bit halves
// (the high half only once a value needs it), floating-point numbers in a
// double array, text and bytes in an arena with a 32-bit offset and a
// length byte per row. A column grows where it stands: appending a row never
// moves the rows before it.
// A value that does not match the column's kind (text in a number column, say)
// is kept aside as it is, so that it still reads back and displays.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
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

  // The most rows a column holds; appending past them throws
  // std::length_error.
  static constexpr std::size_t kMostRows = std::size_t{1} << 31;
  // The most bytes of text one piece of the text arena holds: a row's text
  // is found by a 32-bit offset into the piece its row belongs to.
  static constexpr std::size_t kTextPieceBytes = 0xFFFFFFFEu;

  // `textPieceBytes` (at most kTextPieceBytes) is for tests of a column
  // whose text fills several pieces.
  explicit ValueColumn(ValueKind kind = ValueKind::Text, int scale = 0,
                       std::size_t textPieceBytes = kTextPieceBytes);
  ~ValueColumn();
  ValueColumn(const ValueColumn&) = delete;
  ValueColumn& operator=(const ValueColumn&) = delete;

  ValueKind Kind() const { return kind_; }
  Storage StorageKind() const { return storage_; }
  int Scale() const { return scale_; }
  // The rows appended. A reader on another thread reads rows below the
  // size it got here while appends go on (see the invariants below).
  std::size_t Size() const { return size_.load(std::memory_order_acquire); }
  // Makes memory usable for this many rows ahead (the values never move
  // as the column grows, with or without it).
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
  // Makes memory usable for this many bytes of text (or bytes) ahead.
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

  Tag TagAt(std::size_t row) const {
    return tagged_.load(std::memory_order_acquire) ? static_cast<Tag>(tags_[row]) : Tag::Normal;
  }
  bool IsNull(std::size_t row) const { return TagAt(row) == Tag::Null; }
  // Raw access for a Normal row of the matching storage.
  std::int64_t IntAt(std::size_t row) const {
    const auto low = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(low_[row])});
    if (!wide_.load(std::memory_order_acquire)) return static_cast<std::int64_t>(low);
    return static_cast<std::int64_t>(low + (static_cast<std::uint64_t>(high_[row]) << 32));
  }
  double RealAt(std::size_t row) const { return reals_[row]; }
  // The common case (a short text in the only piece) is inlined; the rest
  // is not, so that loops over many rows stay small.
  std::string_view TextAt(std::size_t row) const {
    const std::uint32_t offset = textOffsets_[row];
    const std::uint8_t length = textLengths_[row];
    if (offset == kFarText || length == kLongText ||
        pieceCount_.load(std::memory_order_acquire) != 1) [[unlikely]] {
      return unusualTextAt(row);
    }
    return std::string_view(pieces_[0].start + offset, length);
  }
  // Orders two rows as CompareValues orders their values.
  int Compare(std::size_t a, std::size_t b) const;

  // How many times Set replaced a stored value: readers that keep something
  // worked out from the values (ranks) see whether it may be stale.
  std::uint64_t Rewrites() const { return rewrites_; }

  std::size_t MemoryBytes() const;
  // Bytes of text (or binary) held, the discarded versions of updated rows included.
  std::size_t TextBytes() const { return textBytes_; }

 private:
  // A piece of the text arena: the rows from firstRow on (up to the next
  // piece's) keep their text in it, at their offset from its start.
  struct TextPiece {
    std::size_t firstRow;
    const char* start;
  };
  // A kept-aside value (Tag::Other) of a row.
  struct OtherValue {
    std::uint32_t row;
    Value* value;  // owned
  };
  // A row's offset that says its text is elsewhere (in farText_).
  static constexpr std::uint32_t kFarText = 0xFFFFFFFFu;
  // A length byte that says the length is in longLengths_.
  static constexpr std::uint8_t kLongText = 0xFF;

  bool TryEncode(const Value& value, std::int64_t& out) const;
  // Appending: the row's tag, its storage, then Publish makes it count.
  // The common cases (a Normal row of an untagged column, an integer that
  // fits in 32 bits while all do) are inlined.
  void PushTag(Tag tag) {
    if (tag == Tag::Normal && !tagged_.load(std::memory_order_relaxed)) return;
    pushTagSlowly(tag);
  }
  void PushInt(std::int64_t value) {
    if (!wide_.load(std::memory_order_relaxed) &&
        value == std::int64_t{static_cast<std::int32_t>(value)}) {
      low_.push_back(static_cast<std::uint32_t>(value));
      return;
    }
    pushIntSlowly(value);
  }
  void pushTagSlowly(Tag tag);
  void pushIntSlowly(std::int64_t value);
  void PushSlot();
  void PushText(const char* data, std::size_t size);
  void PushOther(const Value& value);
  void Publish() {
    size_.store(size_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
  // Rewriting an existing row (Set, Insert): the column to itself.
  void Store(std::size_t row, const Value& value);
  void SetTag(std::size_t row, Tag tag);
  void SetInt(std::size_t row, std::int64_t value);
  void StoreText(std::size_t row, const char* data, std::size_t size);
  void SetTextLength(std::size_t row, std::size_t size);
  // Copies text into the arena's last piece (a new one when it is full,
  // its rows starting at `firstRowIfNew`); returns the piece and offset.
  std::pair<std::size_t, std::uint32_t> PlaceText(std::size_t firstRowIfNew, const char* data,
                                                  std::size_t size);
  // The start of the piece that row's text is in.
  const char* PieceOf(std::size_t row) const {
    const std::size_t count = pieceCount_.load(std::memory_order_acquire);
    if (count <= 1) return count == 0 ? nullptr : pieces_[0].start;
    return pieces_[PieceIndexOf(row, count)].start;
  }
  // TextAt for a text kept elsewhere, a long text, or a column of several
  // pieces.
  std::string_view unusualTextAt(std::size_t row) const;
  // The piece of row `row`, of the first `count`.
  std::size_t PieceIndexOf(std::size_t row, std::size_t count) const;
  // The kept-aside value of a row, or null.
  const Value* OtherAt(std::size_t row) const;
  void SetOther(std::size_t row, const Value& value);
  void DropOther(std::size_t row);
  // Renumbers the kept-aside values and far texts at or after `from` by delta.
  void ShiftRows(std::size_t from, int delta);

  ValueKind kind_;
  Storage storage_;
  int scale_;
  std::size_t textPieceBytes_;

  // Invariants, which let one thread read rows [0, Size()) while another
  // appends (and only appends) after them: a row's values are written
  // before Size() counts it, and nothing written for a counted row moves
  // or changes until a Set, Insert, Erase or Clear, which need the column
  // to themselves. The arrays grow where they stand (GrowingArray).
  std::atomic<std::size_t> size_{0};
  // Tags: while every row is Normal (tagged_ false) tags_ is empty; from
  // the first other tag on it holds one per row.
  GrowingArray<std::uint8_t> tags_{kMostRows};
  std::atomic<bool> tagged_{false};
  // Integers: the low 32 bits of each; while every value fits in 32 bits
  // (wide_ false) high_ is empty, and afterwards holds one per row, so
  // that a value is int32(low) + high * 2^32.
  GrowingArray<std::uint32_t> low_{kMostRows};
  GrowingArray<std::uint32_t> high_{kMostRows};
  std::atomic<bool> wide_{false};
  GrowingArray<double> reals_{kMostRows};
  // Text: per row its offset into its piece and its length; a length of
  // kLongText or more is kLongText here and whole in longLengths_ (which
  // covers the rows up to the last such one). A row whose text went into
  // a piece not its own (rewritten after a new piece began) has offset
  // kFarText and its text in farText_.
  GrowingArray<std::uint32_t> textOffsets_{kMostRows};
  GrowingArray<std::uint8_t> textLengths_{kMostRows};
  GrowingArray<std::uint32_t> longLengths_{kMostRows};
  GrowingArray<TextPiece> pieces_{std::size_t{1} << 24};
  std::atomic<std::size_t> pieceCount_{0};
  std::vector<std::unique_ptr<GrowingArray<char>>> arena_;  // one per piece
  std::unordered_map<std::uint32_t, std::string_view> farText_;
  std::size_t textBytes_ = 0;
  // Tag::Other rows' values, by ascending row; otherCount_ counts those
  // a reader may look at.
  GrowingArray<OtherValue> others_{kMostRows};
  std::atomic<std::size_t> otherCount_{0};
  std::uint64_t rewrites_ = 0;
};

}  // namespace rowdesk
