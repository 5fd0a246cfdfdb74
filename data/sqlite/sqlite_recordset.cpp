#include "data/sqlite/sqlite_recordset.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "data/exception.h"

namespace rowdesk {

using sqlite::BindValue;
using sqlite::Execute;
using sqlite::Prepare;
using sqlite::RaiseSqliteError;
using sqlite::Statement;

// A write transaction on the connection. BEGIN IMMEDIATE takes the database's
// write lock at once (waiting up to the busy timeout when another program
// holds it, and telling the connection's LockWait meanwhile), so that nobody
// can change a row between its check and its write. Everything done inside
// is rolled back unless Commit succeeds.
class SqliteRecordset::WriteTransaction {
 public:
  WriteTransaction(sqlite3* db, sqlite::BusyWait& busyWait) : writing_(busyWait), db_(db) {
    Execute(db_, "BEGIN IMMEDIATE");
  }
  ~WriteTransaction() {
    // SQLite may have rolled back already after some errors (a full disk).
    if (!committed_ && sqlite3_get_autocommit(db_) == 0) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  // Makes the writes lasting. Raises ProviderError when SQLite cannot (the
  // destructor then rolls them back).
  void Commit() {
    Execute(db_, "COMMIT");
    committed_ = true;
  }

 private:
  sqlite::BusyWait::WriteScope writing_;  // ends after the rollback
  sqlite3* db_;
  bool committed_ = false;
};

namespace {

// A copy of a cell that outlives the step it came from.
struct ValueFree {
  void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
};
using CellCopy = std::unique_ptr<sqlite3_value, ValueFree>;

constexpr SqlDialect kDialect{'?'};

}  // namespace

SqliteRecordset::SqliteRecordset(sqlite::DatabaseHandle db,
                                 std::shared_ptr<sqlite::BusyWait> busyWait,
                                 std::vector<ColumnInfo> columns, TableAccess access)
    : Recordset(std::move(columns), std::move(access)),
      db_(std::move(db)),
      busyWait_(std::move(busyWait)) {
  {
    const auto lock = db_.Lock();
    readOnly_ = sqlite3_db_readonly(db_.get(), "main") != 0;
  }
  readers_.reserve(columns_.size());
  for (const ColumnInfo& column : columns_) readers_.push_back(sqlite::ReaderFor(column));
}

SqliteRecordset::~SqliteRecordset() = default;

bool SqliteRecordset::CanModify() const { return !access_.keyColumns.empty() && !readOnly_; }

std::string SqliteRecordset::ReadOnlyReason() const {
  if (!access_.readOnlyReason.empty()) return access_.readOnlyReason;
  if (readOnly_) return "The database file is open for reading only";
  return {};
}

RowStatements SqliteRecordset::statements() const { return RowStatements(access_, kDialect); }

// ---------------------------------------------------------------------------
// Reading

namespace {

// Steps through a statement's rows. It holds the connection and its own
// readers, so that it needs nothing of the recordset; a step holds the
// connection's lock, which the window's writes wait for between steps.
class SqliteScan final : public RowScan {
 public:
  SqliteScan(sqlite::DatabaseHandle db, Statement rows, std::vector<sqlite::CellReader> readers,
             std::size_t expectedRows)
      : db_(std::move(db)),
        readers_(std::move(readers)),
        stream_(db_.get(), std::move(rows), readers_, expectedRows) {
    SetExpectedRows(expectedRows);
  }

  // Takes the first step. Raises ProviderError with SQLite's text.
  void Start() { stream_.Start(); }

  bool MeetsRowsWrittenMeanwhile() const override { return true; }

  bool ReadStep(Recordset& rows, const ScanStep& step) override {
    const auto interrupted = [this] { return Interrupted(); };
    if (interrupted()) return true;
    const auto lock = db_.LockAfterOthers();
    if (step.keep == nullptr) {
      return stream_.ReadUntil(
          rows, step.deadline, step.mostRows, [](const Recordset&) { return true; }, interrupted);
    }
    return stream_.ReadUntil(
        rows, step.deadline, step.mostRows,
        [&](const Recordset& appended) { return step.keep->Keep(appended); }, interrupted);
  }

