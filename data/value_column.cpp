/*
 * ValueColumn keeps one column in flat per-row arrays chosen by its storage: integer-like kinds as
 * 32-bit low halves plus high halves only once a value needs them, floats as doubles, and text or
 * bytes as an offset and a length byte into arena pieces. Every append writes the row's tag and
 * storage entries first; Publish then raises size_ with a release store, so a reader that acquired
 * Size() sees only finished rows. A value the column's kind cannot encode is tagged Other and kept
 * in others_, sorted by row. Set, Insert and Erase rewrite rows in place, and text that no longer
 * fits its row's piece is reached through farText_.
 */
#include "data/value_column.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace rowdesk {

// Float maps to Real, Text and Bytes to Text, and every other kind (Bool, Integer, Decimal, Date,
// Time, DateTime) to Int, which is what the default branch returns.
ValueColumn::Storage ValueColumn::StorageOf(ValueKind kind) {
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

// The piece size is clamped to [1, kTextPieceBytes], so a request of 0 gives pieces of 1 byte and
// a larger request gives kTextPieceBytes.
ValueColumn::ValueColumn(ValueKind kind, int scale, std::size_t textPieceBytes)
    : kind_(kind),
      storage_(StorageOf(kind)),
      scale_(scale),
      textPieceBytes_(std::clamp<std::size_t>(textPieceBytes, 1, kTextPieceBytes)) {}

ValueColumn::~ValueColumn() {
  // others_ holds raw owned pointers, so they are deleted here; the arena pieces free themselves
  // through unique_ptr.
  for (std::size_t i = 0; i < others_.size(); ++i) delete others_[i].value;
}

void ValueColumn::Reserve(std::size_t rows) {
  // Only the arrays of the column's storage are reserved; tags_, high_ and longLengths_ stay
  // unreserved because they may never be used.
  rows = std::min(rows, kMostRows);
  switch (storage_) {
    case Storage::Int:
      low_.Reserve(rows);
      break;
    case Storage::Real:
      reals_.Reserve(rows);
      break;
    case Storage::Text:
      textOffsets_.Reserve(rows);
      textLengths_.Reserve(rows);
      break;
  }
}

void ValueColumn::ReserveText(std::size_t bytes) {
  // Reserves only inside the current last piece and at most a piece's capacity; before the first
  // text is placed there is no piece, and nothing happens.
  if (storage_ == Storage::Text && !arena_.empty()) {
    arena_.back()->Reserve(std::min(bytes, textPieceBytes_));
  }
}

void ValueColumn::Clear() {
  // Clear needs the column to itself: it frees the owned kept-aside values and resets every array
  // and flag, so the column reads as untagged and narrow again.
  for (std::size_t i = 0; i < others_.size(); ++i) delete others_[i].value;
  others_.clear();
  otherCount_.store(0, std::memory_order_relaxed);
  size_.store(0, std::memory_order_relaxed);
  tags_.clear();
  tagged_.store(false, std::memory_order_relaxed);
  low_.clear();
  high_.clear();
  wide_.store(false, std::memory_order_relaxed);
  reals_.clear();
  textOffsets_.clear();
  textLengths_.clear();
  longLengths_.clear();
  // The first piece stays for the next rows: a column cleared and filled
  // again and again (a scratch column) reserves its memory once.
  if (arena_.size() > 1) arena_.resize(1);
  // pieces_ keeps only the entry for the piece that stays, and pieceCount_ is set to match it.
  pieces_.Shrink(arena_.size());
  pieceCount_.store(arena_.size(), std::memory_order_relaxed);
  // Emptying the kept piece makes new text start again at offset 0.
  if (!arena_.empty()) arena_[0]->clear();
  farText_.clear();
  textBytes_ = 0;
}

// Returns false when the value's alternative does not match the column's kind; callers then keep
// the value aside as Other. Float, Text and Bytes kinds always fail here because they use other
// storage.
bool ValueColumn::TryEncode(const Value& value, std::int64_t& out) const {
  switch (kind_) {
    case ValueKind::Bool:
      if (const auto* b = std::get_if<bool>(&value)) {
        out = *b ? 1 : 0;
        return true;
      }
      return false;
    case ValueKind::Integer:
      if (const auto* i = std::get_if<std::int64_t>(&value)) {
        out = *i;
        return true;
      }
      return false;
    case ValueKind::Decimal: {
      std::optional<Decimal> d;
      // An integer counts as a Decimal of scale 0 and is rescaled to the column's scale; d stays
      // empty when the value is neither a Decimal nor an integer.
      if (const auto* x = std::get_if<Decimal>(&value)) d = x->Rescaled(scale_);
      if (const auto* i = std::get_if<std::int64_t>(&value)) d = Decimal{*i, 0}.Rescaled(scale_);
      if (!d) return false;
      // Only keep it here when rescaling lost nothing; otherwise it is kept as read.
      if (const auto* x = std::get_if<Decimal>(&value); x && rowdesk::Compare(*d, *x) != 0)
        return false;
      // Only the units are stored; Get rebuilds the value as Decimal{units, scale_}.
      out = d->units;
      return true;
    }
    case ValueKind::Date:
      if (const auto* d = std::get_if<Date>(&value)) {
        out = d->days;
        return true;
      }
      return false;
    case ValueKind::Time:
      if (const auto* t = std::get_if<Time>(&value)) {
        out = t->micros;
        return true;
      }
      return false;
    case ValueKind::DateTime:
      if (const auto* t = std::get_if<DateTime>(&value)) {
        out = t->micros;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// --- Appending. Each Push writes the row's entry in one array; the row
// counts once Publish says so.

void ValueColumn::pushTagSlowly(Tag tag) {
  // Once the column is tagged, every row gets a tag byte. An untagged Normal row never reaches
  // this function, because PushTag returns first.
  if (tagged_.load(std::memory_order_relaxed)) {
    tags_.push_back(static_cast<std::uint8_t>(tag));
  } else if (tag != Tag::Normal) {
    // The rows so far are all Normal, which is zero.
    tags_.GrowZeroed(size_.load(std::memory_order_relaxed));
    tags_.push_back(static_cast<std::uint8_t>(tag));
    // The release store comes after tags_ is filled, so a reader whose TagAt sees tagged_ true
    // also sees a tag for each row below its Size().
    tagged_.store(true, std::memory_order_release);
  }
}

namespace {

// The halves of an integer: low is its low 32 bits, high what int32(low)
// lacks, in units of 2^32 (0 exactly when the value fits in 32 bits).
std::uint32_t HighHalf(std::int64_t value) {
  // Example: 2^31 has low half 0x80000000, which is -2^31 as int32; the subtraction gives 2^32, so
  // the high half is 1, and IntAt returns -2^31 + 1 * 2^32 = 2^31. For -1 the high half is 0.
  const auto low = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(value)});
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(value) - low) >> 32);
}

}  // namespace

