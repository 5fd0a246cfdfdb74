// The table's record operations on a real database file: what reaches the
// file, what another program's changes do to a post, and what survives.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "data/connection.h"
#include "data/exception.h"
#include "data/field.h"
#include "data/table.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/error_of.h"
#include "tools/sample_data.h"

namespace rowdesk {
namespace {

using testing::ErrorOf;

using testing::RunSql;
using testing::TempDir;

// A second program working on the same file.
std::string Scalar(const std::string& path, const std::string& sql) {
  // Opens its own read-only connection, so it sees only what has reached the file, not the table's
  // buffered values.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  // Stays "(error)" when the SQL does not prepare. The other two markers let a test tell an empty
  // result from a NULL cell.
  std::string result = "(error)";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(stmt, 0);
      result = text != nullptr ? reinterpret_cast<const char*>(text) : "(null)";
    } else {
      result = "(no row)";
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

// Each test gets a fresh sample database in its own temporary folder, so one test's writes never
// reach another.
class TableEditTest : public ::testing::Test {
 protected:
  // path_ may use dir_ here only because dir_ is declared before it and so is constructed first.
  // Reordering the members would read a folder that does not exist yet.
  TableEditTest() : path_(dir_.File("db1.sqlite")) {
    CreateSampleDatabase(path_);
    connection_.SetConnectionString("Provider=SQLite;Data Source=" + path_);
    table_.SetName("tbl1");
    table_.SetConnection(&connection_);
    table_.SetTableName("test");
  }
  void Open() {
    connection_.Open();
    table_.Open();
  }
  Field& Name() { return *table_.FieldByName("村名"); }
  // Reads the name column of the row with this ID straight from the file.
  std::string StoredName(int id) const {
    return Scalar(path_, "SELECT 村名 FROM test WHERE ID = " + std::to_string(id));
  }

  TempDir dir_;
  std::string path_;
  Connection connection_;
  Table table_;
};

TEST_F(TableEditTest, PostsInsertsAndDeletesReachTheFileAtOnce) {
  Open();
  // RecNo is 0-based. After the appended last row is deleted the cursor lands on the new last
  // record, number rows - 1.
  const int rows = table_.RecordCount();
  table_.Edit();
  Name().SetValue(Value{std::string("改名村")});
  table_.Post();
  EXPECT_EQ(StoredName(1), "改名村");

  table_.Last();
  table_.Append();
  Name().SetValue(Value{std::string("新建村")});
  table_.Post();
  // The database's own key shows at once.
  const std::string newId = table_.FieldByName("ID")->DisplayText();
  // The key the table shows after Post must be the one the database assigned, here the largest ID
  // in the file.
  EXPECT_EQ(newId, Scalar(path_, "SELECT max(ID) FROM test"));
  EXPECT_EQ(StoredName(std::stoi(newId)), "新建村");
  EXPECT_EQ(table_.RecordCount(), rows + 1);

  table_.Delete();
  EXPECT_EQ(StoredName(std::stoi(newId)), "(no row)");
  EXPECT_EQ(table_.RecordCount(), rows);
  EXPECT_EQ(table_.RecNo(), rows - 1);
}

TEST_F(TableEditTest, AnotherProgramsChangeMakesThePostFailAndNothingIsOverwritten) {
  Open();
  table_.Edit();
  Name().SetValue(Value{std::string("我的改动")});
  // Another program changes the row between Edit and Post.
  RunSql(path_, "UPDATE test SET 村名 = '别人的改动' WHERE ID = 1");

  // The post fails as a DatabaseError that is not prefixed with the table's name. The record stays
  // in edit with the user's value, and the file keeps the other program's value.
  const std::string error = ErrorOf([&] { table_.Post(); });
  EXPECT_TRUE(error.starts_with("DatabaseError: ")) << error;
  EXPECT_EQ(error.find("tbl1:"), std::string::npos) << error;
  EXPECT_EQ(table_.State(), DataSetState::dsEdit);
  EXPECT_EQ(Name().DisplayText(), "我的改动");
  EXPECT_EQ(StoredName(1), "别人的改动");

  // After a refresh the other program's value shows and editing goes on from it.
  table_.Cancel();
  // Refresh comes after Cancel. The reloaded row then carries the other value, and the next post
  // succeeds.
  table_.Refresh();
  EXPECT_EQ(Name().DisplayText(), "别人的改动");
  table_.Edit();
  Name().SetValue(Value{std::string("我的改动")});
  table_.Post();
  EXPECT_EQ(StoredName(1), "我的改动");
}

TEST_F(TableEditTest, ARowDeletedByAnotherProgramCanBeNeitherPostedNorDeleted) {
  Open();
  // Moves to RecNo 1, the second record, which this test takes to be the row with ID 2.
  table_.Next();
  RunSql(path_, "DELETE FROM test WHERE ID = 2");
  table_.Edit();
  Name().SetValue(Value{std::string("改")});
  EXPECT_THROW(table_.Post(), DatabaseError);
  EXPECT_EQ(table_.State(), DataSetState::dsEdit);
  table_.Cancel();
  EXPECT_THROW(table_.Delete(), DatabaseError);
  // Both the failed post and the failed delete leave the cursor where it was.
  EXPECT_EQ(table_.RecNo(), 1);
  EXPECT_EQ(Scalar(path_, "SELECT count(*) FROM test WHERE ID = 2"), "0");
}

TEST_F(TableEditTest, RefreshShowsOtherProgramsRowsAndKeepsTheCurrentRecord) {
  Open();
  // Moves to RecNo 4. Two rows are deleted before it and one is added at the end, so the count
  // drops by one and the same record is found at RecNo 4 - 2 = 2.
  table_.MoveBy(4);
  const std::string current = Name().DisplayText();
  RunSql(path_,
         "DELETE FROM test WHERE ID IN (1, 2);"
         "INSERT INTO test (村名, 期初, 期末) VALUES ('外来村', 1, 2);");
  const int rows = table_.RecordCount();
  table_.Refresh();
  EXPECT_EQ(table_.RecordCount(), rows - 1);
  EXPECT_EQ(Name().DisplayText(), current);
  EXPECT_EQ(table_.RecNo(), 2);
  table_.Last();
  // The added row is last.
  EXPECT_EQ(Name().DisplayText(), "外来村");
}

TEST_F(TableEditTest, ARequiredValueLeftEmptyFailsWithTheDatabasesMessageAndLeavesNoRow) {
  Open();
  const int rows = table_.RecordCount();
  // The name is left NULL, which the file's NOT NULL constraint refuses.
  table_.Insert();
  table_.FieldByName("期初")->SetValue(Value{std::int64_t{5}});
  const std::string error = ErrorOf([&] { table_.Post(); });
  EXPECT_NE(error.find("NOT NULL constraint failed"), std::string::npos) << error;
  EXPECT_EQ(table_.State(), DataSetState::dsInsert);
  // The entered amount survives the failure, shown in the column's money format.
  EXPECT_EQ(table_.FieldByName("期初")->DisplayText(), "5.0000");
  EXPECT_EQ(Scalar(path_, "SELECT count(*) FROM test"), std::to_string(rows));

  // Correcting the record and posting again writes every entered value.
  Name().SetValue(Value{std::string("补上名字")});
  table_.Post();
  // The second post writes the amount entered before the failure, not just the name.
  EXPECT_EQ(Scalar(path_, "SELECT 期初 FROM test WHERE 村名 = '补上名字'"), "5");
}

TEST_F(TableEditTest, AWriteProtectedFileCannotBeModified) {
  namespace fs = std::filesystem;
  // Clears every write bit so that SQLite can open the file only for reading.
  fs::permissions(path_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // As the superuser, the lambda runs in a child process, so the table is opened there. Its
  // findings come back only as the returned text.
  const std::string failure = testing::RunWherePermissionsHold([&]() -> std::string {
    Open();
    // Both the table and a field must report that they cannot be changed, before Edit is even
    // tried.
    if (table_.CanModify() || Name().CanModify()) return "the table can be modified";
    const std::string error = ErrorOf([&] { table_.Edit(); });
    // The message must match exactly, with the table's name and a second line giving the read-only
    // cause.
    if (error !=
        "DatabaseError: tbl1: Cannot modify a read-only dataset.\n"
        "The database file is open for reading only") {
      return error;
    }
    if (table_.State() != DataSetState::dsBrowse) return "the table left browse";
    return "";
  });
  // An empty text means every check in the lambda passed.
  EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace rowdesk
