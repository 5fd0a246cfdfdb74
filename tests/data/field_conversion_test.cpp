// A value given to a field turned into what the field stores, by the
// field's shape alone: text read as each kind of value, numbers moved
// between kinds only when nothing is lost, integers held to their type's
// range, and text refused rather than shortened. The same conversions run
// for every edit through a data set (dataset_edit_test.cpp, text_fit_test.cpp).
#include "data/field_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/error_of.h"

namespace rowdesk {
namespace {

using testing::ErrorOf;

Value Text(const std::string& text) { return Value{text}; }
Value Integer(std::int64_t number) { return Value{number}; }

// Every shape is named "f", which is why each expected error below names field 'f'; scale and
// maxLength default to 0 when a case leaves them out.
FieldShape Shape(FieldType type, ValueKind kind, int scale = 0, int maxLength = 0) {
  return FieldShape{"f", type, kind, scale, maxLength};
}

// The value's kind and text: two values that print the same are the same.
std::string Shown(const Value& value) {
  // index() is the variant alternative's position, so Integer(12) and Text("12") print differently
  // ("… 12" under two different indexes) even though their text is the same.
  return std::to_string(value.index()) + " " + ToText(value);
}

// Each case gives one input to one field shape and expects either the converted value or the exact
// ConvertError text.
TEST(FieldConversion, EachKindTakesWhatItCanHoldAndRefusesTheRest) {
  const FieldShape integer = Shape(FieldType::ftInteger, ValueKind::Integer);
  // A word field runs from 0 to 65535, so "-1" parses as an integer but then fails the range
  // check.
  const FieldShape word = Shape(FieldType::ftWord, ValueKind::Integer);
  const FieldShape large = Shape(FieldType::ftLargeint, ValueKind::Integer);
  const FieldShape real = Shape(FieldType::ftFloat, ValueKind::Float);
  // With scale 2, a Decimal{units, 2} means units/100: 12.345 is stored as Decimal{1235, 2}, which
  // is 12.35, and Decimal{1200, 2} is 12.00, which becomes Integer 12.
  const FieldShape money = Shape(FieldType::ftBCD, ValueKind::Decimal, 2);
  const FieldShape truth = Shape(FieldType::ftBoolean, ValueKind::Bool);
  const FieldShape day = Shape(FieldType::ftDate, ValueKind::Date);
  const FieldShape clock = Shape(FieldType::ftTime, ValueKind::Time);
  const FieldShape moment = Shape(FieldType::ftDateTime, ValueKind::DateTime);
  const FieldShape bytes = Shape(FieldType::ftBlob, ValueKind::Bytes);
  // The length limit counts characters, not bytes: "村名村名" is 12 bytes in UTF-8 but 4 characters,
  // so it fits, and a fifth character is refused.
  const FieldShape name = Shape(FieldType::ftWideString, ValueKind::Text, 0, 4);
  // The memo has the same limit of 4, yet the cases expect six characters to pass; only the NUL
  // check is expected to apply to it.
  const FieldShape memo = Shape(FieldType::ftWideMemo, ValueKind::Text, 0, 4);
  // 2024 is a leap year, so 2024-02-29 parses; the same day in 2023 is expected to be refused.
  const Date leapDay = Date::FromYmd(2024, 2, 29);
  // taken is only compared when error is null; error cases leave taken as {} and their value is
  // never examined.
  struct Case {
    const char* what;
    FieldShape field;
    Value given;
    Value taken;        // when the field takes it
    const char* error;  // else
  };
  // Two kinds of integer failure give different messages: "3000000000" parses and then fails the
  // 32-bit range check (the number is unquoted), while "9223372036854775808" cannot be read as a
  // 64-bit integer at all (the text is quoted).
  const std::vector<Case> cases = {
      {"integer text", integer, Text("42"), Integer(42), nullptr},
      {"integer text with spaces and a sign", integer, Text(" +7 "), Integer(7), nullptr},
      {"negative integer text", integer, Text(" -12 "), Integer(-12), nullptr},
      {"a fraction for an integer",
       integer,
       Text("1.5"),
       {},
       "ConvertError: '1.5' is not a valid integer value"},
      {"empty text for an integer",
       integer,
       Text(""),
       {},
       "ConvertError: '' is not a valid integer value"},
      {"a truth value for an integer", integer, Value{true}, Integer(1), nullptr},
      {"a whole decimal for an integer", integer, Value{Decimal{1200, 2}}, Integer(12), nullptr},
      {"a decimal with a fraction for an integer",
       integer,
       Value{Decimal{1250, 2}},
       {},
       "ConvertError: '12.50' is not a valid integer value"},
      {"a whole real for an integer", integer, Value{3.0}, Integer(3), nullptr},
      {"past a 32-bit integer",
       integer,
       Text("3000000000"),
       {},
       "ConvertError: 3000000000 is not a valid value for field 'f'. The allowed range is "
       "-2147483648 to 2147483647"},
      {"below a word",
       word,
       Text("-1"),
       {},
       "ConvertError: -1 is not a valid value for field 'f'. The allowed range is 0 to 65535"},
      {"the largest 64-bit integer", large, Text("9223372036854775807"),
       Integer(9223372036854775807), nullptr},
      {"past 64 bits",
       large,
       Text("9223372036854775808"),
       {},
       "ConvertError: '9223372036854775808' is not a valid integer value"},
      {"real text", real, Text("1.5"), Value{1.5}, nullptr},
      {"real text with an exponent", real, Text("1e3"), Value{1000.0}, nullptr},
      {"an integer for a real", real, Integer(2), Value{2.0}, nullptr},
      {"words for a real",
       real,
       Text("abc"),
       {},
       "ConvertError: 'abc' is not a valid floating point value"},
      {"decimal text rounded to the field's places", money, Text("12.345"), Value{Decimal{1235, 2}},
       nullptr},
      {"an integer for a decimal", money, Integer(5), Value{Decimal{500, 2}}, nullptr},
      {"a real for a decimal", money, Value{0.1}, Value{Decimal{10, 2}}, nullptr},
      {"words for a decimal",
       money,
       Text("abc"),
       {},
       "ConvertError: 'abc' is not a valid BCD value"},
      {"truth text in capitals", truth, Text("TRUE"), Value{true}, nullptr},
      {"a zero for a truth value", truth, Text("0"), Value{false}, nullptr},
      {"a number for a truth value", truth, Integer(2), Value{true}, nullptr},
      {"yes for a truth value",
       truth,
       Text("yes"),
       {},
       "ConvertError: 'yes' is not a valid boolean value"},
      {"date text", day, Text("2024-02-29"), Value{leapDay}, nullptr},
      {"a moment's date", day, Value{*DateTime::At(leapDay, 3600000000)}, Value{leapDay}, nullptr},
      {"a day that is not",
       day,
       Text("2023-02-29"),
       {},
       "ConvertError: '2023-02-29' is not a valid date"},
      {"time text", clock, Text("12:34:56"), Value{*Time::Parse("12:34:56")}, nullptr},
      {"an hour that is not",
       clock,
       Text("25:00:00"),
       {},
       "ConvertError: '25:00:00' is not a valid time"},
      {"a date for a moment", moment, Value{leapDay}, Value{*DateTime::At(leapDay)}, nullptr},
      {"moment text", moment, Text("2024-02-29 12:34:56"),
       Value{*DateTime::Parse("2024-02-29 12:34:56")}, nullptr},
      {"words for a moment",
       moment,
       Text("x"),
       {},
       "ConvertError: 'x' is not a valid date and time"},
      {"text for bytes", bytes, Text("ab"), Value{Bytes{'a', 'b'}}, nullptr},
      {"a number for bytes",
       bytes,
       Integer(1),
       {},
       "ConvertError: '1' is not a valid binary value"},
      {"text of as many characters as fit", name, Text("村名村名"), Text("村名村名"), nullptr},
      {"text a character too long",
       name,
       Text("村名村名村"),
       {},
       "ConvertError: Value for field 'f' is too long: 5 characters, at most 4 fit"},
      {"text with a NUL",
       name,
       Text(std::string("a\0b", 3)),
       {},
       "ConvertError: Value for field 'f' contains a NUL character, which text cannot hold"},
      {"a number for text", name, Integer(12), Text("12"), nullptr},
      {"long text for a memo", memo, Text("村名村名村名"), Text("村名村名村名"), nullptr},
      {"a NUL for a memo",
       memo,
       Text(std::string("\0", 1)),
       {},
       "ConvertError: Value for field 'f' contains a NUL character, which text cannot hold"},
  };
  // SCOPED_TRACE tags any failure with the case's description, since the expectations are the same
  // for every case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // taken is optional because a conversion that throws never assigns it.
    std::optional<Value> taken;
    // Any message ErrorOf returns other than "no error" is taken as the error text.
    const std::string error = ErrorOf([&] { taken = ConvertForField(c.field, c.given); });
    if (c.error != nullptr) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    // ASSERT stops the test here, so *taken on the next line is never read when the conversion
    // threw.
    ASSERT_EQ(error, "no error");
    EXPECT_EQ(Shown(*taken), Shown(c.taken));
  }
}

TEST(FieldConversion, NullStaysNullForEveryKind) {
  for (ValueKind kind :
       {ValueKind::Bool, ValueKind::Integer, ValueKind::Float, ValueKind::Decimal, ValueKind::Text,
        ValueKind::Date, ValueKind::Time, ValueKind::DateTime, ValueKind::Bytes}) {
    // The type stays ftString while the kind varies, with scale 2 and length 1; a null input is
    // expected to come back null whatever the shape.
    EXPECT_TRUE(IsNull(ConvertForField(Shape(FieldType::ftString, kind, 2, 1), Value{})));
  }
}

TEST(FieldConversion, TextTheRecordAlreadyHoldsIsTakenBackWhateverItsLength) {
  const FieldShape name = Shape(FieldType::ftString, ValueKind::Text, 0, 4);
  const std::string held = "村名村名村名";
  // The third argument is the value the record already holds: identical text is taken back even at
  // six characters against a limit of 4.
  EXPECT_EQ(ConvertForField(name, Text(held), Text(held)), Text(held));
  // Any other text is held to the limit, shorter than what is held or not.
  EXPECT_EQ(ErrorOf([&] { ConvertForField(name, Text("村名村名村"), Text(held)); }),
            "ConvertError: Value for field 'f' is too long: 5 characters, at most 4 fit");
}

TEST(FieldConversion, TextReaders) {
  // Spaces around the number and a leading sign are accepted.
  EXPECT_EQ(IntegerOfText("  -5  "), -5);
  EXPECT_EQ(IntegerOfText("+5"), 5);
  // Inner spaces and the 0x prefix are refused.
  EXPECT_EQ(IntegerOfText("5 5"), std::nullopt);
  EXPECT_EQ(IntegerOfText("0x10"), std::nullopt);
  // The accepted range is exactly that of int64: its minimum reads, and one below it gives
  // nullopt.
  EXPECT_EQ(IntegerOfText("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(IntegerOfText("-9223372036854775809"), std::nullopt);
  // Matching ignores case and "1" counts as true, but surrounding spaces and single letters are
  // refused, unlike IntegerOfText.
  EXPECT_EQ(BoolOfText("False"), false);
  EXPECT_EQ(BoolOfText("1"), true);
  EXPECT_EQ(BoolOfText(" true"), std::nullopt);
  EXPECT_EQ(BoolOfText("t"), std::nullopt);
  // The count is in code points: "村名a" is 7 bytes but 3 characters.
  EXPECT_EQ(CodePointCount("村名a"), 3u);
  EXPECT_EQ(CodePointCount(""), 0u);
  // IntegerRange returns (lowest, highest) for the field type.
  EXPECT_EQ(IntegerRange(FieldType::ftSmallint),
            std::make_pair(std::int64_t{-32768}, std::int64_t{32767}));
  EXPECT_EQ(IntegerRange(FieldType::ftAutoInc).second, 2147483647);
  EXPECT_EQ(IntegerRange(FieldType::ftLargeint).first, INT64_MIN);
}

}  // namespace
}  // namespace rowdesk