void ValueColumn::pushIntSlowly(std::int64_t value) {
  const std::uint32_t high = HighHalf(value);
  // The low half is pushed first. A value reaches this function when it needs a high half or when
  // the column is already wide.
  low_.push_back(static_cast<std::uint32_t>(value));
  if (wide_.load(std::memory_order_relaxed)) {
    high_.push_back(high);
  } else if (high != 0) {
    // The values so far fit in 32 bits: their high halves are zero.
    high_.GrowZeroed(size_.load(std::memory_order_relaxed));
    high_.push_back(high);
    wide_.store(true, std::memory_order_release);
  }
}

// The storage of a row without a value of its own (Null, Other).
void ValueColumn::PushSlot() {
  // The placeholder keeps one storage entry per row, so row indexes line up across the arrays; a
  // text slot of offset 0 and length 0 reads as empty.
  switch (storage_) {
    case Storage::Int:
      PushInt(0);
      break;
    case Storage::Real:
      reals_.push_back(0);
      break;
    case Storage::Text:
      textOffsets_.push_back(0);
      textLengths_.push_back(0);
      break;
  }
}

std::pair<std::size_t, std::uint32_t> ValueColumn::PlaceText(std::size_t firstRowIfNew,
                                                             const char* data, std::size_t size) {
  // Lengths and offsets are 32-bit, so a single value above the uint32 range is refused before any
  // state changes.
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("A value of more than 4 GB cannot be kept");
  }
  // Example: with pieces of 10 bytes and 8 bytes already in the last piece, 3 more bytes open a
  // new piece and land at offset 0.
  if (arena_.empty() || arena_.back()->size() + size > textPieceBytes_) {
    // A value larger than a piece gets a piece of its own.
    auto piece = std::make_unique<GrowingArray<char>>(std::max(textPieceBytes_, size));
    // Reserving at least one byte gives data() its memory before pieces_ records that pointer; the
    // array grows in place, so the recorded start stays valid.
    piece->Reserve(std::max<std::size_t>(size, 1));
    pieces_.push_back(TextPiece{firstRowIfNew, piece->data()});
    arena_.push_back(std::move(piece));
    // The release store comes after the pieces_ entry is written, so a reader that loads
    // pieceCount_ with acquire sees the entry filled in.
    pieceCount_.store(pieces_.size(), std::memory_order_release);
  }
  GrowingArray<char>& piece = *arena_.back();
  const auto offset = static_cast<std::uint32_t>(piece.size());
  piece.Append(data, size);
  textBytes_ += size;
  return {arena_.size() - 1, offset};
}

