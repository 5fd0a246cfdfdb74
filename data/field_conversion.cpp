/*
 * Converts a value assigned to a field into the kind the field stores, or raises ConvertError
 * naming the value or the field. ConvertForField picks a branch by field.kind and tests each
 * alternative the incoming Value may hold. The text parsers here serve several branches. A Null
 * value passes through unchanged for every kind. For text fields, a value equal to what the
 * database already holds skips the length and NUL checks.
 */
#include "data/field_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "data/exception.h"

namespace rowdesk {

namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

[[noreturn]] void RaiseNotA(const Value& value, std::string_view what) {
  throw ConvertError(Quoted(ToText(value)) + " is not a valid " + std::string(what));
}

std::optional<Decimal> DecimalOfDouble(double number) {
  // NaN and infinities have no decimal form and give nullopt.
  if (!std::isfinite(number)) return std::nullopt;
  char text[64];
  // to_chars writes the shortest text that reads back as the same double, so 0.1 becomes "0.1"
  // rather than its long binary expansion.
  const auto [end, error] = std::to_chars(text, text + sizeof text, number);
  if (error != std::errc{}) return std::nullopt;
  return Decimal::Parse(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// Raises ConvertError naming the field when `text` cannot be stored in it
// whole: text with a NUL character (the database would keep it, but SQL
// would see only what comes before it), or text longer than the column's
// declared maxLength in characters (0: no limit). Text is never shortened
// to fit.
void CheckTextFits(const FieldShape& field, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    throw ConvertError("Value for field '" + std::string(field.name) +
                       "' contains a NUL character, which text cannot hold");
  }
  // The NUL check above applies to every field kind that calls this function; the length limit
  // applies only to string types with a positive maxLength.
  if (field.maxLength <= 0 || !IsStringType(field.type)) return;
  // The length is counted in characters, not bytes: a two-byte "é" counts as one.
  const std::size_t length = CodePointCount(text);
  if (length > static_cast<std::size_t>(field.maxLength)) {
    throw ConvertError("Value for field '" + std::string(field.name) +
                       "' is too long: " + std::to_string(length) + " characters, at most " +
                       std::to_string(field.maxLength) + " fit");
  }
}

}  // namespace

std::optional<std::int64_t> IntegerOfText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars rejects a leading '+', so one '+' is dropped first; "  +42 " gives 42, while "4.0",
  // "", " " and out-of-range digits give nullopt.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::pair<std::int64_t, std::int64_t> IntegerRange(FieldType type) {
  switch (type) {
    case FieldType::ftSmallint:
      return {-32768, 32767};
    case FieldType::ftWord:
      return {0, 65535};
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
      return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    default:
      // Any other type gets the full 64-bit range, so the range check in ConvertForField cannot
      // fail for it.
      return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  }
}

std::optional<bool> BoolOfText(std::string_view text) {
  auto same = [&](std::string_view word) {
    if (word.size() != text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      // Only ASCII letters are folded to lower case, and there is no trimming: "TRUE" and "1" give
      // true, " true" and "yes" give nullopt.
      const char c =
          text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
      if (c != word[i]) return false;
    }
    return true;
  };
  if (same("true") || same("1")) return true;
  if (same("false") || same("0")) return false;
  return std::nullopt;
}

// Every byte that does not continue a sequence starts a character.
std::size_t CodePointCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 and comparing with
    // 0x80 finds them.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

