// The storage of a column's values: it grows without moving what it holds,
// a reader may read the rows counted while a writer appends after them,
// integers of any width and text of any length read back exactly, and text
// that fills several pieces of the arena (a small piece size standing in
// for the 4 GB of a real one) is found again through inserts, erasures and
// rewrites.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "data/field_type.h"
#include "data/large_block_allocator.h"
#include "data/recordset.h"
#include "data/value_column.h"

namespace rowdesk {
namespace {

TEST(GrowingArrayTest, GrowsWithoutMovingAndReadsZeroBeyondItsSize) {
  GrowingArray<std::uint32_t> array(std::size_t{1} << 26);
  array.push_back(7);
  const std::uint32_t* first = array.data();
  constexpr std::uint32_t kCount = 3'000'000;  // 12 MB, many growth steps
  for (std::uint32_t i = 1; i < kCount; ++i) array.push_back(i * 3);
  EXPECT_EQ(array.data(), first);
  EXPECT_EQ(array[0], 7u);
  EXPECT_EQ(array[kCount - 1], (kCount - 1) * 3);

  array.Insert(1, 99);
  EXPECT_EQ(array[1], 99u);
  EXPECT_EQ(array[2], 3u);
  array.Erase(0);
  EXPECT_EQ(array[0], 99u);
  EXPECT_EQ(array.size(), kCount);
  // What was dropped reads as zero when the array grows over it again.
  array.Shrink(10);
  array.GrowZeroed(kCount);
  EXPECT_EQ(array[9], 27u);
  EXPECT_EQ(array[10], 0u);
  EXPECT_EQ(array[kCount - 1], 0u);

  array.clear();
  array.GrowZeroed(1000);
  EXPECT_EQ(array[0], 0u);
  EXPECT_EQ(array[999], 0u);
}

TEST(GrowingArrayTest, RefusesToGrowPastItsLargestSize) {
  GrowingArray<std::uint64_t> array(100);
  for (std::uint64_t i = 0; i < 100; ++i) array.push_back(i);
  EXPECT_THROW(array.push_back(100), std::length_error);
  EXPECT_EQ(array.size(), 100u);
  EXPECT_EQ(array[99], 99u);
}

TEST(ValueColumnTest, IntegersOfEveryWidthReadBackExactly) {
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::int64_t cases[] = {0,
                                1,
                                -1,
                                std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::min(),
                                std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1,
                                std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1,
                                std::int64_t{1} << 40,
                                -(std::int64_t{1} << 40) + 5,
                                std::int64_t{0xFFFFFFFF},
                                kMax,
                                kMin,
                                kMax - 1,
                                kMin + 1};
  // Small values first, so that the column starts narrow and widens later.
  ValueColumn column(ValueKind::Integer);
  for (int i = 0; i < 5000; ++i) column.AppendInt(i - 2500);
  for (std::int64_t value : cases) column.AppendInt(value);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(column.IntAt(static_cast<std::size_t>(i)), i - 2500);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(column.IntAt(5000 + i), cases[i]) << cases[i];
    EXPECT_EQ(std::get<std::int64_t>(column.Get(5000 + i)), cases[i]);
  }
  // Order follows the values, not their halves.
  EXPECT_LT(column.Compare(5000 + 11, 5000 + 10), 0);  // min < max
  EXPECT_GT(column.Compare(5000 + 5, 5000 + 3), 0);    // 2^31 > 2^31 - 1
  EXPECT_LT(column.Compare(5000 + 6, 5000 + 4), 0);    // -2^31 - 1 < -2^31

