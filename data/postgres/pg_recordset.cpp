#include "data/postgres/pg_recordset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "data/exception.h"

namespace rowdesk::pg {

// A transaction on the main connection; everything done inside is rolled back
// unless Commit succeeds. A lost connection has rolled it back already.
class PgRecordset::Transaction {
 public:
  explicit Transaction(PGconn* connection) : connection_(connection) {
    Execute(connection_, "BEGIN");
  }
  ~Transaction() {
    if (!committed_ && !Lost(connection_)) PQclear(PQexec(connection_, "ROLLBACK"));
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit() {
    Execute(connection_, "COMMIT");
    committed_ = true;
  }
  PGconn* Connection() const { return connection_; }

 private:
  PGconn* connection_;
  bool committed_ = false;
};

namespace {

constexpr SqlDialect kDialect{'$'};

// The signature that opens binary COPY data, and the header fields after it.
constexpr char kCopySignature[] = "PGCOPY\n\377\r\n";  // and a NUL: 11 bytes
constexpr std::size_t kSignatureBytes = 11;
constexpr std::size_t kHeaderBytes = kSignatureBytes + 4 + 4;

// The most fields the SELECT list gives one column (see FieldsOf).
constexpr std::size_t kMostFieldsOfAColumn = 2;

// More rows than this are not reserved ahead from the statistics alone.
constexpr double kMostReservedRows = 1 << 25;

[[noreturn]] void RaiseBadCopyData() {
  throw ProviderError("The server sent rows in a form that cannot be read");
}

}  // namespace

PgRecordset::PgRecordset(std::shared_ptr<Session> session, std::vector<ColumnInfo> columns,
                         TableAccess access, std::vector<CellFormat> formats, double estimatedRows)
    : Recordset(std::move(columns), std::move(access)),
      session_(std::move(session)),
      formats_(std::move(formats)),
      estimatedRows_(estimatedRows) {
  for (const CellFormat format : formats_) fieldCount_ += FieldsOf(format);
}

// The scan uses reader_, which goes with this recordset.
PgRecordset::~PgRecordset() { EndScan(); }

double PgRecordset::ReadFraction() const {
  if (estimatedRows_ <= 0) return -1.0;
  return std::min(1.0, static_cast<double>(RowCount()) / estimatedRows_);
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// A binary COPY running on the reading connection, read a message at a time.
// The recordset lends it the connection and does not use it while the scan
// lives. Dropped before its end, it stops the COPY and leaves the connection
// ready (or, lost, gone).
class PgScan final : public RowScan {
 public:
  PgScan(ConnectionHandle& reader, std::string tableName, std::vector<CellFormat> formats,
         std::size_t fieldCount)
      : reader_(reader),
        cancel_(PQgetCancel(reader.get())),
        tableName_(std::move(tableName)),
        formats_(std::move(formats)),
        fieldCount_(fieldCount) {}
  ~PgScan() override {
    abandonCopy();
    if (cancel_ != nullptr) PQfreeCancel(cancel_);
  }

  bool ReadStep(Recordset& rows, const ScanStep& step) override {
    if (Interrupted()) return true;
    if (!copying_) return !ended_;
    try {
      return readCopy(rows, step);
    } catch (...) {
      abandonCopy();
      throw;
    }
  }

 protected:
  // The server cancels the COPY, which ends a wait for its next rows.
  void Wake() override { cancel(); }

 private:
  bool readCopy(Recordset& rows, const ScanStep& step);
  // Reads one COPY message (the header, a row, the end mark) into the rows.
  // Returns false at the end mark.
  bool takeMessage(Recordset& rows, const char* data, int length);
  void cancel();
  // Stops a COPY still running and leaves the reading connection ready.
  void abandonCopy();

  ConnectionHandle& reader_;
  PGcancel* cancel_;
  std::string tableName_;
  std::vector<CellFormat> formats_;
  std::size_t fieldCount_;
  bool copying_ = true;  // the COPY runs on reader_
  bool ended_ = false;   // it ended with its last row read
  bool headerRead_ = false;
};

bool PgScan::readCopy(Recordset& rows, const ScanStep& step) {
  PGconn* reader = reader_.get();
  const bool timed = step.deadline != std::chrono::steady_clock::time_point::max();
  const std::size_t before = rows.RowCount();
  for (unsigned count = 1;; ++count) {
    char* buffer = nullptr;
    const int length = PQgetCopyData(reader, &buffer, 0);
    if (length > 0) {
      struct Free {
        void operator()(char* p) const { PQfreemem(p); }
      };
      const std::unique_ptr<char, Free> owned(buffer);
      takeMessage(rows, buffer, length);
      if (rows.RowCount() - before >= step.mostRows) return true;
      if (count % 256 == 0 &&
          (Interrupted() || (timed && std::chrono::steady_clock::now() >= step.deadline))) {
        return true;
      }
      continue;
    }
    // The end of the data (-1) or an error (-2): the statement's result says
    // which. A COPY cancelled to stop the scan ends in an error too.
    copying_ = false;
    Result result(PQgetResult(reader));
    while (PGresult* rest = PQgetResult(reader)) PQclear(rest);
    if (length == -2 || !result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
      if (Interrupted()) return true;
      RaiseServerError(reader, result.get());
    }
    ended_ = true;
    return false;
  }
}

bool PgScan::takeMessage(Recordset& rows, const char* data, int length) {
  const auto size = static_cast<std::size_t>(length);
  std::size_t at = 0;
  if (!headerRead_) {
    if (size < kHeaderBytes || std::memcmp(data, kCopySignature, kSignatureBytes) != 0) {
      RaiseBadCopyData();
    }
    const std::size_t extension = ReadBigEndian32(data + kSignatureBytes + 4);
    if (extension > size - kHeaderBytes) RaiseBadCopyData();
    at = kHeaderBytes + extension;
    headerRead_ = true;
  }
  while (at < size) {
    if (size - at < 2) RaiseBadCopyData();
    const auto fields = static_cast<std::int16_t>(ReadBigEndian16(data + at));
    at += 2;
    if (fields == -1) return false;
    if (fields < 0 || static_cast<std::size_t>(fields) != fieldCount_) {
      RaiseColumnsChanged(tableName_);
    }
    try {
      for (std::size_t c = 0; c < formats_.size(); ++c) {
        const CellFormat format = formats_[c];
        std::array<Cell, kMostFieldsOfAColumn> cells;
        for (std::size_t f = 0; f < FieldsOf(format); ++f) {
          if (size - at < 4) RaiseBadCopyData();
          const auto length = static_cast<std::int32_t>(ReadBigEndian32(data + at));
          at += 4;
          if (length > 0 && static_cast<std::size_t>(length) > size - at) RaiseBadCopyData();
          cells[f] = Cell{data + at, length};
          if (length > 0) at += static_cast<std::size_t>(length);
        }
        AppendCell(format, cells.data(), rows.MutableColumn(c));
      }
    } catch (...) {
      rows.DiscardUnfinishedRow();
      throw;
    }
    rows.FinishRow();
  }
  return true;
}

void PgScan::cancel() {
  if (cancel_ == nullptr) return;
  char error[256];
  PQcancel(cancel_, error, sizeof error);
}

// A COPY cannot be ended from the client's side: it is cancelled on the
// server and what is still on the way is read and dropped.
void PgScan::abandonCopy() {
  if (!copying_) return;
  copying_ = false;
  cancel();
  PGconn* reader = reader_.get();
  char* buffer = nullptr;
  while (PQgetCopyData(reader, &buffer, 0) > 0) PQfreemem(buffer);
  while (PGresult* rest = PQgetResult(reader)) PQclear(rest);
  if (Lost(reader)) reader_.reset();
}

}  // namespace

// A reading connection that died while idle (the server restarted, say) is
// only found out by using it: reading has changed nothing, so it is made
// again and the read tried once more.
std::unique_ptr<RowScan> PgRecordset::StartScan(const ScanStart& start) {
  const std::string sql = "COPY (" + statements().SelectAll() + ") TO STDOUT (FORMAT binary)";
  for (int attempt = 0;; ++attempt) {
    if (!reader_ || Lost(reader_.get())) {
      reader_.reset();
      reader_ = session_->Connect();
    }
    PGconn* reader = reader_.get();
    Result started;
    if (PQsendQuery(reader, sql.c_str()) != 0) {
      started.reset(PQgetResult(reader));
      if (started && PQresultStatus(started.get()) == PGRES_COPY_OUT) break;
      while (PGresult* rest = PQgetResult(reader)) PQclear(rest);
    }
    if (attempt == 0 && Lost(reader)) continue;
    RaiseServerError(reader, started.get());
  }
  auto scan = std::make_unique<PgScan>(reader_, access_.tableName, formats_, fieldCount_);
  if (!start.inSteps && estimatedRows_ > 0 && estimatedRows_ < kMostReservedRows) {
    scan->SetExpectedRows(static_cast<std::size_t>(estimatedRows_));
  }
  return scan;
}

// ---------------------------------------------------------------------------
// Finding one row

RowStatements PgRecordset::statements() const { return RowStatements(access_, kDialect); }

std::vector<Value> PgRecordset::rowOf(const PGresult* result) const {
  if (PQnfields(result) < 0 || static_cast<std::size_t>(PQnfields(result)) != fieldCount_) {
    RaiseColumnsChanged(access_.tableName);
  }
  std::vector<Value> row;
  row.reserve(columns_.size());
  int field = 0;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const CellFormat format = formats_[c];
    std::array<Cell, kMostFieldsOfAColumn> cells;
    for (std::size_t f = 0; f < FieldsOf(format); ++f, ++field) {
      cells[f] = Cell{PQgetvalue(result, 0, field),
                      PQgetisnull(result, 0, field) ? -1 : PQgetlength(result, 0, field)};
    }
    ValueColumn column(columns_data_[c]->Kind(), columns_data_[c]->Scale());
    AppendCell(format, cells.data(), column);
    row.push_back(column.Get(0));
  }
  return row;
}

// The key alone may find a different row when the key's values were changed
// and reused meanwhile, which the comparison of every column catches too.
void PgRecordset::lockRowAsRead(PGconn* connection, const std::vector<Value>& asRead) const {
  Parameters key;
  for (const Value& value : KeyOf(asRead)) key.push_back(ParameterText(value));
  const Result current = Execute(connection, statements().SelectByKey() + " FOR UPDATE", key, true);
  if (PQntuples(current.get()) != 1) RaiseRowChanged();
  const std::vector<Value> row = rowOf(current.get());
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (!SameValue(row[c], asRead[c])) RaiseRowChanged();
  }
}

