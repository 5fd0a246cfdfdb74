// SqliteConnection: the provider for SQLite database files, on the sqlite3 C
// library. It opens an existing file (never creating or converting one) and
// reads a table into a static Recordset, through which rows are then
// written back one at a time. The file is opened without SQLite's
// per-connection mutex: the connection, its recordsets and their scans share
// one lock instead, which each holds while it uses the database (a
// recordset's scan reads on a worker thread while the window writes).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/provider.h"
#include "data/recordset.h"
#include "data/sqlite/sqlite_cells.h"

namespace rowdesk {

namespace sqlite {
class BusyWait;
}

// The column metadata a declared SQLite column type maps onto (type, size,
// precision, scale, currency). The name is left empty; rowid aliases are
// marked by the caller. Declared types are compared without regard to case;
// sizes in parentheses are read.
ColumnInfo ColumnInfoForDeclaredType(std::string_view declaredType);

class SqliteConnection : public ProviderConnection {
 public:
  // Opens the existing database file at path (a relative path is taken from
  // the current directory) for reading and writing, or for reading only when
  // `mode` says so or the file is write-protected for this process. Raises
  // ProviderError when the file is missing or is not a SQLite database; the
  // file is never created or converted. Opened for reading only, the
  // database is never changed at all: a write-ahead log another program left
  // is read, and left as it is, never folded into the file.
  explicit SqliteConnection(const std::string& path, OpenMode mode = OpenMode::ReadWrite);
  ~SqliteConnection() override;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Whether a file that starts with these bytes is a SQLite database.
  static bool RecognisesHeader(std::string_view firstBytes);

  // The absolute path of the open file.
  const std::string& Path() const { return path_; }
  // Whether the file could only be opened for reading.
  bool ReadOnly() const { return readOnly_; }

  // How long a read or a write waits for another program that holds the
  // file locked before it fails with "database is locked" (5 seconds unless
  // set). Applies to the recordsets opened through this connection too.
  void SetBusyTimeout(int milliseconds);
  static constexpr int kDefaultBusyTimeoutMs = 5000;
  // A write that waits for the lock tells `lockWait`, which may stop it.
  void SetLockWait(LockWait* lockWait) override;
  void SetReadInSteps(std::optional<std::chrono::milliseconds> firstRowsTime) override;

  // The recordset shares the database handle: it stays usable after this
  // connection object is gone, and the file is closed when both are.
  std::unique_ptr<Recordset> OpenTable(const std::string& tableName) override;
  // The main schema's tables and views; SQLite's own (sqlite_...) left out.
  std::vector<TableListing> ListTables() override;
  // The table's columns, primary key, foreign keys (SQLite names none) and
  // the number of rows ANALYZE last counted, if it did.
  TableDescription DescribeTable(const std::string& tableName) override;
  // The database file and the files SQLite keeps beside it: its rollback
  // journal, its write-ahead log and the log's shared-memory index.
  std::vector<DatabaseFile> Files() const override;

 private:
  sqlite::DatabaseHandle db_;                   // open for the object's whole life
  std::shared_ptr<sqlite::BusyWait> busyWait_;  // db_'s busy handler, living as long as db_
  std::string path_;
  bool readOnly_ = false;
  std::optional<std::chrono::milliseconds> firstRowsTime_;  // set: tables are read in steps
};

}  // namespace rowdesk
