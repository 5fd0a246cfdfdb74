// Dates and times as the editors show and read them: every value shown in a
// locale reads back as itself; texts in the shown format and in ISO 8601 are
// read as written; anything else is refused, never read as another date.
#include <gtest/gtest.h>

#include <QLocale>
#include <string>
#include <vector>

#include "grid/date_time_text.h"

namespace rowdesk {
namespace {

std::vector<QLocale> Locales() {
  std::vector<QLocale> locales{QLocale::c()};
  for (const char* name : {"en_US", "en_GB", "de_DE", "fr_FR", "ru_RU", "zh_CN", "ja_JP", "ko_KR",
                           "ar_EG", "fa_IR", "bg_BG", "hu_HU", "nl_NL", "pt_BR"}) {
    locales.emplace_back(QString::fromLatin1(name));
  }
  return locales;
}

std::string Described(const std::optional<Value>& value) {
  return value ? ToText(*value) : std::string("(refused)");
}

// A value of the parts given, from its ISO text.
Value ValueOf(MomentParts parts, const std::string& iso) {
  switch (parts) {
    case MomentParts::Date:
      return Value{*Date::Parse(iso)};
    case MomentParts::Time:
      return Value{*Time::Parse(iso)};
    case MomentParts::DateTime:
      break;
  }
  return Value{*DateTime::Parse(iso)};
}

TEST(DateTimeText, EveryValueShownReadsBackAsItself) {
  struct Case {
    MomentParts parts;
    std::string iso;
  };
  std::vector<Case> values = {
      {MomentParts::Date, "2024-02-01"},
      {MomentParts::Date, "2024-02-29"},
      {MomentParts::Date, "1899-12-31"},
      {MomentParts::Date, "0100-01-01"},
      {MomentParts::Date, "9999-12-31"},
      {MomentParts::Time, "00:00:00"},
      {MomentParts::Time, "12:00:00"},
      {MomentParts::Time, "13:05:07"},
      {MomentParts::Time, "23:59:59"},
      {MomentParts::Time, "12:34:56.789"},
      {MomentParts::DateTime, "2024-03-31 02:30:00"},
      {MomentParts::DateTime, "1969-07-20 20:17:40"},
      {MomentParts::DateTime, "2024-03-15 13:45:30.25"},
  };
  // Every month's name, with days of one and two digits.
  for (int month = 1; month <= 12; ++month) {
    std::string mm(month < 10 ? "0" : "");
    mm.append(std::to_string(month));
    values.push_back({MomentParts::Date, "2023-" + mm + "-01"});
    values.push_back({MomentParts::DateTime, "2023-" + mm + "-28 21:09:08"});
  }
  for (const QLocale& locale : Locales()) {
    for (const auto& [parts, iso] : values) {
      const Value value = ValueOf(parts, iso);
      const QString text = MomentEditText(value, parts, locale);
      SCOPED_TRACE(locale.name().toStdString() + ": " + iso + " shown as " + text.toStdString());
      EXPECT_EQ(Described(ParseMomentText(text, parts, locale)), ToText(value));
      EXPECT_FALSE(MomentSpans(text, parts, locale).empty());
    }
  }
}

struct TextCase {
  const char* locale;
  MomentParts parts;
  const char* text;
  const char* read;  // ISO text of the value, or "(refused)"
};

QLocale LocaleNamed(const char* name) {
  return std::string(name) == "C" ? QLocale::c() : QLocale(QString::fromLatin1(name));
}

TEST(DateTimeText, TextsAreReadAsWrittenOrRefused) {
  constexpr MomentParts kDate = MomentParts::Date;
  constexpr MomentParts kTime = MomentParts::Time;
  constexpr MomentParts kStamp = MomentParts::DateTime;
  const TextCase cases[] = {
      // The shown format, with days of one or two digits, names in any case.
      {"C", kDate, "01 Feb 2024", "2024-02-01"},
      {"C", kDate, "1 Feb 2024", "2024-02-01"},
      {"C", kDate, "  1  feb  2024 ", "2024-02-01"},
      {"C", kDate, "1 February 2024", "2024-02-01"},
      {"C", kDate, "31 Dec 2023", "2023-12-31"},
      {"de_DE", kDate, "1.2.2024", "2024-02-01"},
      {"de_DE", kDate, "01.02.2024", "2024-02-01"},
      {"en_US", kDate, "2/1/2024", "2024-02-01"},
      {"zh_CN", kDate, "2024/2/1", "2024-02-01"},
      {"ar_EG", kDate, "١/٢/٢٠٢٤", "2024-02-01"},
      {"ar_EG", kDate, "1/2/2024", "2024-02-01"},
      // ISO 8601 in every locale.
      {"C", kDate, "2024-02-01", "2024-02-01"},
      {"de_DE", kDate, "2024-02-01", "2024-02-01"},
      {"en_US", kDate, " 2024-02-01 ", "2024-02-01"},
      // Dates that do not exist, other formats, short years, extra text.
      {"C", kDate, "31 Feb 2024", "(refused)"},
      {"C", kDate, "29 Feb 2023", "(refused)"},
      {"C", kDate, "0 Feb 2024", "(refused)"},
      {"C", kDate, "1 Feb 24", "(refused)"},
      {"C", kDate, "1 Feb 0000", "(refused)"},
      {"C", kDate, "Feb 1 2024", "(refused)"},
      {"C", kDate, "1 Fbr 2024", "(refused)"},
      {"C", kDate, "01/02/2024", "(refused)"},
      {"C", kDate, "1 Feb 2024 1", "(refused)"},
      {"C", kDate, "2024-2-1", "(refused)"},
      {"C", kDate, "2024-02-30", "(refused)"},
      {"C", kDate, "20240201", "(refused)"},
      {"C", kDate, "", "(refused)"},
      {"C", kDate, "   ", "(refused)"},
      {"de_DE", kDate, "1.2.24", "(refused)"},
      {"de_DE", kDate, "31.04.2024", "(refused)"},
      // Times: shown with or without seconds, a fraction, or ISO.
      {"C", kTime, "13:45", "13:45:00"},
      {"C", kTime, "13:45:30", "13:45:30"},
      {"C", kTime, "1:05:07", "01:05:07"},
      {"C", kTime, "13:45:30.25", "13:45:30.250000"},
      {"de_DE", kTime, "13:45:30,5", "13:45:30.500000"},
      {"en_US", kTime, "1:05:07 PM", "13:05:07"},
      {"en_US", kTime, "1:05 pm", "13:05:00"},
      {"en_US", kTime, "12:00 AM", "00:00:00"},
      {"en_US", kTime, "12:00:00 PM", "12:00:00"},
      {"en_US", kTime, "13:05", "13:05:00"},
      {"en_US", kTime, "13:05 PM", "(refused)"},
      {"en_US", kTime, "0:05 AM", "(refused)"},
      {"en_US", kTime, "1:05", "(refused)"},
      {"C", kTime, "24:00", "(refused)"},
      {"C", kTime, "12:60", "(refused)"},
      {"C", kTime, "12:00:60", "(refused)"},
      {"C", kTime, "12:00:00.", "(refused)"},
      {"C", kTime, "1245", "(refused)"},
      {"C", kTime, "12", "(refused)"},
      // Dates and times: shown, ISO with a space or T, a date alone.
      {"C", kStamp, "1 Feb 2024 13:45", "2024-02-01 13:45:00"},
      {"C", kStamp, "01 Feb 2024 13:45:30", "2024-02-01 13:45:30"},
      {"C", kStamp, "2024-02-01 13:45", "2024-02-01 13:45:00"},
      {"C", kStamp, "2024-02-01T13:45:30", "2024-02-01 13:45:30"},
      {"C", kStamp, "2024-02-01t13:45:30.123456", "2024-02-01 13:45:30.123456"},
      {"C", kStamp, "2024-02-01", "2024-02-01 00:00:00"},
      {"C", kStamp, "1 Feb 2024", "2024-02-01 00:00:00"},
      {"en_US", kStamp, "2/1/2024 1:45 PM", "2024-02-01 13:45:00"},
      {"C", kStamp, "2024-02-01T", "(refused)"},
      {"C", kStamp, "2024-02-01 25:00", "(refused)"},
      {"C", kStamp, "31 Feb 2024 10:00", "(refused)"},
      {"C", kStamp, "13:45", "(refused)"},
      // Dates outside the years 1 to 9999 in their exact text, in any locale;
      // never with a minus sign or in the locale's format.
      {"C", kDate, "0044-03-15 BC", "0044-03-15 BC"},
      {"en_US", kDate, " 2024-02-01 BC ", "2024-02-01 BC"},
      {"de_DE", kDate, "12345-01-01", "12345-01-01"},
      {"C", kStamp, "0044-03-15 10:00:00 BC", "0044-03-15 10:00:00 BC"},
      {"C", kStamp, "0044-03-15 BC", "0044-03-15 00:00:00 BC"},
      {"de_DE", kStamp, "294247-01-10 04:00:54.775807", "294247-01-10 04:00:54.775807"},
      {"C", kDate, "0000-03-15", "(refused)"},
      {"C", kDate, "-0044-03-15", "(refused)"},
      {"C", kDate, "15 Mar 0044 BC", "(refused)"},
      {"en_US", kDate, "3/15/-44", "(refused)"},
      {"C", kStamp, "294247-01-10 04:00:54.775808", "(refused)"},
      // The exact text of a date the locale shows is read only as before.
      {"C", kStamp, "2024-02-01T13:45Z", "(refused)"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ": '" + c.text + "'");
    const std::optional<Value> read =
        ParseMomentText(QString::fromUtf8(c.text), c.parts, LocaleNamed(c.locale));
    EXPECT_EQ(Described(read), c.read);
  }
}

// Dates outside the years 1 to 9999 show their exact text in every locale
// (a two-digit year or a minus sign would make them read as other dates),
// which reads back as the same value; a time of day alone is the locale's.
TEST(DateTimeText, DatesOutsideTheLocalesYearsShowAndReadAsTheirExactText) {
  const Value beforeChrist{*Date::Parse("0044-03-15 BC")};
  const Value lastDate{*Date::Parse("5874897-12-31")};
  const Value morningBeforeChrist{*DateTime::Parse("0044-03-15 10:00:00 BC")};
  const Value lastMoment{*DateTime::Parse("294247-01-10 04:00:54.775807")};
  for (const QLocale& locale : Locales()) {
    SCOPED_TRACE(locale.name().toStdString());
    for (const Value& date : {beforeChrist, lastDate}) {
      const QString text = MomentEditText(date, MomentParts::Date, locale);
      EXPECT_EQ(text.toStdString(), ToText(date));
      EXPECT_EQ(Described(ParseMomentText(text, MomentParts::Date, locale)), ToText(date));
    }
    for (const Value& moment : {morningBeforeChrist, lastMoment}) {
      const QString text = MomentEditText(moment, MomentParts::DateTime, locale);
      EXPECT_EQ(text.toStdString(), ToText(moment));
      EXPECT_EQ(Described(ParseMomentText(text, MomentParts::DateTime, locale)), ToText(moment));
      EXPECT_EQ(
          MomentEditText(moment, MomentParts::Time, locale),
          MomentEditText(Value{std::get<DateTime>(moment).TimePart()}, MomentParts::Time, locale));
    }
    // A date as a date and time is its midnight; one too far for that is the date alone.
    EXPECT_EQ(MomentEditText(beforeChrist, MomentParts::DateTime, locale).toStdString(),
              "0044-03-15 00:00:00 BC");
    EXPECT_EQ(MomentEditText(lastDate, MomentParts::DateTime, locale).toStdString(),
              "5874897-12-31");
  }
}

TEST(DateTimeText, SpansTellWhichUnitStandsWhere) {
  auto spans = [](const char* text, MomentParts parts) {
    std::string described;
    for (const MomentSpan& span : MomentSpans(QString::fromUtf8(text), parts, QLocale::c())) {
      static const char* const kUnits[] = {"Y", "M", "D", "h", "m", "s"};
      described += std::string(kUnits[static_cast<int>(span.unit)]) + std::to_string(span.start) +
                   "-" + std::to_string(span.end) + " ";
    }
    return described;
  };
  EXPECT_EQ(spans("15 Mar 2024", MomentParts::Date), "D0-2 M3-6 Y7-11 ");
  EXPECT_EQ(spans("2024-03-15", MomentParts::Date), "Y0-4 M5-7 D8-10 ");
  EXPECT_EQ(spans("9:05:30", MomentParts::Time), "h0-1 m2-4 s5-7 ");
  EXPECT_EQ(spans("31 Feb 2024", MomentParts::Date), "") << "nothing for a refused text";
}

}  // namespace
}  // namespace rowdesk
