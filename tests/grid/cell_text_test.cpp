// What a cell shows for a value: the text each field type gives in two
// locales, the check mark, the alignment and how much of a value is read.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <climits>
#include <optional>

#include "data/attachments.h"
#include "data/field.h"
#include "grid/cell_text.h"
#include "tests/grid/memory_dataset.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

using testing::MemoryDataSet;

// Builds a ColumnInfo by aggregate order, so the braces must follow ColumnInfo's member order. The
// sixth, seventh and ninth entries are fixed to true, false and false, so only name, type, size,
// precision, scale and the currency flag vary between the columns these tests build.
ColumnInfo Column(std::string name, FieldType type, int size = 0, int precision = 0, int scale = 0,
                  bool currency = false) {
  return {std::move(name), type, size, precision, scale, true, false, currency, false};
}

// A read-only column of attached files, as a database's attachment column reads.
ColumnInfo FilesColumn(std::string name) {
  // An attachment column is an ftBlob column with updatable off and attachments on. The "packed
  // files in a plain blob column" case shows that this flag, not the bytes, decides whether file
  // names are shown; bytes that do not unpack still fall back to (BLOB).
  ColumnInfo column = Column(std::move(name), FieldType::ftBlob);
  column.updatable = false;
  column.attachments = true;
  return column;
}

// The two expected texts are UTF-8 literals turned into QString with fromUtf8, so non-ASCII
// expectations such as 村一 compare as characters.
struct TextCase {
  const char* what;
  ColumnInfo column;
  Value value;
  const char* c;       // in the C locale
  const char* german;  // in de_DE
};

class CellText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CellText, ShowsTheValueAsItsFieldTypeSays) {
  const TextCase& t = GetParam();
  // A dataset with this one column and no rows is opened so that Fields() holds a Field built from
  // the ColumnInfo. The value is never stored; it goes straight to CellDisplayText.
  MemoryDataSet data({t.column}, {});
  data.Open();
  const Field& field = *data.Fields()[0];
  EXPECT_EQ(CellDisplayText(t.value, field, QLocale::c()), QString::fromUtf8(t.c)) << t.what;
  EXPECT_EQ(CellDisplayText(t.value, field, QLocale(QLocale::German, QLocale::Germany)),
            QString::fromUtf8(t.german))
      << t.what;
}

