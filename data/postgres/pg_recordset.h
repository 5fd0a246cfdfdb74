// PgRecordset: the rows of one PostgreSQL table held in memory, read with a
// binary COPY and written back row by row, each write one transaction that
// first checks the row still holds the values read. Only the PostgreSQL
// provider makes one (PgConnection::OpenTable); others see a Recordset.
#pragma once

#include <chrono>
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

  // Reads every row into this recordset, which holds none yet. Raises
  // ProviderError with the server's message when the rows cannot be read.
  void ReadTable();
  // Reads the first rows until `firstRowsUntil` and leaves the rest to
  // ReadMore; a refresh then reads in steps too. Raises as ReadTable.
  void StartReading(std::chrono::steady_clock::time_point firstRowsUntil);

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
  std::optional<std::size_t> ReadAgain(std::optional<std::size_t> keepPosition) override;
  bool ReadRowsUntil(std::chrono::steady_clock::time_point deadline) override;
  void EndReading() override;

 private:
  // Starts the COPY on the reading connection and reads until `deadline`.
  void readRows(bool replacing, std::chrono::steady_clock::time_point deadline);
  // Reads rows of the running COPY until `deadline` or its end; returns
  // whether rows remain.
  bool readCopy(std::chrono::steady_clock::time_point deadline);
  // Reads one COPY message (the header, a row, the end mark) into the rows.
  // Returns false at the end mark.
  bool takeMessage(const char* data, int length);
  // Stops a COPY still running and leaves the reading connection ready.
  void abandonCopy();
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
  ConnectionHandle reader_;     // reads the rows, beside the session's main connection
  bool copying_ = false;        // a COPY is running on reader_
  bool headerRead_ = false;
  bool readsInSteps_ = false;
  std::chrono::steady_clock::duration firstStep_{};
};

}  // namespace rowdesk::pg
