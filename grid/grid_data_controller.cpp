#include "grid/grid_data_controller.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "data/data_source.h"
#include "data/dataset.h"
#include "data/exception.h"
#include "data/field.h"
#include "data/recordset.h"
#include "grid/grid_column.h"

namespace rowdesk {

namespace {

// Sets a flag for the lifetime of the scope and restores its old value, so
// that a flag stays right when an operation on the table throws.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// Resets a tracked index to -1 when the scope ends, however it ends.
class ResetScope {
 public:
  explicit ResetScope(int& tracked) : tracked_(tracked) {}
  ~ResetScope() { tracked_ = -1; }
  ResetScope(const ResetScope&) = delete;
  ResetScope& operator=(const ResetScope&) = delete;

 private:
  int& tracked_;
};

bool IsEditState(DataSetState state) {
  return state == DataSetState::dsEdit || state == DataSetState::dsInsert;
}

// Rows a column reserves beyond the records loaded, so that the first
// records inserted after a load do not move a whole column to a new block.
std::size_t InsertHeadroom(std::size_t records) {
  return std::min<std::size_t>(records / 64, 16384) + 16;
}

// The stored kind of a field's values: the same mapping the table's own
// recordset uses for a column of that type, so values are stored without
// conversion.
ValueColumn StorageFor(const Field& field) {
  ColumnInfo info;
  info.name = field.FieldName();
  info.type = field.DataType();
  info.size = field.Size();
  info.precision = field.Precision();
  info.scale = field.Scale();
  info.currency = field.Currency();
  return ValueColumn(ValueKindOf(info), field.Scale());
}

}  // namespace

GridDataController::~GridDataController() {
  const std::vector<Observer*> observers = observers_;
  for (Observer* observer : observers) observer->ControllerDestroyed(this);
  if (dataSource_ != nullptr) dataSource_->RemoveLink(this);
}

void GridDataController::SetDataSource(DataSource* source) {
  if (source == dataSource_) return;
  if (dataSource_ != nullptr) dataSource_->RemoveLink(this);
  dataSource_ = source;
  if (dataSource_ != nullptr) dataSource_->AddLink(this);
  ActiveChanged();
}

DataSet* GridDataController::GetDataSet() const {
  return dataSource_ != nullptr ? dataSource_->GetDataSet() : nullptr;
}

bool GridDataController::Active() const {
  const DataSet* dataSet = GetDataSet();
  return dataSet != nullptr && dataSet->Active();
}

void GridDataController::SetColumns(std::vector<GridColumn*> columns) {
  columns_ = std::move(columns);
  if (Active()) {
    BindColumns();
    LoadRecords();
  } else {
    ClearRecords();
    ArrangeRows();
    NotifyRowsChanged();
  }
}

Value GridDataController::GetValue(int record, int column) const {
  const ValueColumn* values = ColumnValues(column);
  if (values == nullptr || record < 0 || record >= recordCount_) return Value{};
  return values->Get(static_cast<std::size_t>(record));
}

const ValueColumn* GridDataController::ColumnValues(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= values_.size()) return nullptr;
  return values_[static_cast<std::size_t>(column)].get();
}

std::size_t GridDataController::MemoryBytes() const {
  std::size_t bytes = sizeof(*this);
  for (const auto& values : values_) {
    if (values != nullptr) bytes += values->MemoryBytes();
  }
  if (!rows_.IsIdentity()) {
    bytes += static_cast<std::size_t>(rows_.Count()) * sizeof(std::uint32_t) +
             static_cast<std::size_t>(recordCount_) * sizeof(std::int32_t);
  }
  bytes += arranged_.capacity() * sizeof(std::uint32_t) +
           static_cast<std::size_t>(groups_.Count()) * sizeof(GroupTree::Node);
  return bytes;
}