 private:
  sqlite::DatabaseHandle db_;
  std::vector<sqlite::CellReader> readers_;
  sqlite::RowStream stream_;
};

}  // namespace

std::size_t SqliteRecordset::expectedRows(bool again, bool inSteps) {
  sqlite3* db = db_.get();
  keyRange_.reset();
  if (!inSteps) {
    // A count costs a quick pass over the table's pages and saves regrowing
    // every column while the rows come in.
    Statement count = Prepare(db, "SELECT count(*) FROM " + access_.quotedTable);
    const int rc = sqlite3_step(count.get());
    if (rc == SQLITE_ROW) return static_cast<std::size_t>(sqlite3_column_int64(count.get(), 0));
    if (again) RaiseSqliteError(db, rc);
    return 0;
  }
  // The first and last key cost a look at two leaves; rows deleted in
  // between make the estimate high, which costs address space only (columns
  // touch their memory as they fill).
  if (access_.keyColumns.size() != 1 ||
      ColumnData(access_.keyColumns[0]).Kind() != ValueKind::Integer) {
    return 0;
  }
  const std::string& key = access_.columnSql[access_.keyColumns[0]];
  // Apart, each is a look down one edge of the key's index; together in
  // one SELECT they would scan the table.
  Statement range =
      Prepare(db, "SELECT (SELECT min(" + key + ") FROM " + access_.quotedTable +
                      "), (SELECT max(" + key + ") FROM " + access_.quotedTable + ")");
  if (sqlite3_step(range.get()) != SQLITE_ROW ||
      sqlite3_column_type(range.get(), 0) != SQLITE_INTEGER ||
      sqlite3_column_type(range.get(), 1) != SQLITE_INTEGER) {
    return 0;
  }
  const std::int64_t first = sqlite3_column_int64(range.get(), 0);
  const std::int64_t last = sqlite3_column_int64(range.get(), 1);
  keyRange_.emplace(first, last);
  constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 25;
  const std::uint64_t span = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
  return span < kMostReserved ? static_cast<std::size_t>(span + 1) : 0;
}

// The statement is checked against the columns read when the table was
// opened, so that a table whose columns changed since is refused instead of
// read into the wrong columns.
std::unique_ptr<RowScan> SqliteRecordset::StartScan(const ScanStart& start) {
  const auto lock = db_.Lock();
  sqlite3* db = db_.get();
  const std::size_t expected = expectedRows(start.again, start.inSteps);
  Statement rows = Prepare(db, statements().SelectAll());
  const int count = sqlite3_column_count(rows.get());
  bool sameColumns = count == static_cast<int>(columns_.size());
  for (int c = 0; c < count; ++c) {
    if (!sameColumns) break;
    const ColumnInfo& column = columns_[static_cast<std::size_t>(c)];
    const char* name = sqlite3_column_name(rows.get(), c);
    sameColumns = column.rowIdentifier || (name != nullptr && column.name == name);
  }
  if (!sameColumns) {
    RaiseColumnsChanged(access_.tableName);
  }
  auto scan = std::make_unique<SqliteScan>(db_, std::move(rows), readers_, expected);
  scan->Start();
  return scan;
}

double SqliteRecordset::ReadFraction() const {
  if (!keyRange_ || RowCount() == 0) return -1.0;
  const ValueColumn& key = ColumnData(access_.keyColumns[0]);
  const std::size_t last = RowCount() - 1;
  if (key.TagAt(last) != ValueColumn::Tag::Normal) return -1.0;
  const auto [first, end] = *keyRange_;
  if (end <= first) return 1.0;
  const double done = static_cast<double>(key.IntAt(last)) - static_cast<double>(first);
  return std::clamp(done / (static_cast<double>(end) - static_cast<double>(first)), 0.0, 1.0);
}

// ---------------------------------------------------------------------------
// Finding one row

// Each cell is read into a column of its own of the recordset's kind and
// scale, exactly as loading reads it, and taken out again as a value.
template <class BindKey>
std::optional<std::vector<Value>> SqliteRecordset::selectRow(BindKey&& bindKey) const {
  sqlite3* db = db_.get();
  Statement statement = Prepare(db, statements().SelectByKey());
  bindKey(statement.get());
  const int rc = sqlite3_step(statement.get());
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) RaiseSqliteError(db, rc);
  if (sqlite3_column_count(statement.get()) != static_cast<int>(columns_.size())) {
    RaiseColumnsChanged(access_.tableName);
  }
  std::vector<Value> row;
  row.reserve(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    ValueColumn cell(columns_data_[c]->Kind(), columns_data_[c]->Scale());
    sqlite::AppendCell(sqlite3_column_value(statement.get(), static_cast<int>(c)), readers_[c],
                       cell);
    row.push_back(cell.Get(0));
  }
  return row;
}

// A row is found by its key as read; any column that differs from what was
// read (another program changed it), or no row at all (another program
// deleted it), is a conflict. The key alone may find a different row when
// the key's values were changed and reused, which the comparison of every
// column catches too.
void SqliteRecordset::checkRowUnchanged(const std::vector<Value>& asRead) const {
  const std::vector<Value> key = KeyOf(asRead);
  const auto current = selectRow([&](sqlite3_stmt* statement) {
    for (std::size_t k = 0; k < key.size(); ++k) {
      BindValue(db_.get(), statement, static_cast<int>(k) + 1, key[k]);
    }
  });
  if (!current) RaiseRowChanged();
  for (std::size_t c = 0; c < asRead.size(); ++c) {
    if (!SameValue((*current)[c], asRead[c])) RaiseRowChanged();
  }
}

// The statement returns the key of the row it wrote as the table stores it;
// the row is then read by that key, so that what triggers and the column
// types made of the values shows as the table holds it.
std::vector<Value> SqliteRecordset::writeAndReadBack(sqlite3_stmt* statement) const {
  sqlite3* db = db_.get();
  std::vector<CellCopy> key;
  int rc;
  int rowsWritten = 0;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    if (++rowsWritten > 1) continue;
    for (std::size_t k = 0; k < access_.keyColumns.size(); ++k) {
      key.emplace_back(sqlite3_value_dup(sqlite3_column_value(statement, static_cast<int>(k))));
      if (!key.back()) RaiseSqliteError(db, SQLITE_NOMEM);
    }
  }
  if (rc != SQLITE_DONE) RaiseSqliteError(db, rc);
  if (rowsWritten != 1) RaiseRowChanged();
  auto row = selectRow([&](sqlite3_stmt* select) {
    for (std::size_t k = 0; k < key.size(); ++k) {
      const int bound = sqlite3_bind_value(select, static_cast<int>(k) + 1, key[k].get());
      if (bound != SQLITE_OK) RaiseSqliteError(db, bound);
    }
  });
  if (!row) {
    throw ProviderError("The row written to '" + access_.tableName +
                        "' could not be read back; nothing was written");
  }
  return std::move(*row);
}