// ---------------------------------------------------------------------------
// Writing

template <class Write>
decltype(auto) PgRecordset::writing(Write&& write) {
  if (!batch_) return write();
  try {
    return write();
  } catch (const ProviderError& e) {
    if (!Lost(batch_->Connection())) throw;
    throw ProviderError(e.Message() + "; nothing of the batch was written");
  }
}

std::vector<Value> PgRecordset::WriteUpdate(std::size_t position, const RowChange& change) {
  return writing([&] { return writeUpdate(position, change); });
}

std::vector<Value> PgRecordset::WriteInsert(const RowChange& change) {
  return writing([&] { return writeInsert(change); });
}

void PgRecordset::WriteDelete(std::size_t position) {
  writing([&] { writeDelete(position); });
}

std::vector<Value> PgRecordset::writeUpdate(std::size_t position, const RowChange& change) {
  std::vector<std::size_t> written;
  for (std::size_t i = 0; i < change.columns.size(); ++i) {
    if (columns_[change.columns[i]].updatable) written.push_back(i);
  }
  std::vector<Value> asRead = RowValues(position);
  if (written.empty()) return asRead;
  RequireWritable();

  PGconn* connection = writeConnection();
  std::optional<Transaction> own;
  if (!batch_) own.emplace(connection);
  lockRowAsRead(connection, asRead);
  std::vector<std::size_t> columns;
  Parameters parameters;
  for (std::size_t i : written) {
    columns.push_back(change.columns[i]);
    parameters.push_back(ParameterText(change.values[i]));
  }
  for (const Value& value : KeyOf(asRead)) parameters.push_back(ParameterText(value));
  const RowStatements sql = statements();
  const Result result =
      Execute(connection, sql.Update(columns) + sql.ReturningRow(), parameters, true);
  if (PQntuples(result.get()) != 1) RaiseRowChanged();
  std::vector<Value> row = rowOf(result.get());
  if (own) own->Commit();
  return row;
}