void GridDataController::ApplyRowOrder(std::vector<std::uint32_t> recordOfRow) {
  groups_.Clear();
  arranged_.clear();
  rows_.AssignOrder(std::move(recordOfRow), recordCount_);
  if (newRow_ >= 0) {
    // The new record stands before the record it was inserted at.
    const int before = rows_.RowOfRecord(tableCurrentRecord_);
    newRow_ = before >= 0 ? before : rows_.Count();
    focusedRow_ = newRow_;
  } else {
    int row = RowOfRecord(tableCurrentRecord_);
    if (row < 0 && RowCount() > 0) row = 0;
    focusedRow_ = row;
  }
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

Value GridDataController::RowValue(int row, int column) const {
  if (row < 0 || row >= RowCount()) return Value{};
  if (GroupOfRow(row) >= 0) return Value{};
  if (row == focusedRow_ && Editing()) {
    // The focused row is the table's current record: show what is being entered.
    if (column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return Value{};
    const Field* field = columns_[static_cast<std::size_t>(column)]->BoundField();
    return field != nullptr ? field->GetValue() : Value{};
  }
  return GetValue(RecordOfRow(row), column);
}

int GridDataController::FocusedRecord() const {
  return focusedRow_ >= 0 ? RecordOfRow(focusedRow_) : -1;
}

void GridDataController::SetFocusedRow(int row) {
  if (RowCount() == 0) return;
  row = std::clamp(row, 0, RowCount() - 1);
  // The focused row again changes nothing, unless the table went elsewhere
  // meanwhile (to a record without a row): then it comes back.
  const int record = RecordOfRow(row);
  if (row == focusedRow_ && (record < 0 || record == tableCurrentRecord_)) {
    MakeFocusedRowVisible();
    return;
  }
  {
    // The new row is always the focused one, so the target is a stored
    // record or a group; the patches of a post keep targetRecord_ on the
    // record, and a group is found again by its values.
    const RowKey target = KeyOfRow(row);
    targetRecord_ = target.record;
    ResetScope tracked(targetRecord_);
    BeforeFocusedRowChange();
    if (RowCount() == 0) return;
    RowKey followed = target;
    followed.record = targetRecord_;
    const int targetRow = RowOfKey(followed);
    row = targetRow >= 0 ? targetRow : std::clamp(row, 0, RowCount() - 1);
  }
  const int target = RecordOfRow(row);
  if (target >= 0 && MoveTableTo(target)) {
    // The focus follows where the table really went (a move may stop short).
    const int tableRow = RowOfRecord(tableCurrentRecord_);
    if (tableRow >= 0) row = tableRow;
  }
  FocusRowQuietly(row);
}

bool GridDataController::MoveTableTo(int record) {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active() || tableCurrentRecord_ < 0 || record < 0) {
    return false;
  }
  // Stored-record indexes follow the table's order, so the distance between
  // two stored records is the distance the table has to move, whatever the
  // rows' order on screen.
  const int distance = record - tableCurrentRecord_;
  if (distance != 0) {
    FlagScope locating(locating_);
    const int moved = dataSet->MoveBy(distance);
    tableCurrentRecord_ = std::clamp(tableCurrentRecord_ + moved, -1, recordCount_ - 1);
  }
  return true;
}

void GridDataController::MoveDown() {
  if (HasNextRow()) {
    SetFocusedRow(focusedRow_ + 1);
    return;
  }
  EndEdit();
  MakeFocusedRowVisible();
}

// --- The edit cycle ---

DataSetState GridDataController::State() const {
  const DataSet* dataSet = GetDataSet();
  return dataSet != nullptr ? dataSet->State() : DataSetState::dsInactive;
}

bool GridDataController::Editing() const { return IsEditState(State()); }

bool GridDataController::CanModify() const {
  const DataSet* dataSet = GetDataSet();
  return dataSet != nullptr && dataSet->Active() && dataSet->CanModify();
}

bool GridDataController::BeginFieldChange(const Field* field) {
  DataSet* dataSet = GetDataSet();
  if (field == nullptr || dataSet == nullptr || !dataSet->Active()) return false;
  if (field->GetDataSet() != dataSet || !dataSet->CanModify() || !field->CanModify()) return false;
  if (IsEditState(dataSet->State())) return true;
  if (!dataSource_->AutoEdit() || RowCount() == 0) return false;
  if (GroupOfRow(focusedRow_) >= 0) return false;  // a group row has no fields
  dataSet->Edit();
  return IsEditState(dataSet->State());
}

void GridDataController::BeforeFocusedRowChange() { EndEdit(); }

void GridDataController::EndEdit() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !IsEditState(dataSet->State())) return;
  // CheckBrowseMode asks for the editor's value (UpdateData) before it looks
  // at Modified, so a value only typed counts as a change.
  dataSet->CheckBrowseMode();
}

void GridDataController::InsertRecord() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active()) return;
  // An editor open while browsing holds nothing to write; closing it keeps
  // it from standing over the new row.
  if (editorHost_ != nullptr) editorHost_->AcceptEditor();
  // Insert settles a pending change itself (posting it or dropping it) and
  // then starts the new record; StateChanged shows the new row.
  dataSet->Insert();
}

void GridDataController::AppendRecord() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active()) return;
  if (editorHost_ != nullptr) editorHost_->AcceptEditor();
  dataSet->Append();
}

void GridDataController::DeleteFocusedRecord() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active() || RowCount() == 0) return;
  if (editorHost_ != nullptr) editorHost_->DiscardEditor();
  if (dataSet->State() == DataSetState::dsInsert) {
    // The new record is not in the table: deleting it drops it.
    dataSet->Cancel();
    return;
  }
  // A group row stands for no one record: nothing to delete.
  if (GroupOfRow(focusedRow_) >= 0) return;
  const int row = focusedRow_;
  dataSet->Delete();
  // The patch focused the table's new current record. In the table's order
  // that is the row now at the deleted row's place (or the one before, at
  // the end); in another order the row that took the place on screen is the
  // neighbour, so the table follows it there.
  if (!rows_.IsIdentity() && RowCount() > 0) SetFocusedRow(std::min(row, RowCount() - 1));
}

void GridDataController::EditFocused() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active() || RowCount() == 0) return;
  if (GroupOfRow(focusedRow_) >= 0) return;
  dataSet->Edit();
}

