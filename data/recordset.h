// Recordset: a client-side static set of rows, all in memory, each with a
// stable bookmark and the values as read, plus the columns' metadata. A
// provider fills it; the table moves over it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/field_type.h"
#include "data/large_block_allocator.h"
#include "data/row_scan.h"
#include "data/table_access.h"
#include "data/value_column.h"

namespace rowdesk {

class ReadingThread;

using Bookmark = std::uint64_t;  // 0 is no bookmark
constexpr Bookmark kNoBookmark = 0;

struct ColumnInfo {
  std::string name;
  FieldType type = FieldType::ftUnknown;  // ftUnknown: the column gets no field
  int size = 0;                           // characters or bytes for string and byte types
  int precision = 0;
  int scale = 0;
  bool updatable = true;
  bool autoIncrement = false;
  bool currency = false;
  bool rowIdentifier = false;  // hidden: gets no field
  // The most characters a text value may hold, as the table declares it; 0
  // when it declares none (size is then only the width a value is shown in).
  int maxLength = 0;
  // Its values are files packed by PackAttachments (data/attachments.h).
  bool attachments = false;
};

ValueKind ValueKindOf(const ColumnInfo& column);

// Exactly the same value: the same kind and the same contents. Numbers of
// different kinds (1 and 1.0) are different here, though they sort together.
bool SameValue(const Value& a, const Value& b);

// Raises the error a write gives when its row was changed or deleted by
// someone else since it was read (ProviderError).
[[noreturn]] void RaiseRowChanged();

// Raises the error a reading gives when the columns of `tableName` are not
// those it had when it was opened (ProviderError).
[[noreturn]] void RaiseColumnsChanged(const std::string& tableName);

// The values a post writes into a row: the columns assigned, in the order
// they were first assigned, each with its new value (Null clears a column).
struct RowChange {
  std::vector<std::size_t> columns;
  std::vector<Value> values;
  bool Empty() const { return columns.empty(); }
};

// One write of a batch (Recordset::ApplyBatch): an update or a delete of
// the row at `position`, or an insert of a new row; `change` holds the
// values an update or an insert writes.
struct RowWrite {
  enum class Kind { Update, Insert, Delete };
  Kind kind = Kind::Update;
  std::size_t position = 0;  // as the rows stand before the batch; unused by an insert
  RowChange change;
};

class Recordset {
 public:
  // A recordset without rows; `access` describes the table it reads, and is
  // empty for rows kept only in memory.
  explicit Recordset(std::vector<ColumnInfo> columns, TableAccess access = {});
  virtual ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  const std::vector<ColumnInfo>& Columns() const { return columns_; }
  std::size_t RowCount() const { return rowCount_; }
  // The table's name as its database knows it (its own spelling, the quotes
  // of the name it was opened by taken off, its schema only where the name
  // alone would not find it); empty when the provider does not say.
  const std::string& TableName() const { return tableName_; }
  void SetTableName(std::string name) { tableName_ = std::move(name); }

  Value GetValue(std::size_t position, std::size_t column) const {
    return columns_data_[column]->Get(position);
  }
  // A column's values, indexed by row position.
  const ValueColumn& ColumnData(std::size_t column) const { return *columns_data_[column]; }
  // The same column, shared: views over the rows read the values where they
  // are kept instead of copying them, and the values stay readable for as
  // long as a view holds them, even after the recordset is gone.
  std::shared_ptr<const ValueColumn> SharedColumn(std::size_t column) const {
    return columns_data_[column];
  }

  Bookmark BookmarkAt(std::size_t position) const {
    return Bookmark{idsFollowPositions_ ? position : rowIds_[position]} + 1;
  }
  std::optional<std::size_t> PositionOf(Bookmark bookmark) const;

  // Filling, for providers: append a value to every column, then FinishRow.
  ValueColumn& MutableColumn(std::size_t column) { return *columns_data_[column]; }
  void FinishRow();
  // Drops the values appended since the last FinishRow (a row a provider
  // decided not to keep).
  void DiscardUnfinishedRow();
  void Reserve(std::size_t rows);
  // Drops every row (before a provider reads the rows again).
  void ClearRows();

  std::size_t MemoryBytes() const;

