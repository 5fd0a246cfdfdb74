/*
 * Converts between field values and the locale text that cell editors show and read. Reading trims
 * the text and strips any currency symbol. LocaleNumberReader and ToCNotation then rewrite the
 * locale text in plain C notation, which std::from_chars or Decimal::Parse reads, depending on the
 * field's NumberKind. Showing goes the other way, through a QLocale without grouping and
 * DecimalEditText. Every reading failure raises ConvertError through RaiseNotValid or
 * RaiseOutOfRange, naming the text as typed.
 */
#include "grid/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "data/exception.h"
#include "data/field.h"
#include "data/field_type.h"

namespace rowdesk {

namespace {

// Picks the parser for a field type and the words of its error message.
enum class NumberKind { Integer, Float, Decimal };

// Any type not listed, number or not, is read as Integer.
NumberKind KindOf(FieldType type) {
  switch (type) {
    case FieldType::ftFloat:
      return NumberKind::Float;
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
    case FieldType::ftCurrency:
      return NumberKind::Decimal;
    default:
      return NumberKind::Integer;
  }
}

struct IntegerRange {
  std::int64_t min;
  std::int64_t max;
};

// Bounds checked after reading into int64; unlisted types, ftLargeint among them, get the whole
// int64 range, where from_chars overflow reports the error instead.
IntegerRange RangeOf(FieldType type) {
  switch (type) {
    case FieldType::ftSmallint:
      return {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};
    case FieldType::ftWord:
      return {0, std::numeric_limits<std::uint16_t>::max()};
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
      return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    default:
      return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  }
}

// Decimal falls out of the switch to the final return, so every kind yields a string.
const char* KindWords(NumberKind kind) {
  switch (kind) {
    case NumberKind::Integer:
      return "integer";
    case NumberKind::Float:
      return "floating point";
    case NumberKind::Decimal:
      break;
  }
  return "BCD";
}

[[noreturn]] void RaiseNotValid(const QString& text, NumberKind kind) {
  throw ConvertError("'" + text.toStdString() + "' is not a valid " + KindWords(kind) + " value");
}

[[noreturn]] void RaiseOutOfRange(const QString& text, std::string range = {}) {
  std::string message = "'" + text.toStdString() + "' is out of range";
  if (!range.empty()) message += " (" + range + ")";
  throw ConvertError(message);
}

// Reads characters of a number written in a locale, one at a time.
class LocaleNumberReader {
 public:
  // A local zero is kept only when it is one UTF-16 unit other than ASCII '0', so Digit can accept
  // that locale's digits beside the ASCII ones.
  LocaleNumberReader(const QString& text, const QLocale& locale) : text_(text), locale_(locale) {
    const QString zero = locale.zeroDigit();
    if (zero.size() == 1 && zero.at(0) != QLatin1Char('0')) localZero_ = zero.at(0).unicode();
    const QString group = locale.groupSeparator();
    groupIsSpace_ = group.size() == 1 && group.at(0).isSpace();
  }

  bool AtEnd() const { return pos_ >= text_.size(); }

  // The next character's digit value, consuming it; -1 when it is no digit.
  int Digit() {
    if (AtEnd()) return -1;
    const char16_t c = text_.at(pos_).unicode();
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    // Local digits are taken as ten consecutive codes from the zero: with zero at code z, z + 3
    // reads as 3.
    if (localZero_ != 0 && c >= localZero_ && c <= localZero_ + 9) digit = c - localZero_;
    if (digit >= 0) ++pos_;
    return digit;
  }

  // Consumes `symbol` when the text continues with it.
  bool Take(const QString& symbol) {
    // An empty symbol never matches, so a locale lacking, say, a positive sign cannot make a Take
    // succeed without consuming anything and stall ToCNotation's loop.
    if (symbol.isEmpty() || !QStringView(text_).mid(pos_).startsWith(symbol)) return false;
    pos_ += symbol.size();
    return true;
  }
  bool Take(QLatin1Char c) { return Take(QString(c)); }

