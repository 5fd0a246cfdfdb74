// The plain text readers of values: decimals, dates, times and date-times.
// Whatever one of them reads is written by the value's ToString and must read
// back as the same value with the same text. The same text is given to a
// field of each kind (data/field_conversion.h): taken or refused with a
// ConvertError, and what is taken, written as plain text, is taken again as
// the same value.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "data/exception.h"
#include "data/field_conversion.h"
#include "data/value.h"
#include "tests/fuzz/fuzz_check.h"

namespace rowdesk::fuzz {
namespace {

void CheckDecimal(std::string_view text) {
  const std::optional<Decimal> decimal = Decimal::Parse(text);
  if (!decimal) return;
  ROWDESK_FUZZ_CHECK(decimal->scale >= 0 && decimal->scale <= 18, "[%.*s] has scale %d",
                     static_cast<int>(text.size()), text.data(), decimal->scale);
  const std::string written = decimal->ToString();
  const std::optional<Decimal> reread = Decimal::Parse(written);
  ROWDESK_FUZZ_CHECK(reread.has_value(), "[%s] does not read back", written.c_str());
  ROWDESK_FUZZ_CHECK(reread->units == decimal->units && reread->scale == decimal->scale,
                     "[%s] reads back as another decimal", written.c_str());
  ROWDESK_FUZZ_CHECK(reread->ToString() == written, "[%s] is written differently the second time",
                     written.c_str());
  // Rescaling to a larger scale and back gives the same value.
  if (const std::optional<Decimal> wider = decimal->Rescaled(decimal->scale + 1)) {
    ROWDESK_FUZZ_CHECK(Compare(*wider, *decimal) == 0, "[%s] changes when rescaled",
                       written.c_str());
    const std::optional<Decimal> back = wider->Rescaled(decimal->scale);
    ROWDESK_FUZZ_CHECK(back && back->units == decimal->units, "[%s] rescaled back differs",
                       written.c_str());
  }
}

template <class T>
void CheckTemporal(std::string_view text) {
  const std::optional<T> value = T::Parse(text);
  if (!value) return;
  const std::string written = value->ToString();
  const std::optional<T> reread = T::Parse(written);
  ROWDESK_FUZZ_CHECK(reread.has_value(), "[%s] does not read back", written.c_str());
  ROWDESK_FUZZ_CHECK(*reread == *value, "[%s] reads back as another value", written.c_str());
  ROWDESK_FUZZ_CHECK(reread->ToString() == written, "[%s] is written differently the second time",
                     written.c_str());
}

void CheckDateTimeParts(std::string_view text) {
  const std::optional<DateTime> value = DateTime::Parse(text);
  if (!value) return;
  const Date date = value->DatePart();
  const Time time = value->TimePart();
  ROWDESK_FUZZ_CHECK(time.micros >= 0 && time.micros < 86'400'000'000LL, "time part out of day");
  // The date's text, the time's, and the era of a year before Christ last.
  std::string dateText = date.ToString();
  std::string era;
  if (dateText.ends_with(" BC")) {
    dateText.resize(dateText.size() - 3);
    era = " BC";
  }
  ROWDESK_FUZZ_CHECK(value->ToString() == dateText + " " + time.ToString() + era,
                     "the parts of [%s] do not make it up", value->ToString().c_str());
  ROWDESK_FUZZ_CHECK(DateTime::At(date, time.micros) == *value,
                     "the parts of [%s] are another moment", value->ToString().c_str());
  // A date alone is the same day at midnight.
  ROWDESK_FUZZ_CHECK(Date::Parse(date.ToString()) == date, "the date part does not read back");
}

void CheckFieldConversion(std::string_view text) {
  static const FieldShape kFields[] = {
      {"small", FieldType::ftSmallint, ValueKind::Integer, 0, 0},
      {"word", FieldType::ftWord, ValueKind::Integer, 0, 0},
      {"large", FieldType::ftLargeint, ValueKind::Integer, 0, 0},
      {"real", FieldType::ftFloat, ValueKind::Float, 0, 0},
      {"money", FieldType::ftBCD, ValueKind::Decimal, 4, 0},
      {"number", FieldType::ftFMTBcd, ValueKind::Decimal, 0, 0},
      {"truth", FieldType::ftBoolean, ValueKind::Bool, 0, 0},
      {"day", FieldType::ftDate, ValueKind::Date, 0, 0},
      {"clock", FieldType::ftTime, ValueKind::Time, 0, 0},
      {"moment", FieldType::ftDateTime, ValueKind::DateTime, 0, 0},
      {"name", FieldType::ftWideString, ValueKind::Text, 0, 8},
  };
  for (const FieldShape& field : kFields) {
    Value taken;
    try {
      taken = ConvertForField(field, Value{std::string(text)});
    } catch (const ConvertError&) {
      continue;
    }
    const std::string written = ToText(taken);
    Value again;
    try {
      again = ConvertForField(field, Value{written});
    } catch (const ConvertError& error) {
      ROWDESK_FUZZ_CHECK(false, "field %s refuses its own text [%s]: %s",
                         std::string(field.name).c_str(), written.c_str(), error.what());
    }
    ROWDESK_FUZZ_CHECK(again.index() == taken.index() && CompareValues(again, taken) == 0,
                       "field %s: [%s] reads back as [%s]", std::string(field.name).c_str(),
                       written.c_str(), ToText(again).c_str());
  }
}

}  // namespace
}  // namespace rowdesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rowdesk;
  const std::string_view text = fuzz::InputText(data, size);
  fuzz::CheckDecimal(text);
  fuzz::CheckTemporal<Date>(text);
  fuzz::CheckTemporal<Time>(text);
  fuzz::CheckTemporal<DateTime>(text);
  fuzz::CheckDateTimeParts(text);
  fuzz::CheckFieldConversion(text);
  return 0;
}