  // --- Reading the table. A provider's recordset reads its table through
  // the engine's scan (StartScan): every row at open (ReadAll), or the first
  // rows at open and the rest in steps (StartReading, then ReadMore). A
  // refresh (Requery) reads the way the first reading did.

  // Reads every row of the table. Raises ProviderError when the rows cannot
  // be read, with no rows kept.
  void ReadAll();
  // Reads the table's first rows, until `firstRowsUntil`, and leaves the
  // rest to ReadMore; a refresh then reads in steps too, its first rows for
  // as long. Raises as ReadMore does.
  void StartReading(std::chrono::steady_clock::time_point firstRowsUntil);

  // --- Reading in steps. A provider may hand over a recordset whose rows
  // are still being read: the rows read so far are there, and ReadMore reads
  // on. Rows that arrive join at the end; no row read before moves. Rows
  // this recordset writes meanwhile are never read a second time.

  // Whether rows remain to be read.
  bool Reading() const { return reading_; }
  // Reads the rows that remain on a thread of their own from now on
  // (ReadingThread), until reading ends: ReadMore then only takes in the
  // rows that thread has read, waiting for some until its deadline at most,
  // so that it never waits on the database. Returns whether it does; a
  // recordset that reads without a scan, or has nothing left to read, goes
  // on as before. A refresh reads its first rows here again, and the rest
  // in ReadMore until this is called again.
  bool ReadInBackground();
  bool ReadsInBackground() const { return thread_ != nullptr; }
  // Whether rows the thread has read wait to be taken in: ReadMore took in
  // what its time allowed and left the rest for the next.
  bool RowsWaiting() const { return !batches_.empty(); }
  // Whether the rows held are only the first part of the table's: reading
  // was stopped, or failed, before the end.
  bool Partial() const { return partial_; }
  // Reads rows until `deadline` or the end, and returns whether rows remain.
  // Reading in the background, it takes in the rows read by then, for a
  // few milliseconds or until `deadline` if that is later, and waits for the
  // first until `deadline` only when none are there.
  // Raises ProviderError when the rows cannot be read: reading then ends
  // with the rows read so far kept, Partial.
  bool ReadMore(std::chrono::steady_clock::time_point deadline);
  // The same, reading at most `mostRows` rows of the table (a recordset
  // that reads without a scan reads as ReadMore(deadline) does).
  bool ReadMore(std::chrono::steady_clock::time_point deadline, std::size_t mostRows);
  // Ends reading with the rows read so far: Partial. Nothing once reading
  // is done.
  void StopReading();
  // Makes a ReadMore that runs on another thread return soon, and every
  // later one at once, with rows remaining and the rows read kept; only
  // StopReading then ends reading. May be called from any thread; nothing
  // when no scan reads.
  void InterruptReading();
  // How much of the table has been read, from 0 to 1, when the provider can
  // tell that cheaply; negative when it cannot.
  virtual double ReadFraction() const { return -1.0; }

  // Whether rows can be changed through this recordset. A recordset kept
  // only in memory answers what SetCanModify set (false by default);
  // providers answer for their database.
  virtual bool CanModify() const { return canModify_; }
  // Why rows cannot be changed through this recordset, for people to read;
  // empty when they can, or when no reason is known. The default is the
  // reason the provider gave when it opened the table.
  virtual std::string ReadOnlyReason() const { return access_.readOnlyReason; }
  void SetCanModify(bool canModify) { canModify_ = canModify; }

  // --- Changing rows. Each writes to the database at once (through the
  // Write* hooks) and only then changes the rows held here, so that on an
  // error, which propagates, the recordset is exactly as before.