void ValueColumn::PushText(const char* data, std::size_t size) {
  // The row is the index this append will take once it is published. If PlaceText opens a new
  // piece, that piece starts at this row.
  const std::size_t row = size_.load(std::memory_order_relaxed);
  const std::uint32_t offset = PlaceText(row, data, size).second;
  textOffsets_.push_back(offset);
  // Example: 300 bytes at row 7 store the marker 255 in textLengths_[7] and 300 in
  // longLengths_[7], and the rows before it are zero-filled; 254 bytes still fit in the length
  // byte.
  if (size >= kLongText) {
    longLengths_.GrowZeroed(row + 1);
    longLengths_[row] = static_cast<std::uint32_t>(size);
    textLengths_.push_back(kLongText);
  } else {
    textLengths_.push_back(static_cast<std::uint8_t>(size));
  }
}

void ValueColumn::PushOther(const Value& value) {
  // Appended rows only increase, so pushing at the end keeps others_ sorted by row, which
  // OtherAt's binary search needs.
  const std::size_t row = size_.load(std::memory_order_relaxed);
  PushTag(Tag::Other);
  PushSlot();
  others_.push_back(OtherValue{static_cast<std::uint32_t>(row), new Value(value)});
  // otherCount_ is released before Publish counts the row, so a reader finds the kept value for
  // every Other row it can see.
  otherCount_.store(others_.size(), std::memory_order_release);
}

void ValueColumn::AppendNull() {
  PushTag(Tag::Null);
  PushSlot();
  Publish();
}

void ValueColumn::AppendInt(std::int64_t value) {
  // Bool and Decimal go through Append: a bare integer is not a bool, so a Bool column keeps it
  // aside, and a Decimal column rescales it. For Integer, Date, Time and DateTime columns the
  // integer is stored as the encoded number itself.
  if (storage_ != Storage::Int || kind_ == ValueKind::Decimal || kind_ == ValueKind::Bool) {
    Append(Value{value});
    return;
  }
  PushTag(Tag::Normal);
  PushInt(value);
  Publish();
}

void ValueColumn::AppendReal(double value) {
  // In an Int or Text column a double cannot be encoded, so Append keeps it aside as Other.
  if (storage_ != Storage::Real) {
    Append(Value{value});
    return;
  }
  PushTag(Tag::Normal);
  reals_.push_back(value);
  Publish();
}

void ValueColumn::AppendText(std::string_view text) {
  // A Bytes column gets a std::string value here, which Append does not accept as Bytes, so it is
  // kept aside.
  if (kind_ != ValueKind::Text) {
    Append(Value{std::string(text)});
    return;
  }
  PushTag(Tag::Normal);
  PushText(text.data(), text.size());
  Publish();
}

void ValueColumn::AppendDecimal(const Decimal& value) {
  // Only an exact scale match takes the fast path; a decimal at any other scale is rescaled by
  // TryEncode and kept aside if the rescale is lossy.
  if (kind_ != ValueKind::Decimal || value.scale != scale_) {
    Append(Value{value});
    return;
  }
  PushTag(Tag::Normal);
  PushInt(value.units);
  Publish();
}

