// Text that a field takes on a real database file: sizes count characters,
// not bytes or UTF-16 units; text that does not fit, or holds a NUL
// character, is refused whole and never shortened; a value stored longer
// than its column's size stays readable and untouched.
#include <gtest/gtest.h>

#include <string>

#include "data/connection.h"
#include "data/exception.h"
#include "data/field.h"
#include "data/table.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/error_of.h"

namespace rowdesk {
namespace {

using testing::ErrorOf;
using testing::QueryText;
using testing::RunSql;
using testing::TempDir;

std::string Repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600: 4 bytes, 2 UTF-16 units
const std::string kVillage = "村";              // 3 bytes, 1 UTF-16 unit
// A name already stored longer than the 50 characters its column declares.
const std::string kStoredTooLong = Repeated("长", 60);

class TextFitTest : public ::testing::Test {
 protected:
  TextFitTest() : path_(dir_.File("db1.sqlite")) {
    RunSql(path_,
           "CREATE TABLE test (ID INTEGER PRIMARY KEY AUTOINCREMENT, 村名 VARCHAR(50) NOT NULL, "
           "期初 MONEY, 备注 CLOB, 代码 CHAR(4), 说明 TEXT);"
           "INSERT INTO test (村名, 期初, 代码) VALUES ('张家村', 1, 'AB01');"
           "INSERT INTO test (村名, 期初) VALUES ('" +
               kStoredTooLong + "', 2);");
    connection_.SetConnectionString("Provider=SQLite;Data Source=" + path_);
    table_.SetName("tbl1");
    table_.SetConnection(&connection_);
    table_.SetTableName("test");
    connection_.Open();
    table_.Open();
  }

  Field& FieldNamed(const char* name) { return *table_.FieldByName(name); }
  // A column of a row as the file holds it, read by a connection of its own.
  std::string Stored(const char* column, int id) const {
    std::string text = QueryText(
        path_, std::string("SELECT ") + column + " FROM test WHERE ID = " + std::to_string(id));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  TempDir dir_;
  std::string path_;
  Connection connection_;
  Table table_;
};

TEST_F(TextFitTest, TextIsTakenWholeOrRefusedWithTheFieldAndItsSize) {
  struct Case {
    const char* field;
    std::string text;
    std::string error;  // "no error" when the text is taken
  };
  const std::string tooLong = "ConvertError: Value for field '村名' is too long: ";
  const std::string hasNul = " contains a NUL character, which text cannot hold";
  const Case cases[] = {
      {"村名", Repeated(kEmoji, 50), "no error"},
      {"村名", Repeated(kVillage, 50), "no error"},
      {"村名", Repeated("a", 50), "no error"},
      {"村名", Repeated(kVillage, 49) + kEmoji, "no error"},
      {"村名", Repeated(kEmoji, 51), tooLong + "51 characters, at most 50 fit"},
      {"村名", Repeated(kVillage, 51), tooLong + "51 characters, at most 50 fit"},
      {"村名", Repeated("a", 51), tooLong + "51 characters, at most 50 fit"},
      {"村名", Repeated("x", 100000), tooLong + "100000 characters, at most 50 fit"},
      {"村名", std::string("王家\0坝", 10), "ConvertError: Value for field '村名'" + hasNul},
      {"代码", "CD02", "no error"},
      {"代码", "CD020",
       "ConvertError: Value for field '代码' is too long: 5 characters, at most 4 fit"},
      // A memo has no size of its own, but a NUL is refused all the same.
      {"备注", Repeated("x", 100000), "no error"},
      {"备注", std::string("第一行\0", 10), "ConvertError: Value for field '备注'" + hasNul},
      // Text without a declared size is shown 255 characters wide, but SQLite
      // holds any length, and so does the field.
      {"说明", Repeated(kVillage, 300), "no error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " taking " + std::to_string(c.text.size()) + " bytes");
    table_.First();
    const std::string before = Stored(c.field, 1);
    const std::string shownBefore = FieldNamed(c.field).DisplayText();
    table_.Edit();
    EXPECT_EQ(ErrorOf([&] { FieldNamed(c.field).SetValue(Value{c.text}); }), c.error);
    if (c.error == "no error") {
      table_.Post();
      EXPECT_EQ(Stored(c.field, 1), c.text);
      EXPECT_EQ(FieldNamed(c.field).DisplayText(), c.text);
      continue;
    }
    // Refused: nothing was assigned, the record is as it was.
    EXPECT_EQ(table_.State(), DataSetState::dsEdit);
    EXPECT_FALSE(table_.Modified());
    EXPECT_TRUE(table_.ChangedFields().empty());
    EXPECT_EQ(FieldNamed(c.field).DisplayText(), shownBefore);
    table_.Post();
    EXPECT_EQ(Stored(c.field, 1), before);
  }
}

TEST_F(TextFitTest, ANameStoredTooLongStaysReadableAndUntouchedUntilItIsChanged) {
  table_.Next();
  Field& name = FieldNamed("村名");
  EXPECT_EQ(name.DisplayText(), kStoredTooLong);

  // Another field edited: the name is not written, the amount is.
  table_.Edit();
  FieldNamed("期初").SetValue(Value{std::int64_t{9}});
  table_.Post();
  EXPECT_EQ(Stored("村名", 2), kStoredTooLong);
  EXPECT_EQ(Stored("期初", 2), "9");

  // The stored text given back as it is: taken, and written unchanged.
  table_.Edit();
  EXPECT_EQ(ErrorOf([&] { name.SetValue(Value{kStoredTooLong}); }), "no error");
  table_.Post();
  EXPECT_EQ(Stored("村名", 2), kStoredTooLong);

  // A changed text must fit, even when shorter than the stored one.
  table_.Edit();
  EXPECT_EQ(ErrorOf([&] { name.SetValue(Value{Repeated("长", 59)}); }),
            "ConvertError: Value for field '村名' is too long: 59 characters, at most 50 fit");
  EXPECT_EQ(name.DisplayText(), kStoredTooLong);
  EXPECT_EQ(ErrorOf([&] { name.SetValue(Value{Repeated("长", 50)}); }), "no error");
  table_.Post();
  EXPECT_EQ(Stored("村名", 2), Repeated("长", 50));

  // A new record has nothing stored: the same long text is refused there.
  table_.Insert();
  EXPECT_EQ(ErrorOf([&] { name.SetValue(Value{kStoredTooLong}); }),
            "ConvertError: Value for field '村名' is too long: 60 characters, at most 50 fit");
  table_.Cancel();
  EXPECT_EQ(QueryText(path_, "SELECT count(*) FROM test"), "2\n");
}

}  // namespace
}  // namespace rowdesk