void GridDataController::PostEdit() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !IsEditState(dataSet->State())) return;
  dataSet->Post();
}

void GridDataController::CancelEdit() {
  DataSet* dataSet = GetDataSet();
  if (editorHost_ != nullptr) editorHost_->DiscardEditor();
  if (dataSet == nullptr || !IsEditState(dataSet->State())) return;
  dataSet->Cancel();
}

void GridDataController::StateChanged() {
  const DataSetState state = State();
  const DataSetState seen = seenState_;
  seenState_ = state;
  if (IsEditState(seen) && !IsEditState(state) && editorHost_ != nullptr) {
    // The pending change ended (posted or cancelled); what an editor still
    // holds belongs to no record any more.
    editorHost_->DiscardEditor();
  }
  if (state == DataSetState::dsInsert && newRow_ < 0 && !loading_) {
    ShowNewRow();
  } else if (state != DataSetState::dsInsert && newRow_ >= 0) {
    DropNewRow();
  } else {
    NotifyContentChanged();
  }
}

void GridDataController::ShowNewRow() {
  // At the focused row's place: the focused row and those below move down.
  // A record appended after the last one gets its row after the last row.
  const DataSet* dataSet = GetDataSet();
  const bool appending =
      dataSet != nullptr && recordCount_ > 0 && dataSet->InsertPosition() >= dataSet->RecordCount();
  newRow_ = appending ? rows_.Count() : (focusedRow_ >= 0 ? focusedRow_ : 0);
  focusedRow_ = newRow_;
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

void GridDataController::DropNewRow() {
  const int place = newRow_;
  newRow_ = -1;
  // The table's current record is the one the new record stood before; it
  // is back at the new row's place. Without it, the same position (or the
  // last row) keeps the focus.
  int row = RowOfRecord(tableCurrentRecord_);
  if (row < 0) row = std::min(place, RowCount() - 1);
  focusedRow_ = RowCount() > 0 ? std::max(row, 0) : -1;
  topRow_ = std::clamp(topRow_, 0, MaxTopRow());
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

void GridDataController::SaveBookmark() {
  const int record = FocusedRecord();
  if (record >= 0) bookmarkRecord_ = record;
}

bool GridDataController::GotoBookmark() {
  if (bookmarkRecord_ < 0) return false;
  const int row = RowOfKey(RowKey{bookmarkRecord_, {}});
  if (row < 0) return false;
  SetFocusedRow(row);
  return true;
}

void GridDataController::ShiftForInsert(int& tracked, int record) {
  if (tracked >= record) ++tracked;
}

void GridDataController::ShiftForErase(int& tracked, int record) {
  if (tracked == record) {
    tracked = -1;
  } else if (tracked > record) {
    --tracked;
  }
}

void GridDataController::ReadCurrentInto(int record, bool insert) {
  const DataSet* dataSet = GetDataSet();
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    ValueColumn* values = values_[c].get();
    const Field* field = columns_[c]->BoundField();
    if (values == nullptr || field == nullptr) continue;
    const Value value = dataSet->FieldValue(field->Index());
    if (insert) {
      values->Insert(static_cast<std::size_t>(record), value);
    } else {
      // Ranks stay right for a column whose value did not change.
      if (ranks_.Known(static_cast<int>(c)) &&
          CompareValues(values->Get(static_cast<std::size_t>(record)), value) != 0) {
        ranks_.Invalidate(static_cast<int>(c));
      }
      values->Set(static_cast<std::size_t>(record), value);
    }
  }
}

// A posted change of the record at table position `position`, which is the
// data set's current record: its stored values are read again.
void GridDataController::RecordUpdated(int position) {
  const DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || loading_) return;
  if (position < 0 || position >= recordCount_ || newRow_ >= 0) {
    LoadRecords();  // out of step with the table: read it all again
    return;
  }
  ReadCurrentInto(position, false);
  tableCurrentRecord_ = position;
  if (Arranged()) {
    // The record may belong elsewhere now: the rows are arranged again, the
    // record keeping a row and the focus.
    KeepShown(position);
    ArrangeRows();
    FocusAfterArranging(RowKey{position, {}});
    NotifyRowsChanged();
    return;
  }
  FocusRowQuietly(RowOfRecord(position));
  NotifyContentChanged();
}

