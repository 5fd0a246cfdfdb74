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
      // libpq knows a URI's scheme in lower case only.
      {"Provider=PostgreSQL;URI=POSTGRES://ada@DB/Shop",
       {{"dbname", "postgres://ada@DB/Shop"}},
       nullptr},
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

// What libpq connects with, read by libpq's own parser: the first dbname
// that is a URI or a keyword=value string gives what it sets in its place,
// replacing what came before it, and what comes after it wins; a password
// in it is noticed, never kept.
TEST(PgTargetTest, ReadsTheParametersAsLibpqDoes) {
  struct Case {
    const char* text;
    PgTarget target;
  };
  const Case cases[] = {
      {"Host=h1,h2;Port=5433,5434;Database=shop;User ID=ada",
       {true, "ada", "h1", "5433", "shop", false}},
      {"hostaddr=192.0.2.1;Database=shop", {true, "", "192.0.2.1", "", "shop", false}},
      {"Password=;Host=h", {true, "", "h", "", "", true}},
      {"URI='postgresql://ada:p?w-Sesame@127.0.0.1:5432/db'",
       {true, "ada", "127.0.0.1", "5432", "db", true}},
      {"URI='postgresql://%2Ftmp%2Fsock/my%20shop?user=ada&port=6000'",
       {true, "ada", "/tmp/sock", "6000", "my shop", false}},
      {"URI='postgresql://[2001:db8::1]:5433,h2/shop'",
       {true, "", "2001:db8::1", "5433", "shop", false}},
      {"Host=a;Port=1;Database='host=b dbname=db user=ada password=Sesame';User ID=bob",
       {true, "bob", "b", "1", "db", true}},
      {"Database='host=b password='", {true, "", "b", "", "", false}},
      // The TLS key's passphrase is a secret too, in either form.
      {"Host=h;sslpassword=Sesame", {true, "", "h", "", "", true}},
      {"URI='postgresql://h/db?sslpassword=Sesame'", {true, "", "h", "", "db", true}},
      // An empty value gives nothing; an empty one inside the string does.
      {"Host=a;Port=", {true, "", "a", "", "", false}},
      {"Host=a;Database=\"host='' dbname=db\"", {true, "", "", "", "db", false}},
      // A dbname libpq does not expand is a name, even one that looks like
      // a URI; one holding a password counts as giving it.
      {"Database=shop", {true, "", "", "", "shop", false}},
      {"Database=POSTGRESQL://ada:Sesame@h/db",
       {true, "", "", "", "POSTGRESQL://ada:Sesame@h/db", true}},
      // What libpq cannot read.
      {"URI='postgresql://h/db?nonsense=1'", {false, "", "", "", "", false}},
      {"URI='postgresql://ada:Sesame@[::1'", {false, "", "", "", "", true}},
      {"Database='host=h bogus'", {false, "", "", "", "", false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PgTarget target = ReadPgTarget(PgParametersFrom(ConnectionString::Parse(c.text)));
    EXPECT_EQ(target.readable, c.target.readable);
    EXPECT_EQ(target.user, c.target.user);
    EXPECT_EQ(target.host, c.target.host);
    EXPECT_EQ(target.port, c.target.port);
    EXPECT_EQ(target.dbname, c.target.dbname);
    EXPECT_EQ(target.givesPassword, c.target.givesPassword);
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