  // Writes the change into the row at `position`; the row then holds the
  // values the database holds after the write.
  void UpdateRow(std::size_t position, const RowChange& change);
  // Adds a row at `position` (0..RowCount(); RowCount() appends) with the
  // assigned values and the database's own values in the other columns, and
  // returns its bookmark.
  Bookmark InsertRow(std::size_t position, const RowChange& change);
  // Deletes the row at `position` from the database and from the rows here.
  void DeleteRow(std::size_t position);
  // Writes every write of `writes`, in their order, in one transaction of
  // the database: each is checked and written as UpdateRow, InsertRow and
  // DeleteRow check and write a row, and either all are written or none.
  // Positions name rows as they stand before the batch, each row at most
  // once; inserted rows join at the end, in their order, and their
  // bookmarks are returned in that order. Only after the commit do the rows
  // held here change; on an error, which propagates (the first write the
  // database refuses, with its error), nothing is written and the recordset
  // is exactly as before.
  std::vector<Bookmark> ApplyBatch(const std::vector<RowWrite>& writes);
  // Reads every row again from the database, rows added or deleted by others
  // included, and returns the new position of the row that was at
  // `keepPosition` when it still exists. A recordset held only in memory
  // keeps its rows.
  std::optional<std::size_t> Requery(std::optional<std::size_t> keepPosition);

 protected:
  // Provider hooks. Each raises (ProviderError, with the engine's text) when
  // the database refuses, and then must have written nothing.
  //
  // WriteUpdate writes `change` into the database row that the row at
  // `position` was read from, finding it by its key and by the values it
  // holds here (a row changed or deleted by someone else since is refused),
  // and returns every column's value as the database holds it afterwards.
  // The default (memory) applies the change to the values held here.
  virtual std::vector<Value> WriteUpdate(std::size_t position, const RowChange& change);
  // WriteInsert adds a database row with the assigned values and returns
  // every column's value as written (the database's own values included).
  // The default (memory) gives Null to every column not assigned.
  virtual std::vector<Value> WriteInsert(const RowChange& change);
  // WriteDelete deletes the database row of the row at `position`, found as
  // WriteUpdate finds it. The default (memory) writes nothing.
  virtual void WriteDelete(std::size_t position);
  // BeginBatch opens the transaction a batch writes in: until CommitBatch or
  // RollbackBatch, the Write* hooks write inside it, not each in one of its
  // own. CommitBatch makes the batch lasting, or raises ProviderError with
  // nothing written; RollbackBatch drops whatever the batch wrote, after a
  // failed write or commit too, and never raises. The defaults (memory)
  // write nothing.
  virtual void BeginBatch() {}
  virtual void CommitBatch() {}
  virtual void RollbackBatch() noexcept {}
  // ReadAgain replaces every row with the database's current rows (through
  // ClearRows and the filling calls) and returns the new position of the row
  // that was at `keepPosition`, if still there. The default reads the table
  // again as it was read (ReadAll, StartReading) and finds the row by its key
  // (by its position in a table read in the same order every time, without
  // a key); a recordset that never read a table keeps its rows.
  virtual std::optional<std::size_t> ReadAgain(std::optional<std::size_t> keepPosition);

  // What a reading starts a scan for.
  struct ScanStart {
    bool inSteps = false;  // the rows are read in steps (StartReading)
    bool again = false;    // the rows are read again (Requery)
  };
  // The engine's scan over the table, started: what can fail before the
  // first row (the statement, the connection, the reader's header) done,
  // and no row appended. Raises ProviderError when the table cannot be
  // read; the rows held are then as they were. The default, for rows held
  // only in memory, has no scan (nullptr): reading keeps the rows.
  virtual std::unique_ptr<RowScan> StartScan(const ScanStart& start);
  // Drops the scan that reads, if any, once the thread reading through it
  // (ReadInBackground) has stopped: for the destructor of an engine whose
  // scans use its members.
  void EndScan();
  // The values of the row at `position`, one per column.
  std::vector<Value> RowValues(std::size_t position) const;
  // The position of the row that holds `key` in `keyColumns` (SameValue
  // each), if there is one.
  std::optional<std::size_t> PositionOfKey(const std::vector<std::size_t>& keyColumns,
                                           const std::vector<Value>& key) const;
  // The values of `row` in `keyColumns`, in that order.
  static std::vector<Value> KeyValues(const std::vector<Value>& row,
                                      const std::vector<std::size_t>& keyColumns);
  // The values of `row` in the table's key columns (TableAccess::keyColumns).
  std::vector<Value> KeyOf(const std::vector<Value>& row) const {
    return KeyValues(row, access_.keyColumns);
  }
  // The position of the row whose values in the table's key columns are
  // `key`, if there is one.
  std::optional<std::size_t> FindRow(const std::vector<Value>& key) const {
    return PositionOfKey(access_.keyColumns, key);
  }
  // Raises ProviderError with ReadOnlyReason() unless rows can be written.
  void RequireWritable() const;

