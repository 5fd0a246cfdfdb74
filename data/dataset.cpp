/*
 * Implements a data set's cursor and edit buffer over a Recordset. Open builds Fields from the
 * recordset's columns, skipping row identifiers and unknown types, and keeps a map from field to
 * column. Navigation moves position_ and the bof_/eof_ flags. Edit and Insert fill buffer_ and
 * assigned_, SetFieldValue converts values into the buffer, and Post and Delete write through the
 * recordset inside WriteThrough, whose writing_ count makes CheckNotWriting refuse changes made
 * during a write. Every step that changes rows first sends RowsChanging, then resyncs the position
 * and reports the change through DataEventOut, which holds events while controls are disabled;
 * remaining rows are read at once or later through a LoadScheduler.
 */
#include "data/dataset.h"

#include <algorithm>

#include "data/data_source.h"
#include "data/exception.h"
#include "data/field_conversion.h"
#include "data/load_scheduler.h"
#include "data/names.h"

namespace rowdesk {

DataSet::DataSet() = default;

DataSet::~DataSet() {
  // Subclasses close themselves; what is left here only forgets the sources
  // and the scheduler.
  if (loadScheduler_ != nullptr) loadScheduler_->Unschedule(*this);
  for (DataSource* source : dataSources_) source->DataSetDestroyed(this);
}

void DataSet::CheckActive() const {
  if (!Active()) {
    throw DatabaseError(
        WithComponentName(Name(), "Cannot perform this operation on a closed dataset"));
  }
}

void DataSet::Open() {
  if (Active()) return;
  // A failed open leaves the data set closed and unchanged.
  std::unique_ptr<Recordset> recordset = OpenRecordset();
  recordset_ = std::move(recordset);
  CreateFields();
  const int count = RecordCount();
  // The position starts at the first record, or at -1 when there is none: with 0 rows, position is
  // -1 and bof and eof are both true.
  position_ = count > 0 ? 0 : -1;
  bof_ = true;
  eof_ = count == 0;
  state_ = DataSetState::dsBrowse;
  DataEventOut(DataEvent::ActiveChanged);
  // Reading the rest comes after ActiveChanged, so clients first see the rows the open already
  // read.
  ScheduleLoad();
}

// With a scheduler, the recordset reads in the background and the scheduler drives LoadMore later;
// without one, every remaining row is read here with no deadline, bracketed by RowsChanging and
// RowsArrived.
void DataSet::ScheduleLoad() {
  if (!Loading()) return;
  if (loadScheduler_ != nullptr) {
    recordset_->ReadInBackground();
    loadScheduler_->Schedule(*this);
    return;
  }
  const int before = RecordCount();
  RowsChanging();
  WriteThrough([&] { return recordset_->ReadMore(std::chrono::steady_clock::time_point::max()); });
  RowsArrived(before);
}

// Returns whether rows remain to be read; while writing_ or loadHolds_ is nonzero it reads nothing
// and returns true, so the caller tries again later.
bool DataSet::LoadMore(std::chrono::steady_clock::time_point deadline, std::size_t mostRows) {
  if (!Loading()) return false;
  if (writing_ > 0 || loadHolds_ > 0) return true;
  RowsChanging();
  const int before = RecordCount();
  bool more = false;
  try {
    more = WriteThrough([&] { return recordset_->ReadMore(deadline, mostRows); });
  } catch (...) {
    RowsArrived(before);
    throw;
  }
  RowsArrived(before);
  return more;
}

void DataSet::StopLoading() {
  if (!Loading()) return;
  recordset_->StopReading();
  if (loadScheduler_ != nullptr) loadScheduler_->Unschedule(*this);
  // Passing the current count as the count before means the first-rows case of RowsArrived cannot
  // apply; clients get RowsArrived with the final count.
  RowsArrived(RecordCount());
}

// Goes to the sources directly rather than through DataEventOut, so DisableControls never holds
// it.
void DataSet::RowsChanging() {
  const std::vector<DataSource*> sources = dataSources_;
  for (DataSource* source : sources) source->Relay(DataEvent::RowsChanging, 0, nullptr);
}

void DataSet::RowsArrived(int countBefore) {
  const int count = RecordCount();
  // An empty set at position -1 that gains 50 rows moves to record 0 and sends DataSetChanged; a
  // set of 50 that gains 30 keeps its record and sends RowsArrived with 80.
  if (position_ < 0 && count > 0 && countBefore == 0) {
    // The first records of an empty data set: the first becomes current.
    position_ = 0;
    bof_ = true;
    eof_ = false;
    DataEventOut(DataEvent::DataSetChanged);
    return;
  }
  DataEventOut(DataEvent::RowsArrived, count);
}

void DataSet::Close() {
  if (!Active()) return;
  if (loadScheduler_ != nullptr) loadScheduler_->Unschedule(*this);
  // Background readers stop before the buffer, fields and recordset go away.
  RowsChanging();
  // A pending change is dropped, never written, when the data set closes.
  ClearBuffer();
  state_ = DataSetState::dsInactive;
  DataEventOut(DataEvent::ActiveChanged);
  // Clients have let go of the fields by now.
  fields_.clear();
  fieldColumns_.clear();
  recordset_.reset();
  position_ = -1;
  bof_ = eof_ = true;
}

void DataSet::CreateFields() {
  fields_.clear();
  fieldColumns_.clear();
  const std::vector<ColumnInfo>& columns = recordset_->Columns();
  // fieldColumns_[i] is the recordset column of field i; the two differ once a column is skipped,
  // so a row identifier at column 0 makes field 0 read column 1.
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnInfo& column = columns[c];
    if (column.rowIdentifier || column.type == FieldType::ftUnknown) continue;
    FieldType type = column.type;
    // Auto-increment integer columns become ftAutoInc, which is then made read-only along with
    // non-updatable columns.
    if (column.autoIncrement && (type == FieldType::ftInteger || type == FieldType::ftLargeint ||
                                 type == FieldType::ftSmallint)) {
      type = FieldType::ftAutoInc;
    }
    auto field = std::make_unique<Field>(this, static_cast<int>(fields_.size()), column.name, type,
                                         column.size);
    field->SetPrecision(column.precision, column.scale);
    field->SetCurrency(column.currency);
    field->SetAttachments(column.attachments);
    field->SetReadOnly(!column.updatable || type == FieldType::ftAutoInc);
    fields_.push_back(std::move(field));
    fieldColumns_.push_back(static_cast<int>(c));
  }
}