Value ConvertForField(const FieldShape& field, const Value& value, const Value& stored) {
  if (IsNull(value)) return value;
  switch (field.kind) {
    case ValueKind::Integer: {
      std::optional<std::int64_t> number;
      // A Value holds one alternative, so at most one of these tests sets number; any other
      // alternative leaves it empty and raises.
      if (const auto* i = std::get_if<std::int64_t>(&value)) number = *i;
      if (const auto* b = std::get_if<bool>(&value)) number = *b ? 1 : 0;
      if (const auto* d = std::get_if<Decimal>(&value)) {
        // A decimal is taken only when it is whole: 12.00 rescaled to scale 0 compares equal and
        // gives 12, while 12.5 does not and is refused.
        if (auto whole = d->Rescaled(0); whole && Compare(*whole, *d) == 0) number = whole->units;
      }
      if (const auto* r = std::get_if<double>(&value)) {
        // The magnitude bound keeps the cast inside the int64 range; 3.0 gives 3 and 3.5 is
        // refused.
        if (std::isfinite(*r) && std::trunc(*r) == *r && std::fabs(*r) < 9.2e18) {
          number = static_cast<std::int64_t>(*r);
        }
      }
      if (const auto* t = std::get_if<std::string>(&value)) number = IntegerOfText(*t);
      if (!number) RaiseNotA(value, "integer value");
      const auto [low, high] = IntegerRange(field.type);
      // For example, 40000 into an ftSmallint field raises "40000 is not a valid value for field
      // 'x'. The allowed range is -32768 to 32767".
      if (*number < low || *number > high) {
        throw ConvertError(std::to_string(*number) + " is not a valid value for field '" +
                           std::string(field.name) + "'. The allowed range is " +
                           std::to_string(low) + " to " + std::to_string(high));
      }
      return *number;
    }
    case ValueKind::Float: {
      if (const auto* r = std::get_if<double>(&value)) return *r;
      if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
      if (const auto* d = std::get_if<Decimal>(&value)) return d->ToDouble();
      if (const auto* t = std::get_if<std::string>(&value)) {
        // Text is tried as a Decimal first; when that fails, it must read whole as a from_chars
        // double. A bool or any other alternative falls through to the error.
        if (auto d = Decimal::Parse(*t)) return d->ToDouble();
        double number = 0;
        const auto [end, error] = std::from_chars(t->data(), t->data() + t->size(), number);
        if (!t->empty() && error == std::errc{} && end == t->data() + t->size()) return number;
      }
      RaiseNotA(value, "floating point value");
    }
    case ValueKind::Decimal: {
      std::optional<Decimal> decimal;
      if (const auto* d = std::get_if<Decimal>(&value)) decimal = *d;
      if (const auto* i = std::get_if<std::int64_t>(&value)) decimal = Decimal{*i, 0};
      if (const auto* r = std::get_if<double>(&value)) decimal = DecimalOfDouble(*r);
      if (const auto* t = std::get_if<std::string>(&value)) decimal = Decimal::Parse(*t);
      // Rescaling only happens for a positive field scale; a rescale that gives nullopt raises the
      // same "not a valid BCD value" error.
      if (decimal && field.scale > 0) decimal = decimal->Rescaled(field.scale);
      if (!decimal) RaiseNotA(value, "BCD value");
      return *decimal;
    }
    case ValueKind::Bool: {
      if (const auto* b = std::get_if<bool>(&value)) return *b;
      // Any nonzero integer gives true; a double or a decimal is refused.
      if (const auto* i = std::get_if<std::int64_t>(&value)) return *i != 0;
      if (const auto* t = std::get_if<std::string>(&value)) {
        if (auto b = BoolOfText(*t)) return *b;
      }
      RaiseNotA(value, "boolean value");
    }
    case ValueKind::Date: {
      if (const auto* d = std::get_if<Date>(&value)) return *d;
      // A date and time keeps only its date part.
      if (const auto* m = std::get_if<DateTime>(&value)) return m->DatePart();
      if (const auto* t = std::get_if<std::string>(&value)) {
        if (auto d = Date::Parse(*t)) return *d;
      }
      RaiseNotA(value, "date");
    }
    case ValueKind::Time: {
      if (const auto* t = std::get_if<Time>(&value)) return *t;
      if (const auto* m = std::get_if<DateTime>(&value)) return m->TimePart();
      if (const auto* t = std::get_if<std::string>(&value)) {
        if (auto parsed = Time::Parse(*t)) return *parsed;
      }
      RaiseNotA(value, "time");
    }
    case ValueKind::DateTime: {
      if (const auto* m = std::get_if<DateTime>(&value)) return *m;
      if (const auto* d = std::get_if<Date>(&value)) {
        // A date becomes that day at midnight only when DateTime::At accepts it.
        if (const auto midnight = DateTime::At(*d)) return *midnight;
      }
      if (const auto* t = std::get_if<std::string>(&value)) {
        if (auto m = DateTime::Parse(*t)) return *m;
      }
      RaiseNotA(value, "date and time");
    }
    case ValueKind::Bytes: {
      if (std::holds_alternative<Bytes>(value)) return value;
      // Text becomes bytes by copying each byte as it is.
      if (const auto* t = std::get_if<std::string>(&value)) return Bytes(t->begin(), t->end());
      RaiseNotA(value, "binary value");
    }
    case ValueKind::Text: {
      std::string text =
          std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : ToText(value);
      const auto* kept = std::get_if<std::string>(&stored);
      // When the text equals the stored text, the checks are skipped, so a too-long value already
      // in the database can be posted back unchanged.
      if (kept == nullptr || *kept != text) CheckTextFits(field, text);
      return text;
    }
  }
  // Reached only for a kind outside the cases above; the value is returned unconverted.
  return value;
}

}  // namespace rowdesk