  // Reading in steps without a scan, for recordsets that fill themselves:
  // BeginReading says that rows remain after those read now; ReadRowsUntil
  // reads on (as ReadMore) and returns whether rows remain; EndReading lets
  // go of what reading holds, at the end or when reading stops.
  void BeginReading() {
    reading_ = true;
    partial_ = false;
  }
  virtual bool ReadRowsUntil(std::chrono::steady_clock::time_point deadline) {
    (void)deadline;
    return false;
  }
  virtual void EndReading() {}
  // Gives every row its identity in rowIds_, before the first insert or
  // delete sets positions and identities apart.
  void KeepRowIds();

  std::vector<ColumnInfo> columns_;
  TableAccess access_;
  std::string tableName_;
  // The values, one column per column, each indexed by row position.
  std::vector<std::shared_ptr<ValueColumn>> columns_data_;
  // Each row's identity, which its bookmark names: rows keep theirs while
  // others are inserted or deleted before them. Until the first insert or
  // delete every row's identity is its position (idsFollowPositions_), and
  // rowIds_ stays empty; from then on it holds one per row.
  std::size_t rowCount_ = 0;
  bool idsFollowPositions_ = true;
  GrowingArray<std::uint32_t> rowIds_{ValueColumn::kMostRows};
  std::uint32_t nextRowId_ = 0;
  mutable GrowingArray<std::uint32_t> positionOfId_{ValueColumn::kMostRows};  // built on demand
  mutable bool positionsValid_ = false;
  bool canModify_ = false;
  bool reading_ = false;
  bool partial_ = false;

 private:
  class WrittenMeanwhile;

  // Starts the scan and reads: all at once, or until `deadline` and the rest
  // in steps. `again`: rows are held, which stay when the scan cannot start.
  void readTable(bool again, std::chrono::steady_clock::time_point deadline);
  // Ends reading: the scan and the keys written meanwhile are let go.
  void endReading();
  // The rows held here after a write the database made: the row at
  // `position` takes the values `after`; `written` joins at `position`, and
  // its bookmark is returned; the row at `position` leaves.
  void changeRow(std::size_t position, const std::vector<Value>& after);
  Bookmark addRow(std::size_t position, std::vector<Value> written);
  void removeRow(std::size_t position);
  // Notes a row written while a scan that may meet it again reads.
  void noteWritten(const std::vector<Value>& row);
  // Whether row `row` of `rows` (read by the scan) has the key of a row
  // written meanwhile, which the rows here hold already.
  bool writtenMeanwhile(const Recordset& rows, std::size_t row) const;
  // ReadMore when a thread reads: takes in its batches, at most `mostRows`
  // rows, and returns whether rows remain; raises the thread's error once
  // every row before it is in.
  bool takeIn(std::chrono::steady_clock::time_point deadline, std::size_t mostRows);
  // Appends `count` rows of `batch` from `first` on, leaving out those
  // written meanwhile.
  void appendRows(const Recordset& batch, std::size_t first, std::size_t count);

  // Set once the table was read through a scan: a refresh reads it again.
  bool readsTable_ = false;
  // Set: the table is read in steps, its first rows for this long.
  std::optional<std::chrono::steady_clock::duration> firstStep_;
  // The scan that reads in steps; set and reset under scanMutex_ (which
  // InterruptReading takes), used without it by the recordset's own thread.
  std::unique_ptr<RowScan> scan_;
  std::mutex scanMutex_;
  // The keys of rows written while scan_ reads, which it may meet again (a
  // new row at the end, or a row whose key moved ahead).
  std::set<std::string> writtenKeys_;
  // The thread that reads through scan_ (ReadInBackground), and what it has
  // handed over: batches whose rows are not all taken in yet, and how it
  // ended. It stops before scan_ goes.
  std::unique_ptr<ReadingThread> thread_;
  struct Batch {
    std::unique_ptr<Recordset> rows;
    std::size_t next = 0;  // the first row not taken in
  };
  std::deque<Batch> batches_;
  bool threadEnded_ = false;
  bool threadDone_ = false;
  std::exception_ptr threadError_;
};

}  // namespace rowdesk