// Worked numbers: Decimal{123456, 4} is 12.3456, which a currency column shows as 12.35.
// Decimal{-123450, 4} is -12.345, whose half goes away from zero to -12.35 rather than to the even
// -12.34. Date::FromYmd(-43, 3, 15) counts a year 0, so year -43 reads 0044 BC. In de_DE, year 1
// shows as 01.01.01 and 9999 as 31.12.99, which is why years outside that range switch to their
// exact text.
INSTANTIATE_TEST_SUITE_P(
    Types, CellText,
    ::testing::Values(
        TextCase{"null", Column("F", FieldType::ftInteger), Value{}, "", ""},
        TextCase{"integer", Column("F", FieldType::ftInteger), Value{std::int64_t{1234567}},
                 "1234567", "1234567"},
        TextCase{"negative integer", Column("F", FieldType::ftLargeint), Value{std::int64_t{-42}},
                 "-42", "-42"},
        TextCase{"float", Column("F", FieldType::ftFloat), Value{1234.5}, "1234.5", "1234,5"},
        TextCase{"float, no binary noise", Column("F", FieldType::ftFloat), Value{0.1 + 0.2}, "0.3",
                 "0,3"},
        TextCase{"BCD keeps its scale", Column("F", FieldType::ftBCD, 0, 19, 4),
                 Value{Decimal{123450, 4}}, "12.3450", "12,3450"},
        TextCase{"negative BCD", Column("F", FieldType::ftBCD, 0, 19, 2), Value{Decimal{-5, 2}},
                 "-0.05", "-0,05"},
        TextCase{"currency: two decimals", Column("F", FieldType::ftBCD, 0, 19, 4, true),
                 Value{Decimal{123456, 4}}, "12.35", "12,35"},
        TextCase{"currency rounds half away from zero",
                 Column("F", FieldType::ftBCD, 0, 19, 4, true), Value{Decimal{-123450, 4}},
                 "-12.35", "-12,35"},
        TextCase{"currency of a whole number", Column("F", FieldType::ftBCD, 0, 19, 4, true),
                 Value{Decimal{70000, 4}}, "7.00", "7,00"},
        TextCase{"currency float", Column("F", FieldType::ftFloat, 0, 0, 0, true), Value{2.5},
                 "2.50", "2,50"},
        TextCase{"text", Column("F", FieldType::ftWideString, 50), Value{std::string("村一")},
                 "村一", "村一"},
        TextCase{"memo shows its first line", Column("F", FieldType::ftWideMemo),
                 Value{std::string("first\r\nsecond")}, "first", "first"},
        TextCase{"blob", Column("F", FieldType::ftBlob), Value{Bytes{1, 2, 3}}, "(BLOB)", "(BLOB)"},
        TextCase{"attached files show their names", FilesColumn("F"),
                 Value{PackAttachments({{"notes.txt", Bytes{1}}, {"Übersicht.pdf", Bytes{2, 3}}})},
                 "notes.txt, Übersicht.pdf", "notes.txt, Übersicht.pdf"},
        TextCase{"no attached files", FilesColumn("F"), Value{PackAttachments({})}, "", ""},
        TextCase{"attached files, Null", FilesColumn("F"), Value{}, "", ""},
        TextCase{"bytes that are not attached files", FilesColumn("F"), Value{Bytes{1, 2, 3}},
                 "(BLOB)", "(BLOB)"},
        TextCase{"packed files in a plain blob column", Column("F", FieldType::ftBlob),
                 Value{PackAttachments({{"a.txt", Bytes{1}}})}, "(BLOB)", "(BLOB)"},
        TextCase{"boolean", Column("F", FieldType::ftBoolean), Value{true}, "True", "True"},
        // Dates outside the years 1 to 9999 show their exact text, never a
        // two-digit year or a minus sign that reads as another date.
        TextCase{"first year the locale shows", Column("F", FieldType::ftDate),
                 Value{Date::FromYmd(1, 1, 1)}, "1 Jan 0001", "01.01.01"},
        TextCase{"last year the locale shows", Column("F", FieldType::ftDate),
                 Value{Date::FromYmd(9999, 12, 31)}, "31 Dec 9999", "31.12.99"},
        TextCase{"date before Christ", Column("F", FieldType::ftDate),
                 Value{Date::FromYmd(-43, 3, 15)}, "0044-03-15 BC", "0044-03-15 BC"},
        TextCase{"date past 9999", Column("F", FieldType::ftDate),
                 Value{Date::FromYmd(5874897, 12, 31)}, "5874897-12-31", "5874897-12-31"},
        TextCase{"date and time before Christ", Column("F", FieldType::ftDateTime),
                 Value{*DateTime::Parse("0001-12-31 23:59:59.5 BC")},
                 "0001-12-31 23:59:59.500000 BC", "0001-12-31 23:59:59.500000 BC"},
        TextCase{"date and time past 9999", Column("F", FieldType::ftDateTime),
                 Value{*DateTime::Parse("10000-01-01 00:00")}, "10000-01-01 00:00:00",
                 "10000-01-01 00:00:00"}));

// Expected texts come from QLocale's own short formats rather than literals, so the check holds
// whatever the installed locale data prints.
TEST(CellText, ShowsDatesAndTimesInTheLocalesShortFormat) {
  MemoryDataSet data({Column("D", FieldType::ftDate), Column("T", FieldType::ftTime),
                      Column("S", FieldType::ftDateTime)},
                     {});
  data.Open();
  const QLocale german(QLocale::German, QLocale::Germany);
  const Value date{Date::FromYmd(2024, 3, 5)};
  EXPECT_EQ(CellDisplayText(date, *data.Fields()[0], german),
            german.toString(QDate(2024, 3, 5), QLocale::ShortFormat));
  const Value time{*Time::Parse("14:07:30")};
  EXPECT_EQ(CellDisplayText(time, *data.Fields()[1], german),
            german.toString(QTime(14, 7, 30), QLocale::ShortFormat));
  // This moment half an hour before 1970 must still convert to the right QDate and QTime.
  const Value stamp{*DateTime::Parse("1969-12-31 23:30:00")};
  EXPECT_EQ(CellDisplayText(stamp, *data.Fields()[2], german),
            german.toString(QDateTime(QDate(1969, 12, 31), QTime(23, 30)), QLocale::ShortFormat));
}

