/*
 * Tests how OpenProvider turns a parsed connection string into a connection. A Provider value
 * naming SQLite in any letter case picks SqliteConnection, and the data source may sit under
 * several key spellings. With no provider, the file's contents decide. Each fixture test gets a
 * fresh temporary folder holding db1.sqlite, with one table of one row, and failures are checked
 * as DatabaseError or ProviderError by their exact or path-bearing messages.
 */
#include "data/provider.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/sqlite/sqlite_provider.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

using testing::RunSql;
using testing::TempDir;
using testing::WriteBytes;

std::unique_ptr<ProviderConnection> Open(const std::string& text) {
  return OpenProvider(ConnectionString::Parse(text));
}

class OpenProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunSql(path_, "CREATE TABLE test (a TEXT); INSERT INTO test VALUES ('hello');");
  }
  TempDir dir_;
  // Initialised from dir_, so dir_ must stay declared above it: members are built in declaration
  // order.
  std::string path_ = dir_.File("db1.sqlite");
};

TEST_F(OpenProviderTest, ProviderNamesChooseSqliteWithoutRegardToCase) {
  for (const char* provider : {"SQLite", "sqlite", "SQLITE3", "SQLite3"}) {
    auto connection = Open(std::string("Provider=") + provider + ";Data Source=" + path_);
    // The cast checks the concrete type, and reading back 'hello' shows the file named by the data
    // source was the one opened.
    ASSERT_NE(dynamic_cast<SqliteConnection*>(connection.get()), nullptr) << provider;
    EXPECT_EQ(connection->OpenTable("test")->GetValue(0, 0), Value{std::string("hello")});
  }
}

TEST_F(OpenProviderTest, TheDataSourceMayBeNamedByAnyOfItsKeys) {
  for (const char* key : {"Data Source", "DATA SOURCE", "DataSource", "Database", "FileName"}) {
    auto connection = Open(std::string("Provider=SQLite;") + key + "=" + path_);
    ASSERT_NE(connection, nullptr) << key;
  }
}

TEST_F(OpenProviderTest, WithoutAProviderTheFileChoosesIt) {
  // Persist Security Info is an extra key here and must not stop the file from choosing SQLite.
  auto connection = Open("Data Source=" + path_ + ";Persist Security Info=False");
  EXPECT_NE(dynamic_cast<SqliteConnection*>(connection.get()), nullptr);

  const std::string text = dir_.File("text.sqlite");
  // Named .sqlite but holding text, so the extension alone cannot pick a provider, and the error
  // must name the file.
  WriteBytes(text, "plain text, no database");
  try {
    Open("Data Source=" + text);
    ADD_FAILURE() << "a text file found a provider";
  } catch (const DatabaseError& e) {
    EXPECT_NE(e.Message().find(text), std::string::npos) << e.Message();
  }
}

TEST_F(OpenProviderTest, AnUnknownProviderIsNamedInTheError) {
  try {
    Open("Provider=Nonesuch.Engine.9;Data Source=" + path_);
    ADD_FAILURE() << "an unknown provider opened";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.Message(),
              "Provider 'Nonesuch.Engine.9' cannot be found. It may not be properly installed");
  }
}

TEST_F(OpenProviderTest, AConnectionStringWithoutADataSourceIsRefused) {
  EXPECT_THROW(Open("Provider=SQLite"), DatabaseError);
  // An empty Data Source value is refused the same as a missing key.
  EXPECT_THROW(Open("Provider=SQLite;Data Source="), DatabaseError);
}

TEST_F(OpenProviderTest, AMissingFileIsAProviderErrorWithOrWithoutAProvider) {
  const std::string missing = dir_.File("missing.sqlite");
  for (const std::string& text :
       {"Provider=SQLite;Data Source=" + missing, "Data Source=" + missing}) {
    try {
      Open(text);
      ADD_FAILURE() << "a missing file opened: " << text;
    } catch (const ProviderError& e) {
      EXPECT_EQ(e.Message(), "Could not find file '" + missing + "'") << text;
    }
    // A failed open must not create the file, whether the provider is named or inferred.
    EXPECT_FALSE(std::filesystem::exists(missing)) << text;
  }
}

}  // namespace
}  // namespace rowdesk