bool DataSet::IsEmpty() const { return RecordCount() == 0; }

int DataSet::RecordCount() const {
  return recordset_ ? static_cast<int>(recordset_->RowCount()) : 0;
}

bool DataSet::CanModify() const { return recordset_ && recordset_->CanModify(); }

// --- Changing records ---

namespace {

bool InEditOrInsert(DataSetState state) {
  return state == DataSetState::dsEdit || state == DataSetState::dsInsert;
}

}  // namespace

void DataSet::CheckCanModify() const {
  if (CanModify()) return;
  std::string message = "Cannot modify a read-only dataset";
  if (recordset_ != nullptr) {
    // The recordset's reason, when it gives one, follows the message on a new line.
    if (const std::string reason = recordset_->ReadOnlyReason(); !reason.empty()) {
      message += ".\n";
      message += reason;
    }
  }
  throw DatabaseError(WithComponentName(Name(), message));
}

void DataSet::ClearBuffer() {
  buffer_.clear();
  assigned_.clear();
  changedFields_.clear();
  modified_ = false;
  insertPosition_ = -1;
}

void DataSet::Edit() {
  CheckNotWriting();
  CheckActive();
  if (InEditOrInsert(state_)) return;
  // An empty data set has no record to edit, so an insert starts instead.
  if (IsEmpty()) {
    Insert();
    return;
  }
  CheckCanModify();
  ClearBuffer();
  // The buffer starts as a copy of the current values, so fields left unassigned read as they
  // were.
  buffer_.reserve(fields_.size());
  for (std::size_t i = 0; i < fields_.size(); ++i)
    buffer_.push_back(FieldValue(static_cast<int>(i)));
  assigned_.assign(fields_.size(), false);
  SetState(DataSetState::dsEdit);
}

void DataSet::Insert() {
  CheckNotWriting();
  CheckActive();
  CheckCanModify();
  CheckBrowseMode();
  // Any pending edit is posted or cancelled first; the new row goes before the current record, or
  // at 0 when there is none.
  StartInsert(position_ >= 0 ? position_ : 0);
}

void DataSet::Append() {
  CheckNotWriting();
  CheckActive();
  CheckCanModify();
  CheckBrowseMode();
  // The insert place equals the record count, so the row goes after the last.
  StartInsert(RecordCount());
}

void DataSet::StartInsert(int position) {
  ClearBuffer();
  buffer_.assign(fields_.size(), Value{});
  assigned_.assign(fields_.size(), false);
  // Clamped to 0..count, where count means after the last row.
  insertPosition_ = std::clamp(position, 0, RecordCount());
  SetState(DataSetState::dsInsert);
}

