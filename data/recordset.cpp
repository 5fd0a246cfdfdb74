/*
 * Holds a table's rows column by column, with row ids behind bookmarks that survive inserts and
 * deletes. Rows arrive in one of three ways: all at once, in timed steps through a RowScan kept in
 * `scan_`, or through a ReadingThread whose batches takeIn copies in. Writes go through the Write*
 * methods first, and the held rows change only after those return. While a scan is still reading,
 * the keys of rows written meanwhile are kept in `writtenKeys_`, so that the scan's copies of
 * those rows are skipped. Reading ends through endReading, which stops the thread before the scan
 * is released.
 */
#include "data/recordset.h"

#include <algorithm>
#include <functional>
#include <string>

#include "data/exception.h"
#include "data/reading_thread.h"

namespace rowdesk {

// Chooses the storage kind each ValueColumn uses for a column's field type; any type not listed is
// kept as text.
ValueKind ValueKindOf(const ColumnInfo& column) {
  switch (column.type) {
    case FieldType::ftBoolean:
      return ValueKind::Bool;
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
      return ValueKind::Integer;
    case FieldType::ftFloat:
      return ValueKind::Float;
    case FieldType::ftCurrency:
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
      return ValueKind::Decimal;
    case FieldType::ftDate:
      return ValueKind::Date;
    case FieldType::ftTime:
      return ValueKind::Time;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
      return ValueKind::DateTime;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes:
    case FieldType::ftBlob:
    case FieldType::ftGraphic:
    case FieldType::ftParadoxOle:
    case FieldType::ftDBaseOle:
    case FieldType::ftTypedBinary:
      return ValueKind::Bytes;
    case FieldType::ftUnknown:
      // A hidden row identifier is an integer; other unmapped columns keep text.
      return column.rowIdentifier ? ValueKind::Integer : ValueKind::Text;
    default:
      return ValueKind::Text;
  }
}

// Values of different alternatives never count as the same, even where CompareValues would rank
// them equal.
bool SameValue(const Value& a, const Value& b) {
  return a.index() == b.index() && CompareValues(a, b) == 0;
}

void RaiseRowChanged() {
  throw ProviderError("The row was changed or deleted by another user since it was read");
}

void RaiseColumnsChanged(const std::string& tableName) {
  throw ProviderError("The columns of '" + tableName +
                      "' changed since it was opened; open it again");
}

Recordset::Recordset(std::vector<ColumnInfo> columns, TableAccess access)
    : columns_(std::move(columns)), access_(std::move(access)) {
  columns_data_.reserve(columns_.size());
  for (const ColumnInfo& column : columns_) {
    // Each column gets its own ValueColumn of its kind and scale, held by shared pointer.
    columns_data_.push_back(std::make_shared<ValueColumn>(ValueKindOf(column), column.scale));
  }
}

// Called once a row's values are appended to every column. An explicit id is recorded only after
// ids stopped following positions.
void Recordset::FinishRow() {
  if (!idsFollowPositions_) rowIds_.push_back(nextRowId_);
  ++nextRowId_;
  ++rowCount_;
  positionsValid_ = false;
}

void Recordset::DiscardUnfinishedRow() {
  for (auto& column : columns_data_) {
    // A column longer than rowCount_ holds a value of the unfinished row; only its last value is
    // dropped.
    if (column->Size() > rowCount_) column->Erase(column->Size() - 1);
  }
}

namespace {

// One text for a row's key values, to look rows up by.
std::string KeyText(const std::vector<Value>& key) {
  std::string text;
  for (const Value& value : key) {
    // Each value is prefixed with its alternative's index and ended by '\0', so keys ("ab","c")
    // and ("a","bc"), or a number and the same digits as text, give different texts.
    text += static_cast<char>('0' + value.index());
    text += ToText(value);
    text += '\0';
  }
  return text;
}

}  // namespace

// Keeps the rows whose keys were not written meanwhile. The key is read from
// the rows the scan fills, which need not be the recordset's own.
class Recordset::WrittenMeanwhile final : public RowFilter {
 public:
  explicit WrittenMeanwhile(const Recordset& recordset) : recordset_(recordset) {}
  bool Keep(const Recordset& rows) const override {
    // The row under test is the latest value appended to the first key column of the rows being
    // filled.
    const std::size_t appended = rows.ColumnData(recordset_.access_.keyColumns[0]).Size() - 1;
    return !recordset_.writtenMeanwhile(rows, appended);
  }

