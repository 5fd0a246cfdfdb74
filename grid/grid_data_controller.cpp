#include "grid/grid_data_controller.h"

#include <QObject>
#include <algorithm>
#include <cassert>
#include <utility>

#include "data/data_source.h"
#include "data/dataset.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/move_in_list.h"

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

// Heads a focus move for a record for the lifetime of the scope, and drops
// the target when the scope ends, however it ends.
class TargetScope {
 public:
  TargetScope(RowFocus& focus, int record) : focus_(focus) { focus_.SetTargetRecord(record); }
  ~TargetScope() { focus_.SetTargetRecord(-1); }
  TargetScope(const TargetScope&) = delete;
  TargetScope& operator=(const TargetScope&) = delete;

 private:
  RowFocus& focus_;
};

}  // namespace

GridDataController::GridDataController() : mailbox_(std::make_unique<QObject>()) {}

GridDataController::~GridDataController() {
  // The work in the background ends, and lets go of the data set, before
  // anyone hears that the controller goes.
  arranging_.Stop();
  readingValues_.Stop();
  const std::vector<Observer*> observers = observers_;
  for (Observer* observer : observers) observer->ControllerDestroyed(this);
  if (dataSource_ != nullptr) dataSource_->RemoveLink(this);
}

void GridDataController::SetDataSource(DataSource* source) {
  if (source == dataSource_) return;
  if (dataSource_ != nullptr) dataSource_->RemoveLink(this);
  dataSource_ = source;
  edit_.SetDataSource(source);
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

std::size_t GridDataController::MemoryBytes() const {
  return sizeof(*this) + store_.MemoryBytes() + layout_.MemoryBytes() + selection_.MemoryBytes();
}

void GridDataController::ApplyRowOrder(std::vector<std::uint32_t> recordOfRow) {
  StopArranging();
  layout_.AssignOrder(std::move(recordOfRow));
  if (layout_.NewRow() >= 0) {
    // The new record stands before the record it was inserted at.
    focus_.SetRow(layout_.PlaceNewRowBefore(focus_.TableRecord()));
  } else {
    int row = RowOfRecord(focus_.TableRecord());
    if (row < 0 && RowCount() > 0) row = 0;
    focus_.SetRow(row);
  }
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

Value GridDataController::RowValue(int row, int column) const {
  if (row < 0 || row >= RowCount()) return Value{};
  if (GroupOfRow(row) >= 0) return Value{};
  if (row == focus_.Row() && Editing()) {
    // The focused row is the table's current record: show what is being entered.
    if (column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return Value{};
    const Field* field = columns_[static_cast<std::size_t>(column)]->BoundField();
    return field != nullptr ? field->GetValue() : Value{};
  }
  return store_.Get(RecordOfRow(row), column);
}

Value GridDataController::RowValuePrefix(int row, int column, std::size_t maxBytes) const {
  if (row < 0 || row >= RowCount() || GroupOfRow(row) >= 0) return RowValue(row, column);
  if (row == focus_.Row() && Editing()) {
    if (column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return Value{};
    const Field* field = columns_[static_cast<std::size_t>(column)]->BoundField();
    return field != nullptr ? field->GetValuePrefix(maxBytes) : Value{};
  }
  return store_.GetPrefix(RecordOfRow(row), column, maxBytes);
}

std::vector<std::uint32_t> GridDataController::RecordsInRowOrder() const {
  std::vector<std::uint32_t> records;
  const int rows = RowCount();
  records.reserve(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    if (KindOfRow(row) == RowKind::Group) {
      if (!RowExpanded(row)) {
        const std::span<const std::uint32_t> group = layout_.RecordsOfGroupRow(row);
        records.insert(records.end(), group.begin(), group.end());
      }
      continue;
    }
    const int record = RecordOfRow(row);
    if (record >= 0) records.push_back(static_cast<std::uint32_t>(record));
  }
  return records;
}

// --- Focus ---

int GridDataController::FocusedRecord() const {
  return focus_.Row() >= 0 ? RecordOfRow(focus_.Row()) : -1;
}

// --- Selected rows ---

void GridDataController::ClearSelection() {
  if (selection_.Empty() && !selection_.GetAnchor().Set()) return;
  selection_.Clear();
  NotifyContentChanged();
}

void GridDataController::SelectOnlyRow(int row) {
  selection_.SelectOnly(selectionRows_, row);
  NotifyContentChanged();
}

void GridDataController::ToggleRowSelected(int row) {
  selection_.Toggle(selectionRows_, row);
  NotifyContentChanged();
}

void GridDataController::SelectRowsTo(int row, const RowSelection::Anchor& start, bool add) {
  selection_.SelectRange(selectionRows_, start, row, add);
  NotifyContentChanged();
}

std::vector<int> GridDataController::SelectedRows() const {
  std::vector<int> rows;
  if (selection_.Empty()) return rows;
  const int count = RowCount();
  for (int row = 0; row < count; ++row) {
    if (selection_.Contains(RecordOfRow(row))) rows.push_back(row);
  }
  return rows;
}

void GridDataController::SetFocusedRow(int row) {
  if (RowCount() == 0) return;
  row = std::clamp(row, 0, RowCount() - 1);
  // The focused row again changes nothing, unless the table went elsewhere
  // meanwhile (to a record without a row): then it comes back.
  const int record = RecordOfRow(row);
  if (row == focus_.Row() && (record < 0 || record == focus_.TableRecord())) {
    MakeFocusedRowVisible();
    return;
  }
  {
    // The new row is always the focused one, so the target is a stored
    // record or a group; the patches of a post keep the target record on
    // the record, and a group is found again by its values.
    const RowKey target = layout_.KeyOfRow(row);
    TargetScope tracked(focus_, target.record);
    BeforeFocusedRowChange();
    if (RowCount() == 0) return;
    RowKey followed = target;
    followed.record = focus_.TargetRecord();
    const int targetRow = layout_.RowOfKey(followed);
    row = targetRow >= 0 ? targetRow : std::clamp(row, 0, RowCount() - 1);
  }
  const int target = RecordOfRow(row);
  if (target >= 0 && MoveTableTo(target)) {
    // The focus follows where the table really went (a move may stop short).
    const int tableRow = RowOfRecord(focus_.TableRecord());
    if (tableRow >= 0) row = tableRow;
  }
  FocusRowQuietly(row);
}

bool GridDataController::MoveTableTo(int record) {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active() || record < 0) return false;
  if (focus_.TableRecord() < 0) {
    // Records there and none current (they arrived unannounced): the table
    // starts from its first.
    if (dataSet->RecordCount() == 0) return false;
    FlagScope locating(locating_);
    dataSet->First();
    focus_.SetTableRecord(dataSet->RecNo());
    if (focus_.TableRecord() < 0) return false;
  }
  // Stored-record indexes follow the table's order, so the distance between
  // two stored records is the distance the table has to move, whatever the
  // rows' order on screen.
  const int distance = record - focus_.TableRecord();
  if (distance != 0) {
    FlagScope locating(locating_);
    const int moved = dataSet->MoveBy(distance);
    focus_.SetTableRecord(std::clamp(focus_.TableRecord() + moved, -1, RecordCount() - 1));
  }
  return true;
}

void GridDataController::MoveDown() {
  if (HasNextRow()) {
    SetFocusedRow(focus_.Row() + 1);
    return;
  }
  EndEdit();
  MakeFocusedRowVisible();
}

void GridDataController::GotoPriorPage() {
  if (RowCount() == 0) return;
  if (focus_.Row() != focus_.TopRow()) {
    SetFocusedRow(focus_.TopRow());
    return;
  }
  SetTopRow(focus_.TopRow() - focus_.RowsInView());
  SetFocusedRow(focus_.TopRow());
}

void GridDataController::GotoNextPage() {
  if (RowCount() == 0) return;
  if (focus_.Row() != BottomRowInView()) {
    SetFocusedRow(BottomRowInView());
    return;
  }
  SetTopRow(focus_.TopRow() + focus_.RowsInView());
  SetFocusedRow(BottomRowInView());
}

void GridDataController::SyncFocusWithTable() {
  if (RowCount() == 0 || layout_.NewRow() >= 0) return;
  // A record inside a collapsed group is stood for by that group's row; one
  // without a row (filtered out) leaves the focus where it is.
  FocusRowQuietly(layout_.RowOfKey(RowKey{focus_.TableRecord(), {}}));
}

void GridDataController::FocusRowQuietly(int row) {
  if (row < 0 || row >= RowCount()) return;
  const bool changed = row != focus_.Row();
  focus_.SetRow(row);
  const int oldTop = focus_.TopRow();
  MakeFocusedRowVisible();
  if (changed && oldTop == focus_.TopRow()) NotifyFocusChanged();
}

void GridDataController::FocusAfterArranging(const RowKey& wanted) {
  if (layout_.NewRow() >= 0) {
    // The new record stands before the record it was inserted at.
    focus_.SetRow(layout_.PlaceNewRowBefore(focus_.TableRecord()));
  } else {
    int row = layout_.RowOfKey(wanted);
    if (row < 0) row = layout_.RowOfKey(RowKey{focus_.TableRecord(), {}});
    if (row < 0 && RowCount() > 0) row = 0;
    focus_.SetRow(RowCount() > 0 ? row : -1);
    // A data row takes the table with it; a group row leaves it alone.
    const int record = RecordOfRow(focus_.Row());
    const DataSet* dataSet = GetDataSet();
    if (record >= 0 && record != focus_.TableRecord() && dataSet != nullptr &&
        dataSet->State() == DataSetState::dsBrowse && MoveTableTo(record)) {
      const int tableRow = RowOfRecord(focus_.TableRecord());
      if (tableRow >= 0) focus_.SetRow(tableRow);
    }
  }
  focus_.ClampTopRow();
  MakeFocusedRowVisible();
}

// --- Bookmark ---

void GridDataController::SaveBookmark() { focus_.SaveBookmark(FocusedRecord()); }

bool GridDataController::GotoBookmark() {
  if (focus_.BookmarkRecord() < 0) return false;
  const int row = layout_.RowOfKey(RowKey{focus_.BookmarkRecord(), {}});
  if (row < 0) return false;
  SetFocusedRow(row);
  return true;
}

// --- Rows in view ---

void GridDataController::SetTopRow(int row) {
  if (focus_.SetTopRow(row)) NotifyFocusChanged();
}

void GridDataController::SetRowsInView(int rows) {
  if (!focus_.SetRowsInView(rows)) return;
  MakeFocusedRowVisible();
  NotifyFocusChanged();
}

void GridDataController::MakeFocusedRowVisible() {
  if (focus_.BringFocusIntoView()) NotifyFocusChanged();
}

// --- The edit cycle ---

bool GridDataController::BeginFieldChange(const Field* field) {
  return edit_.BeginFieldChange(field, RowCount() > 0 && GroupOfRow(focus_.Row()) < 0);
}

void GridDataController::BeforeFocusedRowChange() { EndEdit(); }

void GridDataController::EndEdit() { edit_.End(); }

void GridDataController::InsertRecord() { edit_.Insert(); }

void GridDataController::AppendRecord() { edit_.Append(); }

void GridDataController::DeleteFocusedRecord() {
  if (RowCount() == 0) return;
  const int row = focus_.Row();
  if (!edit_.Delete(GroupOfRow(row) >= 0)) return;
  // The patch focused the table's new current record. In the table's order
  // that is the row now at the deleted row's place (or the one before, at
  // the end); in another order the row that took the place on screen is the
  // neighbour, so the table follows it there.
  if (!layout_.FollowsTable() && RowCount() > 0) SetFocusedRow(std::min(row, RowCount() - 1));
}

void GridDataController::EditFocused() {
  if (RowCount() == 0) return;
  if (GroupOfRow(focus_.Row()) >= 0) return;
  edit_.Edit();
}

void GridDataController::PostEdit() { edit_.Post(); }

void GridDataController::CancelEdit() { edit_.Cancel(); }

void GridDataController::StateChanged() {
  const DataSetState state = edit_.FollowState();
  if (state == DataSetState::dsInsert && layout_.NewRow() < 0 && !loading_) {
    ShowNewRow();
  } else if (state != DataSetState::dsInsert && layout_.NewRow() >= 0) {
    DropNewRow();
  } else {
    NotifyContentChanged();
  }
}

void GridDataController::ShowNewRow() {
  // At the focused row's place: the focused row and those below move down.
  // A record appended after the last one gets its row after the last row.
  const DataSet* dataSet = GetDataSet();
  const bool appending = dataSet != nullptr && RecordCount() > 0 &&
                         dataSet->InsertPosition() >= dataSet->RecordCount();
  layout_.ShowNewRow(appending ? layout_.ListedCount() : (focus_.Row() >= 0 ? focus_.Row() : 0));
  focus_.SetRow(layout_.NewRow());
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

void GridDataController::DropNewRow() {
  const int place = layout_.DropNewRow();
  // The table's current record is the one the new record stood before; it
  // is back at the new row's place. Without it, the same position (or the
  // last row) keeps the focus.
  int row = RowOfRecord(focus_.TableRecord());
  if (row < 0) row = std::min(place, RowCount() - 1);
  focus_.SetRow(RowCount() > 0 ? std::max(row, 0) : -1);
  focus_.ClampTopRow();
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

// --- Records changed one at a time ---

// A posted change of the record at table position `position`, which is the
// data set's current record: its stored values are read again.
void GridDataController::RecordUpdated(int position) {
  const DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || loading_) return;
  AssertNoWorkReadsTheValues();
  if (position < 0 || position >= RecordCount() || layout_.NewRow() >= 0) {
    LoadRecords();  // out of step with the table: read it all again
    return;
  }
  store_.Updated(position);
  focus_.SetTableRecord(position);
  if (Arranged()) {
    // The record may belong elsewhere now: the rows are arranged again, the
    // record keeping a row and the focus.
    layout_.KeepShown(position);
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
  AssertNoWorkReadsTheValues();
  if (position < 0 || position > RecordCount()) {
    LoadRecords();
    return;
  }
  const int newRow = layout_.DropNewRow();
  int place = newRow >= 0 ? newRow : focus_.Row();
  if (place < 0) place = layout_.ListedCount();
  store_.Inserted(position);
  layout_.FollowInsertedRecord(position);
  focus_.FollowInsertedRecord(position);
  selection_.FollowInsertedRecord(position);
  if (Arranged()) {
    // The new record takes its place in the arrangement and keeps a row;
    // until the rows are arranged again (in the background) it shows at
    // the new row's place.
    layout_.PatchInsertedRecord(position, place);
    layout_.KeepShown(position);
    focus_.SetTableRecord(position);
    ArrangeRows();
    FocusAfterArranging(RowKey{position, {}});
    NotifyRowsChanged();
    return;
  }
  layout_.InsertRow(position, place);
  focus_.SetTableRecord(position);
  int row = RowOfRecord(position);
  if (row < 0) row = std::min(place, RowCount() - 1);
  focus_.SetRow(row);
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

GridDataController::LoadStatus GridDataController::GetLoadStatus() const {
  LoadStatus status;
  status.records = RecordCount();
  const DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active()) return status;
  status.loading = dataSet->Loading();
  status.partial = dataSet->Partial();
  status.fraction = dataSet->LoadFraction();
  return status;
}

void GridDataController::StopLoading() {
  DataSet* dataSet = GetDataSet();
  if (dataSet != nullptr && dataSet->Active()) dataSet->StopLoading();
}

// Records joined at the table's end while its rows are read in steps, or
// the reading ended. In the table's order they show at once; arranged rows
// are arranged again, over every record, once reading has ended, and until
// then the records that arrived wait without rows. Nothing moves the focus.
void GridDataController::RowsArrived(int count) {
  const DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || loading_) return;
  AssertNoWorkReadsTheValues();
  if (count < store_.Count()) {
    LoadRecords();  // out of step with the table: take it all again
    return;
  }
  store_.Grow(count);
  layout_.AddRecords();
  if (Arranged() && !dataSet->Loading() && arrangedCount_ != store_.Count()) {
    const RowKey focused = layout_.KeyOfRow(focus_.Row());
    ArrangeRows();
    FocusAfterArranging(focused);
  }
  NotifyRowsChanged();
}

// The record at table position `position` was deleted; the data set's
// current record is now the one at that position (or the last).
void GridDataController::RecordDeleted(int position) {
  const DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || loading_) return;
  AssertNoWorkReadsTheValues();
  if (position < 0 || position >= RecordCount() || layout_.NewRow() >= 0) {
    LoadRecords();
    return;
  }
  const int oldRow = focus_.Row();
  store_.Erased(position);
  layout_.FollowErasedRecord(position);
  focus_.FollowErasedRecord(position);
  selection_.FollowErasedRecord(position);
  const int count = RecordCount();
  focus_.SetTableRecord(count == 0 ? -1 : std::clamp(dataSet->RecNo(), 0, count - 1));
  if (Arranged()) {
    layout_.PatchErasedRecord(position);
    ArrangeRows();
    FocusAfterArranging(RowKey{focus_.TableRecord(), {}});
    NotifyRowsChanged();
    return;
  }
  layout_.EraseRow(position);
  int row = RowOfRecord(focus_.TableRecord());
  if (row < 0 && RowCount() > 0) row = std::clamp(oldRow, 0, RowCount() - 1);
  focus_.SetRow(RowCount() > 0 ? row : -1);
  focus_.ClampTopRow();
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

// --- Observers and the data source ---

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
    case DataEvent::RowsArrived:
      RowsArrived(static_cast<int>(info));
      break;
    case DataEvent::RowsChanging:
      // The values are about to change: an arrangement reading them in the
      // background stops first, and starts again once the change is told
      // (or on the message loop, when the change is not told as one).
      StopReadingValues();
      if (Arranging()) {
        StopArranging();
        resumeArranging_ = true;
        QMetaObject::invokeMethod(
            mailbox_.get(), [this] { ResumeArranging(); }, Qt::QueuedConnection);
      }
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
      edit_.AcceptEditor();
      break;
  }
}

void GridDataController::DataSourceDestroyed(DataSource* source) {
  if (source != dataSource_) return;
  // The source is going away: forget it without calling it again.
  dataSource_ = nullptr;
  edit_.SetDataSource(nullptr);
  ActiveChanged();
}

void GridDataController::ActiveChanged() {
  StopArranging();
  StopReadingValues();
  edit_.DiscardEditor();
  if (Active()) {
    BindColumns();
    LoadRecords();
    return;
  }
  // The data set's fields are gone or about to go: forget them first.
  UnbindColumns();
  ClearRecords();
  ArrangeRows();
  focus_.ResetTopRow();
  edit_.NoteState();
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
  if (loading_ || locating_ || RecordCount() == 0 || layout_.NewRow() >= 0) return;
  focus_.SetTableRecord(std::clamp(focus_.TableRecord() + distance, 0, RecordCount() - 1));
  SyncFocusWithTable();
}

// --- Loading ---

void GridDataController::BindColumns() {
  const DataSet* dataSet = GetDataSet();
  for (GridColumn* column : columns_) column->Bind(dataSet);
}

void GridDataController::UnbindColumns() {
  for (GridColumn* column : columns_) column->Unbind();
}

void GridDataController::ClearRecords() {
  StopArranging();
  StopReadingValues();
  store_.Clear(columns_.size());
  layout_.Clear();
  focus_.Clear();
  selection_.Clear();
}

// Reads every record of the open data set into the storage, in the table's
// order, and leaves the table where it was. On return the rows are rebuilt and
// the focus is on the row of the table's current record. An error of the
// table while reading propagates after the storage has been emptied and the
// table's notifications released.
void GridDataController::LoadRecords() {
  // A focused group row keeps the focus when its group is still there.
  RowKey focused;
  if (GroupOfRow(focus_.Row()) >= 0) focused = layout_.KeyOfRow(focus_.Row());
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
      // A load never stores a half-edited record.
      edit_.CancelPendingChange();
      focus_.SetTableRecord(store_.Load(columns_, *dataSet));
      dataSet->EnableControls();
    } catch (...) {
      ClearRecords();
      dataSet->EnableControls();
      ArrangeRows();
      focus_.ResetTopRow();
      NotifyRowsChanged();
      throw;
    }
  }

  ArrangeRows();
  edit_.NoteState();
  if (focused.groupPath.empty()) focused.record = focus_.TableRecord();
  FocusAfterArranging(focused);
  NotifyRowsChanged();
}