void DataSet::SetFieldValue(int fieldIndex, const Value& value) {
  CheckNotWriting();
  if (!InEditOrInsert(state_)) {
    throw DatabaseError(WithComponentName(Name(), "Dataset not in edit or insert mode"));
  }
  const auto index = static_cast<std::size_t>(fieldIndex);
  Field& field = *fields_.at(index);
  if (field.ReadOnly()) {
    throw DatabaseError("Field '" + field.FieldName() + "' cannot be modified");
  }
  const ColumnInfo& column = recordset_->Columns()[static_cast<std::size_t>(fieldColumns_[index])];
  const FieldShape shape{field.FieldName(), field.DataType(), ValueKindOf(column), field.Scale(),
                         column.maxLength};
  Value stored;
  // In edit, text fields give the conversion the row's stored value as well; inserts pass an empty
  // value.
  if (shape.kind == ValueKind::Text && state_ == DataSetState::dsEdit) {
    stored = recordset_->GetValue(static_cast<std::size_t>(position_),
                                  static_cast<std::size_t>(fieldColumns_[index]));
  }
  buffer_[index] = ConvertForField(shape, value, stored);
  // changedFields_ holds each field once, in the order first assigned, which is the order Post
  // writes them.
  if (!assigned_[index]) {
    assigned_[index] = true;
    changedFields_.push_back(&field);
  }
  modified_ = true;
  DataEventOut(DataEvent::RecordChanged, 0, &field);
}

void DataSet::CheckNotWriting() const {
  // Code run while a write waits (a timer, a repaint) must not change the
  // record being written or move away from it: the write finishes first.
  if (writing_ > 0) throw Abort("A write to the database is in progress");
}

template <class Write>
auto DataSet::WriteThrough(Write&& write) -> decltype(write()) {
  // Raises writing_ for the duration of the write and lowers it even when the write throws; nested
  // writes stack the count.
  struct Writing {
    int& depth;
    explicit Writing(int& d) : depth(d) { ++depth; }
    ~Writing() { --depth; }
  } writing(writing_);
  try {
    return write();
  } catch (const DatabaseError&) {
    throw;
  } catch (const Exception& error) {
    throw DatabaseError(error.Message());
  }
}

void DataSet::Post() {
  CheckNotWriting();
  CheckActive();
  if (!InEditOrInsert(state_)) {
    throw DatabaseError(WithComponentName(Name(), "Dataset not in edit or insert mode"));
  }
  // The data-aware controls write what their editors hold; an error there
  // stops the post with nothing written.
  DataEventOut(DataEvent::UpdateData);

  RowChange change;
  const std::vector<ColumnInfo>& columns = recordset_->Columns();
  for (const Field* field : changedFields_) {
    const auto index = static_cast<std::size_t>(field->Index());
    const auto column = static_cast<std::size_t>(fieldColumns_[index]);
    // Fields whose columns are not updatable are left out of the change.
    if (!assigned_[index] || !columns[column].updatable) continue;
    change.columns.push_back(column);
    change.values.push_back(buffer_[index]);
  }

  DataEvent written;
  int position;
  RowsChanging();
  // An insert is written even when nothing was assigned; only an unmodified edit is skipped.
  if (state_ == DataSetState::dsInsert) {
    position = insertPosition_;
    WriteThrough([&] { return recordset_->InsertRow(static_cast<std::size_t>(position), change); });
    written = DataEvent::RowInserted;
  } else {
    position = position_;
    if (!modified_) {
      // Nothing was assigned: nothing to write.
      ClearBuffer();
      SetState(DataSetState::dsBrowse);
      return;
    }
    WriteThrough([&] {
      recordset_->UpdateRow(static_cast<std::size_t>(position), change);
      return 0;
    });
    written = DataEvent::RowUpdated;
  }
  ClearBuffer();
  // The state is set directly, not through SetState, so that StateChanged follows the row event
  // rather than preceding it.
  state_ = DataSetState::dsBrowse;
  ResyncAt(position);
  DataEventOut(written, position);
  DataEventOut(DataEvent::StateChanged);
}

void DataSet::Cancel() {
  CheckNotWriting();
  if (!InEditOrInsert(state_)) return;
  ClearBuffer();
  SetState(DataSetState::dsBrowse);
}

