#include "data/postgres/pg_parameters.h"

#include <gtest/gtest.h>

#include "data/connection_string.h"
#include "data/exception.h"

namespace rowdesk {
namespace {

using Keywords = std::vector<std::pair<std::string, std::string>>;

TEST(PgParametersTest, KeysPeopleWriteBecomeLibpqKeywords) {
  struct Case {
    const char* text;
    Keywords keywords;
    const char* password;  // null: none given
  };
  const Case cases[] = {
      {"Provider=PostgreSQL;Host=db.example;Port=5433;Database=shop;User ID=ada;SSL Mode=require",
       {{"host", "db.example"},
        {"port", "5433"},
        {"dbname", "shop"},
        {"user", "ada"},
        {"sslmode", "require"}},
       nullptr},
      {"Provider=PostgreSQL;Data Source=/run/postgresql;Initial Catalog=shop;Username=ada;"
       "Password='se;cret'",
       {{"host", "/run/postgresql"}, {"dbname", "shop"}, {"user", "ada"}},
       "se;cret"},
      // Keys of any case; other keys pass through as libpq keywords.
      {"provider=postgresql;SERVER=h;uid=u;pwd=p;connect_timeout=5;application_name=rowdesk",
       {{"host", "h"}, {"user", "u"}, {"connect_timeout", "5"}, {"application_name", "rowdesk"}},
       "p"},
      // A URI is libpq's to read, whole.
      {"Provider=PostgreSQL;URI='postgresql://ada@db:5432/shop?sslmode=verify-full'",
       {{"dbname", "postgresql://ada@db:5432/shop?sslmode=verify-full"}},
       nullptr},
      {"Provider=PostgreSQL;Persist Security Info=True;Host=h", {{"host", "h"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PgParameters parameters = PgParametersFrom(ConnectionString::Parse(c.text));
    EXPECT_EQ(parameters.keywords, c.keywords);
    ASSERT_EQ(parameters.password.has_value(), c.password != nullptr);
    if (c.password != nullptr) {
      EXPECT_EQ(parameters.password->View(), c.password);
    }
  }
}

// Two names for one keyword, or the password twice, are refused rather than
// one of them silently winning; the message never holds a password.
TEST(PgParametersTest, AKeywordGivenTwiceIsRefused) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"Host=a;Server=b", "The connection string gives host twice (as Host and as Server)"},
      {"Database=a;Initial Catalog=b",
       "The connection string gives dbname twice (as Database and as Initial Catalog)"},
      {"Password=one;PWD=two", "The connection string gives the password twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      PgParametersFrom(ConnectionString::Parse(c.text));
      ADD_FAILURE() << "accepted";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST(PgParametersTest, TellsALibpqUri) {
  EXPECT_TRUE(IsPgUri("postgresql://ada@db/shop"));
  EXPECT_TRUE(IsPgUri("POSTGRES://db"));
  EXPECT_FALSE(IsPgUri("postgresql:/db"));
  EXPECT_FALSE(IsPgUri("db1.sqlite"));
  EXPECT_FALSE(IsPgUri("Provider=PostgreSQL;Host=h"));
}

}  // namespace
}  // namespace rowdesk
