// The cell editors' number reader, in a few locales and for every number
// field type. A value it reads, shown again by the editors' own number text,
// reads back as the same value; so does a decimal or a double written in C.
#include <QLocale>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/exception.h"
#include "data/field.h"
#include "data/value.h"
#include "grid/number_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace rowdesk::fuzz {
namespace {

// Locales that differ where the reader looks: the decimal point, the group
// separator (a space in French), and the digits (Arabic-Indic in Egypt).
const std::vector<QLocale>& Locales() {
  static const std::vector<QLocale> locales = {
      QLocale::c(), QLocale(QStringLiteral("de_DE")), QLocale(QStringLiteral("zh_CN")),
      QLocale(QStringLiteral("fr_FR")), QLocale(QStringLiteral("ar_EG"))};
  return locales;
}

std::unique_ptr<Field> MakeField(FieldType type, int precision = 0, int scale = 0) {
  auto field = std::make_unique<Field>(nullptr, 0, "n", type, 0);
  if (precision > 0) field->SetPrecision(precision, scale);
  return field;
}

// One field of each number type, the decimal ones with and without a
// declared precision.
const std::vector<std::unique_ptr<Field>>& NumberFields() {
  static const std::vector<std::unique_ptr<Field>> fields = [] {
    std::vector<std::unique_ptr<Field>> list;
    list.push_back(MakeField(FieldType::ftSmallint));
    list.push_back(MakeField(FieldType::ftWord));
    list.push_back(MakeField(FieldType::ftInteger));
    list.push_back(MakeField(FieldType::ftAutoInc));
    list.push_back(MakeField(FieldType::ftLargeint));
    list.push_back(MakeField(FieldType::ftFloat));
    list.push_back(MakeField(FieldType::ftBCD));
    list.push_back(MakeField(FieldType::ftBCD, 18, 4));
    list.push_back(MakeField(FieldType::ftFMTBcd, 30, 8));
    list.push_back(MakeField(FieldType::ftCurrency, 19, 4));
    return list;
  }();
  return fields;
}

// A field that keeps any decimal as it is (no declared precision).
const Field& PlainDecimalField() {
  static const std::unique_ptr<Field> field = MakeField(FieldType::ftBCD);
  return *field;
}
const Field& FloatField() {
  static const std::unique_ptr<Field> field = MakeField(FieldType::ftFloat);
  return *field;
}

std::optional<Value> Read(const QString& text, const Field& field, const QLocale& locale,
                          bool currency) {
  try {
    return ParseNumberText(text, field, locale, currency);
  } catch (const ConvertError&) {
    return std::nullopt;
  }
}

// `value` shown in the editors' text reads back as the same value of the same kind.
void CheckShownReadsBack(const Value& value, const Field& field, const QLocale& locale,
                         bool currency) {
  const QString shown = NumberEditText(value, locale, currency);
  const std::string shownText = shown.toStdString();
  std::optional<Value> reread;
  try {
    reread = ParseNumberText(shown, field, locale, currency);
  } catch (const ConvertError& error) {
    ROWDESK_FUZZ_CHECK(false, "[%s] (%s, %s) is refused: %s", shownText.c_str(),
                       locale.name().toStdString().c_str(),
                       std::string(FieldTypeName(field.DataType())).c_str(), error.what());
  }
  ROWDESK_FUZZ_CHECK(reread->index() == value.index() && CompareValues(*reread, value) == 0,
                     "[%s] (%s, %s) reads back as [%s], not [%s]", shownText.c_str(),
                     locale.name().toStdString().c_str(),
                     std::string(FieldTypeName(field.DataType())).c_str(), ToText(*reread).c_str(),
                     ToText(value).c_str());
}

}  // namespace
}  // namespace rowdesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rowdesk;
  const std::string_view bytes = fuzz::InputText(data, size);
  const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const std::optional<Decimal> decimal = Decimal::Parse(bytes);
  double real = 0;
  const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), real);
  const bool isReal = !bytes.empty() && error == std::errc() &&
                      end == bytes.data() + bytes.size() && std::isfinite(real);

  for (const QLocale& locale : fuzz::Locales()) {
    for (const bool currency : {false, true}) {
      for (const auto& field : fuzz::NumberFields()) {
        const std::optional<Value> value = fuzz::Read(text, *field, locale, currency);
        if (value && !IsNull(*value)) fuzz::CheckShownReadsBack(*value, *field, locale, currency);
      }
      if (decimal) {
        fuzz::CheckShownReadsBack(Value{*decimal}, fuzz::PlainDecimalField(), locale, currency);
      }
      if (isReal) fuzz::CheckShownReadsBack(Value{real}, fuzz::FloatField(), locale, currency);
    }
  }
  return 0;
}
