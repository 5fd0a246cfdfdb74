#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "data/names.h"
#include "data/value.h"
#include "data/value_column.h"

namespace rowdesk {
namespace {

TEST(DecimalTest, ParsesExactlyAndRejectsNonNumbers) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t units;
    int scale;
  };
  const Case cases[] = {
      {"12345.67", true, 1234567, 2},
      {"-0.10", true, -10, 2},
      {" 7 ", true, 7, 0},
      {"1e3", true, 1000, 0},
      {"1.5E-2", true, 15, 3},
      {"+.5", true, 5, 1},
      {"abc", false, 0, 0},
      {"", false, 0, 0},
      {"1.2.3", false, 0, 0},
      {"12a", false, 0, 0},
      {"1234567890123456789", false, 0, 0},
      // Exponents of any size are decided at once: zero stays zero, anything
      // else that cannot fit 18 digits is refused.
      {"0e2000000000", true, 0, 0},
      {"0e-2000000000", true, 0, 18},
      {"0.00e1", true, 0, 1},
      {"1e-2147483648", false, 0, 0},
      {"1e2147483648", false, 0, 0},
      {"5e99999999999999999999", false, 0, 0},
      {"1e18", true, 1000000000000000000, 0},
      {"1e19", false, 0, 0},
      {"0.1e-2147483647", false, 0, 0},
      // Trailing zeros are not significant digits; those that do not fit the
      // units or the scale are dropped.
      {"10000000000.00000000", true, 1000000000000000000, 8},
      {"1.0000000000000000000000", true, 1000000000000000000, 18},
      {"0.0000000000000000001", false, 0, 0},
      {"12e-19", false, 0, 0},
      {"100e-19", true, 10, 18},
      {"1e", false, 0, 0},
      {"1e+-5", false, 0, 0},
      {"1e-", false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto d = Decimal::Parse(c.text);
    ASSERT_EQ(d.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(d->units, c.units) << c.text;
      EXPECT_EQ(d->scale, c.scale) << c.text;
    }
  }
}

TEST(DecimalTest, RescalesHalfAwayFromZeroAndPrints) {
  EXPECT_EQ(Decimal::Parse("2.345")->Rescaled(2)->ToString(), "2.35");
  EXPECT_EQ(Decimal::Parse("-2.345")->Rescaled(2)->ToString(), "-2.35");
  EXPECT_EQ(Decimal::Parse("2.344")->Rescaled(2)->ToString(), "2.34");
  EXPECT_EQ(Decimal::Parse("12")->Rescaled(4)->ToString(), "12.0000");
  EXPECT_EQ((Decimal{5, 3}).ToString(), "0.005");
  EXPECT_EQ((Decimal{-5, 3}).ToString(), "-0.005");
  EXPECT_FALSE((Decimal{INT64_MAX / 2, 0}).Rescaled(4).has_value());
  // What a rescaled value writes reads back as the same value and scale.
  for (const char* text : {"1e10", "-12345678901.5", "0.5"}) {
    const Decimal wide = *Decimal::Parse(text)->Rescaled(8);
    const auto again = Decimal::Parse(wide.ToString());
    ASSERT_TRUE(again.has_value()) << wide.ToString();
    EXPECT_EQ(again->units, wide.units);
    EXPECT_EQ(again->scale, 8);
  }
  // Amounts never pass through binary floating point.
  EXPECT_EQ(Decimal::Parse("0.1")->Rescaled(4)->units + Decimal::Parse("0.2")->Rescaled(4)->units,
            Decimal::Parse("0.3")->Rescaled(4)->units);
}

TEST(DateTest, RoundTripsAcrossTheWholeRange) {
  for (const char* text : {"0001-01-01", "1899-12-30", "1900-02-28", "1970-01-01", "2000-02-29",
                           "2024-12-31", "9999-12-31"}) {
    const auto d = Date::Parse(text);
    ASSERT_TRUE(d) << text;
    EXPECT_EQ(d->ToString(), text);
  }
  EXPECT_FALSE(Date::Parse("2023-02-29"));
  EXPECT_FALSE(Date::Parse("2023-13-01"));
  EXPECT_FALSE(Date::Parse("yesterday"));
  const auto dt = DateTime::Parse("1899-12-30 23:59:58.5");
  ASSERT_TRUE(dt);
  EXPECT_EQ(dt->ToString(), "1899-12-30 23:59:58.500000");
  EXPECT_EQ(dt->DatePart().ToString(), "1899-12-30");
  EXPECT_EQ(Time::Parse("07:05")->ToString(), "07:05:00");
  EXPECT_FALSE(Time::Parse("25:00"));
}

// Years before Christ are written as PostgreSQL writes and reads them
// ("0044-03-15 BC" is the year -43), years past 9999 with more digits, and
// every such text reads back as the same date.
TEST(DateTest, YearsBeforeChristAndPast9999ReadAndWriteAsPostgreSqlDoes) {
  struct Case {
    int year, month, day;
    const char* text;
  };
  const Case cases[] = {
      {-43, 3, 15, "0044-03-15 BC"},        {0, 12, 31, "0001-12-31 BC"},
      {0, 2, 29, "0001-02-29 BC"},          {-4, 2, 29, "0005-02-29 BC"},
      {-4713, 11, 24, "4714-11-24 BC"},     {1, 1, 1, "0001-01-01"},
      {12345, 6, 7, "12345-06-07"},         {5874897, 12, 31, "5874897-12-31"},
      {-5000000, 1, 1, "5000001-01-01 BC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Date date = Date::FromYmd(c.year, c.month, c.day);
    EXPECT_EQ(date.ToString(), c.text);
    EXPECT_EQ(Date::Parse(c.text), date);
    int y = 0, m = 0, d = 0;
    date.ToYmd(y, m, d);
    EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({c.year, c.month, c.day}));
  }
  // The same form in lower case reads too.
  EXPECT_EQ(Date::Parse("0044-03-15 bc"), Date::FromYmd(-43, 3, 15));
  // No year 0 either way; 1 BC is a leap year and 1 AD is not; a year of
  // eight digits, and one of seven that a Date cannot hold, are refused.
  for (const char* text :
       {"0000-01-01", "0000-01-01 BC", "0001-02-29", "0004-02-30 BC", "044-03-15 BC",
        "0044-03-15BC", "0044-03-15 AD", "10000000-01-01", "9999999-01-01", "9999999-01-01 BC"}) {
    EXPECT_FALSE(Date::Parse(text)) << text;
  }
}

TEST(DateTimeTest, YearsBeforeChristAndTheEndsOfItsRangeReadAndWriteExactly) {
  struct Case {
    DateTime moment;
    const char* text;
  };
  const Case cases[] = {
      {*DateTime::At(Date::FromYmd(-43, 3, 15), 36'000'000'000), "0044-03-15 10:00:00 BC"},
      {*DateTime::At(Date::FromYmd(0, 12, 31), 86'399'999'999), "0001-12-31 23:59:59.999999 BC"},
      {DateTime{std::numeric_limits<std::int64_t>::max()}, "294247-01-10 04:00:54.775807"},
      {DateTime{std::numeric_limits<std::int64_t>::min()}, "290309-12-21 19:59:05.224192 BC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.moment.ToString(), c.text);
    EXPECT_EQ(DateTime::Parse(c.text), c.moment);
    EXPECT_EQ(ToText(Value{c.moment}), c.text);
    const Time time = c.moment.TimePart();
    EXPECT_TRUE(time.micros >= 0 && time.micros < 86'400'000'000) << time.micros;
    EXPECT_EQ(DateTime::At(c.moment.DatePart(), time.micros), c.moment);
  }
  EXPECT_EQ(DateTime::Parse("0044-03-15T10:00 BC"), DateTime::Parse("0044-03-15 10:00:00 BC"));
  // One microsecond past either end, and midnight of a date too far, do not fit.
  EXPECT_FALSE(DateTime::Parse("294247-01-10 04:00:54.775808"));
  EXPECT_FALSE(DateTime::Parse("290309-12-21 19:59:05.224191 BC"));
  EXPECT_FALSE(DateTime::At(Date::FromYmd(5874897, 12, 31)));
  EXPECT_FALSE(DateTime::At(Date{std::numeric_limits<std::int32_t>::min()}));
}

// Dates and date-times of any distance order as their days and times do,
// with no step that overflows (a far date is no moment a DateTime holds).
TEST(CompareValuesTest, DatesAndDateTimesOrderAtAnyDistance) {
  const Value farFuture{Date::FromYmd(5874897, 12, 31)};
  const Value farPast{Date::FromYmd(-4713, 11, 24)};
  const Value lastMoment{DateTime{std::numeric_limits<std::int64_t>::max()}};
  const Value firstMoment{DateTime{std::numeric_limits<std::int64_t>::min()}};
  const Value lastDay{Date{std::numeric_limits<std::int32_t>::max()}};
  const Value firstDay{Date{std::numeric_limits<std::int32_t>::min()}};
  const std::vector<Value> ascending = {firstDay,   firstMoment, farPast, Value{Date{0}},
                                        lastMoment, farFuture,   lastDay};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(CompareValues(ascending[i], ascending[j]), expected)
          << ToText(ascending[i]) << " against " << ToText(ascending[j]);
    }
  }
  // A date and its midnight are equal; a time of day is its moment on 1970-01-01.
  EXPECT_EQ(CompareValues(Value{Date::FromYmd(-43, 3, 15)},
                          Value{*DateTime::Parse("0044-03-15 00:00 BC")}),
            0);
  EXPECT_EQ(CompareValues(Value{Time{5}}, Value{DateTime{5}}), 0);
}

TEST(CompareValuesTest, NullFirstThenNumbersAcrossKinds) {
  EXPECT_LT(CompareValues(Value{}, Value{std::int64_t{-5}}), 0);
  EXPECT_EQ(CompareValues(Value{}, Value{}), 0);
  EXPECT_EQ(CompareValues(Value{std::int64_t{2}}, Value{Decimal{200, 2}}), 0);
  EXPECT_LT(CompareValues(Value{Decimal{199, 2}}, Value{2.0}), 0);
  EXPECT_GT(CompareValues(Value{std::string("b")}, Value{std::string("a")}), 0);
}

TEST(ValueColumnTest, KeepsMismatchedValuesAsTheyAre) {
  ValueColumn column(ValueKind::Decimal, 4);
  column.Append(Value{Decimal{12345, 2}});
  column.Append(Value{std::string("n/a")});
  column.Append(Value{});
  column.Append(Value{std::int64_t{7}});
  EXPECT_EQ(std::get<Decimal>(column.Get(0)).ToString(), "123.4500");
  EXPECT_EQ(std::get<std::string>(column.Get(1)), "n/a");
  EXPECT_TRUE(IsNull(column.Get(2)));
  EXPECT_EQ(std::get<Decimal>(column.Get(3)).ToString(), "7.0000");
  // Inserting and erasing keep the kept-aside value with its row.
  column.Insert(0, Value{Decimal{1, 0}});
  EXPECT_EQ(std::get<std::string>(column.Get(2)), "n/a");
  column.Erase(1);
  EXPECT_EQ(std::get<std::string>(column.Get(1)), "n/a");
  EXPECT_TRUE(IsNull(column.Get(2)));
}

TEST(ValueColumnTest, TextUpdatesInPlaceAndAppended) {
  ValueColumn column(ValueKind::Text);
  column.Append(Value{std::string("张家村")});
  column.Append(Value{std::string("")});
  column.Append(Value{});
  column.Set(0, Value{std::string("李家庄村")});
  column.Set(1, Value{std::string("x")});
  EXPECT_EQ(column.TextAt(0), "李家庄村");
  EXPECT_EQ(column.TextAt(1), "x");
  // Empty text is not Null.
  column.Set(1, Value{std::string()});
  EXPECT_FALSE(column.IsNull(1));
  EXPECT_TRUE(column.IsNull(2));
  EXPECT_LT(column.Compare(2, 1), 0);
}

TEST(NamesTest, FoldsCaseAcrossScripts) {
  EXPECT_TRUE(SameNameIgnoringCase("id", "ID"));
  EXPECT_TRUE(SameNameIgnoringCase("ÄRGER", "ärger"));
  EXPECT_TRUE(SameNameIgnoringCase("ПРИВЕТ", "привет"));
  EXPECT_TRUE(SameNameIgnoringCase("村名", "村名"));
  EXPECT_FALSE(SameNameIgnoringCase("村名", "村"));
  EXPECT_FALSE(SameNameIgnoringCase("ID", "IDX"));
}

}  // namespace
}  // namespace rowdesk
