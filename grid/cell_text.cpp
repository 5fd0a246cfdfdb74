/*
 * Turns stored values into what a cell shows. The editor kind settles memo, blob, image and
 * currency first. After that, the value's alternative picks the format. Texts that need no locale
 * return before the locale is copied with grouping turned off. Check state and alignment are small
 * separate mappings.
 */
#include "grid/cell_text.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "data/attachments.h"
#include "data/field.h"
#include "grid/date_time_text.h"

namespace rowdesk {

namespace {

// Date.days counts days from 1970-01-01, so days = -1 gives 1969-12-31.
QDate ToQDate(const Date& date) { return QDate(1970, 1, 1).addDays(date.days); }

QTime ToQTime(const Time& time) {
  // Microseconds are cut to whole milliseconds, the most QTime holds: 1 500 999 µs becomes
  // 00:00:01.500.
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time.micros / 1000));
}

// A decimal's text with the locale's decimal point and minus sign, keeping
// every digit of its scale.
QString DecimalText(const Decimal& decimal, const QLocale& locale) {
  QString text = QString::fromStdString(decimal.ToString());
  text.replace(QLatin1Char('.'), locale.decimalPoint());
  // Only a leading minus is swapped, so no digit is touched. For example, "-12.50" under a locale
  // with a decimal comma becomes "-12,50".
  if (text.startsWith(QLatin1Char('-'))) text.replace(0, 1, locale.negativeSign());
  return text;
}

// A number as an amount of money: two decimals, exact for decimals.
QString CurrencyText(const Value& value, const QLocale& locale) {
  std::optional<Decimal> decimal;
  if (const auto* d = std::get_if<Decimal>(&value)) decimal = d->Rescaled(2);
  // An integer becomes a decimal of scale 0 and is then rescaled, so 7 shows exactly as "7.00"
  // instead of passing through a double.
  if (const auto* i = std::get_if<std::int64_t>(&value)) decimal = Decimal{*i, 0}.Rescaled(2);
  if (decimal) return DecimalText(*decimal, locale);
  if (const auto* real = std::get_if<double>(&value)) return locale.toString(*real, 'f', 2);
  // A Decimal reaches this line only when the rescale left `decimal` empty; it then falls back to
  // a two-place text of its double.
  if (const auto* d = std::get_if<Decimal>(&value)) return locale.toString(d->ToDouble(), 'f', 2);
  // Any other value falls back to the locale-free ToText.
  return QString::fromStdString(ToText(value));
}

QString FirstLine(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  // When there is no line break, npos is larger than any size, so min keeps the whole text.
  // "ab\r\ncd" gives "ab".
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(end, text.size())));
}

}  // namespace

std::size_t CellShownBytes(const Field& field) {
  // SIZE_MAX sets no cut at all.
  return field.Attachments() ? SIZE_MAX : kCellShownBytes;
}

QString CellDisplayText(const Value& value, const Field& field, const QLocale& locale) {
  // Null returns before the field's editor kind is looked up.
  if (IsNull(value)) return {};
  return CellDisplayText(value, DefaultEditorKind(&field), field.Attachments(), locale);
}

QString CellDisplayText(const Value& value, EditorKind kind, bool attachments,
                        const QLocale& locale) {
  if (IsNull(value)) return {};
  switch (kind) {
    case EditorKind::MemoEditor:
      if (const auto* text = std::get_if<std::string>(&value)) return FirstLine(*text);
      // A memo editor holding anything but text breaks out to the general rules below.
      break;
    case EditorKind::BlobEditor:
      if (const auto* bytes = std::get_if<Bytes>(&value); bytes != nullptr && attachments) {
        if (const std::optional<std::string> names = AttachmentNames(*bytes)) {
          return QString::fromUtf8(names->data(), static_cast<qsizetype>(names->size()));
        }
      }
      // Every value under a blob editor that did not yield attachment names shows "(BLOB)", text
      // included.
      return QStringLiteral("(BLOB)");
    case EditorKind::ImageEditor:
      return QStringLiteral("(GRAPHIC)");
    default:
      break;
  }
  // For currency, integers must get two decimals in CurrencyText, so the plain bool, integer and
  // text cases are skipped.
  if (kind != EditorKind::CurrencyEditor) {
    // Texts that need no locale first: the locale below is a copy.
    if (const auto* flag = std::get_if<bool>(&value)) {
      return *flag ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return QString::number(*integer);
    if (const auto* text = std::get_if<std::string>(&value)) {
      return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
    }
  }

  QLocale numbers = locale;
  // With grouping off, 12345.6 shows as "12345.6" and not "12,345.6".
  numbers.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  if (kind == EditorKind::CurrencyEditor) return CurrencyText(value, numbers);
  // Fifteen significant digits show 0.1 as "0.1" and not as its longer binary expansion.
  if (const auto* real = std::get_if<double>(&value)) return numbers.toString(*real, 'g', 15);
  if (const auto* decimal = std::get_if<Decimal>(&value)) return DecimalText(*decimal, numbers);
  // Dates outside the years 1 to 9999 show their exact text: the locale's
  // short formats would give them a two-digit year or a minus sign.
  if (const auto* date = std::get_if<Date>(&value)) {
    if (!LocaleShowsDate(*date)) return QString::fromStdString(date->ToString());
    return numbers.toString(ToQDate(*date), QLocale::ShortFormat);
  }
  if (const auto* time = std::get_if<Time>(&value)) {
    return numbers.toString(ToQTime(*time), QLocale::ShortFormat);
  }
  if (const auto* stamp = std::get_if<DateTime>(&value)) {
    if (!LocaleShowsDate(stamp->DatePart())) return QString::fromStdString(stamp->ToString());
    const QDateTime moment(ToQDate(stamp->DatePart()), ToQTime(stamp->TimePart()));
    return numbers.toString(moment, QLocale::ShortFormat);
  }
  // Bytes under any other editor still show "(BLOB)" and never their contents.
  if (std::holds_alternative<Bytes>(value)) return QStringLiteral("(BLOB)");
  return QString::fromStdString(ToText(value));
}

std::optional<bool> CellCheckState(const Value& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  // Any nonzero integer is checked, -1 included; only 0 is unchecked.
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number != 0;
  return std::nullopt;
}

Qt::Alignment CellTextAlignment(const Field* field) {
  if (field == nullptr) return Qt::AlignLeft | Qt::AlignVCenter;
  switch (field->Alignment()) {
    case Alignment::taRightJustify:
      return Qt::AlignRight | Qt::AlignVCenter;
    case Alignment::taCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case Alignment::taLeftJustify:
      // taLeftJustify breaks to the shared left alignment after the switch. That line also covers
      // any value the cases do not name.
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace rowdesk