// --- Arrangement ---

void GridDataController::SetArrangement(RowArrangementSpec arrangement) {
  const RowKey focused = layout_.KeyOfRow(focus_.Row());
  if (!(arrangement.filter == layout_.Arrangement().filter)) selection_.Clear();
  layout_.SetArrangement(std::move(arrangement));
  ArrangeRows();
  RowKey wanted = focused;
  if (wanted.record < 0 && wanted.groupPath.empty()) wanted.record = focus_.TableRecord();
  FocusAfterArranging(wanted);
  NotifyRowsChanged();
}

void GridDataController::MoveColumn(int from, int to) {
  const int count = static_cast<int>(columns_.size());
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  // A running arrangement knows the columns by their old places: it starts
  // again over the new ones.
  const bool arranging = Arranging();
  StopArranging();
  StopReadingValues();
  MoveInList(columns_, from, to);
  store_.MoveColumn(from, to);
  layout_.MoveColumn(from, to, count);
  if (arranging) ArrangeRows();
}

std::vector<std::uint32_t> GridDataController::DistinctValueRecords(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return {};
  return store_.DistinctValueRecords(column);
}

void GridDataController::SetRowExpanded(int row, bool expanded) {
  const int group = GroupOfRow(row);
  if (group < 0 || layout_.RowExpanded(row) == expanded) return;
  const std::vector<Value> path = layout_.GroupPath(group);
  // Rows about to hide may hold a pending change: settle it first (a post
  // arranges the rows again, so the group is looked up anew).
  EndEdit();
  const RowKey focused = layout_.KeyOfRow(focus_.Row());
  if (!layout_.SetGroupExpanded(path, expanded)) return;
  FocusAfterArranging(focused);
  NotifyRowsChanged();
}