 private:
  const Recordset& recordset_;
};

bool Recordset::writtenMeanwhile(const Recordset& rows, std::size_t row) const {
  std::vector<Value> key;
  key.reserve(access_.keyColumns.size());
  for (std::size_t column : access_.keyColumns) key.push_back(rows.ColumnData(column).Get(row));
  return writtenKeys_.count(KeyText(key)) != 0;
}

void Recordset::noteWritten(const std::vector<Value>& row) {
  // Keys are recorded only while a scan that can meet rows written meanwhile is still reading, and
  // only for tables with key columns.
  if (reading_ && scan_ && scan_->MeetsRowsWrittenMeanwhile() && !access_.keyColumns.empty()) {
    writtenKeys_.insert(KeyText(KeyOf(row)));
  }
}

Recordset::~Recordset() = default;

// Switches from ids implied by positions to an explicit list 0..rowCount_-1; this must happen
// before the first insert or removal shifts positions.
void Recordset::KeepRowIds() {
  if (!idsFollowPositions_) return;
  rowIds_.Reserve(rowCount_);
  for (std::uint32_t id = 0; id < rowCount_; ++id) rowIds_.push_back(id);
  idsFollowPositions_ = false;
}

bool Recordset::ReadMore(std::chrono::steady_clock::time_point deadline) {
  // SIZE_MAX puts no limit on the rows taken in.
  return ReadMore(deadline, SIZE_MAX);
}

// A scan that may meet rows written meanwhile is asked to drop them, by
// their keys, only while there are any.
bool Recordset::ReadMore(std::chrono::steady_clock::time_point deadline, std::size_t mostRows) {
  if (!reading_) return false;
  bool more = false;
  try {
    // The background thread wins over a direct scan step, and the direct step wins over the
    // engine's own ReadRowsUntil.
    if (thread_) {
      more = takeIn(deadline, mostRows);
    } else if (scan_) {
      const WrittenMeanwhile filter(*this);
      // The filter is passed only while some key was written, so plain reading pays nothing for
      // it.
      more = scan_->ReadStep(
          *this, ScanStep{deadline, mostRows, writtenKeys_.empty() ? nullptr : &filter});
    } else {
      more = ReadRowsUntil(deadline);
    }
  } catch (...) {
    // On failure the rows read so far are kept, marked partial, and the scan is released before
    // the error goes on.
    DiscardUnfinishedRow();
    reading_ = false;
    partial_ = true;
    endReading();
    positionsValid_ = false;
    throw;
  }
  positionsValid_ = false;
  if (!more) {
    reading_ = false;
    endReading();
  }
  return more;
}

void Recordset::StopReading() {
  if (!reading_) return;
  // Rows already read stay; partial_ tells that the table was not read to its end.
  reading_ = false;
  partial_ = true;
  endReading();
}

void Recordset::InterruptReading() {
  // Locked because this may run while readTable or EndScan swaps `scan_`; it only interrupts,
  // leaving the reader to notice.
  const std::lock_guard lock(scanMutex_);
  if (scan_) scan_->Interrupt();
}

bool Recordset::ReadInBackground() {
  // Without a scan there is nothing to read in the background: the rows are all read, or the
  // engine reads by itself.
  if (!reading_ || !scan_) return false;
  if (!thread_) {
    batches_.clear();
    threadEnded_ = threadDone_ = false;
    threadError_ = nullptr;
    thread_ = std::make_unique<ReadingThread>(*scan_, columns_);
  }
  return true;
}

// While batches wait, the thread is only asked for more without waiting.
// Batches are taken in for a few milliseconds at least, and for as long as
// the deadline allows: rows that piled up while the window was busy wait for
// the next take-in (RowsWaiting) instead of holding the window up at once.
bool Recordset::takeIn(std::chrono::steady_clock::time_point deadline, std::size_t mostRows) {
  constexpr std::chrono::milliseconds kLeastTakeInTime{4};
  // However near the deadline, each take-in gets at least kLeastTakeInTime, e.g. a deadline
  // already past still copies for 4 ms.
  const auto until = std::max(deadline, std::chrono::steady_clock::now() + kLeastTakeInTime);
  if (!threadEnded_) {
    ReadingThread::Taken taken =
        thread_->Take(batches_.empty() ? deadline : std::chrono::steady_clock::time_point{});
    for (auto& rows : taken.batches) batches_.push_back(Batch{std::move(rows), 0});
    threadEnded_ = taken.ended;
    threadDone_ = taken.done;
    threadError_ = taken.error;
  }
  std::size_t left = mostRows;
  while (!batches_.empty() && left > 0) {
    Batch& batch = batches_.front();
    // A batch may be copied across several calls; `next` marks the first of its rows not yet
    // appended.
    const std::size_t count = std::min(left, batch.rows->RowCount() - batch.next);
    appendRows(*batch.rows, batch.next, count);
    batch.next += count;
    left -= count;
    if (batch.next == batch.rows->RowCount()) {
      thread_->GiveBack(std::move(batch.rows));
      batches_.pop_front();
    }
    // The clock is checked only after some rows are copied, so every call makes progress.
    if (std::chrono::steady_clock::now() >= until) break;
  }
  // Reading goes on while batches wait or the thread is not done; the thread's error surfaces only
  // after every row read before it is taken in.
  if (!batches_.empty() || !threadDone_) return true;
  if (threadError_) std::rethrow_exception(threadError_);
  return false;
}

// Column by column: each column's values are copied in one pass.
void Recordset::appendRows(const Recordset& batch, std::size_t first, std::size_t count) {
  const bool filtered = !writtenKeys_.empty() && !access_.keyColumns.empty();
  if (!filtered) {
    for (std::size_t c = 0; c < columns_data_.size(); ++c) {
      ValueColumn& to = *columns_data_[c];
      const ValueColumn& from = batch.ColumnData(c);
      for (std::size_t row = first; row < first + count; ++row) to.AppendFrom(from, row);
    }
    for (std::size_t i = 0; i < count; ++i) FinishRow();
    return;
  }
  // When keys were written meanwhile, rows go one by one so that each one's key can be checked.
  for (std::size_t row = first; row < first + count; ++row) {
    if (writtenMeanwhile(batch, row)) continue;
    for (std::size_t c = 0; c < columns_data_.size(); ++c) {
      columns_data_[c]->AppendFrom(batch.ColumnData(c), row);
    }
    FinishRow();
  }
}

void Recordset::EndScan() {
  // The thread reads from the scan, so it is stopped before the scan is released.
  if (thread_) {
    thread_->Stop();
    thread_.reset();
    batches_.clear();
  }
  std::unique_ptr<RowScan> scan;
  {
    const std::lock_guard lock(scanMutex_);
    scan = std::move(scan_);
  }
}

void Recordset::endReading() {
  EndReading();
  EndScan();
  writtenKeys_.clear();
}

void Recordset::ReadAll() {
  // Without firstStep_, readTable reads every row before returning.
  firstStep_.reset();
  readTable(false, std::chrono::steady_clock::time_point::max());
}

void Recordset::StartReading(std::chrono::steady_clock::time_point firstRowsUntil) {
  // The budget for the first rows is kept, clamped at zero, so that ReadAgain gives the same
  // budget again.
  firstStep_ = std::max(firstRowsUntil - std::chrono::steady_clock::now(),
                        std::chrono::steady_clock::duration{});
  readTable(false, firstRowsUntil);
}

// The rows held are dropped only once the scan has started, so that a table
// that cannot be read at all (locked, gone, changed) leaves them as they were.
void Recordset::readTable(bool again, std::chrono::steady_clock::time_point deadline) {
  std::unique_ptr<RowScan> scan = StartScan(ScanStart{firstStep_.has_value(), again});
  // No scan means nothing is read, and the rows held stay as they were.
  if (!scan) return;
  readsTable_ = true;
  ClearRows();
  if (scan->ExpectedRows() > 0) Reserve(scan->ExpectedRows());
  if (!firstStep_) {
    try {
      // Steps run until the scan reports no more rows.
      while (scan->ReadStep(*this, ScanStep{})) {
      }
    } catch (...) {
      // All at once: no rows rather than some.
      scan.reset();
      ClearRows();
      throw;
    }
    positionsValid_ = false;
    return;
  }
  {
    // Published under the lock that InterruptReading takes.
    const std::lock_guard lock(scanMutex_);
    scan_ = std::move(scan);
  }
  BeginReading();
  ReadMore(deadline);
}

std::unique_ptr<RowScan> Recordset::StartScan(const ScanStart& start) {
  (void)start;
  // Gives no scan, so readTable reads nothing and leaves the rows as they are.
  return nullptr;
}

void Recordset::Reserve(std::size_t rows) {
  for (auto& column : columns_data_) column->Reserve(rows);
}

void Recordset::ClearRows() {
  partial_ = false;
  rowIds_.clear();
  // With no rows, ids follow positions again and numbering restarts at zero.
  idsFollowPositions_ = true;
  rowCount_ = 0;
  nextRowId_ = 0;
  positionOfId_.clear();
  positionsValid_ = false;
  for (auto& column : columns_data_) column->Clear();
}

std::optional<std::size_t> Recordset::PositionOf(Bookmark bookmark) const {
  if (bookmark == kNoBookmark) return std::nullopt;
  // A bookmark is its row's id plus one, as addRow returns it.
  const std::uint64_t id = bookmark - 1;
  // The common case: nothing was inserted or deleted, so id and position agree.
  if (idsFollowPositions_) {
    return id < rowCount_ ? std::optional<std::size_t>(static_cast<std::size_t>(id)) : std::nullopt;
  }
  // A row whose position still equals its id needs no map.
  if (id < rowCount_ && rowIds_[id] == id) return static_cast<std::size_t>(id);
  // The id-to-position map is rebuilt lazily. With three rows of which position 0 was removed,
  // rowIds_ is [1,2]; bookmark 3 (id 2) fails the fast path, the map becomes [none,0,1], and
  // position 1 comes back.
  if (!positionsValid_) {
    positionOfId_.clear();
    positionOfId_.Reserve(nextRowId_);
    // UINT32_MAX marks an id whose row was removed.
    for (std::uint32_t i = 0; i < nextRowId_; ++i) positionOfId_.push_back(UINT32_MAX);
    for (std::size_t position = 0; position < rowCount_; ++position) {
      positionOfId_[rowIds_[position]] = static_cast<std::uint32_t>(position);
    }
    positionsValid_ = true;
  }
  if (id >= positionOfId_.size() || positionOfId_[id] == UINT32_MAX) return std::nullopt;
  return positionOfId_[id];
}

std::optional<std::size_t> Recordset::PositionOfKey(const std::vector<std::size_t>& keys,
                                                    const std::vector<Value>& key) const {
  // The common case, a rowid: compare the integers where they are kept.
  if (keys.size() == 1 && std::holds_alternative<std::int64_t>(key[0])) {
    const ValueColumn& column = ColumnData(keys[0]);
    if (column.Kind() == ValueKind::Integer) {
      const std::int64_t wanted = std::get<std::int64_t>(key[0]);
      for (std::size_t position = 0; position < RowCount(); ++position) {
        // Null and other non-normal entries never match a key.
        if (column.TagAt(position) == ValueColumn::Tag::Normal &&
            column.IntAt(position) == wanted) {
          return position;
        }
      }
      return std::nullopt;
    }
  }
  for (std::size_t position = 0; position < RowCount(); ++position) {
    bool same = true;
    for (std::size_t k = 0; same && k < keys.size(); ++k) {
      same = SameValue(GetValue(position, keys[k]), key[k]);
    }
    if (same) return position;
  }
  return std::nullopt;
}

std::vector<Value> Recordset::KeyValues(const std::vector<Value>& row,
                                        const std::vector<std::size_t>& keyColumns) {
  std::vector<Value> key;
  key.reserve(keyColumns.size());
  for (std::size_t column : keyColumns) key.push_back(row[column]);
  return key;
}

void Recordset::RequireWritable() const {
  // A non-empty reason means the recordset is read-only.
  if (std::string reason = ReadOnlyReason(); !reason.empty()) throw ProviderError(reason);
}

std::vector<Value> Recordset::RowValues(std::size_t position) const {
  std::vector<Value> values;
  values.reserve(columns_.size());
  for (std::size_t c = 0; c < columns_.size(); ++c) values.push_back(GetValue(position, c));
  return values;
}

void Recordset::UpdateRow(std::size_t position, const RowChange& change) {
  // The held row changes only if the write returned without raising.
  changeRow(position, WriteUpdate(position, change));
}

Bookmark Recordset::InsertRow(std::size_t position, const RowChange& change) {
  return addRow(position, WriteInsert(change));
}

void Recordset::DeleteRow(std::size_t position) {
  WriteDelete(position);
  removeRow(position);
}

// Every write is checked before the transaction opens, so that a batch the
// rows here cannot take is refused without a word to the database. The
// rows held change only once the database has committed: updates first,
// while positions are still those before the batch, then deletes from the
// last row up, then the inserted rows at the end.
std::vector<Bookmark> Recordset::ApplyBatch(const std::vector<RowWrite>& writes) {
  RequireWritable();
  // Inserts name no existing row and are not checked here.
  std::set<std::size_t> named;
  for (const RowWrite& write : writes) {
    if (write.kind == RowWrite::Kind::Insert) continue;
    if (write.position >= RowCount()) {
      throw ProviderError("A batch names row " + std::to_string(write.position + 1) +
                          ", which is not there");
    }
    if (!named.insert(write.position).second) {
      throw ProviderError("A batch names row " + std::to_string(write.position + 1) +
                          " more than once");
    }
  }

  // Indexed like `writes`, so each result stays with its write.
  std::vector<std::vector<Value>> results(writes.size());
  BeginBatch();
  try {
    for (std::size_t i = 0; i < writes.size(); ++i) {
      const RowWrite& write = writes[i];
      switch (write.kind) {
        case RowWrite::Kind::Update:
          results[i] = WriteUpdate(write.position, write.change);
          break;
        case RowWrite::Kind::Insert:
          results[i] = WriteInsert(write.change);
          break;
        case RowWrite::Kind::Delete:
          WriteDelete(write.position);
          break;
      }
    }
    CommitBatch();
  } catch (...) {
    RollbackBatch();
    throw;
  }

  std::vector<std::size_t> deleted;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (writes[i].kind == RowWrite::Kind::Update) changeRow(writes[i].position, results[i]);
    if (writes[i].kind == RowWrite::Kind::Delete) deleted.push_back(writes[i].position);
  }
  // Removing from the highest position down keeps lower positions valid; deleting 2 and 5 removes
  // 5 first, so row 2 has not moved.
  std::sort(deleted.begin(), deleted.end(), std::greater<>());
  for (std::size_t position : deleted) removeRow(position);
  std::vector<Bookmark> inserted;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (writes[i].kind == RowWrite::Kind::Insert) {
      // Inserted rows are appended in batch order, whatever position their writes name.
      inserted.push_back(addRow(RowCount(), std::move(results[i])));
    }
  }
  return inserted;
}

