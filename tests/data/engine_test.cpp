// The engines of the build as the program reaches them (data/engine.h):
// each named by its provider names, each file recognised by exactly the
// engine it belongs to, and the engines' libraries started and stopped.
#include "data/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "data/connection_string.h"
#include "data/mdb/mdb_engine.h"
#include "data/postgres/pg_engine.h"
#include "data/sqlite/sqlite_engine.h"
#include "tests/data/mdb_test_support.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

using testing::MdbFixture;
using testing::ReadBytes;
using testing::RunSql;
using testing::TempDir;

TEST(EngineTest, TheBuildHasEachEngineOnceInTheOrderFilesAreTried) {
  const auto engines = Engines();
  ASSERT_EQ(engines.size(), 3u);
  EXPECT_EQ(engines[0], &SqliteEngine());
  EXPECT_EQ(engines[1], &MdbEngine());
  EXPECT_EQ(engines[2], &PgEngine());
  EXPECT_FALSE(SqliteEngine().OnServer());
  EXPECT_FALSE(MdbEngine().OnServer());
  EXPECT_TRUE(PgEngine().OnServer());
}

// Provider= names an engine by any of its names, in any case (ASCII only);
// without one, or with an empty or unknown one, no engine is named.
TEST(EngineTest, ProviderNamesItsEngineWithoutRegardToCase) {
  struct Case {
    const char* connectionString;
    const Engine* engine;
  };
  const Case cases[] = {
      {"Provider=SQLite;Data Source=x", &SqliteEngine()},
      {"provider=sqlite3;Data Source=x", &SqliteEngine()},
      {"Provider=MDB;Data Source=x", &MdbEngine()},
      {"Provider=accdb;Data Source=x", &MdbEngine()},
      {"Provider=PostgreSQL;Host=h", &PgEngine()},
      {"PROVIDER=POSTGRES;Host=h", &PgEngine()},
      {"Data Source=x", nullptr},
      {"Provider=;Data Source=x", nullptr},
      {"Provider=Other;Data Source=x", nullptr},
      {"Provider=SQLite 3;Data Source=x", nullptr},
      {"Provider=PostgreSQ;Host=h", nullptr},
      // Only ASCII letters are compared without regard to case.
      {"Provider=SQL\xC4\xB0te;Data Source=x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionString);
    EXPECT_EQ(EngineNamedIn(ConnectionString::Parse(c.connectionString)), c.engine);
  }
}

// A file is recognised by its first bytes, by one engine alone.
TEST(EngineTest, EachFileIsRecognisedByItsOwnEngineAlone) {
  TempDir dir;
  const std::string sqlite = dir.File("db.sqlite");
  RunSql(sqlite, "CREATE TABLE t (a);");
  struct Case {
    std::string path;
    const Engine* engine;
  };
  const Case cases[] = {
      {sqlite, &SqliteEngine()},
      {MdbFixture("nwind.mdb"), &MdbEngine()},
      {MdbFixture("ASampleDatabase.accdb"), &MdbEngine()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string head = ReadBytes(c.path).substr(0, 100);
    ASSERT_FALSE(head.empty());
    for (const Engine* engine : Engines()) {
      EXPECT_EQ(engine->RecognisesFile(head), engine == c.engine);
    }
  }
  for (const Engine* engine : Engines()) {
    EXPECT_FALSE(engine->RecognisesFile(""));
    EXPECT_FALSE(engine->RecognisesFile("plain text, no database"));
  }
}

// Only the engine on a server labels its databases and takes arguments of
// its own; the file engines leave both to the file's name.
TEST(EngineTest, FileEnginesNeitherLabelNorTakeArguments) {
  const ConnectionString file = ConnectionString::Parse("Data Source=/data/db1.sqlite;PWD=x");
  for (const Engine* engine : {&SqliteEngine(), &MdbEngine()}) {
    EXPECT_EQ(engine->DatabaseLabel(file), "");
    EXPECT_TRUE(engine->GivesPassword(file));
    EXPECT_FALSE(engine->GivesPassword(ConnectionString::Parse("Data Source=x")));
    EXPECT_EQ(engine->ArgumentConnectionString("postgresql://h/db"), std::nullopt);
    EXPECT_EQ(engine->ArgumentConnectionString("/data/db1.sqlite"), std::nullopt);
  }
  EXPECT_EQ(ArgumentConnectionString("/data/db1.sqlite"), std::nullopt);
  EXPECT_EQ(ArgumentConnectionString("Provider=SQLite;Data Source=x"), std::nullopt);
}

// The libraries start for the run, and a database opens while they run and
// again once they have been stopped and started once more.
TEST(EngineTest, TheLibrariesStartAndStopAgain) {
  TempDir dir;
  const std::string path = dir.File("db.sqlite");
  RunSql(path, "CREATE TABLE test (a TEXT); INSERT INTO test VALUES ('hello');");
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(StartEngineLibraries());
    {
      auto connection = OpenProvider(ConnectionString::Parse("Data Source=" + path));
      EXPECT_EQ(connection->OpenTable("test")->GetValue(0, 0), Value{std::string("hello")});
    }
    StopEngineLibraries();
  }
}

}  // namespace
}  // namespace rowdesk