void ValueColumn::Append(const Value& value) {
  // Null is checked before storage, so a null never becomes Other.
  if (rowdesk::IsNull(value)) {
    AppendNull();
    return;
  }
  switch (storage_) {
    case Storage::Int: {
      std::int64_t encoded = 0;
      // Each failed case breaks out of the switch to PushOther below.
      if (!TryEncode(value, encoded)) break;
      PushTag(Tag::Normal);
      PushInt(encoded);
      Publish();
      return;
    }
    case Storage::Real: {
      double real = 0;
      if (const auto* d = std::get_if<double>(&value)) {
        real = *d;
      } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        // An integer in a Float column is stored as its double conversion.
        real = static_cast<double>(*i);
      } else {
        break;
      }
      PushTag(Tag::Normal);
      reals_.push_back(real);
      Publish();
      return;
    }
    case Storage::Text:
      if (kind_ == ValueKind::Text) {
        if (const auto* s = std::get_if<std::string>(&value)) {
          PushTag(Tag::Normal);
          PushText(s->data(), s->size());
          Publish();
          return;
        }
      } else if (const auto* b = std::get_if<Bytes>(&value)) {
        PushTag(Tag::Normal);
        PushText(reinterpret_cast<const char*>(b->data()), b->size());
        Publish();
        return;
      }
      break;
  }
  PushOther(value);
  Publish();
}

void ValueColumn::AppendFrom(const ValueColumn& source, std::size_t row) {
  // A source Null stays Null whatever the kinds are.
  const Tag tag = source.TagAt(row);
  if (tag == Tag::Null) {
    AppendNull();
    return;
  }
  // Equal kinds imply equal storage, and equal scales keep decimal units comparable, so the raw
  // entry copies across. Text is copied into this column's own arena.
  if (tag == Tag::Normal && source.kind_ == kind_ && source.scale_ == scale_) {
    PushTag(Tag::Normal);
    switch (storage_) {
      case Storage::Int:
        PushInt(source.IntAt(row));
        break;
      case Storage::Real:
        reals_.push_back(source.RealAt(row));
        break;
      case Storage::Text: {
        const std::string_view text = source.TextAt(row);
        PushText(text.data(), text.size());
        break;
      }
    }
    Publish();
    return;
  }
  // An Other row, or a row from a column of another kind or scale, is decoded and then encoded
  // again, and kept aside when it does not fit.
  Append(source.Get(row));
}

// --- Rewriting rows that exist.

void ValueColumn::SetTag(std::size_t row, Tag tag) {
  // Like pushTagSlowly, but for an existing row: the first non-Normal tag backfills one zero byte
  // per counted row before writing. Setting Normal on an untagged column writes nothing.
  if (!tagged_.load(std::memory_order_relaxed)) {
    if (tag == Tag::Normal) return;
    tags_.GrowZeroed(size_.load(std::memory_order_relaxed));
    tagged_.store(true, std::memory_order_release);
  }
  tags_[row] = static_cast<std::uint8_t>(tag);
}

void ValueColumn::SetInt(std::size_t row, std::int64_t value) {
  low_[row] = static_cast<std::uint32_t>(value);
  // On a wide column the high half is written even when it is 0, which overwrites the old value's
  // half; on a narrow column a fitting value needs no half.
  const std::uint32_t high = HighHalf(value);
  if (!wide_.load(std::memory_order_relaxed)) {
    if (high == 0) return;
    high_.GrowZeroed(size_.load(std::memory_order_relaxed));
    wide_.store(true, std::memory_order_release);
  }
  high_[row] = high;
}

void ValueColumn::SetTextLength(std::size_t row, std::size_t size) {
  // A short length leaves any longLengths_ entry as it is; that entry is read only while the
  // length byte is kLongText.
  if (size >= kLongText) {
    longLengths_.GrowZeroed(row + 1);
    longLengths_[row] = static_cast<std::uint32_t>(size);
    textLengths_[row] = kLongText;
  } else {
    textLengths_[row] = static_cast<std::uint8_t>(size);
  }
}

std::string_view ValueColumn::unusualTextAt(std::size_t row) const {
  const std::uint32_t offset = textOffsets_[row];
  // The far-text marker is checked first; such rows keep a length byte of 0, and their view lives
  // in farText_.
  if (offset == kFarText) return farText_.at(static_cast<std::uint32_t>(row));
  std::size_t length = textLengths_[row];
  if (length == kLongText) length = longLengths_[row];
  return std::string_view(PieceOf(row) + offset, length);
}