// A posted new record now at table position `position`, the data set's
// current record: it is stored at that index (records from there on move up
// one) and its row takes the new row's place, or, in the table's order, its
// own. The rows keep their order otherwise.
void GridDataController::RecordInserted(int position) {
  const DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || loading_) return;
  if (position < 0 || position > recordCount_) {
    LoadRecords();
    return;
  }
  int place = newRow_ >= 0 ? newRow_ : focusedRow_;
  newRow_ = -1;
  if (place < 0) place = rows_.Count();
  ReadCurrentInto(position, true);
  ++recordCount_;
  ranks_.InvalidateAll();
  for (std::uint32_t& kept : kept_) kept += kept >= static_cast<std::uint32_t>(position) ? 1 : 0;
  ShiftForInsert(bookmarkRecord_, position);
  if (Arranged()) {
    // The new record takes its place in the arrangement and keeps a row.
    ShiftForInsert(targetRecord_, position);
    KeepShown(position);
    tableCurrentRecord_ = position;
    ArrangeRows();
    FocusAfterArranging(RowKey{position, {}});
    NotifyRowsChanged();
    return;
  }
  rows_.InsertRecord(position, place);
  ShiftForInsert(targetRecord_, position);
  tableCurrentRecord_ = position;
  focusedRow_ = RowOfRecord(position);
  if (focusedRow_ < 0) focusedRow_ = std::min(place, RowCount() - 1);
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

// The record at table position `position` was deleted; the data set's
// current record is now the one at that position (or the last).
void GridDataController::RecordDeleted(int position) {
  const DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || loading_) return;
  if (position < 0 || position >= recordCount_ || newRow_ >= 0) {
    LoadRecords();
    return;
  }
  const int oldRow = focusedRow_;
  for (auto& values : values_) {
    if (values != nullptr) values->Erase(static_cast<std::size_t>(position));
  }
  --recordCount_;
  ranks_.EraseRecord(static_cast<std::uint32_t>(position));
  const auto erased = static_cast<std::uint32_t>(position);
  kept_.erase(std::remove(kept_.begin(), kept_.end(), erased), kept_.end());
  for (std::uint32_t& kept : kept_) kept -= kept > erased ? 1 : 0;
  ShiftForErase(targetRecord_, position);
  ShiftForErase(bookmarkRecord_, position);
  tableCurrentRecord_ = recordCount_ == 0 ? -1 : std::clamp(dataSet->RecNo(), 0, recordCount_ - 1);
  if (Arranged()) {
    ArrangeRows();
    FocusAfterArranging(RowKey{tableCurrentRecord_, {}});
    NotifyRowsChanged();
    return;
  }
  rows_.EraseRecord(position);
  int row = RowOfRecord(tableCurrentRecord_);
  if (row < 0 && RowCount() > 0) row = std::clamp(oldRow, 0, RowCount() - 1);
  focusedRow_ = RowCount() > 0 ? row : -1;
  topRow_ = std::clamp(topRow_, 0, MaxTopRow());
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

void GridDataController::GotoPriorPage() {
  if (RowCount() == 0) return;
  if (focusedRow_ != topRow_) {
    SetFocusedRow(topRow_);
    return;
  }
  SetTopRow(topRow_ - rowsInView_);
  SetFocusedRow(topRow_);
}

void GridDataController::GotoNextPage() {
  if (RowCount() == 0) return;
  if (focusedRow_ != BottomRowInView()) {
    SetFocusedRow(BottomRowInView());
    return;
  }
  SetTopRow(topRow_ + rowsInView_);
  SetFocusedRow(BottomRowInView());
}

void GridDataController::SetTopRow(int row) {
  const int top = std::clamp(row, 0, MaxTopRow());
  if (top == topRow_) return;
  topRow_ = top;
  NotifyFocusChanged();
}

void GridDataController::SetRowsInView(int rows) {
  rows = std::max(rows, 1);
  if (rows == rowsInView_) return;
  rowsInView_ = rows;
  topRow_ = std::clamp(topRow_, 0, MaxTopRow());
  MakeFocusedRowVisible();
  NotifyFocusChanged();
}

int GridDataController::BottomRowInView() const {
  if (RowCount() == 0) return -1;
  return std::min(topRow_ + rowsInView_ - 1, RowCount() - 1);
}

void GridDataController::MakeFocusedRowVisible() {
  int top = topRow_;
  if (focusedRow_ >= 0) {
    if (focusedRow_ < top) top = focusedRow_;
    if (focusedRow_ > top + rowsInView_ - 1) top = focusedRow_ - rowsInView_ + 1;
  }
  top = std::clamp(top, 0, MaxTopRow());
  if (top != topRow_) {
    topRow_ = top;
    NotifyFocusChanged();
  }
}

int GridDataController::MaxTopRow() const { return std::max(0, RowCount() - rowsInView_); }