  // A narrow column rewritten, inserted into and erased from with wide values.
  ValueColumn rewritten(ValueKind::Integer);
  for (int i = 0; i < 100; ++i) rewritten.AppendInt(i);
  rewritten.Set(50, Value{kMin});
  rewritten.Insert(0, Value{kMax});
  rewritten.Erase(1);
  EXPECT_EQ(rewritten.IntAt(0), kMax);
  EXPECT_EQ(rewritten.IntAt(1), 1);
  EXPECT_EQ(rewritten.IntAt(50), kMin);
  EXPECT_EQ(rewritten.IntAt(99), 99);
  EXPECT_EQ(rewritten.Size(), 100u);
}

TEST(ValueColumnTest, TagsAppearAfterManyNormalRowsAndFollowTheirRows) {
  ValueColumn column(ValueKind::Decimal, 2);
  for (int i = 0; i < 10000; ++i) column.AppendDecimal(Decimal{i, 2});
  column.AppendNull();
  column.Append(Value{std::string("n/a")});
  column.AppendDecimal(Decimal{5, 2});
  EXPECT_EQ(column.TagAt(9999), ValueColumn::Tag::Normal);
  EXPECT_TRUE(column.IsNull(10000));
  EXPECT_EQ(std::get<std::string>(column.Get(10001)), "n/a");
  EXPECT_EQ(std::get<Decimal>(column.Get(10002)).ToString(), "0.05");

  column.Erase(0);
  EXPECT_TRUE(column.IsNull(9999));
  EXPECT_EQ(std::get<std::string>(column.Get(10000)), "n/a");
  column.Insert(10000, Value{std::string("other")});
  EXPECT_EQ(std::get<std::string>(column.Get(10000)), "other");
  EXPECT_EQ(std::get<std::string>(column.Get(10001)), "n/a");
  column.Set(10001, Value{Decimal{7, 2}});
  EXPECT_EQ(std::get<Decimal>(column.Get(10001)).ToString(), "0.07");
  column.Set(5, Value{});
  EXPECT_TRUE(column.IsNull(5));
  EXPECT_EQ(std::get<Decimal>(column.Get(6)).ToString(), "0.07");
}

// What each row of a text column should hold: its text, Null, or a value
// kept aside (an integer).
using Expected = std::variant<std::string, std::monostate, std::int64_t>;

Value ValueOf(const Expected& expected) {
  if (const auto* text = std::get_if<std::string>(&expected)) return Value{*text};
  if (const auto* number = std::get_if<std::int64_t>(&expected)) return Value{*number};
  return Value{};
}

void ExpectColumnHolds(const ValueColumn& column, const std::vector<Expected>& expected,
                       const std::string& step) {
  ASSERT_EQ(column.Size(), expected.size()) << step;
  for (std::size_t row = 0; row < expected.size(); ++row) {
    if (const auto* text = std::get_if<std::string>(&expected[row])) {
      ASSERT_EQ(column.TagAt(row), ValueColumn::Tag::Normal) << step << " row " << row;
      ASSERT_EQ(column.TextAt(row), *text) << step << " row " << row;
    } else if (std::holds_alternative<std::monostate>(expected[row])) {
      ASSERT_TRUE(column.IsNull(row)) << step << " row " << row;
    } else {
      ASSERT_EQ(column.TagAt(row), ValueColumn::Tag::Other) << step << " row " << row;
      ASSERT_EQ(std::get<std::int64_t>(column.Get(row)), std::get<std::int64_t>(expected[row]))
          << step << " row " << row;
    }
  }
}

// Text of every length that matters: empty, short, just below and at the
// length byte's limit, longer than a piece, and long.
std::string TextOfLength(std::size_t length, std::uint32_t seed) {
  std::string text;
  text.reserve(length);
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + (seed + i) % 26));
  return text;
}

TEST(ValueColumnTest, TextInSeveralPiecesIsFoundThroughEveryChange) {
  // Pieces of 64 bytes: a few rows each, so that offsets past a piece's end
  // would show at once (as offsets past 4 GB would in a real column).
  const std::size_t pieceSizes[] = {64, 1, ValueColumn::kTextPieceBytes};
  for (std::size_t pieceBytes : pieceSizes) {
    ValueColumn column(ValueKind::Text, 0, pieceBytes);
    std::vector<Expected> expected;
    std::mt19937 random(pieceBytes);
    const std::size_t lengths[] = {0, 1, 9, 30, 63, 64, 65, 254, 255, 256, 1000, 70000};
    auto someExpected = [&](std::uint32_t seed) -> Expected {
      const std::uint32_t pick = random() % 20;
      if (pick == 0) return std::monostate{};
      if (pick == 1) return std::int64_t{seed};
      return TextOfLength(lengths[random() % std::size(lengths)], seed);
    };
    for (std::uint32_t i = 0; i < 300; ++i) {
      expected.push_back(someExpected(i));
      if (const auto* text = std::get_if<std::string>(&expected.back())) {
        column.AppendText(*text);
      } else {
        column.Append(ValueOf(expected.back()));
      }
    }
    const std::string size = " (pieces of " + std::to_string(pieceBytes) + ")";
    ExpectColumnHolds(column, expected, "appended" + size);
    for (std::uint32_t step = 0; step < 600; ++step) {
      const std::size_t row = random() % expected.size();
      switch (random() % 3) {
        case 0:
          expected[row] = someExpected(1000 + step);
          column.Set(row, ValueOf(expected[row]));
          break;
        case 1:
          expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(row),
                          someExpected(2000 + step));
          column.Insert(row, ValueOf(expected[row]));
          break;
        case 2:
          expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(row));
          column.Erase(row);
          break;
      }
      if (step % 50 == 0)
        ExpectColumnHolds(column, expected, "step " + std::to_string(step) + size);
    }
    for (std::uint32_t i = 0; i < 100; ++i) {
      expected.push_back(TextOfLength(lengths[i % std::size(lengths)], 3000 + i));
      column.AppendText(std::get<std::string>(expected.back()));
    }
    ExpectColumnHolds(column, expected, "appended after changes" + size);
    column.Clear();
    EXPECT_EQ(column.Size(), 0u);
    column.AppendText("again");
    EXPECT_EQ(column.TextAt(0), "again");
  }
}

