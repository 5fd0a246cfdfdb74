/*
 * Tests ParseQualifiedTableName against a table of cases. Plain, dotted and double-quoted names
 * are accepted; spaces around the dot are trimmed, and a doubled quote inside quotes reads as one
 * quote. Text with an empty part, more than two parts, a stray or unclosed quote, or anything
 * after a closing quote gives no result.
 */
#include "data/table_name.h"

#include <gtest/gtest.h>

namespace rowdesk {
namespace {

TEST(TableNameTest, ReadsSchemaAndNameWithOrWithoutQuotes) {
  struct Case {
    const char* text;
    // std::nullopt means the text is not a qualified name.
    std::optional<QualifiedTableName> expected;
  };
  const Case cases[] = {
      {"orders", QualifiedTableName{"", "orders"}},
      {"sales.orders", QualifiedTableName{"sales", "orders"}},
      {" sales . orders ", QualifiedTableName{"sales", "orders"}},
      {"order lines", QualifiedTableName{"", "order lines"}},
      {"\"sales\".\"order lines\"", QualifiedTableName{"sales", "order lines"}},
      {"\"odd.name\"", QualifiedTableName{"", "odd.name"}},
      {"main.\"we\"\"ird\"", QualifiedTableName{"main", "we\"ird"}},
      {"数据.村名", QualifiedTableName{"数据", "村名"}},
      // Not of the form: the caller takes the text as one name.
      {"", std::nullopt},
      {".orders", std::nullopt},
      {"sales.", std::nullopt},
      {"a.b.c", std::nullopt},
      {"\"unclosed", std::nullopt},
      {"\"\"", std::nullopt},
      {"test\" WHERE 0 --", std::nullopt},
      {"\"test\" WHERE 0", std::nullopt},
      {"te\"st", std::nullopt},
  };
  for (const Case& c : cases) {
    // Streaming the input text names the failing case in the report.
    EXPECT_EQ(ParseQualifiedTableName(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace rowdesk