void Recordset::changeRow(std::size_t position, const std::vector<Value>& after) {
  noteWritten(after);
  // Only values that changed are replaced, so that what views worked out
  // from a column stays valid when its values did not change.
  for (std::size_t c = 0; c < columns_.size() && c < after.size(); ++c) {
    ValueColumn& column = *columns_data_[c];
    if (!(column.Get(position) == after[c])) column.Set(position, after[c]);
  }
}

// The values of the rows after `position` move up one in every column: a
// move of memory, which a view sharing the columns would otherwise pay for
// itself.
Bookmark Recordset::addRow(std::size_t position, std::vector<Value> written) {
  // Padded to the column count, in case the write returned fewer values.
  written.resize(columns_.size());
  noteWritten(written);
  // A position past the end appends.
  position = std::min(position, rowCount_);
  for (std::size_t c = 0; c < columns_.size(); ++c) columns_data_[c]->Insert(position, written[c]);
  KeepRowIds();
  // Ids are never reused, so an old bookmark cannot find a newer row.
  const std::uint32_t id = nextRowId_++;
  rowIds_.Insert(position, id);
  ++rowCount_;
  positionsValid_ = false;
  return Bookmark{id} + 1;
}

// The other rows keep their ids, so their bookmarks still find them after the shift.
void Recordset::removeRow(std::size_t position) {
  for (auto& column : columns_data_) column->Erase(position);
  KeepRowIds();
  rowIds_.Erase(position);
  --rowCount_;
  positionsValid_ = false;
}

