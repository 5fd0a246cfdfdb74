#include "app/server_database.h"

#include <gtest/gtest.h>

#include "data/connection_string.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

// What the window calls the database of a connection string: for a
// PostgreSQL server the database and its host, never a password; for a file
// its name.
TEST(DatabaseLabelTest, NamesTheDatabaseAndItsHostOrTheFile) {
  struct Case {
    const char* connectionString;
    const char* label;
  };
  const Case cases[] = {
      {"Provider=PostgreSQL;Host=db.example.com;Database=shop;User ID=alice",
       "shop on db.example.com"},
      {"provider=postgres;Server=db.example.com;Port=5433;Initial Catalog=shop",
       "shop on db.example.com:5433"},
      {"Provider=PostgreSQL;Host=db.example.com;Port=5432;Database=shop", "shop on db.example.com"},
      // A socket folder and a missing host are this machine.
      {"Provider=PostgreSQL;Host=/tmp/x/sock;Database=shop", "shop on localhost"},
      {"Provider=PostgreSQL;Database=shop", "shop on localhost"},
      // Without a database name libpq takes the user's.
      {"Provider=PostgreSQL;Host=h;User ID=alice", "alice on h"},
      {"Provider=PostgreSQL;Host=h", "h"},
      // Several hosts: the first is named.
      {"Provider=PostgreSQL;Host=a.example.com,b.example.com;Port=5433,5434;Database=shop",
       "shop on a.example.com:5433"},
      {"Provider=PostgreSQL;Host=db.example.com;Database=shop;Password=Sesame",
       "shop on db.example.com"},
      // URIs, with their parts percent-decoded.
      {"Provider=PostgreSQL;URI=postgresql://alice@db.example.com/shop", "shop on db.example.com"},
      {"Provider=PostgreSQL;URI='postgresql://alice@db.example.com:6543/shop?sslmode=verify-full'",
       "shop on db.example.com:6543"},
      {"Provider=PostgreSQL;URI=postgres://%2Ftmp%2Fx%2Fsock/shop", "shop on localhost"},
      {"Provider=PostgreSQL;URI=postgresql:///shop?host=/var/run/postgresql", "shop on localhost"},
      {"Provider=PostgreSQL;URI=postgresql://", "localhost"},
      {"Provider=PostgreSQL;URI=POSTGRESQL://al%40ice@[2001:db8::1]:5433/my%20shop",
       "my shop on [2001:db8::1]:5433"},
      {"Provider=PostgreSQL;URI=postgresql://db.example.com?dbname=shop&user=alice",
       "shop on db.example.com"},
      {"Provider=PostgreSQL;URI=postgresql://h1:5433,h2:5434/shop", "shop on h1:5433"},
      {"Provider=PostgreSQL;URI=postgresql://bob@db.example.com", "bob on db.example.com"},
      // A URI given as the database, and a keyword after it that overrides it.
      {"Provider=PostgreSQL;Database=postgresql://db.example.com/shop;Port=6000",
       "shop on db.example.com:6000"},
      // Files and other connection strings as before.
      {"Data Source=/data/村名.sqlite", "村名.sqlite"},
      {"Provider=SQLite;Data Source=db1.sqlite;Password=x", "db1.sqlite"},
      {"Provider=Other;Mode=Read;Password=Sesame", "Provider=Other;Mode=Read"},
      {"not a connection string", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionString);
    const QString label = DatabaseLabel(c.connectionString);
    EXPECT_EQ(label, QString::fromUtf8(c.label));
    EXPECT_FALSE(label.contains("Sesame"));
  }
}

TEST(DatabaseLabelTest, AStringTheDataLayerRefusesIsShownWithoutItsSecrets) {
  // Host given twice: the open says why; the label still names no secret.
  const QString label =
      DatabaseLabel("Provider=PostgreSQL;Host=a;Server=b;Database=shop;Password=Sesame");
  EXPECT_FALSE(label.contains("Sesame")) << label.toStdString();
  EXPECT_TRUE(label.contains("Host=a")) << label.toStdString();
}

// A URI with a mistyped scheme is a file's name to rowdesk: the label is
// the file's name, never the password.
TEST(DatabaseLabelTest, AFileNamedLikeAUriIsShownWithoutItsPassword) {
  EXPECT_EQ(DatabaseLabel("Data Source='postgresq://alice:Sesame@h/shop'"), "shop");
  EXPECT_EQ(DatabaseLabel("Data Source='postgresq://alice:Sesame@h'"), "alice@h");
  EXPECT_EQ(DatabaseLabel("Provider=Other;Mode='x://alice:Sesame@h'"),
            "Provider=Other;Mode=x://alice@h");
}

// Where a URI holds a password: after "user:" before the host, or as a
// password= parameter in any case. An '@' in a query value is no user part.
TEST(PgUriTest, FindsThePasswordWhereverTheUriHoldsIt) {
  struct Case {
    const char* uri;
    bool givesPassword;
    const char* user;
    const char* host;
  };
  const Case cases[] = {
      {"postgresql://alice@db.example.com/shop", false, "alice", "db.example.com"},
      {"postgresql://alice:Sesame@db.example.com/shop", true, "alice", "db.example.com"},
      {"postgres://alice:@db.example.com", false, "alice", "db.example.com"},
      {"postgresql://:Sesame@db.example.com", true, "", "db.example.com"},
      {"postgresql://al%3Aice:Se%40same@h", true, "al:ice", "h"},
      // An '@' typed unencoded in the password: the host follows the last one.
      {"postgresql://alice:Ses@me@h:5433/shop", true, "alice", "h"},
      {"postgresql://h/shop?password=Sesame", true, "", "h"},
      {"postgresql://h?sslmode=require&PassWord=Sesame", true, "", "h"},
      {"postgresql://h/shop?%70assword=Sesame", true, "", "h"},
      {"postgresql://h/shop?password=", false, "", "h"},
      {"postgresql://h/shop?application_name=me@work:1", false, "", "h"},
      {"postgresql://h?options=-c%20x=a:b@c", false, "", "h"},
      {"postgresql://h/shop?passwordfile=/home/a/.pgpass", false, "", "h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const PgUriParts parts = ReadPgUri(c.uri);
    EXPECT_EQ(parts.givesPassword, c.givesPassword);
    EXPECT_EQ(parts.user, c.user);
    EXPECT_EQ(parts.host, c.host);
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionString);
    const ConnectionString parsed = ConnectionString::Parse(c.connectionString);
    EXPECT_TRUE(IsPgConnectionString(parsed));
    EXPECT_EQ(PgGivesPassword(parsed), c.givesPassword);
  }
  EXPECT_FALSE(IsPgConnectionString(ConnectionString::Parse("Provider=SQLite;Data Source=x")));
  EXPECT_FALSE(IsPgConnectionString(ConnectionString::Parse("Data Source=x")));
}

}  // namespace
}  // namespace rowdesk