int GridDataController::RevealRecord(int record) {
  // Each pass expands one more level; a record is held by as many groups as
  // there are grouping levels.
  for (int pass = 0; pass <= GroupingLevels(); ++pass) {
    const int row = layout_.RowOfRecord(record);
    if (row >= 0) return row;
    const int holder = layout_.RowOfKey(RowKey{record, {}});
    if (holder < 0 || GroupOfRow(holder) < 0 || layout_.RowExpanded(holder)) return -1;
    SetRowExpanded(holder, true);
  }
  return layout_.RowOfRecord(record);
}

// --- Arranging in the background ---

void GridDataController::ArrangeRows() {
  StopArranging();
  resumeArranging_ = false;
  arrangedCount_ = store_.Count();
  const int columnCount = static_cast<int>(columns_.size());
  if (!layout_.Arranged() || store_.Count() == 0 || store_.Count() < backgroundFrom_) {
    layout_.Arrange(columnCount);
    return;
  }
  layout_.FitRowsToRecords();
  arranging_.Start(layout_.ArrangeInputFor(columnCount), GetDataSet());
  NotifyArrangingChanged();
}

void GridDataController::StopArranging() {
  if (arranging_.Stop()) NotifyArrangingChanged();
}

void GridDataController::FinishArranging() {
  ArrangedRows rows;
  try {
    rows = arranging_.Take();
  } catch (...) {
    // The rows stay as they were; the error is reported where the message
    // loop reports errors.
    NotifyArrangingChanged();
    throw;
  }
  RowKey focused = layout_.KeyOfRow(focus_.Row());
  if (focused.record < 0 && focused.groupPath.empty()) focused.record = focus_.TableRecord();
  layout_.TakeArranged(rows);
  if (disposer_.joinable()) disposer_.join();
  disposer_ = std::jthread([replaced = std::move(rows)]() mutable { replaced = ArrangedRows{}; });
  FocusAfterArranging(focused);
  NotifyArrangingChanged();
  NotifyRowsChanged();
}