// The search keeps pieces_[low].firstRow <= row and treats high as past the end. Example: first
// rows {0, 100, 250} and row 120 give middle 1, so low = 1, then middle 2, so high = 2, and it
// returns 1.
std::size_t ValueColumn::PieceIndexOf(std::size_t row, std::size_t count) const {
  // The last piece whose rows start at or before row; the first piece
  // starts at row 0.
  std::size_t low = 0, high = count;
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (pieces_[middle].firstRow <= row) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

void ValueColumn::StoreText(std::size_t row, const char* data, std::size_t size) {
  const auto key = static_cast<std::uint32_t>(row);
  // Only a Normal row's slot holds its current text; a Null or Other row's old bytes are not
  // reused. The tag checked here is the row's tag from before Store updates it.
  if (TagAt(row) == Tag::Normal) {
    // A text no longer than the one there is rewritten in place.
    const std::string_view old = TextAt(row);
    // Empty text skips this branch and goes to the empty case below. Writing through const_cast
    // changes arena bytes owned by this column; the tail of the old text is left unused.
    if (size > 0 && size <= old.size()) {
      char* at = const_cast<char*>(old.data());
      std::memcpy(at, data, size);
      if (textOffsets_[row] == kFarText) {
        farText_[key] = std::string_view(at, size);
      } else {
        SetTextLength(row, size);
      }
      return;
    }
  }
  // Empty text needs no arena bytes: offset 0 and length 0 read as empty, and any far entry is
  // dropped.
  if (size == 0) {
    farText_.erase(key);
    textOffsets_[row] = 0;
    SetTextLength(row, 0);
    return;
  }
  // New rows' text goes into the last piece; a row of an earlier piece
  // finds it through farText_.
  const std::size_t rows = size_.load(std::memory_order_relaxed);
  // Passing the current row count means any new piece starts after all the existing rows, so it
  // never becomes the home piece of this row.
  const auto [piece, offset] = PlaceText(rows, data, size);
  // The text stays local when it landed in the row's own piece, for example in a column with one
  // piece. Otherwise the row points to it through farText_, with offset kFarText and a length byte
  // of 0.
  if (piece == PieceIndexOf(row, pieceCount_.load(std::memory_order_relaxed))) {
    farText_.erase(key);
    textOffsets_[row] = offset;
    SetTextLength(row, size);
  } else {
    farText_[key] = std::string_view(pieces_[piece].start + offset, size);
    textOffsets_[row] = kFarText;
    SetTextLength(row, 0);
  }
}

void ValueColumn::Store(std::size_t row, const Value& value) {
  if (rowdesk::IsNull(value)) {
    // Null keeps the row's storage slot as it was; only the tag and any kept-aside value change.
    DropOther(row);
    SetTag(row, Tag::Null);
    return;
  }
  bool stored = false;
  switch (storage_) {
    case Storage::Int: {
      std::int64_t encoded = 0;
      if (TryEncode(value, encoded)) {
        SetInt(row, encoded);
        stored = true;
      }
      break;
    }
    case Storage::Real:
      if (const auto* d = std::get_if<double>(&value)) {
        reals_[row] = *d;
        stored = true;
      } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        reals_[row] = static_cast<double>(*i);
        stored = true;
      }
      break;
    case Storage::Text:
      if (kind_ == ValueKind::Text) {
        if (const auto* s = std::get_if<std::string>(&value)) {
          StoreText(row, s->data(), s->size());
          stored = true;
        }
      } else if (const auto* b = std::get_if<Bytes>(&value)) {
        StoreText(row, reinterpret_cast<const char*>(b->data()), b->size());
        stored = true;
      }
      break;
  }
  if (stored) {
    // The old kept value is dropped before the tag becomes Normal, so no Other entry outlives its
    // tag.
    DropOther(row);
    SetTag(row, Tag::Normal);
  } else {
    // A value that does not fit leaves the storage slot untouched and replaces any earlier kept
    // value for the row.
    SetTag(row, Tag::Other);
    SetOther(row, value);
  }
}

void ValueColumn::Set(std::size_t row, const Value& value) {
  // Every Set counts, Null included; Insert calls Store directly and is not counted.
  ++rewrites_;
  Store(row, value);
}

// --- Kept-aside values.

const Value* ValueColumn::OtherAt(std::size_t row) const {
  // Only the first otherCount_ entries are searched, the ones an appender has published. A row
  // with no entry throws std::out_of_range.
  const std::size_t count = otherCount_.load(std::memory_order_acquire);
  const OtherValue* begin = others_.data();
  const OtherValue* end = begin + count;
  const OtherValue* found = std::lower_bound(
      begin, end, row, [](const OtherValue& other, std::size_t r) { return other.row < r; });
  if (found == end || found->row != row) throw std::out_of_range("No value kept aside for the row");
  return found->value;
}

