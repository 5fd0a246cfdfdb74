// The lines rowdesk --describe prints for a description: every escape in a
// name, the flags, the records left out when there is nothing to say.
#include "app/describe_table.h"

#include <gtest/gtest.h>

#include <string>

namespace rowdesk {
namespace {

TEST(DescribeTableTest, NamesAreEscapedSoThatEachFieldReadsBack) {
  struct Case {
    std::string name;
    bool inList;
    std::string field;
  };
  const Case cases[] = {
      {"plain", false, "plain"},
      {"", false, ""},
      {"a\tb", false, "a\\tb"},
      {"a\nb", true, "a\\nb"},
      {"a\rb", false, "a\\rb"},
      {"a\\b", false, "a\\\\b"},
      {"a\\tb", false, "a\\\\tb"},  // a backslash before a t is not a tab
      {"a,b", false, "a,b"},
      {"a,b", true, "a\\,b"},
      {"t\xff\xfe", true, "t\xff\xfe"},
      {"张家村 – ü", false, "张家村 – ü"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescriptionField(c.name, c.inList), c.field);
  }
}

TEST(DescribeTableTest, EachRecordIsALineOfTabSeparatedFields) {
  TableDescription description;
  description.columns = {
      {"id", "int", FieldType::ftAutoInc, false, false, true, true, std::nullopt},
      {"total", "", FieldType::ftBCD, true, true, false, true, "a * 2"},
      {"note", "text", FieldType::ftWideString, true, false, false, false, "''"},
  };
  description.primaryKey = {"id", "note"};
  description.references = {{"to,them", {"a,b", "c"}, "other\ttable", {"x", "y\\z"}},
                            {"", {"c"}, "s.t", {}}};
  description.estimatedRows = 0;
  EXPECT_EQ(DescriptionText(description),
            "column\tid\tint\tftAutoInc\tnot null\tauto-increment,read-only\n"
            "column\ttotal\t\tftBCD\tnull\tgenerated,read-only\n"
            "column\tnote\ttext\tftWideString\tnull\t\n"
            "key\tid\tnote\n"
            "reference\tto,them\ta\\,b,c\tother\\ttable\tx,y\\\\z\n"
            "reference\t\tc\ts.t\t\n"
            "rows\t0\n");

  // No key, no references, no estimate.
  description.primaryKey.clear();
  description.references.clear();
  description.estimatedRows.reset();
  description.columns.resize(1);
  EXPECT_EQ(DescriptionText(description),
            "column\tid\tint\tftAutoInc\tnot null\tauto-increment,read-only\n"
            "rows\tunknown\n");
}

}  // namespace
}  // namespace rowdesk
