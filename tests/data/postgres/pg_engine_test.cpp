// The PostgreSQL engine as the program sees it, without a server: what the
// window calls a database, whether a connection string gives a password,
// and which command-line arguments name a database on a server.
#include "data/postgres/pg_engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/connection_string.h"

namespace rowdesk {
namespace {

TEST(PgEngineTest, IsOnAServerAndNamedByItsProviderNames) {
  EXPECT_TRUE(PgEngine().OnServer());
  for (const char* text : {"Provider=PostgreSQL;Host=h", "provider=POSTGRES;Host=h"}) {
    EXPECT_EQ(EngineNamedIn(ConnectionString::Parse(text)), &PgEngine()) << text;
  }
  EXPECT_NE(EngineNamedIn(ConnectionString::Parse("Provider=SQLite;Data Source=x")), &PgEngine());
  EXPECT_EQ(EngineNamedIn(ConnectionString::Parse("Data Source=x")), nullptr);
  // A server is never a file, whatever its first bytes.
  EXPECT_FALSE(PgEngine().RecognisesFile("SQLite format 3"));
  EXPECT_FALSE(PgEngine().RecognisesFile(""));
}

// A libpq URI on the command line opens under Provider=PostgreSQL as it is,
// quoted when it holds a character of the connection string's own.
TEST(PgEngineTest, ALibpqUriIsAnArgumentOfItsOwn) {
  struct Case {
    const char* argument;
    std::optional<std::string> connectionString;
  };
  const Case cases[] = {
      {"postgresql://alice@db.example.com/shop",
       "Provider=PostgreSQL;URI=postgresql://alice@db.example.com/shop"},
      {"POSTGRES://db", "Provider=PostgreSQL;URI=POSTGRES://db"},
      {"postgresql:///shop?host=/run/pg;options=x",
       "Provider=PostgreSQL;URI=\"postgresql:///shop?host=/run/pg;options=x\""},
      {"postgresql:/db", std::nullopt},
      {"db1.sqlite", std::nullopt},
      {"Provider=PostgreSQL;Host=h", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(PgEngine().ArgumentConnectionString(c.argument), c.connectionString);
    // No other engine claims an argument: the program's answer is this one's.
    EXPECT_EQ(ArgumentConnectionString(c.argument), c.connectionString);
  }
}

// Whether a URI on the command line gives a password, as libpq reads it:
// after "user:" up to the first '@' before a '/' (a '?' there is part of the
// password), or as a password= parameter. One libpq cannot read counts when
// it looks like one that holds a password (a parameter name in capitals).
TEST(PgUriTest, AUriGivesAPasswordWhereverLibpqFindsOne) {
  struct Case {
    const char* uri;
    bool givesPassword;
    const char* label;
  };
  const Case cases[] = {
      {"postgresql://alice@db.example.com/shop", false, "shop on db.example.com"},
      {"postgresql://alice:Sesame@db.example.com/shop", true, "shop on db.example.com"},
      {"postgres://alice:@db.example.com", false, "alice on db.example.com"},
      {"postgresql://:Sesame@db.example.com", true, "db.example.com"},
      {"postgresql://al%3Aice:Se%40same@h", true, "al:ice on h"},
      {"postgresql://alice:p?w-Sesame@127.0.0.1:5432/db", true, "db on 127.0.0.1"},
      // An '@' typed unencoded in the password.
      {"postgresql://alice:Ses@me@h:5433/shop", true, nullptr},
      {"POSTGRESQL://alice:Sesame@h/shop", true, "shop on h"},
      {"postgresql://h/shop?password=Sesame", true, "shop on h"},
      {"postgresql://h/shop?%70assword=Sesame", true, "shop on h"},
      {"postgresql://h?sslmode=require&PassWord=Sesame", true, nullptr},
      {"postgresql://h/shop?password=", false, "shop on h"},
      {"postgresql://h/shop?application_name=me@work:1", false, "shop on h"},
      // libpq takes "b" for the password here: the user part ends at '@'.
      {"postgresql://h?options=-c%20x=a:b@c", true, nullptr},
      {"postgresql://h/shop?passwordfile=/home/a/.pgpass", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const ConnectionString parsed =
        ConnectionString::Parse("Provider=PostgreSQL;URI=" + ConnectionString::Quote(c.uri));
    EXPECT_EQ(PgEngine().GivesPassword(parsed), c.givesPassword);
    const std::string label = PgEngine().DatabaseLabel(parsed);
    if (c.label != nullptr) {
      EXPECT_EQ(label, c.label);
    }
    EXPECT_FALSE(label.find("Sesame") != std::string::npos ||
                 label.find("Ses@me") != std::string::npos)
        << label;
  }
}

TEST(PgUriTest, AConnectionStringGivesAPasswordByKeyOrInItsUri) {
  struct Case {
    const char* connectionString;
    bool givesPassword;
  };
  const Case cases[] = {
      {"Provider=PostgreSQL;Host=h;Database=shop", false},
      {"Provider=PostgreSQL;Host=h;Password=Sesame", true},
      {"Provider=PostgreSQL;Host=h;pwd=Sesame", true},
      {"Provider=PostgreSQL;URI=postgresql://a:Sesame@h/shop", true},
      {"Provider=PostgreSQL;URI=postgresql://a@h/shop", false},
      {"Provider=PostgreSQL;Database=postgresql://h/shop?password=Sesame", true},
      // libpq expands a database given as a keyword=value string.
      {"Provider=PostgreSQL;Database='host=127.0.0.1 dbname=db user=alice password=Sesame'", true},
      {"Provider=PostgreSQL;Database='host=127.0.0.1 dbname=db password='", false},
      {"Provider=PostgreSQL;Database='host=127.0.0.1 dbname=db'", false},
      // libpq takes these for names, not connection strings; what the user
      // meant as a password is refused all the same.
      {"Provider=PostgreSQL;Database=POSTGRESQL://a:Sesame@h/db", true},
      {"Provider=PostgreSQL;Database='dbname=postgresql://a:Sesame@h/db'", true},
      // Strings the data layer refuses (a key given twice).
      {"Provider=PostgreSQL;Password=one;PWD=two", true},
      {"Provider=PostgreSQL;Host=a;Server=b;URI=postgresql://a:Sesame@h", true},
      {"Provider=PostgreSQL;Host=a;Server=b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionString);
    const ConnectionString parsed = ConnectionString::Parse(c.connectionString);
    EXPECT_EQ(EngineNamedIn(parsed), &PgEngine());
    EXPECT_EQ(PgEngine().GivesPassword(parsed), c.givesPassword);
  }
}

}  // namespace
}  // namespace rowdesk