void ValueColumn::SetOther(std::size_t row, const Value& value) {
  OtherValue* begin = others_.data();
  OtherValue* end = begin + others_.size();
  OtherValue* found = std::lower_bound(
      begin, end, row, [](const OtherValue& other, std::size_t r) { return other.row < r; });
  // An existing entry is overwritten through its owned pointer; otherwise a new entry is inserted
  // at the lower_bound position, so the rows stay in ascending order.
  if (found != end && found->row == row) {
    *found->value = value;
    return;
  }
  others_.Insert(static_cast<std::size_t>(found - begin),
                 OtherValue{static_cast<std::uint32_t>(row), new Value(value)});
  otherCount_.store(others_.size(), std::memory_order_release);
}

void ValueColumn::DropOther(std::size_t row) {
  if (others_.empty()) return;
  OtherValue* begin = others_.data();
  OtherValue* end = begin + others_.size();
  OtherValue* found = std::lower_bound(
      begin, end, row, [](const OtherValue& other, std::size_t r) { return other.row < r; });
  if (found == end || found->row != row) return;
  delete found->value;
  others_.Erase(static_cast<std::size_t>(found - begin));
  otherCount_.store(others_.size(), std::memory_order_release);
}

void ValueColumn::ShiftRows(std::size_t from, int delta) {
  for (std::size_t i = 0; i < others_.size(); ++i) {
    // Every entry at or after from moves by the same delta, so the order is kept. Erase drops the
    // erased row's entry first, so no two entries end on one row.
    if (others_[i].row >= from) others_[i].row = static_cast<std::uint32_t>(others_[i].row + delta);
  }
  if (!farText_.empty()) {
    // The map is rebuilt rather than rekeyed in place, because a shifted key could land on a key
    // not yet moved.
    std::unordered_map<std::uint32_t, std::string_view> shifted;
    for (const auto& [row, text] : farText_) {
      shifted.emplace(row >= from ? static_cast<std::uint32_t>(row + delta) : row, text);
    }
    farText_ = std::move(shifted);
  }
  // The first piece always starts at row 0.
  for (std::size_t i = 1; i < pieces_.size(); ++i) {
    // Example: first rows {0, 5} with an erase at row 3 shift from row 4, and the second piece
    // then starts at row 4; an insert at row 5 moves it to 6, so the new row falls in the first
    // piece.
    if (pieces_[i].firstRow >= from) {
      pieces_[i].firstRow =
          static_cast<std::size_t>(static_cast<std::ptrdiff_t>(pieces_[i].firstRow) + delta);
    }
  }
}

void ValueColumn::Insert(std::size_t row, const Value& value) {
  const std::size_t rows = size_.load(std::memory_order_relaxed);
  // Inserting into a full column throws before any array changes.
  if (rows >= kMostRows) throw std::length_error("More values than a column can hold");
  ShiftRows(row, 1);
  // Each array in use gets a zero entry, which reads as Normal, the integer 0 or empty text.
  // longLengths_ only covers rows up to its last long text, so it grows only when the row lies
  // inside it.
  if (tagged_.load(std::memory_order_relaxed)) tags_.Insert(row, 0);
  switch (storage_) {
    case Storage::Int:
      low_.Insert(row, 0);
      if (wide_.load(std::memory_order_relaxed)) high_.Insert(row, 0);
      break;
    case Storage::Real:
      reals_.Insert(row, 0.0);
      break;
    case Storage::Text:
      textOffsets_.Insert(row, 0);
      textLengths_.Insert(row, 0);
      if (row < longLengths_.size()) longLengths_.Insert(row, 0);
      break;
  }
  // size_ is raised before Store because SetTag and SetInt backfill up to size_, and that count
  // has to include the new row.
  size_.store(rows + 1, std::memory_order_release);
  // The fresh row reads as an empty Normal value until stored.
  Store(row, value);
}

void ValueColumn::Erase(std::size_t row) {
  DropOther(row);
  // The erased row's kept value and far text are removed before the shift, so the entries
  // renumbered onto this row do not collide with them.
  farText_.erase(static_cast<std::uint32_t>(row));
  // Rows after the erased one move down; a piece starting after it starts
  // a row earlier.
  ShiftRows(row + 1, -1);
  if (tagged_.load(std::memory_order_relaxed)) tags_.Erase(row);
  switch (storage_) {
    case Storage::Int:
      low_.Erase(row);
      if (wide_.load(std::memory_order_relaxed)) high_.Erase(row);
      break;
    case Storage::Real:
      reals_.Erase(row);
      break;
    case Storage::Text:
      textOffsets_.Erase(row);
      textLengths_.Erase(row);
      if (row < longLengths_.size()) longLengths_.Erase(row);
      break;
  }
  size_.store(size_.load(std::memory_order_relaxed) - 1, std::memory_order_release);
}

