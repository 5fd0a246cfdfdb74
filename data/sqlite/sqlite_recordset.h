// SqliteRecordset: the rows of one SQLite table held in memory, written back
// to the table row by row with optimistic locking. Only the SQLite provider
// makes one (SqliteConnection::OpenTable); others see a Recordset.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/recordset.h"
#include "data/row_statements.h"
#include "data/sqlite/sqlite_busy_wait.h"
#include "data/sqlite/sqlite_cells.h"

namespace rowdesk {

class SqliteRecordset : public Recordset {
 public:
  // A recordset without rows over the table that `access` describes, on the
  // shared handle db. Its key columns are the rowid (the column that is it,
  // or a hidden rowid column), or else the primary key of a table without
  // rowid; none for a view. `busyWait` is db's busy handler, which each
  // write tells that it writes.
  SqliteRecordset(sqlite::DatabaseHandle db, std::shared_ptr<sqlite::BusyWait> busyWait,
                  std::vector<ColumnInfo> columns, TableAccess access);
  ~SqliteRecordset() override;

  // True when the file is open for writing and rows can be found again.
  bool CanModify() const override;
  // The text a write raises when CanModify is false (rows without a key, a
  // file open for reading only); empty when rows can be changed.
  std::string ReadOnlyReason() const override;
  // Where the last row read stands between the table's first and last key,
  // for a table whose rows are found by one integer (its rowid, say): read
  // in the key's order, that is how far reading has come.
  double ReadFraction() const override;

 protected:
  // Each write runs in one transaction that takes the write lock first
  // (BEGIN IMMEDIATE): an update or delete reads the row by its key and
  // refuses, with "The row was changed or deleted by another user since it
  // was read", unless every column still holds what this recordset read;
  // the written row is then read back by its key through the same readers
  // as loading uses. Any failure rolls the transaction back. Values are
  // always bound as parameters, names always quoted.
  //
  // Writes only the assigned columns that are updatable; with none, nothing
  // is written and the row is returned as read.
  std::vector<Value> WriteUpdate(std::size_t position, const RowChange& change) override;
  // INSERT ... (or DEFAULT VALUES), read back with the new key and the
  // table's defaults.
  std::vector<Value> WriteInsert(const RowChange& change) override;
  void WriteDelete(std::size_t position) override;
  // A batch is one such transaction, which its writes share.
  void BeginBatch() override;
  void CommitBatch() override;
  void RollbackBatch() noexcept override;
  // Steps through the table's rows in its own order (the rowid's or the
  // primary key's), and so may meet rows written meanwhile again. Raises
  // ProviderError with SQLite's text, or when the table's columns changed
  // since it was opened. Reading again may fail at its first step (the
  // table locked, say): the rows held then stay as they are.
  std::unique_ptr<RowScan> StartScan(const ScanStart& start) override;

 private:
  class WriteTransaction;

  // The rows the table is expected to hold, for sizing the columns: counted
  // when all are read at once, estimated from the key range (which also
  // measures ReadFraction) when read in steps.
  std::size_t expectedRows(bool again, bool inSteps);
  // SQL in SQLite's dialect for the table's rows.
  RowStatements statements() const;
  // The row whose key is bound from parameter 1 of the statement
  // statements().SelectByKey() by `bindKey`, with each value read as loading
  // reads it; nullopt when there is no such row.
  template <class BindKey>
  std::optional<std::vector<Value>> selectRow(BindKey&& bindKey) const;
  // Raises ProviderError with the conflict text unless the table still
  // holds the row exactly as `asRead`. Runs inside a write transaction.
  void checkRowUnchanged(const std::vector<Value>& asRead) const;
  // Runs a statement that ends in "RETURNING" the key columns and is bound
  // already, and returns the row it wrote as the table now holds it.
  std::vector<Value> writeAndReadBack(sqlite3_stmt* statement) const;

  sqlite::DatabaseHandle db_;
  // Whether the file is open for reading only, which it is for the
  // connection's whole life.
  bool readOnly_ = false;
  // The transaction of the batch being written, if one is.
  std::unique_ptr<WriteTransaction> batch_;
  std::shared_ptr<sqlite::BusyWait> busyWait_;
  std::vector<sqlite::CellReader> readers_;  // one per column, as loading reads it
  // The first and last key of a table found by one integer, when read in steps.
  std::optional<std::pair<std::int64_t, std::int64_t>> keyRange_;
};

}  // namespace rowdesk
