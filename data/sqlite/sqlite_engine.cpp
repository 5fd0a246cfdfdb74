/*
 * Presents SQLite database files to the program as one Engine: a single SqliteFiles object answers
 * to two provider names, recognises a file by its header, opens it as a SqliteConnection, and
 * starts or stops the sqlite3 library.
 */
#include "data/sqlite/sqlite_engine.h"

#include <sqlite3.h>

#include <array>

#include "data/sqlite/sqlite_provider.h"

namespace rowdesk {

namespace {

constexpr std::array<std::string_view, 2> kNames{"SQLite", "SQLite3"};

class SqliteFiles final : public Engine {
 public:
  std::span<const std::string_view> ProviderNames() const override { return kNames; }
  bool OnServer() const override { return false; }
  bool RecognisesFile(std::string_view firstBytes) const override {
    return SqliteConnection::RecognisesHeader(firstBytes);
  }
  std::unique_ptr<ProviderConnection> Open(const std::string& dataSource,
                                           const ConnectionString& /*connectionString*/,
                                           const PasswordRequest& /*request*/,
                                           OpenMode mode) const override {
    // Only the path and open mode reach the connection; the connection string and password request
    // are ignored.
    return std::make_unique<SqliteConnection>(dataSource, mode);
  }
  bool StartLibrary() const override { return sqlite3_initialize() == SQLITE_OK; }
  void StopLibrary() const override { sqlite3_shutdown(); }
};

}  // namespace

const Engine& SqliteEngine() {
  // Built once, on the first call, and shared by every caller after that.
  static const SqliteFiles engine;
  return engine;
}

}  // namespace rowdesk
