#include "app/server_database.h"

#include <gtest/gtest.h>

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
      // A keyword=value string given as the database is expanded too: what
      // it gives replaces what came before it, and what comes after wins.
      {"Provider=PostgreSQL;Database='host=127.0.0.1 dbname=db user=alice password=Sesame'",
       "db on 127.0.0.1"},
      {"Provider=PostgreSQL;Host=a;Port=6000;Database='host=b dbname=shop';User ID=alice",
       "shop on b:6000"},
      {"Provider=PostgreSQL;Database='host=b dbname=shop';Host=c", "shop on c"},
      {"Provider=PostgreSQL;Database='user=alice'", "alice on localhost"},
      {"Provider=PostgreSQL;hostaddr=192.0.2.1;Database=shop", "shop on 192.0.2.1"},
      // Only the first dbname is expanded: inside it, a URI is a name.
      {"Provider=PostgreSQL;Database='host=h dbname=postgresql://a:Sesame@x/y'",
       "postgresql://a@x/y on h"},
      {"Provider=PostgreSQL;Database=POSTGRESQL://a:Sesame@x/y", "POSTGRESQL://a@x/y on localhost"},
      // One libpq cannot read: what is shown holds no connection string.
      {"Provider=PostgreSQL;URI='postgresql://alice:Sesame@[::1';Port=6000",
       "Provider=PostgreSQL;Port=6000"},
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
  // Host given twice: the open says why; the label still names no secret,
  // nor a value libpq would read as a connection string.
  for (const char* text :
       {"Provider=PostgreSQL;Host=a;Server=b;Database=shop;Password=Sesame",
        "Provider=PostgreSQL;Host=a;Server=b;Database='host=x password=Sesame'",
        "Provider=PostgreSQL;Host=a;Server=b;URI=postgresql://alice:Sesame@x/shop"}) {
    SCOPED_TRACE(text);
    const QString label = DatabaseLabel(text);
    EXPECT_FALSE(label.contains("Sesame")) << label.toStdString();
    EXPECT_FALSE(label.contains("host=x")) << label.toStdString();
    EXPECT_TRUE(label.contains("Host=a")) << label.toStdString();
  }
}

// A URI with a mistyped scheme is a file's name to rowdesk: the label is
// the file's name, never the password.
TEST(DatabaseLabelTest, AFileNamedLikeAUriIsShownWithoutItsPassword) {
  EXPECT_EQ(DatabaseLabel("Data Source='postgresq://alice:Sesame@h/shop'"), "shop");
  EXPECT_EQ(DatabaseLabel("Data Source='postgresq://alice:Sesame@h'"), "alice@h");
  EXPECT_EQ(DatabaseLabel("Provider=Other;Mode='x://alice:Sesame@h'"),
            "Provider=Other;Mode=x://alice@h");
}

}  // namespace
}  // namespace rowdesk
