/*
 * Checks the sample database builder. CreateSampleDatabase writes a SQLite table test with an
 * auto-increment ID, a 50-character wide village name and two currency amounts, filled from
 * FixedSampleRecords or, given a row count, from GeneratedSampleRecord by index. Files are read
 * back through SqliteConnection cell by cell, and an existing file or a missing folder must make
 * it throw DatabaseError without touching the disk. The make_sample_db command runs as a child
 * process in a temporary folder to check its exit codes and the files its arguments leave.
 */
#include "tools/sample_data.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <set>

#include "data/exception.h"
#include "data/sqlite/sqlite_provider.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Builds the expected decimal from cents at scale 4, so 1234567 cents becomes 123456700 and reads
// as 12345.67.
Value Amount(std::int64_t cents) { return Value{Decimal{cents * 100, 4}}; }

TEST(SampleDataTest, TheFixedSampleReadsBackExactly) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  CreateSampleDatabase(path);
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("test");

  const auto& expected = FixedSampleRecords();
  ASSERT_GE(expected.size(), 25u);
  ASSERT_EQ(rows->RowCount(), expected.size());
  ASSERT_EQ(rows->Columns().size(), 4u);
  EXPECT_EQ(rows->Columns()[0].name, "ID");
  EXPECT_EQ(rows->Columns()[0].type, FieldType::ftAutoInc);
  EXPECT_EQ(rows->Columns()[1].name, "村名");
  EXPECT_EQ(rows->Columns()[1].type, FieldType::ftWideString);
  EXPECT_EQ(rows->Columns()[1].size, 50);
  EXPECT_EQ(rows->Columns()[2].name, "期初");
  EXPECT_TRUE(rows->Columns()[2].currency);
  EXPECT_EQ(rows->Columns()[3].name, "期末");
  for (std::size_t r = 0; r < expected.size(); ++r) {
    // IDs start at 1, one past the row index.
    EXPECT_EQ(rows->GetValue(r, 0), Value{static_cast<std::int64_t>(r + 1)});
    EXPECT_EQ(rows->GetValue(r, 1), Value{expected[r].village});
    EXPECT_EQ(rows->GetValue(r, 2), Amount(expected[r].openingCents)) << r;
    EXPECT_EQ(rows->GetValue(r, 3), Amount(expected[r].closingCents)) << r;
  }
  EXPECT_EQ(rows->GetValue(0, 1), Value{std::string("张家村")});
  EXPECT_EQ(rows->GetValue(0, 2), Amount(1234567));  // 12345.67
}

TEST(SampleDataTest, GeneratedRowsAreRealisticAndRepeatable) {
  TempDir dir;
  const std::string path = dir.File("many.sqlite");
  constexpr std::int64_t kRows = 2000;
  CreateSampleDatabase(path, kRows);
  SqliteConnection connection(path);
  auto rows = connection.OpenTable("test");
  ASSERT_EQ(rows->RowCount(), static_cast<std::size_t>(kRows));
  std::set<std::string> names;
  for (std::size_t r = 0; r < rows->RowCount(); ++r) {
    // Recomputed from the index alone, so matching the file shows the generator gives the same
    // record for the same row.
    const SampleRecord record = GeneratedSampleRecord(r);
    ASSERT_EQ(rows->GetValue(r, 1), Value{record.village}) << r;
    ASSERT_EQ(rows->GetValue(r, 2), Amount(record.openingCents)) << r;
    ASSERT_EQ(rows->GetValue(r, 3), Amount(record.closingCents)) << r;
    names.insert(record.village);
    EXPECT_GE(record.village.size(), 9u);  // three or more Chinese characters
    EXPECT_GE(record.openingCents, 100'000);
  }
  // Across 2000 rows, more than 1000 distinct names rules out a small repeating set.
  EXPECT_GT(names.size(), 1000u);
}

TEST(SampleDataTest, AnExistingFileIsNeverOverwritten) {
  TempDir dir;
  const std::string path = dir.File("db1.sqlite");
  WriteBytes(path, "precious");
  EXPECT_THROW(CreateSampleDatabase(path), DatabaseError);
  EXPECT_THROW(CreateSampleDatabase(path, 10), DatabaseError);
  EXPECT_EQ(ReadBytes(path), "precious");

  const std::string made = dir.File("made.sqlite");
  CreateSampleDatabase(made);
  const std::string before = ReadBytes(made);
  EXPECT_THROW(CreateSampleDatabase(made, 5), DatabaseError);
  // A file the builder made itself is protected too, compared byte for byte.
  EXPECT_EQ(ReadBytes(made), before);
}

TEST(SampleDataTest, AFolderThatIsMissingFailsWithoutLeavingAFile) {
  TempDir dir;
  const std::string path = dir.File("no/such/folder/db1.sqlite");
  EXPECT_THROW(CreateSampleDatabase(path), DatabaseError);
  // The folder must be empty afterwards: no partial file and no created subfolder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// Runs make_sample_db with `arguments` in `folder` and returns its exit code
// (-1 when it did not end normally).
int RunMakeSampleDb(const std::filesystem::path& folder, std::vector<std::string> arguments) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Any failure in the child exits with 127 through _exit, which skips the exit handlers and
    // stdio buffers copied from the test process.
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    // argv[0] is the binary's path; arguments is a by-value copy, so data() yields writable
    // pointers that live until execv.
    std::vector<char*> argv{const_cast<char*>(MAKE_SAMPLE_DB_BINARY)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(MAKE_SAMPLE_DB_BINARY, argv.data());
    ::_exit(127);
  }
  int status = 0;
  // A failed fork, a wait that returns another pid, or death by a signal all map to -1.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so the listing compares equal whatever order the directory returns.
  std::sort(names.begin(), names.end());
  return names;
}

// An argument that looks like an option never becomes a file's name; "--"
// lets a name that starts with '-' through.
TEST(MakeSampleDbCommand, OptionsMakeNoFile) {
  TempDir dir;
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::vector<std::string> files;
  };
  // Cases run in order in one folder, so files accumulate and the last run finds plain.sqlite
  // already there and exits 1.
  const std::vector<Case> cases = {
      {{"--help"}, 0, {}},
      {{"-h"}, 0, {}},
      {{"--version"}, 2, {}},
      {{"-x", "10"}, 2, {}},
      {{"--", "-dash.sqlite"}, 0, {"-dash.sqlite"}},
      {{"plain.sqlite", "3"}, 0, {"-dash.sqlite", "plain.sqlite"}},
      {{"plain.sqlite"}, 1, {"-dash.sqlite", "plain.sqlite"}},  // never overwritten
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    EXPECT_EQ(RunMakeSampleDb(dir.Path(), c.arguments), c.code);
    EXPECT_EQ(FilesIn(dir.Path()), c.files);
  }
}

}  // namespace
}  // namespace rowdesk
