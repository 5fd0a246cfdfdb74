// PgRecordset: the rows of one PostgreSQL table held in memory, read with a
// binary COPY and written back row by row, each write one transaction that
// first checks the row still holds the values read. Only the PostgreSQL
// provider makes one (PgConnection::OpenTable); others see a Recordset.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/postgres/pg_columns.h"
#include "data/postgres/pg_session.h"
#include "data/recordset.h"
#include "data/row_statements.h"

namespace rowdesk::pg {

class PgRecordset : public Recordset {
 public:
  // A recordset without rows over the table that `access` describes: its
  // select list gives each column's fields as `formats` says they arrive,
  // and its key is the primary key. `estimatedRows` is the rows the table
  // holds by the server's statistics, negative when unknown.
  PgRecordset(std::shared_ptr<Session> session, std::vector<ColumnInfo> columns, TableAccess access,
              std::vector<CellFormat> formats, double estimatedRows);
  ~PgRecordset() override;

  bool CanModify() const override { return access_.readOnlyReason.empty(); }
  // Rows read against the rows the server's statistics expect.
  double ReadFraction() const override;

 protected:
  // Update locks the row (SELECT ... FOR UPDATE), refuses with the conflict
  // error unless it still holds every value as read, then writes it and
  // reads it back (RETURNING), all in one transaction that any failure rolls
  // back; delete makes the same check on the row it deleted, before it
  // commits. Insert is one statement, read back the same way, so that
  // defaults, serials, identities and triggers show at once.
  std::vector<Value> WriteUpdate(std::size_t position, const RowChange& change) override;
  std::vector<Value> WriteInsert(const RowChange& change) override;
  void WriteDelete(std::size_t position) override;
  // A batch is one such transaction on the main connection, which its
  // writes share; a connection lost before the commit has written nothing,
  // and its error says so.
  void BeginBatch() override;
  void CommitBatch() override;
  void RollbackBatch() noexcept override;
  // A binary COPY of the table on a connection of its own (made again when
  // it was lost), so that rows can be written while the rest are still
  // read. The COPY reads one snapshot of the table: rows this recordset
  // writes meanwhile never arrive a second time.
  std::unique_ptr<RowScan> StartScan(const ScanStart& start) override;

 private:
  class Transaction;

  // The connection a write uses: the batch's, while one is written.
  PGconn* writeConnection();
  // Runs one write; inside a batch, the error of a lost connection says
  // that nothing of the batch was written (the server dropped it all).
  template <class Write>
  decltype(auto) writing(Write&& write);
  std::vector<Value> writeUpdate(std::size_t position, const RowChange& change);
  std::vector<Value> writeInsert(const RowChange& change);
  void writeDelete(std::size_t position);
  // SQL in PostgreSQL's dialect for the table's rows.
  RowStatements statements() const;
  // The single row of a binary result, each value read as loading reads it.
  std::vector<Value> rowOf(const PGresult* result) const;
  // Inside a transaction: raises the conflict error unless the row still
  // holds `asRead`, and keeps it locked until the transaction ends.
  void lockRowAsRead(PGconn* connection, const std::vector<Value>& asRead) const;

  std::shared_ptr<Session> session_;
  std::vector<CellFormat> formats_;  // per column: how its cells arrive
  double estimatedRows_ = -1.0;
  std::size_t fieldCount_ = 0;  // the fields of a row the SELECT list gives
  // Reads the rows, beside the session's main connection; kept from one
  // reading to the next.
  ConnectionHandle reader_;
  // The transaction of the batch being written, if one is.
  std::unique_ptr<Transaction> batch_;
};

}  // namespace rowdesk::pg