void GridDataController::AddObserver(Observer* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void GridDataController::RemoveObserver(Observer* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void GridDataController::DataEventReceived(DataEvent event, std::int64_t info, Field* field) {
  (void)field;
  switch (event) {
    case DataEvent::ActiveChanged:
      ActiveChanged();
      break;
    case DataEvent::DataSetChanged:
      DataSetChanged();
      break;
    case DataEvent::RowUpdated:
      RecordUpdated(static_cast<int>(info));
      break;
    case DataEvent::RowInserted:
      RecordInserted(static_cast<int>(info));
      break;
    case DataEvent::RowDeleted:
      RecordDeleted(static_cast<int>(info));
      break;
    case DataEvent::DataSetScrolled:
      DataSetScrolled(static_cast<int>(info));
      break;
    case DataEvent::LayoutChanged:
      // The field objects may have been replaced: bind again and re-read.
      ActiveChanged();
      break;
    case DataEvent::StateChanged:
      StateChanged();
      break;
    case DataEvent::RecordChanged:
      NotifyContentChanged();
      break;
    case DataEvent::UpdateData:
      // A post is starting: the open editor's value goes into its field first.
      // An error here fails the post, with nothing written.
      if (editorHost_ != nullptr) editorHost_->AcceptEditor();
      break;
  }
}

void GridDataController::DataSourceDestroyed(DataSource* source) {
  if (source != dataSource_) return;
  // The source is going away: forget it without calling it again.
  dataSource_ = nullptr;
  ActiveChanged();
}

void GridDataController::ActiveChanged() {
  if (editorHost_ != nullptr) editorHost_->DiscardEditor();
  if (Active()) {
    BindColumns();
    LoadRecords();
    return;
  }
  // The data set's fields are gone or about to go: forget them first.
  UnbindColumns();
  ClearRecords();
  ArrangeRows();
  topRow_ = 0;
  seenState_ = State();
  NotifyRowsChanged();
}

void GridDataController::DataSetChanged() {
  const DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || loading_) return;
  // Held notifications arrive as this one: catch up with the state first.
  StateChanged();
  if (locating_) {
    // The table moved or re-read inside an operation of this controller: only
    // bring the focus back into step; the operation itself finishes the job.
    SyncFocusWithTable();
    return;
  }
  switch (dataSet->State()) {
    case DataSetState::dsBrowse:
      LoadRecords();
      break;
    case DataSetState::dsEdit:
    case DataSetState::dsInsert:
      // A pending change is not re-read; the row being edited (or the new
      // row, which StateChanged made sure of) keeps showing.
      NotifyContentChanged();
      break;
    case DataSetState::dsInactive:
      break;
  }
}

void GridDataController::DataSetScrolled(int distance) {
  // Moves this controller makes itself are accounted for by their caller.
  if (loading_ || locating_ || recordCount_ == 0 || newRow_ >= 0) return;
  tableCurrentRecord_ = std::clamp(tableCurrentRecord_ + distance, 0, recordCount_ - 1);
  SyncFocusWithTable();
}

void GridDataController::BindColumns() {
  const DataSet* dataSet = GetDataSet();
  for (GridColumn* column : columns_) column->Bind(dataSet);
}

void GridDataController::UnbindColumns() {
  for (GridColumn* column : columns_) column->Unbind();
}

void GridDataController::ClearRecords() {
  values_.clear();
  values_.resize(columns_.size());
  ranks_.Reset(columns_.size());
  groups_.Clear();
  arranged_.clear();
  kept_.clear();
  recordCount_ = 0;
  bookmarkRecord_ = -1;
  tableCurrentRecord_ = -1;
  focusedRow_ = -1;
  newRow_ = -1;
}

// Reads every record of the open data set into the storage, in the table's
// order, and leaves the table where it was. On return the rows are rebuilt and
// the focus is on the row of the table's current record. An error of the
// table while reading propagates after the storage has been emptied and the
// table's notifications released.
void GridDataController::LoadRecords() {
  // A focused group row keeps the focus when its group is still there.
  RowKey focused;
  if (GroupOfRow(focusedRow_) >= 0) focused = KeyOfRow(focusedRow_);
  ClearRecords();
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active()) {
    ArrangeRows();
    NotifyRowsChanged();
    return;
  }

  {
    FlagScope loading(loading_);
    dataSet->DisableControls();
    try {
      CancelPendingEdit(*dataSet);
      const bool hasRecord = dataSet->RecNo() >= 0 && !dataSet->IsEmpty();
      const Bookmark bookmark = hasRecord ? dataSet->GetBookmark() : kNoBookmark;
      const bool wasBof = dataSet->Bof();
      const bool wasEof = dataSet->Eof();

      // One value column per bound view column, sized for the whole table.
      std::vector<int> fieldIndexes(columns_.size(), -1);
      const std::size_t expected = static_cast<std::size_t>(std::max(dataSet->RecordCount(), 0));
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        const Field* field = columns_[c]->BoundField();
        if (field == nullptr) continue;
        fieldIndexes[c] = field->Index();
        values_[c] = std::make_unique<ValueColumn>(StorageFor(*field));
        values_[c]->Reserve(expected + InsertHeadroom(expected));
        const std::size_t textBytes = dataSet->FieldTextBytes(fieldIndexes[c]);
        values_[c]->ReserveText(textBytes + textBytes / 64);
      }

      int current = -1;
      dataSet->First();
      while (!dataSet->Eof()) {
        for (std::size_t c = 0; c < columns_.size(); ++c) {
          if (fieldIndexes[c] >= 0) dataSet->AppendFieldValueTo(fieldIndexes[c], *values_[c]);
        }
        if (current < 0 && bookmark != kNoBookmark &&
            dataSet->CompareBookmarks(dataSet->GetBookmark(), bookmark) == 0) {
          current = recordCount_;
        }
        ++recordCount_;
        dataSet->Next();
      }

      // Back to where the table was. When that fails the table stays at its
      // end, where the reading left it, and the focus follows it there.
      bool returned = false;
      try {
        if (bookmark != kNoBookmark && dataSet->BookmarkValid(bookmark)) {
          dataSet->GotoBookmark(bookmark);
          returned = true;
        }
        if (wasBof && !dataSet->Bof()) dataSet->Prior();
        if (wasEof && !dataSet->Eof()) dataSet->Next();
      } catch (const DatabaseError&) {
        returned = false;
      }
      if (returned && current >= 0) {
        tableCurrentRecord_ = current;
      } else {
        // Stored-record indexes are table positions: the scan started at First.
        const int position = dataSet->RecNo();
        tableCurrentRecord_ =
            recordCount_ == 0
                ? -1
                : (position < 0 ? recordCount_ - 1 : std::min(position, recordCount_ - 1));
      }
      dataSet->EnableControls();
    } catch (...) {
      ClearRecords();
      dataSet->EnableControls();
      ArrangeRows();
      topRow_ = 0;
      NotifyRowsChanged();
      throw;
    }
  }

  ArrangeRows();
  seenState_ = dataSet->State();
  if (focused.groupPath.empty()) focused.record = tableCurrentRecord_;
  FocusAfterArranging(focused);
  NotifyRowsChanged();
}