  // A minus sign gives '-', a plus sign '+', anything else nothing.
  char Sign() {
    // The locale's sign is tried before the ASCII one.
    if (Take(locale_.negativeSign()) || Take(QLatin1Char('-'))) return '-';
    if (Take(locale_.positiveSign()) || Take(QLatin1Char('+'))) return '+';
    return 0;
  }
  bool DecimalPoint() { return Take(locale_.decimalPoint()); }
  bool GroupSeparator() {
    if (Take(locale_.groupSeparator())) return true;
    // Where the locale groups with a space, any space the user types will do.
    if (groupIsSpace_ && !AtEnd() && text_.at(pos_).isSpace()) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Exponent() {
    return Take(locale_.exponential()) || Take(QLatin1Char('e')) || Take(QLatin1Char('E'));
  }

 private:
  // Held by reference: the reader must not outlive the text and locale it was given.
  const QString& text_;
  const QLocale& locale_;
  qsizetype pos_ = 0;
  char16_t localZero_ = 0;
  bool groupIsSpace_ = false;
};

// The number in `text`, written in the locale, in C notation ("-1234.5e3");
// nullopt when the text is no number. Group separators are dropped once
// they are seen to stand between groups of three digits.
std::optional<std::string> ToCNotation(const QString& text, const QLocale& locale) {
  LocaleNumberReader reader(text, locale);
  std::string out;
  // A leading plus sign is consumed but written as nothing.
  if (reader.Sign() == '-') out += '-';

  int integerDigits = 0;
  int fractionDigits = 0;
  int groupDigits = -1;  // digits since the last group separator; -1: none seen yet
  bool point = false;
  bool exponent = false;
  while (!reader.AtEnd()) {
    if (const int digit = reader.Digit(); digit >= 0) {
      out += static_cast<char>('0' + digit);
      if (point) {
        ++fractionDigits;
      } else {
        ++integerDigits;
        // Only digits before the point count toward groups.
        if (groupDigits >= 0) ++groupDigits;
      }
    } else if (!point && reader.DecimalPoint()) {
      // A point after grouping needs exactly three digits since the last separator: "1,234.5"
      // passes, "1,23.5" gives nullopt.
      if (groupDigits >= 0 && groupDigits != 3) return std::nullopt;
      point = true;
      out += '.';
    } else if (!point && reader.GroupSeparator()) {
      // A separator needs digits before it, and each later group exactly three: ",123" and
      // "1,23,456" fail.
      if (integerDigits == 0 || (groupDigits >= 0 && groupDigits != 3)) return std::nullopt;
      // The first group holds one to three digits: "1234,567" fails. After the point no separator
      // is looked for, so one there ends in nullopt.
      if (groupDigits < 0 && integerDigits > 3) return std::nullopt;
      groupDigits = 0;
    } else if (reader.Exponent()) {
      // The exponent's digits are read after the loop; the reader stands just past the marker.
      exponent = true;
      break;
    } else {
      return std::nullopt;
    }
  }
  // Signs, separators or a point alone, such as "-" or ".", hold no digit and are refused.
  if (integerDigits + fractionDigits == 0) return std::nullopt;
  // The last group must be complete too: "12,34" fails.
  if (!point && groupDigits >= 0 && groupDigits != 3) return std::nullopt;

  if (exponent) {
    out += 'e';
    // An exponent's plus sign is consumed and dropped.
    if (reader.Sign() == '-') out += '-';
    int exponentDigits = 0;
    for (int digit = reader.Digit(); digit >= 0; digit = reader.Digit()) {
      out += static_cast<char>('0' + digit);
      ++exponentDigits;
    }
    // At least one exponent digit and nothing after it: "1e" and "1e5x" give nullopt.
    if (exponentDigits == 0 || !reader.AtEnd()) return std::nullopt;
  }
  return out;
}

// The text without a currency symbol or code before or after the number.
QString WithoutCurrencySymbol(QString text, const QLocale& locale) {
  // The ISO code is tried before the symbol, each removed once from the start or else the end,
  // with trimming after each, so a code and a symbol separated by spaces can both go.
  for (const QLocale::CurrencySymbolFormat format :
       {QLocale::CurrencyIsoCode, QLocale::CurrencySymbol}) {
    const QString symbol = locale.currencySymbol(format);
    if (symbol.isEmpty()) continue;
    if (text.startsWith(symbol)) {
      text.remove(0, symbol.size());
    } else if (text.endsWith(symbol)) {
      text.chop(symbol.size());
    }
    text = text.trimmed();
  }
  return text;
}

// A decimal's text with the locale's decimal point and minus sign.
QString DecimalEditText(const Decimal& decimal, const QLocale& locale) {
  // Only '.' and a leading '-' of the Decimal's text are swapped for the locale's symbols.
  QString text = QString::fromStdString(decimal.ToString());
  text.replace(QLatin1Char('.'), locale.decimalPoint());
  if (text.startsWith(QLatin1Char('-'))) text.replace(0, 1, locale.negativeSign());
  return text;
}

// `text` with at least two digits after the locale's decimal point.
QString WithTwoDecimals(QString text, const QLocale& locale) {
  const QString point = locale.decimalPoint();
  const qsizetype at = text.indexOf(point);
  // No point at all gets one and two zeros: "12" becomes "12.00" where the point is '.'.
  if (at < 0) return text + point + QStringLiteral("00");
  const qsizetype decimals = text.size() - at - point.size();
  // One decimal is padded, "12.5" to "12.50"; two or more are kept as they are.
  if (decimals < 2) text += QString(2 - decimals, QLatin1Char('0'));
  return text;
}

}  // namespace

bool IsNumberField(const Field& field) { return IsNumericType(field.DataType()); }

QString NumberEditText(const Value& value, const QLocale& locale, bool currency) {
  // A copy of the locale with grouping off, so the shown text carries no separators that reading
  // would have to check.
  QLocale numbers = locale;
  numbers.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  // QString::number writes ASCII digits and '-', which the reader always accepts.
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return QString::number(*integer);
  if (const auto* real = std::get_if<double>(&value)) {
    // Shortest digits that read back as the same double; 'g' may use an exponent, which
    // floating-point fields accept.
    if (!currency) return numbers.toString(*real, 'g', QLocale::FloatingPointShortest);
    // Fixed notation, so the two-decimal padding applies to a plain number.
    return WithTwoDecimals(numbers.toString(*real, 'f', QLocale::FloatingPointShortest), numbers);
  }
  if (const auto* decimal = std::get_if<Decimal>(&value)) {
    // A currency decimal with fewer than two decimals is rescaled to two; when Rescaled gives
    // nullopt, the decimal shows as it is.
    if (currency && decimal->scale < 2) {
      if (const std::optional<Decimal> cents = decimal->Rescaled(2)) {
        return DecimalEditText(*cents, numbers);
      }
    }
    return DecimalEditText(*decimal, numbers);
  }
  // Any other value, Null included, shows as empty text, which reads back as Null.
  return {};
}

Value ParseNumberText(const QString& text, const Field& field, const QLocale& locale,
                      bool currency) {
  QString number = text.trimmed();
  if (currency) number = WithoutCurrencySymbol(number, locale);
  // Blank text, or a currency symbol alone, gives Null rather than an error.
  if (number.isEmpty()) return Value{};

  const NumberKind kind = KindOf(field.DataType());
  const std::optional<std::string> c = ToCNotation(number, locale);
  // Errors name the text as typed, not the trimmed or stripped form.
  if (!c) RaiseNotValid(text, kind);
  const char* first = c->data();
  const char* last = c->data() + c->size();

  switch (kind) {
    case NumberKind::Integer: {
      // A point or exponent is refused for integer fields, even in "1.0" or "1e3".
      if (c->find_first_of(".e") != std::string::npos) RaiseNotValid(text, kind);
      const IntegerRange range = RangeOf(field.DataType());
      const std::string rangeText = std::to_string(range.min) + " to " + std::to_string(range.max);
      std::int64_t result = 0;
      const auto [end, error] = std::from_chars(first, last, result);
      // An int64 overflow still reports the field's range, which for ftLargeint is the int64
      // range.
      if (error == std::errc::result_out_of_range) RaiseOutOfRange(text, rangeText);
      if (error != std::errc() || end != last) RaiseNotValid(text, kind);
      // Parsed but outside the type: "70000" in an ftSmallint field passes from_chars and fails
      // here.
      if (result < range.min || result > range.max) RaiseOutOfRange(text, rangeText);
      return Value{result};
    }
    case NumberKind::Float: {
      double result = 0;
      const auto [end, error] = std::from_chars(first, last, result);
      // Overflow counts as out of range, whether from_chars reports it or the result is not
      // finite: "1e999".
      if (error == std::errc::result_out_of_range ||
          (error == std::errc() && !std::isfinite(result))) {
        RaiseOutOfRange(text);
      }
      if (error != std::errc() || end != last) RaiseNotValid(text, kind);
      return Value{result};
    }
    case NumberKind::Decimal:
      break;
  }
  // The text is a well-formed number by now: one that Decimal cannot hold
  // has too many digits, and so has one that does not fit the field's scale.
  std::optional<Decimal> result = Decimal::Parse(*c);
  if (!result) RaiseOutOfRange(text);
  // Without a declared precision the parsed scale is kept; with one, a nullopt from Rescaled means
  // the value does not fit the field.
  if (field.Precision() > 0) {
    result = result->Rescaled(field.Scale());
    if (!result) RaiseOutOfRange(text);
  }
  return Value{*result};
}

}  // namespace rowdesk