// ---------------------------------------------------------------------------
// Writing

// Only updatable columns are written; a change with none writes nothing and
// leaves the row as read, without looking at the database.
std::vector<Value> SqliteRecordset::WriteUpdate(std::size_t position, const RowChange& change) {
  std::vector<std::size_t> written;
  for (std::size_t i = 0; i < change.columns.size(); ++i) {
    if (columns_[change.columns[i]].updatable) written.push_back(i);
  }
  std::vector<Value> asRead = RowValues(position);
  if (written.empty()) return asRead;
  RequireWritable();

  const auto lock = db_.Lock();
  sqlite3* db = db_.get();
  std::optional<WriteTransaction> own;
  if (!batch_) own.emplace(db, *busyWait_);
  checkRowUnchanged(asRead);

  std::vector<std::size_t> columns;
  for (std::size_t i : written) columns.push_back(change.columns[i]);
  const RowStatements sql = statements();
  Statement statement = Prepare(db, sql.Update(columns) + sql.ReturningKey());
  int index = 0;
  for (std::size_t i : written) BindValue(db, statement.get(), ++index, change.values[i]);
  const std::vector<Value> key = KeyOf(asRead);
  for (const Value& value : key) BindValue(db, statement.get(), ++index, value);
  std::vector<Value> row = writeAndReadBack(statement.get());
  statement.reset();
  if (own) own->Commit();
  return row;
}

std::vector<Value> SqliteRecordset::WriteInsert(const RowChange& change) {
  RequireWritable();
  std::vector<std::size_t> written;
  for (std::size_t i = 0; i < change.columns.size(); ++i) {
    if (columns_[change.columns[i]].updatable) written.push_back(i);
  }

  const auto lock = db_.Lock();
  sqlite3* db = db_.get();
  std::optional<WriteTransaction> own;
  if (!batch_) own.emplace(db, *busyWait_);
  std::vector<std::size_t> columns;
  for (std::size_t i : written) columns.push_back(change.columns[i]);
  const RowStatements sql = statements();
  Statement statement = Prepare(db, sql.Insert(columns) + sql.ReturningKey());
  int index = 0;
  for (std::size_t i : written) BindValue(db, statement.get(), ++index, change.values[i]);
  std::vector<Value> row = writeAndReadBack(statement.get());
  statement.reset();
  if (own) own->Commit();
  return row;
}

void SqliteRecordset::WriteDelete(std::size_t position) {
  RequireWritable();
  const std::vector<Value> asRead = RowValues(position);
  const auto lock = db_.Lock();
  sqlite3* db = db_.get();
  std::optional<WriteTransaction> own;
  if (!batch_) own.emplace(db, *busyWait_);
  checkRowUnchanged(asRead);
  Statement statement = Prepare(db, statements().Delete());
  const std::vector<Value> key = KeyOf(asRead);
  for (std::size_t k = 0; k < key.size(); ++k) {
    BindValue(db, statement.get(), static_cast<int>(k) + 1, key[k]);
  }
  const int rc = sqlite3_step(statement.get());
  if (rc != SQLITE_DONE) RaiseSqliteError(db, rc);
  if (sqlite3_changes(db) != 1) RaiseRowChanged();
  statement.reset();
  if (own) own->Commit();
}

void SqliteRecordset::BeginBatch() {
  RequireWritable();
  const auto lock = db_.Lock();
  batch_ = std::make_unique<WriteTransaction>(db_.get(), *busyWait_);
}

// The transaction is let go whether or not it commits: a failed commit has
// been rolled back by the time RollbackBatch runs.
void SqliteRecordset::CommitBatch() {
  const auto lock = db_.Lock();
  std::unique_ptr<WriteTransaction> batch = std::move(batch_);
  if (batch) batch->Commit();
}

void SqliteRecordset::RollbackBatch() noexcept {
  const auto lock = db_.Lock();
  batch_.reset();
}

}  // namespace rowdesk