void DataSet::Delete() {
  CheckNotWriting();
  CheckActive();
  // Deleting during an insert only drops the unposted row.
  if (state_ == DataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (IsEmpty()) {
    throw DatabaseError(
        WithComponentName(Name(), "Cannot perform this operation on an empty dataset"));
  }
  CheckCanModify();
  // The current row is deleted even in edit, dropping its pending changes; afterwards the row now
  // at that position becomes current, so deleting row 4 of rows 0..4 leaves position 3.
  const int position = position_;
  RowsChanging();
  WriteThrough([&] {
    recordset_->DeleteRow(static_cast<std::size_t>(position));
    return 0;
  });
  const bool wasEditing = state_ == DataSetState::dsEdit;
  ClearBuffer();
  state_ = DataSetState::dsBrowse;
  ResyncAt(position);
  DataEventOut(DataEvent::RowDeleted, position);
  // StateChanged goes out only when the state really left edit.
  if (wasEditing) DataEventOut(DataEvent::StateChanged);
}

void DataSet::Refresh() {
  CheckNotWriting();
  CheckActive();
  CheckBrowseMode();
  // Requery is asked to keep the current row; when it reports no position, the old index is
  // clamped to the new count, and the rest of the rows is read again.
  const std::optional<std::size_t> keep =
      position_ >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(position_))
                     : std::nullopt;
  RowsChanging();
  const std::optional<std::size_t> kept = WriteThrough([&] { return recordset_->Requery(keep); });
  ResyncAt(kept ? static_cast<int>(*kept) : position_);
  DataEventOut(DataEvent::DataSetChanged);
  ScheduleLoad();
}

void DataSet::UpdateRecord() {
  if (InEditOrInsert(state_)) DataEventOut(DataEvent::UpdateData);
}