std::optional<std::size_t> Recordset::Requery(std::optional<std::size_t> keepPosition) {
  std::optional<std::size_t> kept = ReadAgain(keepPosition);
  positionsValid_ = false;
  return kept;
}

std::vector<Value> Recordset::WriteUpdate(std::size_t position, const RowChange& change) {
  // Gives the row as it would be after the change; nothing is written anywhere.
  std::vector<Value> after = RowValues(position);
  for (std::size_t i = 0; i < change.columns.size(); ++i) {
    after[change.columns[i]] = change.values[i];
  }
  return after;
}

std::vector<Value> Recordset::WriteInsert(const RowChange& change) {
  // Columns the change does not name keep a default Value.
  std::vector<Value> written(columns_.size());
  for (std::size_t i = 0; i < change.columns.size(); ++i) {
    written[change.columns[i]] = change.values[i];
  }
  return written;
}

void Recordset::WriteDelete(std::size_t position) { (void)position; }

std::optional<std::size_t> Recordset::ReadAgain(std::optional<std::size_t> keepPosition) {
  // Rows that never came from a table scan are not read again; the position stays as given.
  if (!readsTable_) return keepPosition;
  const bool byKey = !access_.keyColumns.empty();
  std::optional<std::vector<Value>> keptKey;
  // The key is taken before readTable drops the rows it would be read from.
  if (keepPosition && *keepPosition < RowCount() && byKey) {
    keptKey = KeyOf(RowValues(*keepPosition));
  }
  StopReading();
  // A stepped table reads its first rows again within the same budget it had at first.
  readTable(true, firstStep_ ? std::chrono::steady_clock::now() + *firstStep_
                             : std::chrono::steady_clock::time_point::max());
  if (keptKey) return FindRow(*keptKey);
  // Without a key, a position is kept only when the engine reads rows in the same order every time
  // and the row is still there.
  if (!byKey && access_.sameOrderEveryReading && keepPosition && *keepPosition < RowCount()) {
    return keepPosition;
  }
  return std::nullopt;
}

std::size_t Recordset::MemoryBytes() const {
  // Counts column storage plus the id list and the position map.
  std::size_t bytes = rowIds_.MemoryBytes() + positionOfId_.MemoryBytes();
  for (const auto& column : columns_data_) bytes += column->MemoryBytes();
  return bytes;
}

}  // namespace rowdesk
