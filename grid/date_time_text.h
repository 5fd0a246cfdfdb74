// Dates and times as the date and time editors show and read them. No
// widget is involved: these are plain functions of a text and a locale.
//
// Shown: the locale's short date format with a four-digit year; the locale's
// short time format with seconds, and with milliseconds when the value has
// some; a date and time joined by a space. Digits and names are the locale's.
//
// Read: the text as a whole, never field by field. A text is taken when it
// is written in the shown format or in ISO 8601, and refused otherwise; a
// text is never read as a date other than the one written:
//  - dates: the shown format ("1 Feb 2024", "01 Feb 2024" in the C locale,
//    "1.2.2024" in German), day, month, hour, minute and second with one or
//    two digits, the year always with four, month names (short or long) in
//    any case; or ISO "2024-02-01";
//  - times: the shown format with or without seconds, a fraction of a
//    second after the locale's decimal point, "." or ","; or ISO
//    "HH:MM[:SS[.fff]]";
//  - dates and times: the shown date and the shown time, or ISO
//    "YYYY-MM-DD HH:MM[:SS[.fff]]" with a space or "T" between; a date alone
//    is that day at midnight.
// Blanks at either end and direction marks are ignored; a blank in the
// format stands for any blanks in the text. Digits of any script count.
// Dates from 0001-01-01 to 9999-12-31 that exist in the calendar are read
// (31 Feb is refused); hours 0-23 (1-12 with an AM/PM marker), minutes and
// seconds 0-59; fractions keep their microseconds.
//
// A date outside the years 1 to 9999 is shown, and read, as its exact text
// ("0044-03-15 BC", "12345-01-01 10:00:00"; see Date::ToString and
// DateTime::ToString): a locale's two-digit year or minus sign would make it
// read as another date.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "data/value.h"

namespace rowdesk {

// Which parts of a moment a text holds.
enum class MomentParts { Date, Time, DateTime };

// Whether the locale's formats show this date: a year from 1 to 9999.
bool LocaleShowsDate(const Date& date);

// The formats the editors show (QLocale's format letters).
QString DateEditFormat(const QLocale& locale);
QString TimeEditFormat(const QLocale& locale, bool milliseconds);

// The text an editor shows for a value. A Date, Time or DateTime value is
// shown with the parts asked for (a Time part alone shows the time of day of
// a DateTime); Null and other values give an empty text.
QString MomentEditText(const Value& value, MomentParts parts, const QLocale& locale);

// Reads a whole text (see above); nullopt when the text is not one date,
// time or date and time. A blank text is nullopt too: the editors take it
// for Null before they read.
std::optional<Date> ParseDateText(QStringView text, const QLocale& locale);
std::optional<Time> ParseTimeText(QStringView text, const QLocale& locale);
std::optional<DateTime> ParseDateTimeText(QStringView text, const QLocale& locale);
// One of the three by `parts`: a Date, Time or DateTime value.
std::optional<Value> ParseMomentText(QStringView text, MomentParts parts, const QLocale& locale);

// Where each unit of a readable text stands, for stepping the unit under the
// caret: [start, end) in UTF-16 positions. Empty for text that is not read.
enum class MomentUnit { Year, Month, Day, Hour, Minute, Second };
struct MomentSpan {
  MomentUnit unit;
  qsizetype start;
  qsizetype end;
};
std::vector<MomentSpan> MomentSpans(QStringView text, MomentParts parts, const QLocale& locale);

}  // namespace rowdesk