Value ValueColumn::Get(std::size_t row) const {
  switch (TagAt(row)) {
    case Tag::Null:
      // A Null row comes back as a default-constructed Value.
      return Value{};
    case Tag::Other:
      return *OtherAt(row);
    case Tag::Normal:
      break;
  }
  switch (kind_) {
    case ValueKind::Bool:
      return Value{IntAt(row) != 0};
    case ValueKind::Integer:
      return Value{IntAt(row)};
    case ValueKind::Float:
      return Value{RealAt(row)};
    case ValueKind::Decimal:
      return Value{Decimal{IntAt(row), scale_}};
    case ValueKind::Text:
      return Value{std::string(TextAt(row))};
    case ValueKind::Date:
      // Dates are stored as day counts in the integer slot and narrowed back to int32 here.
      return Value{Date{static_cast<std::int32_t>(IntAt(row))}};
    case ValueKind::Time:
      return Value{Time{IntAt(row)}};
    case ValueKind::DateTime:
      return Value{DateTime{IntAt(row)}};
    case ValueKind::Bytes: {
      const std::string_view raw = TextAt(row);
      return Value{Bytes(raw.begin(), raw.end())};
    }
  }
  // Reached only for a kind outside the listed cases.
  return Value{};
}

Value ValueColumn::GetPrefix(std::size_t row, std::size_t maxBytes) const {
  if (TagAt(row) == Tag::Other) {
    // A kept-aside value is cut by ValuePrefix, whatever the column's kind.
    return ValuePrefix(*OtherAt(row), maxBytes);
  }
  if (TagAt(row) != Tag::Normal || storage_ != Storage::Text) return Get(row);
  std::string_view raw = TextAt(row);
  // PrefixLength is told whether the bytes are text, so the cut of a Text value does not split a
  // character, as GetPrefix's contract in the header says. Only the kept prefix is copied.
  raw = raw.substr(0, PrefixLength(raw, maxBytes, kind_ == ValueKind::Text));
  if (kind_ == ValueKind::Bytes) return Value{Bytes(raw.begin(), raw.end())};
  return Value{std::string(raw)};
}

int ValueColumn::Compare(std::size_t a, std::size_t b) const {
  const Tag ta = TagAt(a), tb = TagAt(b);
  // Two Normal rows compare by their stored form: decimals share scale_, so their units order the
  // same way as their values; dates, times and datetimes order by their counts.
  if (ta == Tag::Normal && tb == Tag::Normal) {
    switch (storage_) {
      case Storage::Int: {
        const std::int64_t x = IntAt(a), y = IntAt(b);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      case Storage::Real: {
        const double x = RealAt(a), y = RealAt(b);
        return x < y ? -1 : (x > y ? 1 : 0);
      }
      case Storage::Text: {
        // string_view::compare orders byte by byte through char_traits; the result is reduced to
        // -1, 0 or 1.
        const int c = TextAt(a).compare(TextAt(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
    }
  }
  // A Null sorts before any non-null row, and two Nulls are equal; any other mix includes an Other
  // row and is compared as full values.
  if (ta == Tag::Null || tb == Tag::Null) return ta == tb ? 0 : (ta == Tag::Null ? -1 : 1);
  return CompareValues(Get(a), Get(b));
}

std::size_t ValueColumn::MemoryBytes() const {
  std::size_t bytes = tags_.MemoryBytes() + low_.MemoryBytes() + high_.MemoryBytes() +
                      reals_.MemoryBytes() + textOffsets_.MemoryBytes() +
                      textLengths_.MemoryBytes() + longLengths_.MemoryBytes() +
                      pieces_.MemoryBytes() + others_.MemoryBytes();
  for (const auto& piece : arena_) bytes += piece->MemoryBytes();
  // Each kept-aside value adds sizeof(Value) to the count of the others_ array itself, and each
  // farText_ entry counts as 32 bytes.
  bytes += others_.size() * sizeof(Value) + farText_.size() * 32;
  return bytes;
}

}  // namespace rowdesk