TEST(ValueColumnTest, AReaderReadsTheCountedRowsWhileAWriterAppends) {
  constexpr std::size_t kRows = 400'000;
  ValueColumn numbers(ValueKind::Integer);
  ValueColumn texts(ValueKind::Text, 0, 4096);  // many pieces
  auto numberOf = [](std::size_t row) {
    // Wide from row 100,000 on, with a Null now and then.
    return row >= 100'000 ? static_cast<std::int64_t>(row) << 33 : static_cast<std::int64_t>(row);
  };
  auto textOf = [](std::size_t row) { return std::to_string(row * 7919); };
  std::atomic<bool> done{false};
  std::atomic<std::size_t> wrong{0};
  std::thread reader([&] {
    std::size_t checked = 0;
    while (!done.load() || checked < texts.Size()) {
      const std::size_t counted = std::min(numbers.Size(), texts.Size());
      for (std::size_t row = checked; row < counted; ++row) {
        const bool null = row % 1000 == 999;
        if (null != numbers.IsNull(row)) ++wrong;
        if (!null && numbers.IntAt(row) != numberOf(row)) ++wrong;
        if (texts.TextAt(row) != textOf(row)) ++wrong;
      }
      // Rows read before stay as they were.
      if (counted > 0 && texts.TextAt(counted / 2) != textOf(counted / 2)) ++wrong;
      checked = counted;
    }
  });
  for (std::size_t row = 0; row < kRows; ++row) {
    if (row % 1000 == 999) {
      numbers.AppendNull();
    } else {
      numbers.AppendInt(numberOf(row));
    }
    texts.AppendText(textOf(row));
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_EQ(texts.Size(), kRows);
}

TEST(RecordsetTest, BookmarksFollowTheirRowsThroughInsertsAndDeletes) {
  ColumnInfo info;
  info.name = "n";
  info.type = FieldType::ftInteger;
  Recordset recordset({info});
  for (int i = 0; i < 1000; ++i) {
    recordset.MutableColumn(0).AppendInt(i);
    recordset.FinishRow();
  }
  EXPECT_EQ(recordset.BookmarkAt(999), Bookmark{1000});
  EXPECT_EQ(recordset.PositionOf(Bookmark{1000}), 999u);
  EXPECT_EQ(recordset.PositionOf(Bookmark{1001}), std::nullopt);

  RowChange change;
  change.columns = {0};
  change.values = {Value{std::int64_t{-1}}};
  const Bookmark inserted = recordset.InsertRow(0, change);
  recordset.DeleteRow(500);  // the row that held 499
  EXPECT_EQ(recordset.RowCount(), 1000u);
  EXPECT_EQ(recordset.PositionOf(inserted), 0u);
  EXPECT_EQ(recordset.PositionOf(Bookmark{1}), 1u);              // 0
  EXPECT_EQ(recordset.PositionOf(Bookmark{500}), std::nullopt);  // 499, deleted
  EXPECT_EQ(recordset.PositionOf(Bookmark{1000}), 999u);         // 999
  for (std::size_t position = 0; position < recordset.RowCount(); ++position) {
    ASSERT_EQ(recordset.PositionOf(recordset.BookmarkAt(position)), position);
  }
  // Rows read on after the changes get identities of their own.
  recordset.MutableColumn(0).AppendInt(1000);
  recordset.FinishRow();
  EXPECT_EQ(recordset.PositionOf(recordset.BookmarkAt(1000)), 1000u);
  EXPECT_EQ(recordset.ColumnData(0).IntAt(1000), 1000);
}

}  // namespace
}  // namespace rowdesk
