// Secret: the value that carries a password through rowdesk.
#include "data/secret.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace rowdesk {
namespace {

// A secret hands its bytes over on a move, and grows byte by byte without
// losing any.
TEST(SecretTest, MovesAndGrowsWithoutLosingOrKeepingBytes) {
  Secret grown;
  std::string expected;
  for (int i = 0; i < 600; ++i) {
    const char byte = static_cast<char>('a' + i % 26);
    grown.Append(byte);
    expected += byte;
  }
  EXPECT_EQ(grown.View(), expected);
  Secret moved(std::move(grown));
  EXPECT_EQ(moved.View(), expected);
  EXPECT_TRUE(grown.Empty());  // NOLINT(bugprone-use-after-move): a moved-from secret is empty
  Secret assigned("other");
  assigned = std::move(moved);
  EXPECT_EQ(assigned.View(), expected);
  assigned.Wipe();
  EXPECT_TRUE(assigned.Empty());
}

// A URI's password is left out of any text, wherever the URI stands in it,
// and everything else is kept.
TEST(SecretTest, TextNamesAUriWithoutItsPassword) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql://alice:Sesame@db.example.com/shop", "postgresql://alice@db.example.com/shop"},
      {"Could not find file '/home/a/postgresq:/alice:Sesame@h/db'",
       "Could not find file '/home/a/postgresq:/alice@h/db'"},
      {"x://alice:p?w Sesame@127.0.0.1:5432/db", "x://alice@127.0.0.1:5432/db"},
      {"postgresql://alice:Ses@me@h/shop", "postgresql://alice@h/shop"},
      {"postgresql://:Sesame@h", "postgresql://@h"},
      {"a postgresql://h/shop?password=Sesame b", "a postgresql://h/shop b"},
      {"postgresql://h/shop?sslmode=require&PassWord=Sesame&user=a",
       "postgresql://h/shop?sslmode=require&user=a"},
      {"postgresql://h/shop?%70assword=Sesame&user=a", "postgresql://h/shop?user=a"},
      {"two: a://u:Sesame@h and b://v:Sesame@k.", "two: a://u@h and b://v@k."},
      {"line://u:Sesame@h\nnext: c://w:Sesame@k", "line://u@h\nnext: c://w@k"},
      // No password: the text as it is.
      {"postgresql://alice@h/shop?application_name=me@work:1",
       "postgresql://alice@h/shop?application_name=me@work:1"},
      {"postgresql://h:5432/shop?passwordfile=x", "postgresql://h:5432/shop?passwordfile=x"},
      {"Host=h;Port=5432;Time: 12:30 / 13:45", "Host=h;Port=5432;Time: 12:30 / 13:45"},
      {"C:/data/x.sqlite", "C:/data/x.sqlite"},
      {"", ""},
      {"://a:b@c", "://a:b@c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WithoutUriPasswords(c.text), c.shown);
  }
}

}  // namespace
}  // namespace rowdesk
