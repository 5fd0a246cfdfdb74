/*
 * Tests that ConnectionString splits text into ordered key and value entries, looks up keys, and
 * raises DatabaseError on malformed text. It also tests that WithoutSecrets writes the entries
 * back without passwords, and that Quote makes a value that parses back to itself. The case tables
 * pass the input text to each expectation, so a failure shows which string broke.
 */
#include "data/connection_string.h"

#include <gtest/gtest.h>

#include "data/exception.h"

namespace rowdesk {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(ConnectionStringTest, ParsesEntries) {
  struct Case {
    const char* text;
    Entries entries;
  };
  // Keys and unquoted values are trimmed but keep inner spaces, and empty segments are skipped. A
  // quoted value keeps semicolons and edge spaces, a doubled quote of its own kind stands for one,
  // and the other kind is literal. Only the first '=' splits, so "a=b" stays the value.
  const Case cases[] = {
      {"Provider=SQLite;Data Source=db1.sqlite;Persist Security Info=False",
       {{"Provider", "SQLite"}, {"Data Source", "db1.sqlite"}, {"Persist Security Info", "False"}}},
      {"  Provider = SQLite ;  Data Source =  my db.sqlite  ",
       {{"Provider", "SQLite"}, {"Data Source", "my db.sqlite"}}},
      {";;Provider=SQLite;; ;", {{"Provider", "SQLite"}}},
      {"", {}},
      {"   ", {}},
      {"Data Source=\"a;b.sqlite\"", {{"Data Source", "a;b.sqlite"}}},
      {"Data Source='  kept  '", {{"Data Source", "  kept  "}}},
      {"Password='it''s';User=x", {{"Password", "it's"}, {"User", "x"}}},
      {"Password=\"say \"\"hi\"\"\"", {{"Password", "say \"hi\""}}},
      {"Password='mixed \" quote'", {{"Password", "mixed \" quote"}}},
      {"Extended Properties=a=b", {{"Extended Properties", "a=b"}}},
      {"Data Source=", {{"Data Source", ""}}},
      {"Data Source=''", {{"Data Source", ""}}},
      {"Data Source = 'x' ; Mode=Read", {{"Data Source", "x"}, {"Mode", "Read"}}},
      {"村名=张家村", {{"村名", "张家村"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionString::Parse(c.text).Entries(), c.entries) << c.text;
  }
}

TEST(ConnectionStringTest, KeysMatchWithoutRegardToCaseAndTheLastEntryWins) {
  // Get ignores case but not spaces, so "DataSource" finds nothing, and of the two "data source"
  // entries the later one, "b", is returned.
  const auto parsed = ConnectionString::Parse("PROVIDER=SQLite;data source=a;Data Source=b");
  EXPECT_EQ(parsed.Get("provider"), "SQLite");
  EXPECT_EQ(parsed.Get("Provider"), "SQLite");
  EXPECT_EQ(parsed.Get("DATA SOURCE"), "b");
  EXPECT_EQ(parsed.Get("DataSource"), std::nullopt);
  EXPECT_EQ(parsed.Get("Password"), std::nullopt);
}

TEST(ConnectionStringTest, TextThatIsNoConnectionStringRaisesDatabaseError) {
  struct Case {
    const char* text;
    const char* messagePart;
  };
  const Case cases[] = {
      {"db1.sqlite", "'db1.sqlite' has no '='"},
      {"Provider=SQLite;Data Source", "'Data Source' has no '='"},
      {"=SQLite", "no key"},
      {"Data Source='db1.sqlite", "no closing quote"},
      {"Data Source=\"db1.sqlite''", "no closing quote"},
      {"Data Source='a' b;Provider=SQLite", "after the quoted value of 'Data Source'"},
  };
  for (const Case& c : cases) {
    try {
      ConnectionString::Parse(c.text);
      // Reached only when Parse returns, and every message must carry both the common prefix and
      // this case's own part.
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const DatabaseError& e) {
      EXPECT_NE(e.Message().find("Invalid connection string"), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.messagePart), std::string::npos) << e.Message();
    }
  }
}

TEST(ConnectionStringTest, WithoutSecretsDropsPasswordsAndReadsBackTheSame) {
  const auto parsed = ConnectionString::Parse(
      "Provider=SQLite;Password=secret;Data Source='a;b.sqlite';PWD=x;User ID=' me ';"
      "Note=\"it's \"\"quoted\"\"\";password='other'");
  const std::string text = parsed.WithoutSecrets();
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("other"), std::string::npos) << text;
  // Secret keys match in any case, and the whole entry goes, key included, not just its value.
  EXPECT_EQ(text.find("PWD"), std::string::npos) << text;
  const Entries expected{{"Provider", "SQLite"},
                         {"Data Source", "a;b.sqlite"},
                         {"User ID", " me "},
                         {"Note", "it's \"quoted\""}};
  // Values with semicolons, edge spaces and quotes are written quoted, so the text parses back to
  // the remaining entries in order.
  EXPECT_EQ(ConnectionString::Parse(text).Entries(), expected) << text;
  EXPECT_EQ(ConnectionString::Parse("Provider=SQLite;Data Source=db1.sqlite").WithoutSecrets(),
            "Provider=SQLite;Data Source=db1.sqlite");
}

TEST(ConnectionStringTest, QuoteLeavesPlainValuesAndQuotesTheRest) {
  EXPECT_EQ(ConnectionString::Quote("db1.sqlite"), "db1.sqlite");
  EXPECT_EQ(ConnectionString::Quote(""), "");
  // Each value needs quoting for a semicolon, an edge space or a quote character, and is checked
  // by parsing it back under key K.
  for (const char* value :
       {"a;b", " lead", "trail ", "it's", "say \"hi\"", "both ' and \"", "'quoted'", "\"", "'"}) {
    const std::string text = std::string("K=") + ConnectionString::Quote(value);
    EXPECT_EQ(ConnectionString::Parse(text).Get("K"), value) << text;
  }
}

}  // namespace
}  // namespace rowdesk
