// The SQLite provider's own helpers, shared by its connection and its
// recordset and used nowhere else: statements and their errors, the readers
// that turn cells into values of a column's kind, the binding of values to
// parameters, and the reading of a whole table into a recordset.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data/recordset.h"
#include "data/value.h"

namespace rowdesk::sqlite {

// A database handle shared by a connection, the recordsets it opened and
// their scans, so that a recordset stays usable when its connection object
// goes first; the last owner closes it (sqlite3_close_v2). The handle has no
// lock of its own (SQLITE_OPEN_NOMUTEX), so whoever uses it holds Lock():
// a scan reads its steps on a worker thread while the window writes.
class DatabaseHandle {
 public:
  DatabaseHandle() = default;
  // Owns `db`, which `close` closes when the last copy goes.
  DatabaseHandle(sqlite3* db, std::function<void(sqlite3*)> close)
      : shared_(std::make_shared<Shared>(db, std::move(close))) {}

  sqlite3* get() const { return shared_ != nullptr ? shared_->db : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  // Held while the handle is used. The same thread may take it again (a
  // write's busy wait may run the message loop, which may read).
  std::unique_lock<std::recursive_mutex> Lock() const {
    std::unique_lock<std::recursive_mutex> lock(shared_->lock, std::try_to_lock);
    if (!lock.owns_lock()) {
      shared_->waiting.fetch_add(1, std::memory_order_relaxed);
      lock.lock();
      shared_->waiting.fetch_sub(1, std::memory_order_relaxed);
    }
    return lock;
  }
  // The same, for one of a long run of short holds (a scan's steps): whoever
  // waits for the lock meanwhile goes first, so that a write waits for one
  // step at most, never for the whole run.
  std::unique_lock<std::recursive_mutex> LockAfterOthers() const {
    while (shared_->waiting.load(std::memory_order_relaxed) > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return Lock();
  }

 private:
  struct Shared {
    Shared(sqlite3* handle, std::function<void(sqlite3*)> closer)
        : db(handle), close(std::move(closer)) {}
    ~Shared() {
      if (db != nullptr) close(db);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    sqlite3* db;
    std::function<void(sqlite3*)> close;
    std::recursive_mutex lock;
    std::atomic<int> waiting{0};  // threads blocked in Lock()
  };
  std::shared_ptr<Shared> shared_;
};

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Raises ProviderError with SQLite's message for the last failed call on db,
// after `context`. The text follows the provider error rules (trailing blanks
// and full stops removed).
[[noreturn]] void RaiseSqliteError(sqlite3* db, int code, std::string_view context = {});

// Prepares one statement; raises ProviderError with SQLite's text on failure.
Statement Prepare(sqlite3* db, std::string_view sql);

// Runs one statement that returns no rows to its end; raises ProviderError
// with SQLite's text on failure.
void Execute(sqlite3* db, const char* sql);

// The text of a TEXT cell (or the text form of another).
std::string_view TextOf(sqlite3_value* cell);

// How one column's cells are read: its value kind and, for decimals, the
// scale and 10^scale.
struct CellReader {
  ValueKind kind = ValueKind::Text;
  int scale = 0;
  std::int64_t scaleFactor = 1;  // 10^scale when it fits, else 0
};

CellReader ReaderFor(const ColumnInfo& column);

// Appends a cell to the column, read by the column's kind. A cell whose
// storage does not fit the kind is appended as a value of its own kind, which
// the column keeps aside; nothing is dropped.
void AppendCell(sqlite3_value* cell, const CellReader& reader, ValueColumn& column);

// Binds a value to parameter `index` (from 1) as the readers read it back:
// Null as NULL; a truth value as 0 or 1; an integer as an integer; a
// floating-point number as REAL; a decimal as an INTEGER when it is whole,
// else as the REAL nearest to it (as SQLite keeps an amount typed into a
// MONEY or DECIMAL column); text as UTF-8 text; dates and times as ISO text
// ("YYYY-MM-DD", "HH:MM:SS[.ffffff]", "YYYY-MM-DD HH:MM:SS[.ffffff]"); bytes
// as a blob. Raises ProviderError when SQLite refuses the value (too big).
void BindValue(sqlite3* db, sqlite3_stmt* statement, int index, const Value& value);

// Reads the rows of a statement into a recordset, all at once or in steps:
// cell c of a row goes to column c through readers[c].
class RowStream {
 public:
  using Clock = std::chrono::steady_clock;

  // `rows` is not yet stepped; `expectedRows` is what the recordset's
  // columns are sized for (0: unknown), and sizes its text ahead too. The
  // readers must outlive the stream.
  RowStream(sqlite3* db, Statement rows, const std::vector<CellReader>& readers,
            std::size_t expectedRows);

  // Takes the first step, so that a table that cannot be read at all
  // (locked, say) fails before a row is taken. Raises ProviderError with
  // SQLite's text.
  void Start();
  // Reads rows until `deadline`, `mostRows` rows or the end and returns
  // whether rows remain. `keep(recordset)` is asked about each row once its
  // values are appended and before it is finished; a row it refuses is
  // discarded. `stop()` is asked with each look at the clock, and ends the
  // step as the deadline does. Raises ProviderError with SQLite's text when
  // a step fails, the rows read so far kept.
  template <class Keep, class Stop>
  bool ReadUntil(Recordset& recordset, Clock::time_point deadline, std::size_t mostRows,
                 Keep&& keep, Stop&& stop);

 private:
  void AppendRow(Recordset& recordset);

  sqlite3* db_;
  Statement rows_;
  const std::vector<CellReader>* readers_;
  std::size_t expectedRows_;
  std::size_t rowsRead_ = 0;
  int rc_ = SQLITE_OK;  // the last step's result
};

template <class Keep, class Stop>
bool RowStream::ReadUntil(Recordset& recordset, Clock::time_point deadline, std::size_t mostRows,
                          Keep&& keep, Stop&& stop) {
  // The clock is read every few rows: a row costs far less than a reading.
  constexpr std::size_t kRowsBetweenClockReadings = 64;
  std::size_t sinceReading = 0;
  while (rc_ == SQLITE_ROW) {
    if (mostRows == 0) return true;
    --mostRows;
    AppendRow(recordset);
    if (keep(static_cast<const Recordset&>(recordset))) {
      recordset.FinishRow();
    } else {
      recordset.DiscardUnfinishedRow();
    }
    rc_ = sqlite3_step(rows_.get());
    if (++sinceReading == kRowsBetweenClockReadings) {
      sinceReading = 0;
      if (rc_ == SQLITE_ROW && (Clock::now() >= deadline || stop())) return true;
    }
  }
  if (rc_ != SQLITE_DONE) RaiseSqliteError(db_, rc_);
  return false;
}

}  // namespace rowdesk::sqlite
