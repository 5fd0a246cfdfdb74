// Typed values of fields and cells. Numbers, dates and text travel as typed
// values, never as strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rowdesk {

// An exact decimal number: units / 10^scale. Holds up to 18 significant
// digits; amounts never pass through binary floating point.
struct Decimal {
  std::int64_t units = 0;
  int scale = 0;

  // Parses "-1234.5678", "1e3", "  12 " exactly, in time linear in the text
  // whatever its exponent. Returns nullopt for text that is not a number, has
  // more than 18 significant digits (trailing zeros are not counted; those
  // that do not fit are dropped), or does not fit the units and a scale of
  // at most 18.
  static std::optional<Decimal> Parse(std::string_view text);
  // The same value with the given scale, rounded half away from zero; nullopt
  // when it does not fit.
  std::optional<Decimal> Rescaled(int newScale) const;
  // Canonical text: "-1234.50" keeps the scale's digits.
  std::string ToString() const;
  double ToDouble() const;
  friend int Compare(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) { return Compare(a, b) == 0; }
};
int Compare(const Decimal& a, const Decimal& b);

// A calendar date: days since 1970-01-01 (proleptic Gregorian).
struct Date {
  std::int32_t days = 0;
  static std::optional<Date> Parse(std::string_view isoText);  // YYYY-MM-DD
  static Date FromYmd(int year, int month, int day);
  void ToYmd(int& year, int& month, int& day) const;
  std::string ToString() const;  // YYYY-MM-DD
  friend auto operator<=>(const Date&, const Date&) = default;
};

// A time of day: microseconds since midnight.
struct Time {
  std::int64_t micros = 0;
  static std::optional<Time> Parse(std::string_view isoText);  // HH:MM[:SS[.ffffff]]
  std::string ToString() const;                                 // HH:MM:SS[.ffffff]
  friend auto operator<=>(const Time&, const Time&) = default;
};

// A date and time without zone: microseconds since 1970-01-01 00:00.
struct DateTime {
  std::int64_t micros = 0;
  static std::optional<DateTime> Parse(std::string_view isoText);  // "YYYY-MM-DD[ T]HH:MM[:SS]"
  Date DatePart() const;
  Time TimePart() const;
  std::string ToString() const;  // YYYY-MM-DD HH:MM:SS[.ffffff]
  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

using Bytes = std::vector<std::uint8_t>;

// One value of a field or a cell. std::monostate is Null. Text is UTF-8.
using Value = std::variant<std::monostate, bool, std::int64_t, double, Decimal, std::string, Date,
                           Time, DateTime, Bytes>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// A plain, locale-free text of a value ("" for Null; numbers as written in C).
std::string ToText(const Value& v);

// How many bytes of `data` to keep so that at most `maxBytes` remain; text
// (`text` true: UTF-8) is cut before the character that would not fit whole.
std::size_t PrefixLength(std::string_view data, std::size_t maxBytes, bool text);
// The value with text and bytes longer than `maxBytes` cut as PrefixLength
// cuts them, copying only what is kept; values of other kinds come whole.
Value ValuePrefix(const Value& value, std::size_t maxBytes);

// Orders two values: Null first, then by kind, then by value. Numbers of
// different kinds compare by their numeric value.
int CompareValues(const Value& a, const Value& b);

}  // namespace rowdesk
