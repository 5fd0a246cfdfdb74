#include "data/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace rowdesk {
namespace {

constexpr int kMaxDigits = 18;

std::int64_t Pow10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian, astronomical
// years). Exact for any year an int can hold.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The civil date of a day count; exact for any day count a DateTime's days
// or an int32 can hold.
void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp + (mp < 10 ? 3 : -9));
  y = yoe + era * 400 + (m <= 2);
}

bool ReadInt(std::string_view& text, std::size_t digits, int& out) {
  if (text.size() < digits) return false;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  text.remove_prefix(digits);
  out = value;
  return true;
}

bool Expect(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

bool IsLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Takes " BC" (in any case) from the end of text; true when it was there.
bool TakeBeforeChrist(std::string_view& text) {
  if (text.size() < 3) return false;
  const std::string_view end = text.substr(text.size() - 3);
  if (end[0] != ' ' || (end[1] != 'B' && end[1] != 'b') || (end[2] != 'C' && end[2] != 'c')) {
    return false;
  }
  text.remove_suffix(3);
  return true;
}

// Reads "YYYY-MM-DD" from the front of text, a year of four to seven digits
// (one or later), as the day count of that day in the year given, or of
// the same day before Christ. False for a day the calendar does not have.
bool ReadCivilDate(std::string_view& text, bool beforeChrist, std::int64_t& days) {
  constexpr std::size_t kLeastYearDigits = 4;
  constexpr std::size_t kMostYearDigits = 7;
  std::size_t yearDigits = 0;
  while (yearDigits < text.size() && text[yearDigits] >= '0' && text[yearDigits] <= '9') {
    ++yearDigits;
  }
  int year = 0, m = 0, d = 0;
  if (yearDigits < kLeastYearDigits || yearDigits > kMostYearDigits ||
      !ReadInt(text, yearDigits, year) || !Expect(text, '-') || !ReadInt(text, 2, m) ||
      !Expect(text, '-') || !ReadInt(text, 2, d) || year < 1) {
    return false;
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const std::int64_t y = beforeChrist ? 1 - std::int64_t{year} : year;
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && IsLeapYear(y) ? 1 : 0)) {
    return false;
  }
  days = DaysFromCivil(y, m, d);
  return true;
}

// The text of a civil date without its era ("0044-03-15" for 44 BC too), and
// whether it is before Christ.
std::string CivilDateText(const Date& date, bool& beforeChrist) {
  int y = 0, m = 0, d = 0;
  date.ToYmd(y, m, d);
  beforeChrist = y <= 0;
  char buffer[48];  // room for any int in each field, so nothing is cut
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", beforeChrist ? 1 - y : y, m, d);
  return buffer;
}

// Parses "HH:MM[:SS[.f...]]" from the front of text.
bool ParseTimeOfDay(std::string_view& text, std::int64_t& micros) {
  int h = 0, mi = 0, s = 0;
  if (!ReadInt(text, 2, h) || !Expect(text, ':') || !ReadInt(text, 2, mi)) return false;
  std::int64_t fraction = 0;
  if (!text.empty() && text.front() == ':') {
    text.remove_prefix(1);
    if (!ReadInt(text, 2, s)) return false;
    if (!text.empty() && text.front() == '.') {
      text.remove_prefix(1);
      int digits = 0;
      while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        if (digits < 6) {
          fraction = fraction * 10 + (text.front() - '0');
          ++digits;
        }
        text.remove_prefix(1);
      }
      if (digits == 0) return false;
      while (digits++ < 6) fraction *= 10;
    }
  }
  if (h > 23 || mi > 59 || s > 59) return false;
  micros = ((h * 60LL + mi) * 60 + s) * 1000000 + fraction;
  return true;
}

std::string FormatTimeOfDay(std::int64_t micros) {
  const std::int64_t seconds = micros / 1000000;
  const std::int64_t fraction = micros % 1000000;
  char buffer[64];  // room for any int in each field, so nothing is cut
  if (fraction == 0) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  } else {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%06d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                  static_cast<int>(fraction));
  }
  return buffer;
}

constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The moment `micros` after the midnight of day `days`; false when an int64
// cannot hold it. The first day's midnight lies before the int64's first
// moment while some of its moments do not: they are counted from the next
// midnight.
bool MomentOf(std::int64_t days, std::int64_t micros, std::int64_t& moment) {
  std::int64_t midnight = 0;
  if (!__builtin_mul_overflow(days, kMicrosPerDay, &midnight)) {
    return !__builtin_add_overflow(midnight, micros, &moment);
  }
  std::int64_t rest = 0;
  return days < 0 && !__builtin_mul_overflow(days + 1, kMicrosPerDay, &midnight) &&
         !__builtin_sub_overflow(micros, kMicrosPerDay, &rest) &&
         !__builtin_add_overflow(midnight, rest, &moment);
}

}  // namespace

// ---- Decimal ----------------------------------------------------------------

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The mantissa's digits from the first non-zero one on, and how many of
  // all its digits stand after the point.
  std::string digits;
  std::int64_t scale = 0;
  bool seenPoint = false, seenDigit = false;
  while (!text.empty()) {
    const char c = text.front();
    if (c >= '0' && c <= '9') {
      seenDigit = true;
      if (!digits.empty() || c != '0') digits += c;
      if (seenPoint) ++scale;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
    text.remove_prefix(1);
  }
  if (!seenDigit) return std::nullopt;
  // The exponent is read whole, whatever its length; one that cannot fit a
  // Decimal is decided below without ever looping over it.
  std::int64_t exponent = 0;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    bool negativeExponent = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      negativeExponent = text.front() == '-';
      text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    constexpr std::int64_t kHuge = std::int64_t{1} << 40;  // far beyond any scale
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
      exponent = std::min(kHuge, exponent * 10 + (text.front() - '0'));
      text.remove_prefix(1);
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (!text.empty()) return std::nullopt;
  scale -= exponent;

  if (digits.empty()) {
    // Zero is zero at any exponent; it keeps the places that were written, up
    // to the most a Decimal holds.
    return Decimal{0, static_cast<int>(std::clamp<std::int64_t>(scale, 0, kMaxDigits))};
  }
  // Trailing zeros are not significant: 10000000000.00000000 has one digit
  // of its own, so whatever a Decimal writes reads back.
  const std::size_t significant = digits.find_last_not_of('0') + 1;
  if (significant > kMaxDigits) return std::nullopt;
  // Moved up by a power of ten, the value gains zeros; one that needs more
  // than 19 digits cannot fit.
  constexpr std::int64_t kMaxUnitDigits = std::numeric_limits<std::int64_t>::digits10 + 1;
  if (scale < 0) {
    if (static_cast<std::int64_t>(digits.size()) - scale > kMaxUnitDigits) return std::nullopt;
    digits.append(static_cast<std::size_t>(-scale), '0');
    scale = 0;
  }
  // Trailing zeros that the scale or the units cannot hold are dropped.
  while ((scale > kMaxDigits || static_cast<std::int64_t>(digits.size()) > kMaxUnitDigits) &&
         digits.size() > significant && scale > 0) {
    digits.pop_back();
    --scale;
  }
  if (scale > kMaxDigits) return std::nullopt;
  std::int64_t units = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), units);
  if (error != std::errc()) return std::nullopt;  // 19 digits beyond the largest units
  return Decimal{negative ? -units : units, static_cast<int>(scale)};
}

std::optional<Decimal> Decimal::Rescaled(int newScale) const {
  if (newScale == scale) return *this;
  if (newScale > scale) {
    std::int64_t result = units;
    for (int i = scale; i < newScale; ++i) {
      if (result > std::numeric_limits<std::int64_t>::max() / 10 ||
          result < std::numeric_limits<std::int64_t>::min() / 10) {
        return std::nullopt;
      }
      result *= 10;
    }
    return Decimal{result, newScale};
  }
  const std::int64_t divisor = Pow10(scale - newScale);
  std::int64_t quotient = units / divisor;
  const std::int64_t remainder = units % divisor;
  if (remainder * 2 >= divisor) ++quotient;
  if (remainder * 2 <= -divisor) --quotient;
  return Decimal{quotient, newScale};
}