void DataSet::CheckBrowseMode() {
  // Posts when a value was assigned and cancels otherwise, so browse moves never silently lose a
  // change; an unmodified insert is dropped.
  CheckActive();
  if (!InEditOrInsert(state_)) return;
  // Editors write their values first, so that typing counts as a change.
  UpdateRecord();
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

void DataSet::First() {
  CheckNotWriting();
  CheckBrowseMode();
  const int count = RecordCount();
  position_ = count > 0 ? 0 : -1;
  bof_ = true;
  eof_ = count == 0;
  DataEventOut(DataEvent::DataSetChanged);
}

void DataSet::Last() {
  CheckNotWriting();
  CheckBrowseMode();
  const int count = RecordCount();
  // On an empty set this gives position -1 with both flags true.
  position_ = count - 1;
  eof_ = true;
  bof_ = count == 0;
  DataEventOut(DataEvent::DataSetChanged);
}

void DataSet::Next() { MoveBy(1); }

void DataSet::Prior() { MoveBy(-1); }

// Returns the distance actually moved after clamping and sets the flag of the edge hit: at record
// 8 of 10, MoveBy(5) goes to 9, sets eof and returns 1.
int DataSet::MoveBy(int distance) {
  CheckNotWriting();
  CheckBrowseMode();
  const int count = RecordCount();
  if (count == 0) {
    bof_ = eof_ = true;
    return 0;
  }
  bof_ = eof_ = false;
  // The sum is taken in long long so a large distance cannot overflow int.
  long long target = static_cast<long long>(position_) + distance;
  if (target >= count) {
    target = count - 1;
    eof_ = true;
  } else if (target < 0) {
    target = 0;
    bof_ = true;
  }
  const int moved = static_cast<int>(target) - position_;
  position_ = static_cast<int>(target);
  // No scroll event when the cursor was already at the edge.
  if (moved != 0) DataEventOut(DataEvent::DataSetScrolled, moved);
  return moved;
}

Field* DataSet::FindField(std::string_view name) const {
  for (const auto& field : fields_) {
    if (SameNameIgnoringCase(field->FieldName(), name)) return field.get();
  }
  return nullptr;
}

Field* DataSet::FieldByName(std::string_view name) const {
  Field* field = FindField(name);
  if (field == nullptr) {
    throw DatabaseError(WithComponentName(Name(), "Field '" + std::string(name) + "' not found"));
  }
  return field;
}

Value DataSet::FieldValue(int fieldIndex) const {
  // In edit or insert, values come from the buffer, so readers see assignments not yet posted.
  if (InEditOrInsert(state_)) return buffer_[static_cast<std::size_t>(fieldIndex)];
  if (!recordset_ || position_ < 0) return Value{};
  return recordset_->GetValue(
      static_cast<std::size_t>(position_),
      static_cast<std::size_t>(fieldColumns_[static_cast<std::size_t>(fieldIndex)]));
}

Value DataSet::FieldValuePrefix(int fieldIndex, std::size_t maxBytes) const {
  if (InEditOrInsert(state_)) {
    return ValuePrefix(buffer_[static_cast<std::size_t>(fieldIndex)], maxBytes);
  }
  if (!recordset_ || position_ < 0) return Value{};
  const auto column = static_cast<std::size_t>(fieldColumns_[static_cast<std::size_t>(fieldIndex)]);
  return recordset_->ColumnData(column).GetPrefix(static_cast<std::size_t>(position_), maxBytes);
}

std::shared_ptr<const ValueColumn> DataSet::FieldValues(int fieldIndex) const {
  // An index outside the field list gives null rather than an error.
  if (!recordset_ || fieldIndex < 0 ||
      static_cast<std::size_t>(fieldIndex) >= fieldColumns_.size()) {
    return nullptr;
  }
  return recordset_->SharedColumn(
      static_cast<std::size_t>(fieldColumns_[static_cast<std::size_t>(fieldIndex)]));
}

Bookmark DataSet::GetBookmark() const {
  // An unposted inserted row has no bookmark.
  if (!recordset_ || position_ < 0 || state_ == DataSetState::dsInsert) return kNoBookmark;
  return recordset_->BookmarkAt(static_cast<std::size_t>(position_));
}

void DataSet::GotoBookmark(Bookmark bookmark) {
  CheckNotWriting();
  CheckBrowseMode();
  // CheckBrowseMode has checked that the set is open, so recordset_ is set here.
  const auto position = recordset_->PositionOf(bookmark);
  if (!position) throw DatabaseError(WithComponentName(Name(), "Record not found"));
  position_ = static_cast<int>(*position);
  bof_ = eof_ = false;
  DataEventOut(DataEvent::DataSetChanged);
}

bool DataSet::BookmarkValid(Bookmark bookmark) const {
  return recordset_ && recordset_->PositionOf(bookmark).has_value();
}

int DataSet::CompareBookmarks(Bookmark a, Bookmark b) const {
  // kNoBookmark sorts before every other bookmark; a row at place 2 comes before one at place 7
  // whatever their bookmark values.
  if (a == b) return 0;
  if (a == kNoBookmark) return -1;
  if (b == kNoBookmark) return 1;
  // Bookmarks of rows held compare by the rows' places, others by value.
  const int byValue = a < b ? -1 : 1;
  if (!recordset_) return byValue;
  const std::optional<std::size_t> pa = recordset_->PositionOf(a);
  if (!pa.has_value()) return byValue;
  const std::optional<std::size_t> pb = recordset_->PositionOf(b);
  if (!pb.has_value()) return byValue;
  return pa.value() < pb.value() ? -1 : (pa.value() > pb.value() ? 1 : 0);
}

void DataSet::DisableControls() { ++disableCount_; }

void DataSet::EnableControls() {
  // Only the call that brings the count back to zero releases held events; a held ActiveChanged
  // outranks a held change, which goes out as a single DataSetChanged and only while the set is
  // open.
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  const bool activeChange = heldActiveChange_;
  const bool change = heldChange_;
  heldActiveChange_ = heldChange_ = false;
  if (activeChange) {
    DataEventOut(DataEvent::ActiveChanged);
  } else if (change && Active()) {
    DataEventOut(DataEvent::DataSetChanged);
  }
}

void DataSet::DataEventOut(DataEvent event, std::int64_t info, Field* field) {
  // While disabled, events are only remembered, except UpdateData, which always goes out because
  // Post needs the editors' values.
  if (disableCount_ > 0) {
    if (event == DataEvent::ActiveChanged) {
      heldActiveChange_ = true;
    } else if (event != DataEvent::UpdateData) {
      heldChange_ = true;
    }
    if (event != DataEvent::UpdateData) return;
  }
  // The list is copied so a source added or removed during a relay does not disturb the loop.
  const std::vector<DataSource*> sources = dataSources_;
  for (DataSource* source : sources) source->Relay(event, info, field);
}

void DataSet::SetState(DataSetState state) {
  if (state_ == state) return;
  state_ = state;
  DataEventOut(DataEvent::StateChanged);
}

void DataSet::ResyncAt(int position) {
  const int count = RecordCount();
  if (count == 0) {
    position_ = -1;
    bof_ = eof_ = true;
    return;
  }
  // Clamps into 0..count-1: position 5 with 3 rows gives 2.
  position_ = std::clamp(position, 0, count - 1);
  bof_ = eof_ = false;
}

void DataSet::AddDataSource(DataSource* source) {
  // A source is listed once however often it is added.
  if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end()) {
    dataSources_.push_back(source);
  }
}

void DataSet::RemoveDataSource(DataSource* source) { std::erase(dataSources_, source); }

}  // namespace rowdesk
