// Test support for the SQLite provider: a temporary folder removed at the
// end of the test, a way to make small databases from SQL and to look into
// them through a connection of their own, a way to run a check where file
// permissions hold, and the changes a write is given.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "data/recordset.h"

namespace rowdesk::testing {

// The change a post writes: each column with its new value, in that order.
inline RowChange Change(std::initializer_list<std::pair<std::size_t, Value>> assigned) {
  RowChange change;
  for (const auto& [column, value] : assigned) {
    change.columns.push_back(column);
    change.values.push_back(value);
  }
  return change;
}

// A new, empty folder under the system's temporary folder; it and all it
// holds are removed when the object goes away.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    const auto name = "rowdesk-test-" + std::to_string(random()) + std::to_string(random());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Creates (or extends) the database at path by running the SQL script.
inline void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message << "\nin: " << sql;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

// The rows a query gives on a connection of its own to the file: cells
// joined by '|', rows ended by '\n', NULL as "NULL", other cells as SQLite
// gives their text. Returns "error: <SQLite's text>" when the query fails.
inline std::string QueryText(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "error: cannot open " + path;
  }
  sqlite3_stmt* statement = nullptr;
  std::string text;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    if ((rc = sqlite3_step(statement)) != SQLITE_ROW) break;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      if (c > 0) text += '|';
      const auto* cell = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
      text += cell ? cell : "NULL";
    }
    text += '\n';
  }
  if (rc != SQLITE_DONE) text = std::string("error: ") + sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return text;
}

// Runs `check` where file permissions hold and returns what it returns (an
// empty text when all went well, else what went wrong). An ordinary user runs
// it here. The superuser passes every permission check, so for it the check
// runs in a child process that first becomes the user "nobody" (uid 65534),
// which may read but not write what the superuser made.
inline std::string RunWherePermissionsHold(const std::function<std::string()>& check) {
  if (::geteuid() != 0) return check();
  int channel[2];
  if (::pipe(channel) != 0) return "cannot make a pipe";
  const pid_t child = ::fork();
  if (child < 0) return "cannot start a child process";
  if (child == 0) {
    ::close(channel[0]);
    std::string result;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      result = "cannot become the user nobody";
    } else {
      try {
        result = check();
      } catch (const std::exception& error) {
        result = std::string("unexpected exception: ") + error.what();
      }
    }
    const char* data = result.data();
    std::size_t left = result.size();
    while (left > 0) {
      const ssize_t written = ::write(channel[1], data, left);
      if (written <= 0) break;
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string result;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
    result.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result += "child process ended abnormally";
  }
  return result;
}

}  // namespace rowdesk::testing