std::string Decimal::ToString() const {
  const bool negative = units < 0;
  // Work on the magnitude as unsigned to cover INT64_MIN.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(units)
                                     : static_cast<std::uint64_t>(units);
  std::string digits = std::to_string(magnitude);
  if (scale > 0) {
    if (static_cast<int>(digits.size()) <= scale) {
      digits.insert(0, static_cast<std::size_t>(scale + 1) - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
  }
  if (negative) digits.insert(0, 1, '-');
  return digits;
}

double Decimal::ToDouble() const {
  // Through the text, so the nearest double is chosen.
  const std::string text = ToString();
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

int Compare(const Decimal& a, const Decimal& b) {
  if (a.scale == b.scale) return a.units < b.units ? -1 : (a.units > b.units ? 1 : 0);
  const int common = std::max(a.scale, b.scale);
  const auto ra = a.Rescaled(common);
  const auto rb = b.Rescaled(common);
  if (ra && rb) return ra->units < rb->units ? -1 : (ra->units > rb->units ? 1 : 0);
  const double da = a.ToDouble(), db = b.ToDouble();
  return da < db ? -1 : (da > db ? 1 : 0);
}

// ---- Dates and times ----------------------------------------------------------

Date Date::FromYmd(int year, int month, int day) {
  return Date{static_cast<std::int32_t>(DaysFromCivil(year, month, day))};
}

void Date::ToYmd(int& year, int& month, int& day) const {
  std::int64_t y = 0;
  CivilFromDays(days, y, month, day);
  year = static_cast<int>(y);  // within about 5.9 million years of 1970
}

std::optional<Date> Date::Parse(std::string_view text) {
  text = Trim(text);
  const bool beforeChrist = TakeBeforeChrist(text);
  std::int64_t days = 0;
  if (!ReadCivilDate(text, beforeChrist, days) || !text.empty() ||
      days < std::numeric_limits<std::int32_t>::min() ||
      days > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return Date{static_cast<std::int32_t>(days)};
}

std::string Date::ToString() const {
  bool beforeChrist = false;
  std::string text = CivilDateText(*this, beforeChrist);
  if (beforeChrist) text += " BC";
  return text;
}

std::optional<Time> Time::Parse(std::string_view text) {
  text = Trim(text);
  std::int64_t micros = 0;
  if (!ParseTimeOfDay(text, micros) || !text.empty()) return std::nullopt;
  return Time{micros};
}

std::string Time::ToString() const { return FormatTimeOfDay(micros); }

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  text = Trim(text);
  const bool beforeChrist = TakeBeforeChrist(text);
  std::int64_t days = 0;
  if (!ReadCivilDate(text, beforeChrist, days)) return std::nullopt;
  std::int64_t micros = 0;
  if (!text.empty()) {
    if (text.front() != ' ' && text.front() != 'T') return std::nullopt;
    text.remove_prefix(1);
    if (!ParseTimeOfDay(text, micros)) return std::nullopt;
    if (text == "Z") text.remove_prefix(1);
    if (!text.empty()) return std::nullopt;
  }
  std::int64_t moment = 0;
  if (!MomentOf(days, micros, moment)) return std::nullopt;
  return DateTime{moment};
}

std::optional<DateTime> DateTime::At(Date date, std::int64_t microsOfDay) {
  std::int64_t moment = 0;
  if (!MomentOf(date.days, microsOfDay, moment)) return std::nullopt;
  return DateTime{moment};
}

Date DateTime::DatePart() const {
  return Date{static_cast<std::int32_t>(FloorDiv(micros, kMicrosPerDay))};
}

Time DateTime::TimePart() const {
  const std::int64_t rest = micros % kMicrosPerDay;
  return Time{rest < 0 ? rest + kMicrosPerDay : rest};
}

std::string DateTime::ToString() const {
  bool beforeChrist = false;
  std::string text = CivilDateText(DatePart(), beforeChrist);
  text += ' ';
  text += TimePart().ToString();
  if (beforeChrist) text += " BC";
  return text;
}

// ---- Values -------------------------------------------------------------------

std::string ToText(const Value& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const {
      char buffer[32];
      const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
      return ec == std::errc() ? std::string(buffer, end) : std::string();
    }
    std::string operator()(const Decimal& d) const { return d.ToString(); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const Date& d) const { return d.ToString(); }
    std::string operator()(const Time& t) const { return t.ToString(); }
    std::string operator()(const DateTime& t) const { return t.ToString(); }
    std::string operator()(const Bytes& b) const {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string text;
      text.reserve(b.size() * 2);
      for (const std::uint8_t byte : b) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
      }
      return text;
    }
  };
  return std::visit(Visitor{}, v);
}

namespace {

// A rank that groups kinds which compare with each other.
int KindRank(const Value& v) {
  switch (v.index()) {
    case 0: return 0;                  // Null
    case 1: return 1;                  // bool
    case 2: case 3: case 4: return 2;  // numbers
    case 5: return 4;                  // text
    case 6: case 8: return 3;          // date, date-time
    case 7: return 3;                  // time
    default: return 5;                 // bytes
  }
}

template <typename T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareNumbers(const Value& a, const Value& b) {
  if (a.index() == b.index()) {
    if (const auto* x = std::get_if<std::int64_t>(&a)) return Order(*x, std::get<std::int64_t>(b));
    if (const auto* x = std::get_if<double>(&a)) return Order(*x, std::get<double>(b));
    return Compare(std::get<Decimal>(a), std::get<Decimal>(b));
  }
  // Mixed kinds: an integer and a decimal compare exactly, anything with a double as doubles.
  auto asDecimal = [](const Value& v) -> std::optional<Decimal> {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return Decimal{*i, 0};
    if (const auto* d = std::get_if<Decimal>(&v)) return *d;
    return std::nullopt;
  };
  const auto da = asDecimal(a), db = asDecimal(b);
  if (da && db) return Compare(*da, *db);
  auto asDouble = [](const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<Decimal>(&v)) return d->ToDouble();
    return std::get<double>(v);
  };
  return Order(asDouble(a), asDouble(b));
}

// The day and the time within it that order dates, times and date-times
// among each other: a date is its midnight, a time its moment on 1970-01-01.
// Never out of range, however far the dates.
std::pair<std::int64_t, std::int64_t> TemporalOrder(const Value& v) {
  if (const auto* d = std::get_if<Date>(&v)) return {d->days, 0};
  const auto* t = std::get_if<Time>(&v);
  const DateTime moment = t != nullptr ? DateTime{t->micros} : std::get<DateTime>(v);
  return {moment.DatePart().days, moment.TimePart().micros};
}

}  // namespace

std::size_t PrefixLength(std::string_view data, std::size_t maxBytes, bool text) {
  if (data.size() <= maxBytes) return data.size();
  std::size_t end = maxBytes;
  if (text) {
    while (end > 0 && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80) --end;
  }
  return end;
}

Value ValuePrefix(const Value& value, std::size_t maxBytes) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return Value{text->substr(0, PrefixLength(*text, maxBytes, true))};
  }
  if (const auto* bytes = std::get_if<Bytes>(&value)) {
    const auto kept = static_cast<std::ptrdiff_t>(std::min(bytes->size(), maxBytes));
    return Value{Bytes(bytes->begin(), bytes->begin() + kept)};
  }
  return value;
}

int CompareValues(const Value& a, const Value& b) {
  const int ra = KindRank(a), rb = KindRank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 0: return 0;
    case 1: return Order(std::get<bool>(a), std::get<bool>(b));
    case 2: return CompareNumbers(a, b);
    case 3: return Order(TemporalOrder(a), TemporalOrder(b));
    case 4: return Order(std::get<std::string>(a), std::get<std::string>(b));
    default: return Order(std::get<Bytes>(a), std::get<Bytes>(b));
  }
}

}  // namespace rowdesk
