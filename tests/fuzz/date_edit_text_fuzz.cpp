// The date and time editors' text reader, in a few locales and for each kind
// of moment. A text it reads is never taken for an impossible value, and the
// editors' own text of that value reads back as the same value.
#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/value.h"
#include "grid/date_time_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace rowdesk::fuzz {
namespace {

// Locales whose formats differ in order, separators, month names and digits.
const std::vector<QLocale>& Locales() {
  static const std::vector<QLocale> locales = {
      QLocale::c(), QLocale(QStringLiteral("en_US")), QLocale(QStringLiteral("de_DE")),
      QLocale(QStringLiteral("zh_CN")), QLocale(QStringLiteral("ar_EG"))};
  return locales;
}

constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;

void CheckInDay(const Value& value) {
  if (const auto* time = std::get_if<Time>(&value)) {
    ROWDESK_FUZZ_CHECK(time->micros >= 0 && time->micros < kMicrosPerDay, "time out of day");
  }
}

// The microseconds of a time or date-time value; 0 for a date.
std::int64_t MicrosOf(const Value& value) {
  if (const auto* time = std::get_if<Time>(&value)) return time->micros;
  if (const auto* moment = std::get_if<DateTime>(&value)) return moment->micros;
  return 0;
}

void CheckRoundTrip(QStringView text, MomentParts parts, const QLocale& locale) {
  const std::optional<Value> value = ParseMomentText(text, parts, locale);
  if (!value) return;
  CheckInDay(*value);
  // The editors show times to the millisecond: what they show reads back as
  // a value that they show the same way, and as the same value when it has
  // no finer part.
  const QString shown = MomentEditText(*value, parts, locale);
  const std::optional<Value> again = ParseMomentText(shown, parts, locale);
  ROWDESK_FUZZ_CHECK(again.has_value(), "[%s] (%s) does not read back", shown.toUtf8().constData(),
                     locale.name().toUtf8().constData());
  ROWDESK_FUZZ_CHECK(MomentEditText(*again, parts, locale) == shown,
                     "[%s] (%s) is shown differently once read back", shown.toUtf8().constData(),
                     locale.name().toUtf8().constData());
  if (MicrosOf(*value) % 1000 == 0) {
    ROWDESK_FUZZ_CHECK(*again == *value, "[%s] (%s) reads back as another value",
                       shown.toUtf8().constData(), locale.name().toUtf8().constData());
  }
  // Every unit found in a text that reads lies inside it.
  for (const MomentSpan& span : MomentSpans(text, parts, locale)) {
    ROWDESK_FUZZ_CHECK(span.start >= 0 && span.start <= span.end && span.end <= text.size(),
                       "a unit outside the text");
  }
}

}  // namespace
}  // namespace rowdesk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rowdesk;
  const std::string_view bytes = fuzz::InputText(data, size);
  const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  for (const QLocale& locale : fuzz::Locales()) {
    for (const MomentParts parts : {MomentParts::Date, MomentParts::Time, MomentParts::DateTime}) {
      fuzz::CheckRoundTrip(text, parts, locale);
    }
  }
  return 0;
}
