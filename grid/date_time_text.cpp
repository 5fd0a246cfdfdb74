/*
 * Turns dates, times and date-times into the text an editor shows in a locale's short formats
 * (four-digit years, seconds, and milliseconds only when nonzero), and reads such text back. A
 * format becomes a Pattern of Tokens. PatternsFor lists the patterns to try: the locale's own
 * first, then ISO 8601 forms, each time pattern also without its fraction or its seconds.
 * ReadMoment runs one Reader over them until one reads the whole text as a valid moment, and
 * DateOf and TimeOf turn the read Fields into values. Dates outside years 1 to 9999 are neither
 * shown nor read through the locale but in their exact text.
 */
#include "grid/date_time_text.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <cstdint>
#include <utility>

namespace rowdesk {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;
// A moment's microseconds are days × kMicrosPerDay plus the time of day, as ParseDateTimeText
// builds them: day 1 at 12:00 is 86400000000 + 43200000000 = 129600000000.
constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;
// Day 0 of Date::days as ToQDate counts them; a time alone, made into a DateTime in
// MomentEditText, falls on this day.
const QDate kEpoch(1970, 1, 1);

// A date format with four-digit years, so that editing keeps the century.
QString WithFullYear(QString format) {
  // Every "yy" is replaced only when no "yyyy" is present, so "dd.MM.yy" becomes "dd.MM.yyyy" and
  // a format that already has four-digit years is left as it is.
  if (!format.contains(QLatin1String("yyyy")))
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

// A time format that shows seconds (after the minutes, with the separator
// that stands before them) and, when asked, milliseconds after the seconds.
QString WithSeconds(QString format, const QLocale& locale, bool milliseconds) {
  // Seconds go right after the first "mm", led by the character before it: "HH:mm" becomes
  // "HH:mm:ss" and "h.mm AP" becomes "h.mm.ss AP". With "mm" at the start the separator is a
  // colon; with no "mm" nothing is added.
  if (!format.contains(QLatin1Char('s'))) {
    const qsizetype minutes = format.indexOf(QLatin1String("mm"));
    if (minutes >= 0) {
      const QChar separator = minutes > 0 ? format.at(minutes - 1) : QLatin1Char(':');
      format.insert(minutes + 2, separator + QStringLiteral("ss"));
    }
  }
  if (milliseconds) {
    const qsizetype seconds = format.indexOf(QLatin1String("ss"));
    // The milliseconds follow the first "ss" after the locale's decimal point, so "HH:mm:ss"
    // becomes "HH:mm:ss,zzz" where the point is a comma. PatternOf later turns that point into a
    // DecimalMark.
    if (seconds >= 0) format.insert(seconds + 2, locale.decimalPoint() + QStringLiteral("zzz"));
  }
  return format;
}

// --- Patterns: a format as a list of pieces to read ---

enum class Piece {
  Literal,      // one character, matched in any case
  Blank,        // any blanks, also none
  DecimalMark,  // before a fraction: the locale's decimal point, "." or ","
  Year,
  Month,
  MonthName,
  Day,
  DayName,  // read and not checked against the date
  Hour,     // 0-23
  Hour12,   // 1-12, with an AM/PM marker
  Minute,
  Second,
  Fraction,  // of a second
  AmPm,
  Zone,  // a zone's name: read and dropped
};

// One piece to read. The literal is used only by Literal tokens, and the digit bounds only by
// number pieces and Fraction; they default to one or two digits.
struct Token {
  Piece piece;
  QChar literal = {};
  int minDigits = 1;
  int maxDigits = 2;
};

using Pattern = std::vector<Token>;

// Direction marks, which some locales put between the fields.
bool IsIgnorable(QChar c) {
  const char16_t u = c.unicode();
  return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
         (u >= 0x2066 && u <= 0x2069);
}

// Blanks include the direction marks, so text padded with them at either end still reads.
bool IsBlank(QChar c) { return c.isSpace() || IsIgnorable(c); }

// The pattern of a format in QLocale's letters: d, dd, ddd, dddd, M to MMMM,
// yy, yyyy, H, HH, h, hh, m, mm, s, ss, z, zzz, AP, ap, A, a, t, and quoted
// text. Every day, month, hour, minute and second field reads one or two
// digits; every year field four.
Pattern PatternOf(const QString& format) {
  Pattern pattern;
  // Adds one literal character. Direction marks are dropped, a run of white space becomes a single
  // Blank (which reads any number of blanks, none included), and anything else must match itself.
  auto literal = [&pattern](QChar c) {
    if (IsIgnorable(c)) return;
    if (c.isSpace()) {
      if (pattern.empty() || pattern.back().piece != Piece::Blank)
        pattern.push_back({Piece::Blank});
      return;
    }
    pattern.push_back({Piece::Literal, c});
  };
  const qsizetype size = format.size();
  for (qsizetype i = 0; i < size;) {
    const QChar c = format.at(i);
    // Quoting works as in QLocale formats: '' outside quotes is one quote character, and inside a
    // quoted run every character is literal, with '' standing for a quote. An unclosed quote runs
    // to the end of the format.
    if (c == QLatin1Char('\'')) {
      qsizetype j = i + 1;
      if (j < size && format.at(j) == QLatin1Char('\'')) {  // '' outside quotes
        literal(c);
        i = j + 1;
        continue;
      }
      for (; j < size; ++j) {
        if (format.at(j) == QLatin1Char('\'')) {
          if (j + 1 < size && format.at(j + 1) == QLatin1Char('\'')) {
            literal(c);
            ++j;
            continue;
          }
          break;
        }
        literal(format.at(j));
      }
      i = j + 1;
      continue;
    }
    // Counts the run of one letter, and each case then caps run at the letters it consumes. So
    // "ddddd" becomes a day name followed by a one-letter day field.
    qsizetype run = 1;
    while (i + run < size && format.at(i + run) == c) ++run;
    switch (c.unicode()) {
      case u'd':
        run = std::min<qsizetype>(run, 4);
        pattern.push_back({run <= 2 ? Piece::Day : Piece::DayName});
        break;
      case u'M':
        run = std::min<qsizetype>(run, 4);
        pattern.push_back({run <= 2 ? Piece::Month : Piece::MonthName});
        break;
      // A run of y of any length, even "yy", reads exactly four digits, matching the full years
      // DateEditFormat shows.
      case u'y':
        pattern.push_back({Piece::Year, {}, 4, 4});
        break;
      case u'H':
      case u'h':
      case u'm':
      case u's': {
        run = std::min<qsizetype>(run, 2);
        const Piece piece = c == u'H'   ? Piece::Hour
                            : c == u'h' ? Piece::Hour12
                            : c == u'm' ? Piece::Minute
                                        : Piece::Second;
        pattern.push_back({piece});
        break;
      }
      // z, zz and zzz alike read 1 to 9 digits of fraction.
      case u'z':
        run = std::min<qsizetype>(run, 3);
        pattern.push_back({Piece::Fraction, {}, 1, 9});
        break;
      case u'A':
      case u'a':
        // AP or ap is consumed as one marker; otherwise the letter covers only itself.
        run = i + 1 < size && format.at(i + 1).toLower() == QLatin1Char('p') ? 2 : 1;
        pattern.push_back({Piece::AmPm});
        break;
      case u't':
        pattern.push_back({Piece::Zone});
        break;
      default:
        for (qsizetype k = 0; k < run; ++k) literal(c);
        break;
    }
    i += run;
  }
  // A 12-hour field without an AM/PM marker could never get its half, so it is read as 0 to 23
  // instead. The literal right before a fraction becomes a DecimalMark, so "ss.zzz" also reads
  // "15,250" and the locale's own point.
  const bool twelveHours = std::any_of(pattern.begin(), pattern.end(),
                                       [](const Token& t) { return t.piece == Piece::AmPm; });
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    Token& token = pattern[k];
    if (token.piece == Piece::Hour12 && !twelveHours) token.piece = Piece::Hour;
    if (token.piece == Piece::Literal && k + 1 < pattern.size() &&
        pattern[k + 1].piece == Piece::Fraction) {
      token.piece = Piece::DecimalMark;
    }
  }
  return pattern;
}

// The ISO 8601 date: a four-digit year and a two-digit month and day, tried after the locale's
// format.
Pattern IsoDatePattern() {
  return {{Piece::Year, {}, 4, 4},
          {Piece::Literal, u'-'},
          {Piece::Month, {}, 2, 2},
          {Piece::Literal, u'-'},
          {Piece::Day, {}, 2, 2}};
}

// HH:MM:SS, then a fraction of 1 to 9 digits after ".", "," or the locale's point.
// WithOptionalSeconds makes the shorter forms.
Pattern IsoTimePattern() {
  return {{Piece::Hour, {}, 2, 2},    {Piece::Literal, u':'},    {Piece::Minute, {}, 2, 2},
          {Piece::Literal, u':'},     {Piece::Second, {}, 2, 2}, {Piece::DecimalMark},
          {Piece::Fraction, {}, 1, 9}};
}

// A time pattern as given (seconds and a fraction), without the fraction,
// and without the seconds, each with the separator before it.
std::vector<Pattern> WithOptionalSeconds(const Pattern& full) {
  // The full pattern comes first. For the ISO pattern [H : M : S mark F], the variants are [H : M
  // : S] and [H : M].
  std::vector<Pattern> variants{full};
  auto at = [&full](Piece piece) -> std::ptrdiff_t {
    const auto found = std::find_if(full.begin(), full.end(),
                                    [piece](const Token& t) { return t.piece == piece; });
    return found == full.end() ? -1 : found - full.begin();
  };
  // A fraction is dropped together with the DecimalMark before it. Dropping the seconds also takes
  // the literal before them and a fraction one or two tokens after them, so no fraction is left
  // without its seconds.
  const std::ptrdiff_t fraction = at(Piece::Fraction);
  if (fraction >= 0) {
    const std::ptrdiff_t from =
        fraction > 0 && full[fraction - 1].piece == Piece::DecimalMark ? fraction - 1 : fraction;
    Pattern shorter = full;
    shorter.erase(shorter.begin() + from, shorter.begin() + fraction + 1);
    variants.push_back(std::move(shorter));
  }
  const std::ptrdiff_t second = at(Piece::Second);
  if (second >= 0) {
    const std::ptrdiff_t from =
        second > 0 && full[second - 1].piece == Piece::Literal ? second - 1 : second;
    std::ptrdiff_t to = second;
    if (fraction == second + 1 || fraction == second + 2) to = fraction;
    Pattern shorter = full;
    shorter.erase(shorter.begin() + from, shorter.begin() + to + 1);
    variants.push_back(std::move(shorter));
  }
  return variants;
}

// The separator token goes between the two patterns: a Blank for a date and time in the locale's
// formats, and a Blank or a T for ISO text.
Pattern Joined(Pattern first, Token between, const Pattern& second) {
  first.push_back(between);
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// --- Reading a text by a pattern ---

struct Name {
  QString text;
  int value;
};

struct Names {
  std::vector<Name> months;
  std::vector<Name> days;
  std::vector<Name> halves;  // 1 AM, 2 PM
};

// Long and short names, in both their format and standalone forms, are collected, with the English
// AM and PM beside the locale's. ReadName keeps the first of the longest matches, so duplicates
// change nothing.
Names NamesOf(const QLocale& locale) {
  Names names;
  for (int month = 1; month <= 12; ++month) {
    for (const QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
      names.months.push_back({locale.monthName(month, type), month});
      names.months.push_back({locale.standaloneMonthName(month, type), month});
    }
  }
  for (int day = 1; day <= 7; ++day) {
    for (const QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
      names.days.push_back({locale.dayName(day, type), day});
      names.days.push_back({locale.standaloneDayName(day, type), day});
    }
  }
  names.halves = {{locale.amText(), 1},
                  {locale.pmText(), 2},
                  {QStringLiteral("AM"), 1},
                  {QStringLiteral("PM"), 2}};
  return names;
}

// What a text says, field by field (-1: not in the text).
struct Fields {
  int year = -1;
  int month = -1;
  int day = -1;
  int hour = -1;
  bool twelveHours = false;
  int half = 0;  // 1 AM, 2 PM
  int minute = -1;
  int second = -1;
  std::int64_t micros = 0;  // the fraction of the second
  // Where each number and month name read stood in the text, in reading order; MomentSpans returns
  // them.
  std::vector<MomentSpan> spans;
};

// Any Unicode decimal digit counts with its own value, so digits of other scripts read like 0 to
// 9.
int DigitOf(QChar c) { return c.isDigit() ? c.digitValue() : -1; }

class Reader {
 public:
  Reader(QStringView text, const QLocale& locale, const Names& names)
      : text_(text), locale_(locale), names_(names) {}

  // Reads the whole text by the pattern; nullopt when it does not fit.
  std::optional<Fields> Read(const Pattern& pattern) {
    // Each call starts afresh, so one Reader serves every pattern ReadMoment tries. Blanks may
    // lead and trail the text, direction marks may stand before any token, and any text left over
    // means the pattern does not fit.
    pos_ = 0;
    fields_ = Fields{};
    SkipBlanks();
    for (const Token& token : pattern) {
      SkipIgnorable();
      if (!ReadToken(token)) return std::nullopt;
    }
    SkipBlanks();
    if (pos_ != text_.size()) return std::nullopt;
    return std::move(fields_);
  }

 private:
  bool ReadToken(const Token& token) {
    const qsizetype start = pos_;
    switch (token.piece) {
      case Piece::Literal:
        // Compared case-folded, so the ISO separator T also matches t.
        if (pos_ >= text_.size() || text_[pos_].toCaseFolded() != token.literal.toCaseFolded()) {
          return false;
        }
        ++pos_;
        return true;
      case Piece::Blank:
        SkipBlanks();
        return true;
      case Piece::DecimalMark:
        return ReadDecimalMark();
      case Piece::Year:
        return ReadNumber(token, fields_.year, MomentUnit::Year, start);
      case Piece::Month:
        return ReadNumber(token, fields_.month, MomentUnit::Month, start);
      case Piece::Day:
        return ReadNumber(token, fields_.day, MomentUnit::Day, start);
      case Piece::Hour:
      case Piece::Hour12:
        fields_.twelveHours = token.piece == Piece::Hour12;
        return ReadNumber(token, fields_.hour, MomentUnit::Hour, start);
      case Piece::Minute:
        return ReadNumber(token, fields_.minute, MomentUnit::Minute, start);
      case Piece::Second:
        return ReadNumber(token, fields_.second, MomentUnit::Second, start);
      case Piece::Fraction:
        return ReadFraction(token, start);
      case Piece::MonthName:
        if (!ReadName(names_.months, fields_.month)) return false;
        fields_.spans.push_back({MomentUnit::Month, start, pos_});
        return true;
      case Piece::DayName: {
        int ignored = 0;
        return ReadName(names_.days, ignored);
      }
      case Piece::AmPm:
        return ReadName(names_.halves, fields_.half);
      // A zone name runs to the next blank and may be empty.
      case Piece::Zone:
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        return true;
    }
    return false;
  }

  // Digits are read greedily up to maxDigits: on "123" a Day field takes "12" and leaves "3" for
  // the next token. It fails below minDigits, and when an earlier token of the same pattern
  // already filled the field. The span starts where the token began.
  bool ReadNumber(const Token& token, int& value, MomentUnit unit, qsizetype start) {
    int digits = 0;
    int number = 0;
    while (digits < token.maxDigits && pos_ < text_.size() && DigitOf(text_[pos_]) >= 0) {
      number = number * 10 + DigitOf(text_[pos_]);
      ++digits;
      ++pos_;
    }
    if (digits < token.minDigits || value >= 0) return false;  // a field given twice
    value = number;
    fields_.spans.push_back({unit, start, pos_});
    return true;
  }

  // The first six digits are kept as microseconds, and the rest are read past and truncated. "5"
  // is scaled to 500000, "25" to 250000, and "1234567" gives 123456. The span counts as part of
  // the seconds.
  bool ReadFraction(const Token& token, qsizetype start) {
    int digits = 0;
    std::int64_t micros = 0;
    while (digits < token.maxDigits && pos_ < text_.size() && DigitOf(text_[pos_]) >= 0) {
      if (digits < 6) micros = micros * 10 + DigitOf(text_[pos_]);
      ++digits;
      ++pos_;
    }
    if (digits < token.minDigits) return false;
    for (int scale = digits; scale < 6; ++scale) micros *= 10;
    fields_.micros = micros;
    fields_.spans.push_back({MomentUnit::Second, start, pos_});
    return true;
  }

  // The locale's point is tried first and skipped by its full length. A plain "." or "," is
  // accepted in any locale.
  bool ReadDecimalMark() {
    const QString point = locale_.decimalPoint();
    if (!point.isEmpty() && text_.sliced(pos_).startsWith(point)) {
      pos_ += point.size();
      return true;
    }
    if (pos_ < text_.size() && (text_[pos_] == u'.' || text_[pos_] == u',')) {
      ++pos_;
      return true;
    }
    return false;
  }

  // The longest of the names the text goes on with, in any case.
  bool ReadName(const std::vector<Name>& names, int& value) {
    // With "Mar" and "March" both listed, "March 3" reads "March"; among names of equal length the
    // first listed wins. Empty names never match.
    const QStringView rest = text_.sliced(pos_);
    const Name* best = nullptr;
    for (const Name& name : names) {
      if (name.text.isEmpty() || (best != nullptr && name.text.size() <= best->text.size())) {
        continue;
      }
      if (rest.startsWith(name.text, Qt::CaseInsensitive)) best = &name;
    }
    if (best == nullptr) return false;
    pos_ += best->text.size();
    value = best->value;
    return true;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  void SkipIgnorable() {
    while (pos_ < text_.size() && IsIgnorable(text_[pos_])) ++pos_;
  }

  QStringView text_;
  const QLocale& locale_;
  const Names& names_;
  qsizetype pos_ = 0;
  Fields fields_;
};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must be 1 to 12. DateOf checks the month before calling, in that order, so kDays is never
// indexed out of range.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Only years 1 to 9999 and a day that exists in its month are accepted. "2023-02-29" is rejected,
// and ReadMoment goes on to the next pattern.
std::optional<Date> DateOf(const Fields& f) {
  if (f.year < 1 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > DaysInMonth(f.year, f.month)) {
    return std::nullopt;
  }
  return Date::FromYmd(f.year, f.month, f.day);
}

// Hour and minute are required; seconds default to 0. A 12-hour hour needs a marker and maps 12 AM
// to 0, 12 PM to 12 and 3 PM to 15. A marker read beside a 24-hour field is ignored.
std::optional<Time> TimeOf(const Fields& f) {
  if (f.hour < 0 || f.minute < 0) return std::nullopt;
  int hour = f.hour;
  if (f.twelveHours) {
    if (hour < 1 || hour > 12 || f.half == 0) return std::nullopt;
    hour = hour % 12 + (f.half == 2 ? 12 : 0);
  }
  const int second = f.second < 0 ? 0 : f.second;
  if (hour > 23 || f.minute > 59 || second > 59) return std::nullopt;
  const std::int64_t seconds = (std::int64_t{hour} * 60 + f.minute) * 60 + second;
  return Time{seconds * kMicrosPerSecond + f.micros};
}

// Whether the fields make a moment of the parts asked for. A date and time
// without a time is the day's midnight.
bool Valid(const Fields& fields, MomentParts parts) {
  switch (parts) {
    case MomentParts::Date:
      return DateOf(fields).has_value();
    case MomentParts::Time:
      return TimeOf(fields).has_value();
    case MomentParts::DateTime:
      break;
  }
  // A date-time read by a date-only pattern has no hour and stands for midnight. An hour, when
  // given, must make a valid time.
  return DateOf(fields).has_value() && (fields.hour < 0 || TimeOf(fields).has_value());
}

// The order decides which pattern reads a text: the locale's format first, then ISO, with
// date-times ending in the dates alone. Milliseconds are asked for, so the full time variant
// carries a fraction and the shorter ones drop it.
std::vector<Pattern> PatternsFor(MomentParts parts, const QLocale& locale) {
  const Pattern shownDate = PatternOf(DateEditFormat(locale));
  const std::vector<Pattern> shownTimes =
      WithOptionalSeconds(PatternOf(TimeEditFormat(locale, true)));
  const std::vector<Pattern> isoTimes = WithOptionalSeconds(IsoTimePattern());
  switch (parts) {
    case MomentParts::Date:
      return {shownDate, IsoDatePattern()};
    case MomentParts::Time: {
      std::vector<Pattern> patterns = shownTimes;
      patterns.insert(patterns.end(), isoTimes.begin(), isoTimes.end());
      return patterns;
    }
    case MomentParts::DateTime:
      break;
  }
  std::vector<Pattern> patterns;
  for (const Pattern& time : shownTimes)
    patterns.push_back(Joined(shownDate, {Piece::Blank}, time));
  for (const Pattern& time : isoTimes) {
    patterns.push_back(Joined(IsoDatePattern(), {Piece::Blank}, time));
    patterns.push_back(Joined(IsoDatePattern(), {Piece::Literal, u'T'}, time));
  }
  patterns.push_back(shownDate);
  patterns.push_back(IsoDatePattern());
  return patterns;
}

// The fields of the first pattern that reads the whole text as a valid
// moment of the parts asked for.
std::optional<Fields> ReadMoment(QStringView text, MomentParts parts, const QLocale& locale) {
  // Empty text, or text of blanks only, is no moment, and no pattern is tried.
  bool blank = true;
  for (const QChar c : text) blank = blank && IsBlank(c);
  if (blank) return std::nullopt;
  const Names names = NamesOf(locale);
  Reader reader(text, locale, names);
  for (const Pattern& pattern : PatternsFor(parts, locale)) {
    std::optional<Fields> fields = reader.Read(pattern);
    // A pattern that reads the text but gives no valid moment, such as 31 February, does not end
    // the search.
    if (fields && Valid(*fields, parts)) return fields;
  }
  return std::nullopt;
}

QDate ToQDate(const Date& date) { return kEpoch.addDays(date.days); }

// The exact text of a moment outside the years the locale shows: the parts
// asked for (a time of day alone is the locale's, as for any other date).
QString ExactMomentText(const DateTime& moment, MomentParts parts, const QLocale& locale) {
  switch (parts) {
    case MomentParts::Date:
      // Out-of-range dates bypass QDate and the locale and are written by Date::ToString. A time
      // alone is still formatted by the locale.
      return QString::fromStdString(moment.DatePart().ToString());
    case MomentParts::Time:
      break;
    case MomentParts::DateTime:
      return QString::fromStdString(moment.ToString());
  }
  const QTime clock =
      QTime::fromMSecsSinceStartOfDay(static_cast<int>(moment.TimePart().micros / 1000));
  return locale.toString(clock, TimeEditFormat(locale, clock.msec() != 0));
}

// A date or date-time in its exact text, for the dates the locale does not
// show; nullopt for any other text.
std::optional<Value> ReadExactMoment(QStringView text, MomentParts parts) {
  // The trimmed text is parsed by the value types' own Parse and accepted only for dates outside
  // years 1 to 9999, so dates in range are read only by the patterns.
  const std::string exact = text.toString().trimmed().toStdString();
  if (parts == MomentParts::Date) {
    if (const auto date = Date::Parse(exact); date && !LocaleShowsDate(*date)) return Value{*date};
  } else if (parts == MomentParts::DateTime) {
    if (const auto moment = DateTime::Parse(exact);
        moment && !LocaleShowsDate(moment->DatePart())) {
      return Value{*moment};
    }
  }
  return std::nullopt;
}

}  // namespace

bool LocaleShowsDate(const Date& date) {
  int year = 0, month = 0, day = 0;
  date.ToYmd(year, month, day);
  // Years 1 to 9999 are those DateOf accepts and MomentEditText formats through QDate; other dates
  // take the exact text.
  return year >= 1 && year <= 9999;
}

QString DateEditFormat(const QLocale& locale) {
  return WithFullYear(locale.dateFormat(QLocale::ShortFormat));
}

QString TimeEditFormat(const QLocale& locale, bool milliseconds) {
  return WithSeconds(locale.timeFormat(QLocale::ShortFormat), locale, milliseconds);
}

QString MomentEditText(const Value& value, MomentParts parts, const QLocale& locale) {
  std::optional<DateTime> moment;
  // A Date, Time, DateTime or text value is shown; any other kind gives empty text.
  if (const auto* date = std::get_if<Date>(&value)) {
    // A date past the moments a DateTime holds is a date alone.
    moment = DateTime::At(*date);
    if (!moment) {
      return parts == MomentParts::Time ? QString() : QString::fromStdString(date->ToString());
    }
  } else if (const auto* time = std::get_if<Time>(&value)) {
    // A time alone becomes a moment on day 0, so its date part, 1970-01-01, is in range and the
    // locale formats it.
    moment = DateTime{time->micros};
  } else if (const auto* stamp = std::get_if<DateTime>(&value)) {
    moment = *stamp;
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    // Text is read as ISO 8601 (a date alone is its midnight).
    if (const auto parsed = DateTime::Parse(*text)) {
      moment = *parsed;
    } else if (const auto clock = Time::Parse(*text)) {
      moment = DateTime{clock->micros};
    }
  }
  if (!moment) return {};
  if (!LocaleShowsDate(moment->DatePart())) return ExactMomentText(*moment, parts, locale);
  const QString date = locale.toString(ToQDate(moment->DatePart()), DateEditFormat(locale));
  const QTime clock =
      QTime::fromMSecsSinceStartOfDay(static_cast<int>(moment->TimePart().micros / 1000));
  const QString time = locale.toString(clock, TimeEditFormat(locale, clock.msec() != 0));
  switch (parts) {
    case MomentParts::Date:
      return date;
    case MomentParts::Time:
      return time;
    case MomentParts::DateTime:
      break;
  }
  // Date and time are joined by one space, the shape PatternsFor reads back with a Blank between
  // the shown date and time.
  return date + QLatin1Char(' ') + time;
}

std::optional<Date> ParseDateText(QStringView text, const QLocale& locale) {
  const std::optional<Fields> fields = ReadMoment(text, MomentParts::Date, locale);
  // The exact text is tried only when no pattern fits, and it gives only dates outside years 1 to
  // 9999.
  if (!fields) {
    if (const auto exact = ReadExactMoment(text, MomentParts::Date)) return std::get<Date>(*exact);
    return std::nullopt;
  }
  return DateOf(*fields);
}

std::optional<Time> ParseTimeText(QStringView text, const QLocale& locale) {
  // Times have no exact-text fallback.
  const std::optional<Fields> fields = ReadMoment(text, MomentParts::Time, locale);
  if (!fields) return std::nullopt;
  return TimeOf(*fields);
}

std::optional<DateTime> ParseDateTimeText(QStringView text, const QLocale& locale) {
  const std::optional<Fields> fields = ReadMoment(text, MomentParts::DateTime, locale);
  if (!fields) {
    if (const auto exact = ReadExactMoment(text, MomentParts::DateTime)) {
      return std::get<DateTime>(*exact);
    }
    return std::nullopt;
  }
  const std::optional<Date> date = DateOf(*fields);
  const std::optional<Time> time = fields->hour < 0 ? Time{} : TimeOf(*fields);
  if (!date || !time) return std::nullopt;
  // The product is taken in 64 bits; a date before 1970 has negative days and gives a negative
  // count.
  return DateTime{std::int64_t{date->days} * kMicrosPerDay + time->micros};
}

std::optional<Value> ParseMomentText(QStringView text, MomentParts parts, const QLocale& locale) {
  switch (parts) {
    case MomentParts::Date:
      if (const auto date = ParseDateText(text, locale)) return Value{*date};
      return std::nullopt;
    case MomentParts::Time:
      if (const auto time = ParseTimeText(text, locale)) return Value{*time};
      return std::nullopt;
    case MomentParts::DateTime:
      break;
  }
  if (const auto stamp = ParseDateTimeText(text, locale)) return Value{*stamp};
  return std::nullopt;
}

std::vector<MomentSpan> MomentSpans(QStringView text, MomentParts parts, const QLocale& locale) {
  // Spans come only from the patterns, so text read by the exact-text fallback, or by no pattern,
  // gives none. Month names get a span; day names, AM/PM markers and zones do not.
  std::optional<Fields> fields = ReadMoment(text, parts, locale);
  if (!fields) return {};
  return std::move(fields->spans);
}

}  // namespace rowdesk