void GridDataController::ResumeArranging() {
  if (!resumeArranging_) return;
  resumeArranging_ = false;
  if (!Active() || loading_ || Arranging()) return;
  RowKey focused = layout_.KeyOfRow(focus_.Row());
  if (focused.record < 0 && focused.groupPath.empty()) focused.record = focus_.TableRecord();
  ArrangeRows();
  FocusAfterArranging(focused);
  NotifyRowsChanged();
}

bool GridDataController::ValueListReady(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return true;
  return store_.Count() < backgroundFrom_ || store_.Column(column) == nullptr ||
         store_.KnowsDistinct(column);
}

void GridDataController::PrepareValueList(int column, std::function<void()> ready) {
  StopReadingValues();
  if (ValueListReady(column)) {
    if (ready) ready();
    return;
  }
  ArrangeInput input;
  input.recordCount = static_cast<std::uint32_t>(store_.Count());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    input.columns.push_back(store_.SharedColumn(static_cast<int>(c)));
    input.ranks.push_back(store_.KnownRanks(static_cast<int>(c)));
  }
  // Only the distinct records are kept, not the ranks they come from: a
  // rank per record would stay in memory for a list of a few.
  input.distinctColumns.push_back(column);
  readingValues_.Start(std::move(input), GetDataSet());
  valuesReady_ = std::move(ready);
  NotifyArrangingChanged();
}

void GridDataController::StopReadingValues() {
  valuesReady_ = nullptr;
  if (readingValues_.Stop()) NotifyArrangingChanged();
}

void GridDataController::FinishReadingValues() {
  const std::function<void()> ready = std::move(valuesReady_);
  valuesReady_ = nullptr;
  ArrangedRows rows;
  try {
    rows = readingValues_.Take();
  } catch (...) {
    // An error is reported where the message loop reports errors.
    NotifyArrangingChanged();
    throw;
  }
  NotifyArrangingChanged();
  for (auto& [column, ranks] : rows.newRanks) store_.KeepRanks(column, std::move(ranks));
  for (auto& [column, records] : rows.newDistinct) store_.KeepDistinct(column, std::move(records));
  if (ready) ready();
}

void GridDataController::AssertNoWorkReadsTheValues() const {
  // The table tells of a change before it makes it (RowsChanging), and the
  // work reading its values stops then.
  assert(!Arranging() && !ReadingValues());
}

// --- Telling the observers ---

void GridDataController::NotifyArrangingChanged() {
  const std::vector<Observer*> observers = observers_;
  for (Observer* observer : observers) observer->ArrangingChanged();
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
