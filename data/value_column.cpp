#include "data/value_column.h"

#include <algorithm>
#include <cstring>

namespace rowdesk {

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

ValueColumn::ValueColumn(ValueKind kind, int scale)
    : kind_(kind), storage_(StorageOf(kind)), scale_(scale) {}

void ValueColumn::Reserve(std::size_t rows) {
  tags_.reserve(rows);
  switch (storage_) {
    case Storage::Int:
      ints_.reserve(rows);
      break;
    case Storage::Real:
      reals_.reserve(rows);
      break;
    case Storage::Text:
      textOffsets_.reserve(rows);
      textLengths_.reserve(rows);
      break;
  }
}

void ValueColumn::Clear() {
  tags_.clear();
  ints_.clear();
  reals_.clear();
  textOffsets_.clear();
  textLengths_.clear();
  arena_.clear();
  others_.clear();
}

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
      if (const auto* x = std::get_if<Decimal>(&value)) d = x->Rescaled(scale_);
      if (const auto* i = std::get_if<std::int64_t>(&value)) d = Decimal{*i, 0}.Rescaled(scale_);
      if (!d) return false;
      // Only keep it here when rescaling lost nothing; otherwise it is kept as read.
      if (const auto* x = std::get_if<Decimal>(&value); x && rowdesk::Compare(*d, *x) != 0)
        return false;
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

void ValueColumn::Store(std::size_t row, const Value& value) {
  if (!others_.empty()) others_.erase(static_cast<std::uint32_t>(row));
  if (rowdesk::IsNull(value)) {
    tags_[row] = static_cast<std::uint8_t>(Tag::Null);
    return;
  }
  bool stored = false;
  switch (storage_) {
    case Storage::Int: {
      std::int64_t encoded = 0;
      if (TryEncode(value, encoded)) {
        ints_[row] = encoded;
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
    case Storage::Text: {
      const char* data = nullptr;
      std::size_t size = 0;
      if (kind_ == ValueKind::Text) {
        if (const auto* s = std::get_if<std::string>(&value)) {
          data = s->data();
          size = s->size();
          stored = true;
        }
      } else if (const auto* b = std::get_if<Bytes>(&value)) {
        data = reinterpret_cast<const char*>(b->data());
        size = b->size();
        stored = true;
      }
      if (stored) {
        // An unchanged length is rewritten in place; otherwise the text is appended.
        if (size <= textLengths_[row] && size > 0) {
          std::memcpy(arena_.data() + textOffsets_[row], data, size);
        } else {
          textOffsets_[row] = static_cast<std::uint32_t>(arena_.size());
          arena_.append(data, size);
        }
        textLengths_[row] = static_cast<std::uint32_t>(size);
      }
      break;
    }
  }
  if (stored) {
    tags_[row] = static_cast<std::uint8_t>(Tag::Normal);
  } else {
    tags_[row] = static_cast<std::uint8_t>(Tag::Other);
    others_[static_cast<std::uint32_t>(row)] = value;
  }
}

void ValueColumn::AppendNull() {
  tags_.push_back(static_cast<std::uint8_t>(Tag::Null));
  switch (storage_) {
    case Storage::Int:
      ints_.push_back(0);
      break;
    case Storage::Real:
      reals_.push_back(0);
      break;
    case Storage::Text:
      textOffsets_.push_back(static_cast<std::uint32_t>(arena_.size()));
      textLengths_.push_back(0);
      break;
  }
}

void ValueColumn::AppendInt(std::int64_t value) {
  if (storage_ != Storage::Int || kind_ == ValueKind::Decimal || kind_ == ValueKind::Bool) {
    Append(Value{value});
    return;
  }
  tags_.push_back(static_cast<std::uint8_t>(Tag::Normal));
  ints_.push_back(value);
}

void ValueColumn::AppendReal(double value) {
  if (storage_ != Storage::Real) {
    Append(Value{value});
    return;
  }
  tags_.push_back(static_cast<std::uint8_t>(Tag::Normal));
  reals_.push_back(value);
}

void ValueColumn::AppendText(std::string_view text) {
  if (kind_ != ValueKind::Text) {
    Append(Value{std::string(text)});
    return;
  }
  tags_.push_back(static_cast<std::uint8_t>(Tag::Normal));
  textOffsets_.push_back(static_cast<std::uint32_t>(arena_.size()));
  textLengths_.push_back(static_cast<std::uint32_t>(text.size()));
  arena_.append(text);
}

void ValueColumn::AppendDecimal(const Decimal& value) {
  if (kind_ != ValueKind::Decimal || value.scale != scale_) {
    Append(Value{value});
    return;
  }
  tags_.push_back(static_cast<std::uint8_t>(Tag::Normal));
  ints_.push_back(value.units);
}

void ValueColumn::ReserveText(std::size_t bytes) {
  if (storage_ == Storage::Text) arena_.reserve(bytes);
}

void ValueColumn::Append(const Value& value) {
  AppendNull();
  Store(tags_.size() - 1, value);
}

void ValueColumn::AppendFrom(const ValueColumn& source, std::size_t row) {
  const Tag tag = source.TagAt(row);
  if (tag == Tag::Null) {
    AppendNull();
    return;
  }
  if (tag == Tag::Normal && source.kind_ == kind_ && source.scale_ == scale_) {
    tags_.push_back(static_cast<std::uint8_t>(Tag::Normal));
    switch (storage_) {
      case Storage::Int:
        ints_.push_back(source.ints_[row]);
        break;
      case Storage::Real:
        reals_.push_back(source.reals_[row]);
        break;
      case Storage::Text: {
        const std::string_view text = source.TextAt(row);
        textOffsets_.push_back(static_cast<std::uint32_t>(arena_.size()));
        textLengths_.push_back(static_cast<std::uint32_t>(text.size()));
        arena_.append(text);
        break;
      }
    }
    return;
  }
  Append(source.Get(row));
}

void ValueColumn::Set(std::size_t row, const Value& value) {
  ++rewrites_;
  Store(row, value);
}

void ValueColumn::ShiftOthers(std::size_t from, int delta) {
  if (others_.empty()) return;
  std::unordered_map<std::uint32_t, Value> shifted;
  for (auto& [row, value] : others_) {
    const std::uint32_t moved = row >= from ? static_cast<std::uint32_t>(row + delta) : row;
    shifted.emplace(moved, std::move(value));
  }
  others_ = std::move(shifted);
}

void ValueColumn::Insert(std::size_t row, const Value& value) {
  ShiftOthers(row, 1);
  tags_.insert(tags_.begin() + static_cast<std::ptrdiff_t>(row),
               static_cast<std::uint8_t>(Tag::Null));
  switch (storage_) {
    case Storage::Int:
      ints_.insert(ints_.begin() + static_cast<std::ptrdiff_t>(row), 0);
      break;
    case Storage::Real:
      reals_.insert(reals_.begin() + static_cast<std::ptrdiff_t>(row), 0.0);
      break;
    case Storage::Text:
      textOffsets_.insert(textOffsets_.begin() + static_cast<std::ptrdiff_t>(row),
                          static_cast<std::uint32_t>(arena_.size()));
      textLengths_.insert(textLengths_.begin() + static_cast<std::ptrdiff_t>(row), 0);
      break;
  }
  Store(row, value);
}

void ValueColumn::Erase(std::size_t row) {
  others_.erase(static_cast<std::uint32_t>(row));
  ShiftOthers(row + 1, -1);
  tags_.erase(tags_.begin() + static_cast<std::ptrdiff_t>(row));
  switch (storage_) {
    case Storage::Int:
      ints_.erase(ints_.begin() + static_cast<std::ptrdiff_t>(row));
      break;
    case Storage::Real:
      reals_.erase(reals_.begin() + static_cast<std::ptrdiff_t>(row));
      break;
    case Storage::Text:
      textOffsets_.erase(textOffsets_.begin() + static_cast<std::ptrdiff_t>(row));
      textLengths_.erase(textLengths_.begin() + static_cast<std::ptrdiff_t>(row));
      break;
  }
}

std::string_view ValueColumn::TextAt(std::size_t row) const {
  return std::string_view(arena_.data() + textOffsets_[row], textLengths_[row]);
}

Value ValueColumn::Get(std::size_t row) const {
  switch (TagAt(row)) {
    case Tag::Null:
      return Value{};
    case Tag::Other:
      return others_.at(static_cast<std::uint32_t>(row));
    case Tag::Normal:
      break;
  }
  switch (kind_) {
    case ValueKind::Bool:
      return Value{ints_[row] != 0};
    case ValueKind::Integer:
      return Value{ints_[row]};
    case ValueKind::Float:
      return Value{reals_[row]};
    case ValueKind::Decimal:
      return Value{Decimal{ints_[row], scale_}};
    case ValueKind::Text:
      return Value{std::string(TextAt(row))};
    case ValueKind::Date:
      return Value{Date{static_cast<std::int32_t>(ints_[row])}};
    case ValueKind::Time:
      return Value{Time{ints_[row]}};
    case ValueKind::DateTime:
      return Value{DateTime{ints_[row]}};
    case ValueKind::Bytes: {
      const std::string_view raw = TextAt(row);
      return Value{Bytes(raw.begin(), raw.end())};
    }
  }
  return Value{};
}

Value ValueColumn::GetPrefix(std::size_t row, std::size_t maxBytes) const {
  if (TagAt(row) == Tag::Other) {
    return ValuePrefix(others_.at(static_cast<std::uint32_t>(row)), maxBytes);
  }
  if (TagAt(row) != Tag::Normal || storage_ != Storage::Text) return Get(row);
  std::string_view raw = TextAt(row);
  raw = raw.substr(0, PrefixLength(raw, maxBytes, kind_ == ValueKind::Text));
  if (kind_ == ValueKind::Bytes) return Value{Bytes(raw.begin(), raw.end())};
  return Value{std::string(raw)};
}

int ValueColumn::Compare(std::size_t a, std::size_t b) const {
  const Tag ta = TagAt(a), tb = TagAt(b);
  if (ta == Tag::Normal && tb == Tag::Normal) {
    switch (storage_) {
      case Storage::Int:
        return ints_[a] < ints_[b] ? -1 : (ints_[a] > ints_[b] ? 1 : 0);
      case Storage::Real:
        return reals_[a] < reals_[b] ? -1 : (reals_[a] > reals_[b] ? 1 : 0);
      case Storage::Text: {
        const int c = TextAt(a).compare(TextAt(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
      }
    }
  }
  if (ta == Tag::Null || tb == Tag::Null) return ta == tb ? 0 : (ta == Tag::Null ? -1 : 1);
  return CompareValues(Get(a), Get(b));
}

std::size_t ValueColumn::MemoryBytes() const {
  std::size_t bytes = tags_.capacity() + ints_.capacity() * sizeof(std::int64_t) +
                      reals_.capacity() * sizeof(double) +
                      textOffsets_.capacity() * sizeof(std::uint32_t) +
                      textLengths_.capacity() * sizeof(std::uint32_t) + arena_.capacity();
  bytes += others_.size() * (sizeof(Value) + 32);
  return bytes;
}

}  // namespace rowdesk