void GridDataController::CancelPendingEdit(DataSet& dataSet) {
  // A load never stores a half-edited record: the pending change is
  // cancelled (its editor closed unwritten) before the table moves.
  if (!IsEditState(dataSet.State())) return;
  if (editorHost_ != nullptr) editorHost_->DiscardEditor();
  dataSet.Cancel();
}

// --- Arrangement ---

void GridDataController::SetArrangement(RowArrangementSpec arrangement) {
  std::vector<int> oldGroupColumns, newGroupColumns;
  for (const ArrangementKey& key : arrangement_.groups) oldGroupColumns.push_back(key.column);
  for (const ArrangementKey& key : arrangement.groups) newGroupColumns.push_back(key.column);
  if (oldGroupColumns != newGroupColumns) collapsed_.clear();
  const RowKey focused = KeyOfRow(focusedRow_);
  arrangement_ = std::move(arrangement);
  kept_.clear();
  ArrangeRows();
  RowKey wanted = focused;
  if (wanted.record < 0 && wanted.groupPath.empty()) wanted.record = tableCurrentRecord_;
  FocusAfterArranging(wanted);
  NotifyRowsChanged();
}

void GridDataController::MoveColumn(int from, int to) {
  const int count = static_cast<int>(columns_.size());
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  auto rotate = [&](auto& list) {
    auto first = list.begin();
    if (from < to) {
      std::rotate(first + from, first + from + 1, first + to + 1);
    } else {
      std::rotate(first + to, first + from, first + from + 1);
    }
  };
  rotate(columns_);
  if (values_.size() == columns_.size()) rotate(values_);
  ranks_.MoveColumn(from, to);
  // Where each column now stands.
  std::vector<int> newIndexOf(static_cast<std::size_t>(count));
  for (int c = 0; c < count; ++c) {
    int index = c;
    if (c == from) {
      index = to;
    } else if (from < to && c > from && c <= to) {
      index = c - 1;
    } else if (to < from && c >= to && c < from) {
      index = c + 1;
    }
    newIndexOf[static_cast<std::size_t>(c)] = index;
  }
  arrangement_.RenumberColumns(newIndexOf);
}

std::vector<std::uint32_t> GridDataController::DistinctValueRecords(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return {};
  const auto count = static_cast<std::uint32_t>(recordCount_);
  const ColumnRankCache::Ranks& ranks = ranks_.Get(column, ColumnValues(column), count);
  std::vector<std::uint32_t> first(ranks.distinct, UINT32_MAX);
  for (std::uint32_t record = 0; record < count; ++record) {
    std::uint32_t& slot = first[ranks.ranks[record]];
    if (slot == UINT32_MAX) slot = record;
  }
  first.erase(std::remove(first.begin(), first.end(), UINT32_MAX), first.end());
  return first;
}

