// The conversion of stored .mdb/.accdb values and column types, on bytes
// made here: the cases the sample files do not hold (negative times, the
// last day of year 9999, surrogate pairs, decimals, GUIDs).
#include "data/mdb/mdb_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <zlib.h>

#include "data/mdb/mdb_wire.h"

namespace rowdesk::mdb {
namespace {

std::optional<std::string> DateText(double days) {
  const auto value = DateTimeFromDays(days);
  if (!value) return std::nullopt;
  return value->ToString();
}

TEST(MdbValuesTest, DatesCountDaysFrom1899_12_30AndTakeTheFractionWithoutItsSign) {
  struct Case {
    double days;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, "1899-12-30 00:00:00"},
      {1.0, "1899-12-31 00:00:00"},
      {2.0, "1900-01-01 00:00:00"},
      {0.25, "1899-12-30 06:00:00"},
      // Before day 0 the whole part counts back and the fraction is still
      // the time of that day: -1.25 is 1899-12-29 06:00, not 18:00.
      {-1.25, "1899-12-29 06:00:00"},
      {-0.5, "1899-12-30 12:00:00"},
      {-2.75, "1899-12-28 18:00:00"},
      {-728.0, "1898-01-01 00:00:00"},
      {-657434.0, "0100-01-01 00:00:00"},
      {-693593.0, "0001-01-01 00:00:00"},
      {44532.5, "2021-12-02 12:00:00"},
      {2958465.0, "9999-12-31 00:00:00"},
      // 23:59:59 on the last day there is.
      {2958465.0 + 86399.0 / 86400.0, "9999-12-31 23:59:59"},
      // A time a hair under a whole second is that second (rounded to the
      // millisecond), and one a hair under midnight is the next day.
      {44532.0 + 1.0 / 86400.0 - 1e-10, "2021-12-02 00:00:01"},
      {44532.0 + 0.123 / 86400.0, "2021-12-02 00:00:00.123000"},
      {44532.0 - 1e-12, "2021-12-02 00:00:00"},
      {-3.0 - 1e-12, "1899-12-27 00:00:00"},
      // Before day 0 too, a time rounded up to midnight is the next day's:
      // the time runs forward from the date's midnight on both sides.
      {-0.9999999999, "1899-12-31 00:00:00"},
      {-1.9999999999, "1899-12-30 00:00:00"},
      {-728.99999999999, "1898-01-02 00:00:00"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(DateText(test.days), std::optional<std::string>(test.expected)) << test.days;
  }
}

TEST(MdbValuesTest, DatesOutsideTheYears1To9999AreNoDates) {
  for (double days : {2958466.0, 3e9, -693594.0, -1e12, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(DateTimeFromDays(days).has_value()) << days;
  }
}

TEST(MdbValuesTest, CurrencyIsAnExactCountOfTenThousandths) {
  EXPECT_EQ(CurrencyFromUnits(19955000).ToString(), "1995.5000");
  EXPECT_EQ(CurrencyFromUnits(-1).ToString(), "-0.0001");
  EXPECT_EQ(CurrencyFromUnits(922337203685477580LL).ToString(), "92233720368547.7580");
}

TEST(MdbValuesTest, SinglesReadAsTheShortestDecimalOfTheSameSingle) {
  EXPECT_EQ(DoubleFromSingle(0.15f), 0.15);
  EXPECT_EQ(DoubleFromSingle(0.05f), 0.05);
  EXPECT_EQ(DoubleFromSingle(1.0f / 3.0f), 0.33333334);
  EXPECT_EQ(DoubleFromSingle(-16777216.0f), -16777216.0);
  EXPECT_EQ(DoubleFromSingle(3.4028235e38f), 3.4028235e38);
  for (float value : {0.15f, 1e-30f, 123456.789f, -0.1f}) {
    EXPECT_EQ(static_cast<float>(DoubleFromSingle(value)), value);
  }
}

std::string Utf16(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST(MdbValuesTest, UnicodeTextReadsPlainAndCompressed) {
  struct Case {
    std::string stored;
    std::string expected;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"", ""},
      {Utf16(u"Hello"), "Hello"},
      {Utf16(u"村名 期初"), "村名 期初"},
      // A character outside the basic plane, as a surrogate pair.
      {Utf16(u"a\U0001F600b"),
       "a\xF0\x9F\x98\x80"
       "b"},
      // A lone surrogate cannot be shown: U+FFFD.
      {Utf16(u"a") + "\x00\xD8"s + Utf16(u"b"),
       "a\xEF\xBF\xBD"
       "b"},
      {Utf16(u"a") + "\x00\xDC"s, "a\xEF\xBF\xBD"},
      // Compressed: one byte a character.
      {"\xFF\xFE"
       "Hello"s,
       "Hello"},
      {"\xFF\xFE"
       "Stra\xDF"
       "e"s,
       "Stra\xC3\x9F"
       "e"},
      // A zero byte switches to two bytes a character and back.
      {"\xFF\xFE"
       "ab"s +
           "\x00"s + Utf16(u"村") +
           "\x00"
           "cd"s,
       "ab\xE6\x9D\x91"
       "cd"},
      {"\xFF\xFE"s, ""},
      // Half a character at the end is dropped.
      {Utf16(u"ab") + "c", "ab"},
      {"\xFF\xFE\x00"
       "a"s,
       ""},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(TextFromUnicode(test.stored), test.expected);
  }
}

TEST(MdbValuesTest, SingleByteTextReadsInTheFilesCodePage) {
  EXPECT_EQ(TextFromCodePage("Ums\xE4tze", 1252), "Ums\xC3\xA4tze");
  EXPECT_EQ(TextFromCodePage("\x80 \x9F \xFF", 1252), "\xE2\x82\xAC \xC5\xB8 \xC3\xBF");
  EXPECT_EQ(TextFromCodePage("plain", 1251), "plain");
  // Code page 1251 (Cyrillic) through iconv: 0xC0 is А.
  EXPECT_EQ(TextFromCodePage("\xC0", 1251), "\xD0\x90");
  // No code page: 1252.
  EXPECT_EQ(TextFromCodePage("\xE9", 0), "\xC3\xA9");
}

TEST(MdbValuesTest, GuidsShowTheirFirstThreeGroupsInLittleEndianOrder) {
  const std::string stored("\x78\x56\x34\x12\x34\x12\x78\x56\x9A\xBC\xDE\xF0\x01\x23\x45\x67", 16);
  EXPECT_EQ(GuidText(stored), "{12345678-1234-5678-9ABC-DEF001234567}");
  EXPECT_EQ(GuidText("short"), "");
}

std::string Le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// An attached file's content as stored: its own header (length, a word, the
// file type in UTF-16 with its terminator), then the file's bytes.
std::string AttachmentContent(std::string_view file) {
  const std::string type("t\0x\0t\0\0\0", 8);
  return Le32(12 + static_cast<std::uint32_t>(type.size())) + Le32(1) + Le32(4) + type +
         std::string(file);
}

std::string Compressed(const std::string& content) {
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size,
           reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()));
  out.resize(size);
  return out;
}

TEST(MdbValuesTest, AttachedFilesReadCompressedOrNotAndDamageIsRefused) {
  const std::string file = "this is some test data for attachment.";
  const std::string content = AttachmentContent(file);
  const Bytes expected(file.begin(), file.end());
  const auto size = static_cast<std::uint32_t>(content.size());

  EXPECT_EQ(AttachmentData(Le32(1) + Le32(size) + Compressed(content)), expected);
  EXPECT_EQ(AttachmentData(Le32(0) + Le32(size) + content), expected);
  EXPECT_EQ(AttachmentData(Le32(0) + Le32(16) + AttachmentContent("")), Bytes{});

  struct Case {
    const char* what;
    std::string stored;
  };
  std::string cut = Compressed(content);
  cut.resize(cut.size() / 2);
  const Case damaged[] = {
      {"too short", Le32(1)},
      {"an unknown kind", Le32(7) + Le32(size) + content},
      {"compressed data cut short", Le32(1) + Le32(size) + cut},
      {"a length that does not match", Le32(1) + Le32(size + 1) + Compressed(content)},
      {"a length no data can grow to", Le32(1) + Le32(0x7fffffff) + Compressed(content)},
      {"a header longer than the content", Le32(0) + Le32(4) + Le32(1000)},
  };
  for (const Case& test : damaged) {
    EXPECT_FALSE(AttachmentData(test.stored).has_value()) << test.what;
  }
}

TEST(MdbValuesTest, ColumnTypesMapOntoFieldTypes) {
  struct Case {
    std::int32_t type;
    std::int32_t size, precision, scale;
    std::uint8_t flags;
    std::uint32_t version;
    FieldType expected;
    int expectedSize;
  };
  using FT = FieldType;
  const Case cases[] = {
      {kBoolean, 1, 0, 0, 0, kVersion4, FT::ftBoolean, 0},
      {kByte, 1, 0, 0, 0, kVersion4, FT::ftWord, 0},
      {kInteger, 2, 0, 0, 0, kVersion4, FT::ftSmallint, 0},
      {kLongInteger, 4, 0, 0, 0, kVersion4, FT::ftInteger, 0},
      {kLongInteger, 4, 0, 0, kColumnAutoNumber, kVersion4, FT::ftAutoInc, 0},
      {kCurrency, 8, 0, 0, 0, kVersion4, FT::ftBCD, 0},
      {kSingle, 4, 0, 0, 0, kVersion4, FT::ftFloat, 0},
      {kDouble, 8, 0, 0, 0, kVersion4, FT::ftFloat, 0},
      {kDateTime, 8, 0, 0, 0, kVersion4, FT::ftDateTime, 0},
      // Text sizes are stored in bytes: two a character from version 4 on.
      {kText, 510, 0, 0, 0, kVersion4, FT::ftWideString, 255},
      {kText, 40, 0, 0, 0, kVersion3, FT::ftWideString, 40},
      {kText, 100, 0, 0, 0, 5, FT::ftWideString, 50},
      {kMemo, 0, 0, 0, 0, kVersion4, FT::ftWideMemo, 0},
      {kOle, 0, 0, 0, 0, kVersion4, FT::ftBlob, 0},
      {kBinary, 50, 0, 0, 0, kVersion4, FT::ftVarBytes, 50},
      {kReplicationId, 16, 0, 0, 0, kVersion4, FT::ftGuid, 38},
      // Decimals: BCD, wide BCD beyond 4 decimals or 19 digits, whole
      // numbers of fewer than 10 digits as integers.
      {kDecimal, 17, 18, 4, 0, kVersion4, FT::ftBCD, 0},
      {kDecimal, 17, 18, 5, 0, kVersion4, FT::ftFMTBcd, 0},
      {kDecimal, 17, 20, 2, 0, kVersion4, FT::ftFMTBcd, 0},
      {kDecimal, 17, 19, 0, 0, kVersion4, FT::ftBCD, 0},
      {kDecimal, 17, 9, 0, 0, kVersion4, FT::ftInteger, 0},
      {kDecimal, 17, 10, 0, 0, kVersion4, FT::ftBCD, 0},
      // A calculated decimal: each value keeps its own decimals.
      {kDecimal, 17, 28, 0, kColumnCalculated, kVersion4, FT::ftFMTBcd, 0},
      {kBigInt, 8, 0, 0, 0, 5, FT::ftLargeint, 0},
      {kDateTimeExtended, 42, 0, 0, 0, 6, FT::ftWideString, 42},
      // Complex columns, once the reader has looked up their entries.
      {kMultiValue, 4, 0, 0, 0, kVersion4, FT::ftWideMemo, 0},
      {kVersionHistory, 4, 0, 0, 0, kVersion4, FT::ftWideMemo, 0},
      {kAttachment, 4, 0, 0, 0, kVersion4, FT::ftBlob, 0},
      // Types with no field type: a complex column whose entries could not
      // be found, and anything unknown.
      {0x12, 4, 0, 0, 0, kVersion4, FT::ftUnknown, 0},
      {0x0d, 4, 0, 0, 0, kVersion4, FT::ftUnknown, 0},
      {0x7f, 4, 0, 0, 0, kVersion4, FT::ftUnknown, 0},
  };
  for (const Case& test : cases) {
    StoredColumn stored{"c", test.type, test.size, test.precision, test.scale, test.flags};
    const ColumnInfo column = ColumnInfoFor(stored, test.version);
    SCOPED_TRACE("type " + std::to_string(test.type));
    EXPECT_EQ(FieldTypeName(column.type), FieldTypeName(test.expected));
    EXPECT_EQ(column.size, test.expectedSize);
    EXPECT_EQ(column.name, "c");
    EXPECT_FALSE(column.updatable);
    EXPECT_EQ(column.autoIncrement, test.expected == FT::ftAutoInc);
    EXPECT_EQ(column.currency, test.type == kCurrency);
    EXPECT_EQ(column.attachments, test.type == kAttachment);
    if (test.expected == FT::ftBCD || test.expected == FT::ftFMTBcd) {
      EXPECT_EQ(column.precision, test.type == kCurrency ? 19 : test.precision);
      EXPECT_EQ(column.scale, test.type == kCurrency ? 4 : test.scale);
    }
  }
}

}  // namespace
}  // namespace rowdesk::mdb
