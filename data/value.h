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

// A calendar date: days since 1970-01-01 (proleptic Gregorian). Years are
// astronomical: year 0 is 1 BC, year -43 is 44 BC.
struct Date {
  std::int32_t days = 0;
  // "YYYY-MM-DD" with a year of four to seven digits, or the same followed by
  // " BC" for a year before Christ (year 1 or later, as PostgreSQL writes
  // them); nullopt for a day the calendar does not have or a Date cannot hold.
  static std::optional<Date> Parse(std::string_view isoText);
  // The caller keeps the date within what a Date holds (about 5.8 million
  // years either side of 1970).
  static Date FromYmd(int year, int month, int day);
  void ToYmd(int& year, int& month, int& day) const;
  // "YYYY-MM-DD" for years 1 and later (more digits after 9999), and
  // "YYYY-MM-DD BC" before: the text Parse and PostgreSQL read back.
  std::string ToString() const;
  friend auto operator<=>(const Date&, const Date&) = default;
};

// A time of day: microseconds since midnight.
struct Time {
  std::int64_t micros = 0;
  static std::optional<Time> Parse(std::string_view isoText);  // HH:MM[:SS[.ffffff]]
  std::string ToString() const;                                 // HH:MM:SS[.ffffff]
  friend auto operator<=>(const Time&, const Time&) = default;
};

// A date and time without zone: microseconds since 1970-01-01 00:00; every
// int64 is a moment (years -290308 to 294247).
struct DateTime {
  std::int64_t micros = 0;
  // "YYYY-MM-DD[[ T]HH:MM[:SS[.ffffff]][Z]][ BC]", with a date as Date::Parse
  // reads it; nullopt for a moment a DateTime cannot hold.
  static std::optional<DateTime> Parse(std::string_view isoText);
  // The moment `microsOfDay` after the date's midnight; nullopt when a
  // DateTime cannot hold it.
  static std::optional<DateTime> At(Date date, std::int64_t microsOfDay = 0);
  Date DatePart() const;
  Time TimePart() const;  // always within [0, 24 h)
  // "YYYY-MM-DD HH:MM:SS[.ffffff]", and " BC" after it for a date before
  // Christ, as PostgreSQL reads it.
  std::string ToString() const;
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