void GridDataController::ArrangeRows() {
  groups_.Clear();
  arranged_.clear();
  if (recordCount_ == 0 || arrangement_.Identity()) {
    rows_.AssignIdentity(recordCount_);
    return;
  }
  const auto count = static_cast<std::uint32_t>(recordCount_);
  const auto columnCount = static_cast<int>(columns_.size());
  auto valid = [&](const ArrangementKey& key) {
    return key.column >= 0 && key.column < columnCount;
  };

  // Every key's ranks are worked out before any is referred to: the cache
  // may move its entries while it fills one.
  std::vector<ArrangementKey> used;
  for (const ArrangementKey& key : arrangement_.groups) {
    if (valid(key)) used.push_back(key);
  }
  const std::size_t levels = used.size();
  for (const ArrangementKey& key : arrangement_.sorts) {
    if (valid(key)) used.push_back(key);
  }
  for (const ArrangementKey& key : used) ranks_.Get(key.column, ColumnValues(key.column), count);
  std::vector<RankedColumnKey> keys;
  std::vector<const std::uint32_t*> levelRanks;
  for (std::size_t k = 0; k < used.size(); ++k) {
    const ColumnRankCache::Ranks& ranks =
        ranks_.Get(used[k].column, ColumnValues(used[k].column), count);
    keys.push_back({&ranks, used[k].descending});
    if (k < levels) levelRanks.push_back(ranks.ranks.data());
  }
  std::optional<FilterMatcher> matcher;
  if (!arrangement_.filter.Empty()) {
    std::vector<const ValueColumn*> columns;
    for (int c = 0; c < columnCount; ++c) columns.push_back(ColumnValues(c));
    matcher.emplace(arrangement_.filter, std::move(columns));
  }
  std::vector<std::uint32_t> records =
      ArrangeRecords(count, matcher ? &*matcher : nullptr, kept_, keys);
  if (levelRanks.empty()) {
    rows_.AssignOrder(std::move(records), recordCount_);
    return;
  }
  arranged_ = std::move(records);
  groups_.Build(arranged_, levelRanks);
  ApplyCollapsedGroups();
  rows_.AssignRows(groups_.Rows(arranged_), recordCount_, groups_.Count());
}

void GridDataController::LayOutGroupRows() {
  rows_.AssignRows(groups_.Rows(arranged_), recordCount_, groups_.Count());
}

namespace {

// Orders grouping-value paths as CompareValues orders their values, outer first.
int ComparePaths(const std::vector<Value>& a, const std::vector<Value>& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int order = CompareValues(a[i], b[i]);
    if (order != 0) return order;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

void GridDataController::ApplyCollapsedGroups() {
  if (collapsed_.empty() || groups_.Count() == 0) return;
  std::vector<std::vector<Value>> sorted = collapsed_;
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return ComparePaths(a, b) < 0; });
  // Each group's path is its parent's path and its own value: walk the
  // groups in order, keeping the path of the current branch.
  std::vector<Value> path;
  for (int group = 0; group < groups_.Count(); ++group) {
    path.resize(groups_.At(group).level);
    path.push_back(GroupValue(group));
    if (std::binary_search(sorted.begin(), sorted.end(), path,
                           [](const auto& a, const auto& b) { return ComparePaths(a, b) < 0; })) {
      groups_.SetExpanded(group, false);
    }
  }
}

Value GridDataController::GroupValue(int group) const {
  if (group < 0 || group >= groups_.Count()) return Value{};
  const int level = groups_.At(group).level;
  if (static_cast<std::size_t>(level) >= arrangement_.groups.size()) return Value{};
  return GetValue(static_cast<int>(groups_.FirstRecord(group, arranged_)),
                  arrangement_.groups[static_cast<std::size_t>(level)].column);
}

std::vector<Value> GridDataController::GroupPath(int group) const {
  std::vector<Value> path;
  for (int g = group; g >= 0; g = groups_.At(g).parent) path.push_back(GroupValue(g));
  std::reverse(path.begin(), path.end());
  return path;
}

int GridDataController::FindGroup(const std::vector<Value>& path) const {
  if (path.empty() || static_cast<int>(path.size()) > groups_.Levels()) return -1;
  // Siblings follow each other by their subtreeEnd; a group's first child
  // follows it.
  int group = 0;
  int end = groups_.Count();
  for (std::size_t level = 0; level < path.size(); ++level) {
    while (group < end && CompareValues(GroupValue(group), path[level]) != 0) {
      group = static_cast<int>(groups_.At(group).subtreeEnd);
    }
    if (group >= end) return -1;
    if (level + 1 == path.size()) return group;
    end = static_cast<int>(groups_.At(group).subtreeEnd);
    ++group;
  }
  return -1;
}

int GridDataController::CollapsedRowOfRecord(int record) const {
  if (groups_.Count() == 0 || record < 0) return -1;
  const auto it = std::find(arranged_.begin(), arranged_.end(), static_cast<std::uint32_t>(record));
  if (it == arranged_.end()) return -1;
  const int leaf = groups_.LeafAt(static_cast<std::uint32_t>(it - arranged_.begin()));
  const int collapsed = leaf >= 0 ? groups_.OutermostCollapsed(leaf) : -1;
  return collapsed >= 0 ? ShownRow(rows_.RowOfGroup(collapsed)) : -1;
}

GridDataController::RowKey GridDataController::KeyOfRow(int row) const {
  RowKey key;
  const int group = GroupOfRow(row);
  if (group >= 0) {
    key.groupPath = GroupPath(group);
  } else {
    key.record = RecordOfRow(row);
  }
  return key;
}

