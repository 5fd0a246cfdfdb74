#include <gtest/gtest.h>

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