std::vector<Value> PgRecordset::writeInsert(const RowChange& change) {
  RequireWritable();
  std::vector<std::size_t> columns;
  Parameters parameters;
  for (std::size_t i = 0; i < change.columns.size(); ++i) {
    if (!columns_[change.columns[i]].updatable) continue;
    columns.push_back(change.columns[i]);
    parameters.push_back(ParameterText(change.values[i]));
  }
  const RowStatements sql = statements();
  const Result result =
      Execute(writeConnection(), sql.Insert(columns) + sql.ReturningRow(), parameters, true);
  if (PQntuples(result.get()) != 1) {
    throw ProviderError("The row written to '" + access_.tableName + "' could not be read back");
  }
  return rowOf(result.get());
}

// The row is deleted and its values as it was are compared with those read:
// a row someone else changed is put back by the rollback. Deleting this way
// needs only the right to delete (a lock first would need the right to
// update).
void PgRecordset::writeDelete(std::size_t position) {
  RequireWritable();
  const std::vector<Value> asRead = RowValues(position);
  PGconn* connection = writeConnection();
  std::optional<Transaction> own;
  if (!batch_) own.emplace(connection);
  Parameters key;
  for (const Value& value : KeyOf(asRead)) key.push_back(ParameterText(value));
  const RowStatements sql = statements();
  const Result deleted = Execute(connection, sql.Delete() + sql.ReturningRow(), key, true);
  if (PQntuples(deleted.get()) != 1) RaiseRowChanged();
  const std::vector<Value> row = rowOf(deleted.get());
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (!SameValue(row[c], asRead[c])) RaiseRowChanged();
  }
  if (own) own->Commit();
}

PGconn* PgRecordset::writeConnection() { return batch_ ? batch_->Connection() : session_->Main(); }

void PgRecordset::BeginBatch() {
  RequireWritable();
  batch_ = std::make_unique<Transaction>(session_->Main());
}

// The transaction is let go whether or not it commits: a failed commit has
// been rolled back by the time RollbackBatch runs.
void PgRecordset::CommitBatch() {
  std::unique_ptr<Transaction> batch = std::move(batch_);
  if (batch) batch->Commit();
}

void PgRecordset::RollbackBatch() noexcept { batch_.reset(); }

}  // namespace rowdesk::pg