int GridDataController::RowOfKey(const RowKey& key) const {
  if (!key.groupPath.empty()) {
    const int group = FindGroup(key.groupPath);
    if (group < 0) return -1;
    const int row = rows_.RowOfGroup(group);
    if (row >= 0) return ShownRow(row);
    const int collapsed = groups_.OutermostCollapsed(group);
    return collapsed >= 0 ? ShownRow(rows_.RowOfGroup(collapsed)) : -1;
  }
  if (key.record < 0) return -1;
  const int row = RowOfRecord(key.record);
  return row >= 0 ? row : CollapsedRowOfRecord(key.record);
}

void GridDataController::FocusAfterArranging(const RowKey& wanted) {
  if (newRow_ >= 0) {
    // The new record stands before the record it was inserted at.
    const int before = rows_.RowOfRecord(tableCurrentRecord_);
    newRow_ = before >= 0 ? before : rows_.Count();
    focusedRow_ = newRow_;
  } else {
    int row = RowOfKey(wanted);
    if (row < 0) row = RowOfKey(RowKey{tableCurrentRecord_, {}});
    if (row < 0 && RowCount() > 0) row = 0;
    focusedRow_ = RowCount() > 0 ? row : -1;
    // A data row takes the table with it; a group row leaves it alone.
    const int record = RecordOfRow(focusedRow_);
    const DataSet* dataSet = GetDataSet();
    if (record >= 0 && record != tableCurrentRecord_ && dataSet != nullptr &&
        dataSet->State() == DataSetState::dsBrowse && MoveTableTo(record)) {
      const int tableRow = RowOfRecord(tableCurrentRecord_);
      if (tableRow >= 0) focusedRow_ = tableRow;
    }
  }
  topRow_ = std::clamp(topRow_, 0, MaxTopRow());
  MakeFocusedRowVisible();
}

void GridDataController::KeepShown(int record) {
  const auto kept = static_cast<std::uint32_t>(record);
  const auto it = std::lower_bound(kept_.begin(), kept_.end(), kept);
  if (it == kept_.end() || *it != kept) kept_.insert(it, kept);
}

// --- Row kinds and groups ---

int GridDataController::GroupLevelOfRow(int row) const {
  if (row < 0 || row >= RowCount()) return -1;
  const int group = GroupOfRow(row);
  return group >= 0 ? groups_.At(group).level : groups_.Levels();
}

Value GridDataController::GroupValueOfRow(int row) const { return GroupValue(GroupOfRow(row)); }

int GridDataController::GroupColumnOfRow(int row) const {
  const int group = GroupOfRow(row);
  if (group < 0) return -1;
  const auto level = static_cast<std::size_t>(groups_.At(group).level);
  return level < arrangement_.groups.size() ? arrangement_.groups[level].column : -1;
}

int GridDataController::GroupRecordCountOfRow(int row) const {
  const int group = GroupOfRow(row);
  if (group < 0) return 0;
  return static_cast<int>(groups_.At(group).end - groups_.At(group).begin);
}

bool GridDataController::RowExpanded(int row) const {
  const int group = GroupOfRow(row);
  return group >= 0 && groups_.At(group).expanded;
}

void GridDataController::SetRowExpanded(int row, bool expanded) {
  int group = GroupOfRow(row);
  if (group < 0 || groups_.At(group).expanded == expanded) return;
  const std::vector<Value> path = GroupPath(group);
  // Rows about to hide may hold a pending change: settle it first (a post
  // arranges the rows again, so the group is looked up anew).
  EndEdit();
  group = FindGroup(path);
  if (group < 0 || groups_.At(group).expanded == expanded) return;
  const RowKey focused = KeyOfRow(focusedRow_);
  groups_.SetExpanded(group, expanded);
  const auto known = std::find_if(collapsed_.begin(), collapsed_.end(),
                                  [&](const auto& p) { return ComparePaths(p, path) == 0; });
  if (expanded && known != collapsed_.end()) collapsed_.erase(known);
  if (!expanded && known == collapsed_.end()) collapsed_.push_back(path);
  LayOutGroupRows();
  FocusAfterArranging(focused);
  NotifyRowsChanged();
}

void GridDataController::SyncFocusWithTable() {
  if (RowCount() == 0 || newRow_ >= 0) return;
  // A record inside a collapsed group is stood for by that group's row; one
  // without a row (filtered out) leaves the focus where it is.
  FocusRowQuietly(RowOfKey(RowKey{tableCurrentRecord_, {}}));
}

void GridDataController::FocusRowQuietly(int row) {
  if (row < 0 || row >= RowCount()) return;
  const bool changed = row != focusedRow_;
  focusedRow_ = row;
  const int oldTop = topRow_;
  MakeFocusedRowVisible();
  if (changed && oldTop == topRow_) NotifyFocusChanged();
}

void GridDataController::NotifyRowsChanged() {
  const std::vector<Observer*> observers = observers_;
  for (Observer* observer : observers) observer->RowsChanged();
}

void GridDataController::NotifyFocusChanged() {
  const std::vector<Observer*> observers = observers_;
  for (Observer* observer : observers) observer->FocusChanged();
}

void GridDataController::NotifyContentChanged() {
  const std::vector<Observer*> observers = observers_;
  for (Observer* observer : observers) observer->ContentChanged();
}

}  // namespace rowdesk
