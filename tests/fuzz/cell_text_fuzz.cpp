// The text a cell shows for a value, for every kind of value the input can
// be read as, every editor kind a field takes, with and without attached
// files, in a few locales. What the text must say is checked where the rule
// is exact: Null shows nothing, images and binary data their marks, a
// memo no more than its first line, integers and text as stored, decimals
// every digit, amounts of money two decimals, dates outside the locale's
// years their exact text, and attached files the names they pack.
#include <QLocale>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/attachments.h"
#include "data/field.h"
#include "data/value.h"
#include "grid/cell_text.h"
#include "grid/date_time_text.h"
#include "grid/editor_kind.h"
#include "tests/fuzz/fuzz_check.h"

namespace rowdesk::fuzz {
namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;

// Locales that differ in what the cells show: the decimal point, the minus
// sign, the digits (Arabic-Indic in Egypt) and the date formats.
const std::vector<QLocale>& Locales() {
  static const std::vector<QLocale> locales = {
      QLocale::c(), QLocale(QStringLiteral("de_DE")), QLocale(QStringLiteral("zh_CN")),
      QLocale(QStringLiteral("fr_FR")), QLocale(QStringLiteral("ar_EG"))};
  return locales;
}

// Whether numbers written in the locale are checked by reading them back:
// the locales whose digits are the ASCII ones.
bool ReadsNumbersBack(const QLocale& locale) { return locale.zeroDigit() == QStringLiteral("0"); }

constexpr EditorKind kKinds[] = {EditorKind::MaskEditor,     EditorKind::LookupComboEditor,
                                 EditorKind::CurrencyEditor, EditorKind::CheckBoxEditor,
                                 EditorKind::DateEditor,     EditorKind::TimeEditor,
                                 EditorKind::MemoEditor,     EditorKind::ImageEditor,
                                 EditorKind::BlobEditor,     EditorKind::LongTextEditor};

// Fields of the types whose editors differ, one of them of attached files.
const std::vector<std::unique_ptr<Field>>& Fields() {
  static const std::vector<std::unique_ptr<Field>> fields = [] {
    std::vector<std::unique_ptr<Field>> list;
    const auto add = [&](FieldType type, bool currency = false, bool attachments = false) {
      auto field = std::make_unique<Field>(nullptr, 0, "f", type, 0);
      field->SetCurrency(currency);
      field->SetAttachments(attachments);
      list.push_back(std::move(field));
    };
    add(FieldType::ftWideString);
    add(FieldType::ftInteger);
    add(FieldType::ftFloat);
    add(FieldType::ftBCD);
    add(FieldType::ftBCD, true);
    add(FieldType::ftBoolean);
    add(FieldType::ftDate);
    add(FieldType::ftTime);
    add(FieldType::ftDateTime);
    add(FieldType::ftWideMemo);
    add(FieldType::ftGraphic);
    add(FieldType::ftBlob);
    add(FieldType::ftBlob, false, true);
    return list;
  }();
  return fields;
}

std::string Std(const QString& text) { return text.toStdString(); }

// The text back in C's terms: the locale's minus sign and decimal point
// replaced by '-' and '.'.
QString InCTerms(QString text, const QLocale& locale) {
  if (text.startsWith(locale.negativeSign())) {
    text.replace(0, locale.negativeSign().size(), QStringLiteral("-"));
  }
  return text.replace(locale.decimalPoint(), QStringLiteral("."));
}

// Whether `shown` reads back in the locale as a number within `tolerance` of `number`.
bool ReadsBackNear(const QString& shown, const QLocale& locale, double number, double tolerance) {
  bool ok = false;
  const double back = locale.toDouble(shown, &ok);
  return ok && std::fabs(back - number) <= tolerance;
}

void CheckNumberText(const Value& value, const QString& shown, bool currency,
                     const QLocale& locale) {
  const std::string text = Std(shown);
  std::optional<Decimal> exact;
  if (const auto* decimal = std::get_if<Decimal>(&value)) {
    exact = currency ? decimal->Rescaled(2) : std::optional<Decimal>(*decimal);
  }
  if (const auto* integer = std::get_if<std::int64_t>(&value); integer != nullptr && currency) {
    exact = Decimal{*integer, 0}.Rescaled(2);
  }
  if (exact) {
    // Every digit of the decimal, with the locale's decimal point and minus sign.
    const std::string written = Std(InCTerms(shown, locale));
    ROWDESK_FUZZ_CHECK(written == exact->ToString(), "[%s] shows as [%s] in %s",
                       exact->ToString().c_str(), text.c_str(), Std(locale.name()).c_str());
    return;
  }
  const auto* real = std::get_if<double>(&value);
  if (real == nullptr || !std::isfinite(*real) || !ReadsNumbersBack(locale)) return;
  if (currency) {
    const double tolerance = 0.005 + std::fabs(*real) * 1e-15;
    ROWDESK_FUZZ_CHECK(ReadsBackNear(shown, locale, *real, tolerance),
                       "%.17g shows as the amount [%s] in %s", *real, text.c_str(),
                       Std(locale.name()).c_str());
    const qsizetype point = shown.lastIndexOf(locale.decimalPoint());
    ROWDESK_FUZZ_CHECK(point >= 0 && shown.size() - point - locale.decimalPoint().size() == 2,
                       "the amount [%s] has not two decimals", text.c_str());
    return;
  }
  // Fifteen significant digits.
  const double tolerance = std::fmax(std::fabs(*real), std::numeric_limits<double>::min()) * 1e-14;
  ROWDESK_FUZZ_CHECK(ReadsBackNear(shown, locale, *real, tolerance), "%.17g shows as [%s] in %s",
                     *real, text.c_str(), Std(locale.name()).c_str());
  ROWDESK_FUZZ_CHECK(!shown.contains(locale.groupSeparator()) || locale.groupSeparator().isEmpty(),
                     "%.17g shows digit groups [%s]", *real, text.c_str());
}

void CheckText(const Value& value, EditorKind kind, bool attachments, const QLocale& locale) {
  const QString shown = CellDisplayText(value, kind, attachments, locale);
  const std::string text = Std(shown);
  ROWDESK_FUZZ_CHECK(CellDisplayText(value, kind, attachments, locale) == shown,
                     "[%s] shows differently the second time", text.c_str());
  if (IsNull(value)) {
    ROWDESK_FUZZ_CHECK(shown.isEmpty(), "Null shows as [%s]", text.c_str());
    return;
  }
  if (kind == EditorKind::ImageEditor) {
    ROWDESK_FUZZ_CHECK(shown == QStringLiteral("(GRAPHIC)"), "an image shows as [%s]",
                       text.c_str());
    return;
  }
  if (kind == EditorKind::BlobEditor) {
    const auto* bytes = std::get_if<Bytes>(&value);
    const std::optional<std::vector<Attachment>> files =
        bytes != nullptr && attachments ? UnpackAttachments(*bytes) : std::nullopt;
    if (!files) {
      ROWDESK_FUZZ_CHECK(shown == QStringLiteral("(BLOB)"), "binary data shows as [%s]",
                         text.c_str());
      return;
    }
    std::string names;
    for (std::size_t i = 0; i < files->size(); ++i) {
      if (i > 0) names += ", ";
      names += (*files)[i].name;
    }
    ROWDESK_FUZZ_CHECK(
        shown == QString::fromUtf8(names.data(), static_cast<qsizetype>(names.size())),
        "attached files show as [%s]", text.c_str());
    return;
  }
  const bool currency = kind == EditorKind::CurrencyEditor;
  if (const auto* stored = std::get_if<std::string>(&value); stored != nullptr && !currency) {
    const QString whole = QString::fromUtf8(stored->data(), static_cast<qsizetype>(stored->size()));
    if (kind == EditorKind::MemoEditor) {
      ROWDESK_FUZZ_CHECK(!shown.contains(QLatin1Char('\n')) && !shown.contains(QLatin1Char('\r')),
                         "a memo shows more than a line: [%s]", text.c_str());
      ROWDESK_FUZZ_CHECK(shown == whole || stored->find_first_of("\r\n") != std::string::npos,
                         "a memo of one line shows as [%s]", text.c_str());
    } else {
      ROWDESK_FUZZ_CHECK(shown == whole, "text shows as [%s]", text.c_str());
    }
    return;
  }
  if (const auto* flag = std::get_if<bool>(&value); flag != nullptr && !currency) {
    ROWDESK_FUZZ_CHECK(shown == (*flag ? QStringLiteral("True") : QStringLiteral("False")),
                       "a truth value shows as [%s]", text.c_str());
    return;
  }
  if (const auto* integer = std::get_if<std::int64_t>(&value); integer != nullptr && !currency) {
    ROWDESK_FUZZ_CHECK(shown == QString::number(*integer), "%lld shows as [%s]",
                       static_cast<long long>(*integer), text.c_str());
    return;
  }
  if (currency) {
    if (std::holds_alternative<Decimal>(value) || std::holds_alternative<std::int64_t>(value) ||
        std::holds_alternative<double>(value)) {
      CheckNumberText(value, shown, true, locale);
    }
    return;
  }
  if (std::holds_alternative<Decimal>(value) || std::holds_alternative<double>(value)) {
    CheckNumberText(value, shown, false, locale);
    return;
  }
  if (const auto* date = std::get_if<Date>(&value)) {
    if (!LocaleShowsDate(*date)) {
      ROWDESK_FUZZ_CHECK(text == date->ToString(), "[%s] shows as [%s]", date->ToString().c_str(),
                         text.c_str());
    } else {
      ROWDESK_FUZZ_CHECK(!shown.isEmpty(), "[%s] shows nothing", date->ToString().c_str());
    }
    return;
  }
  if (const auto* stamp = std::get_if<DateTime>(&value)) {
    if (!LocaleShowsDate(stamp->DatePart())) {
      ROWDESK_FUZZ_CHECK(text == stamp->ToString(), "[%s] shows as [%s]", stamp->ToString().c_str(),
                         text.c_str());
    } else {
      ROWDESK_FUZZ_CHECK(!shown.isEmpty(), "[%s] shows nothing", stamp->ToString().c_str());
    }
    return;
  }
  if (const auto* time = std::get_if<Time>(&value)) {
    ROWDESK_FUZZ_CHECK(!shown.isEmpty(), "[%s] shows nothing", time->ToString().c_str());
    return;
  }
  if (std::holds_alternative<Bytes>(value)) {
    ROWDESK_FUZZ_CHECK(shown == QStringLiteral("(BLOB)"), "binary data shows as [%s]",
                       text.c_str());
  }
}

void CheckValue(const Value& value) {
  const std::optional<bool> checked = CellCheckState(value);
  ROWDESK_FUZZ_CHECK(checked.has_value() == (std::holds_alternative<bool>(value) ||
                                             std::holds_alternative<std::int64_t>(value)),
                     "the check state of [%s]", ToText(value).c_str());
  for (const QLocale& locale : Locales()) {
    for (const EditorKind kind : kKinds) {
      CheckText(value, kind, false, locale);
      if (kind == EditorKind::BlobEditor) CheckText(value, kind, true, locale);
    }
    // A field's cells show what its editor kind shows.
    for (const auto& field : Fields()) {
      const QString byField = CellDisplayText(value, *field, locale);
      const QString byKind =
          CellDisplayText(value, DefaultEditorKind(field.get()), field->Attachments(), locale);
      ROWDESK_FUZZ_CHECK(byField == byKind, "[%s] shows as [%s] by its field, [%s] by its kind",
                         ToText(value).c_str(), Std(byField).c_str(), Std(byKind).c_str());
    }
  }
}

// The first bytes of the input as a T, zeros past its end.
template <class T>
T Raw(std::string_view bytes) {
  unsigned char buffer[sizeof(T)] = {};
  std::memcpy(buffer, bytes.data(), std::min(bytes.size(), sizeof(T)));
  T number;
  std::memcpy(&number, buffer, sizeof(T));
  return number;
}

// Every value the input reads as: its text and bytes, the number, decimal,
// date, time or moment it writes, and its first bytes taken as a number, a
// decimal, a day and a moment of that day.
std::vector<Value> ValuesOf(std::string_view bytes) {
  std::vector<Value> values{Value{}, Value{std::string(bytes)},
                            Value{Bytes(bytes.begin(), bytes.end())}};
  if (const auto decimal = Decimal::Parse(bytes)) values.emplace_back(*decimal);
  if (const auto date = Date::Parse(bytes)) values.emplace_back(*date);
  if (const auto time = Time::Parse(bytes)) values.emplace_back(*time);
  if (const auto stamp = DateTime::Parse(bytes)) values.emplace_back(*stamp);
  const char* end = bytes.data() + bytes.size();
  double real = 0;
  if (const auto [at, error] = std::from_chars(bytes.data(), end, real);
      error == std::errc() && at == end) {
    values.emplace_back(real);
  }
  std::int64_t integer = 0;
  if (const auto [at, error] = std::from_chars(bytes.data(), end, integer);
      error == std::errc() && at == end) {
    values.emplace_back(integer);
  }
  const std::int64_t raw = Raw<std::int64_t>(bytes);
  values.emplace_back(raw);
  values.emplace_back(Raw<double>(bytes));
  values.emplace_back(raw != 0);
  const int scale = bytes.size() > 8 ? static_cast<unsigned char>(bytes[8]) % 19 : 2;
  values.emplace_back(Decimal{raw, scale});
  const Date day{Raw<std::int32_t>(bytes)};
  values.emplace_back(day);
  const std::int64_t microsOfDay = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(raw) % static_cast<std::uint64_t>(kMicrosPerDay));
  values.emplace_back(Time{microsOfDay});
  if (const auto moment = DateTime::At(day, microsOfDay)) values.emplace_back(*moment);
  return values;
}

}  // namespace
}  // namespace rowdesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rowdesk;
  for (const Value& value : fuzz::ValuesOf(fuzz::InputText(data, size))) fuzz::CheckValue(value);
  return 0;
}