// The text of a value follows the editor its field takes: the same value
// shows differently in a memo, a blob, an image or a currency column.
TEST(CellText, FollowsTheEditorKindOfTheField) {
  // This overload takes an editor kind and a flag in place of a Field. The flag decides whether
  // packed attachment bytes are read for file names, as the two BlobEditor lines show with the
  // same bytes.
  const QLocale c = QLocale::c();
  const Value text{std::string("one\ntwo")};
  EXPECT_EQ(CellDisplayText(text, EditorKind::MaskEditor, false, c), "one\ntwo");
  // A memo shows only the text before its first line break, while the mask editor keeps the break.
  EXPECT_EQ(CellDisplayText(text, EditorKind::MemoEditor, false, c), "one");
  // An image editor shows (GRAPHIC) for any non-Null value, text or bytes alike.
  EXPECT_EQ(CellDisplayText(text, EditorKind::ImageEditor, false, c), "(GRAPHIC)");
  EXPECT_EQ(CellDisplayText(Value{Bytes{1}}, EditorKind::ImageEditor, false, c), "(GRAPHIC)");
  const Value packed{PackAttachments({{"a.txt", Bytes{1}}})};
  EXPECT_EQ(CellDisplayText(packed, EditorKind::BlobEditor, true, c), "a.txt");
  EXPECT_EQ(CellDisplayText(packed, EditorKind::BlobEditor, false, c), "(BLOB)");
  // The currency editor gives an integer two places, so 7 becomes 7.00, where the mask editor
  // writes 7.
  EXPECT_EQ(CellDisplayText(Value{std::int64_t{7}}, EditorKind::CurrencyEditor, false, c), "7.00");
  EXPECT_EQ(CellDisplayText(Value{std::int64_t{7}}, EditorKind::MaskEditor, false, c), "7");
  EXPECT_EQ(CellDisplayText(Value{false}, EditorKind::CheckBoxEditor, false, c), "False");
  // Null shows as empty under each of these five kinds, even with the attachment flag on. The kind
  // is cast to int so that a failure names it.
  for (const EditorKind kind :
       {EditorKind::MaskEditor, EditorKind::MemoEditor, EditorKind::BlobEditor,
        EditorKind::ImageEditor, EditorKind::CurrencyEditor}) {
    EXPECT_EQ(CellDisplayText(Value{}, kind, true, c), "") << static_cast<int>(kind);
  }
}

TEST(CellText, ChecksTruthValuesAndNonZeroIntegersOnly) {
  // Only booleans and integers get a state: any non-zero integer, such as -1, is checked and 0 is
  // not. Null, the text 1 and the float 1.0 give nullopt.
  EXPECT_EQ(CellCheckState(Value{true}), true);
  EXPECT_EQ(CellCheckState(Value{false}), false);
  EXPECT_EQ(CellCheckState(Value{std::int64_t{-1}}), true);
  EXPECT_EQ(CellCheckState(Value{std::int64_t{0}}), false);
  EXPECT_EQ(CellCheckState(Value{}), std::nullopt);
  EXPECT_EQ(CellCheckState(Value{std::string("1")}), std::nullopt);
  EXPECT_EQ(CellCheckState(Value{1.0}), std::nullopt);
}

TEST(CellText, AlignsAsTheFieldSaysAndReadsAttachedFilesWhole) {
  MemoryDataSet data({Column("N", FieldType::ftInteger), Column("T", FieldType::ftWideString, 9),
                      FilesColumn("F")},
                     {});
  data.Open();
  const Field& number = *data.Fields()[0];
  const Field& text = *data.Fields()[1];
  const Field& files = *data.Fields()[2];
  // This uses ASSERT because the next line's right alignment rests on an integer field taking
  // taRightJustify from its type.
  ASSERT_EQ(number.Alignment(), Alignment::taRightJustify);
  // A field's alignment maps to horizontal Qt flags with AlignVCenter added. A text field and a
  // null field both fall back to the left.
  EXPECT_EQ(CellTextAlignment(&number), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(CellTextAlignment(&text), Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_EQ(CellTextAlignment(nullptr), Qt::AlignLeft | Qt::AlignVCenter);
  // Ordinary fields are read only up to kCellShownBytes, whatever their size. An attachment column
  // reads with no limit (SIZE_MAX), so its names come from the whole packed value.
  EXPECT_EQ(CellShownBytes(number), kCellShownBytes);
  EXPECT_EQ(CellShownBytes(text), kCellShownBytes);
  EXPECT_EQ(CellShownBytes(files), SIZE_MAX);
}

}  // namespace
}  // namespace rowdesk
