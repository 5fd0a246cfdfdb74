#include "grid/grid_data_controller.h"

#include <algorithm>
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
    RebuildRows();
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
  return bytes;
}

void GridDataController::ApplyRowOrder(std::vector<std::uint32_t> recordOfRow) {
  rows_.AssignOrder(std::move(recordOfRow), recordCount_);
  int row = rows_.RowOfRecord(tableCurrentRecord_);
  if (row < 0 && RowCount() > 0) row = 0;
  focusedRow_ = row;
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

int GridDataController::FocusedRecord() const {
  return focusedRow_ >= 0 ? rows_.RecordOfRow(focusedRow_) : -1;
}

void GridDataController::SetFocusedRow(int row) {
  if (RowCount() == 0) return;
  row = std::clamp(row, 0, RowCount() - 1);
  if (row == focusedRow_) {
    MakeFocusedRowVisible();
    return;
  }
  BeforeFocusedRowChange();
  DataSet* dataSet = GetDataSet();
  if (dataSet != nullptr && dataSet->Active() && tableCurrentRecord_ >= 0) {
    // Stored-record indexes follow the table's order, so the distance between
    // two stored records is the distance the table has to move, whatever the
    // rows' order on screen.
    const int distance = rows_.RecordOfRow(row) - tableCurrentRecord_;
    if (distance != 0) {
      FlagScope locating(locating_);
      const int moved = dataSet->MoveBy(distance);
      tableCurrentRecord_ = std::clamp(tableCurrentRecord_ + moved, -1, recordCount_ - 1);
    }
    // The focus follows where the table really went (a move may stop short).
    const int tableRow = rows_.RowOfRecord(tableCurrentRecord_);
    if (tableRow >= 0) row = tableRow;
  }
  FocusRowQuietly(row);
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
    case DataEvent::RowUpdated:
    case DataEvent::RowInserted:
    case DataEvent::RowDeleted:
      DataSetChanged();
      break;
    case DataEvent::DataSetScrolled:
      DataSetScrolled(static_cast<int>(info));
      break;
    case DataEvent::LayoutChanged:
      // The field objects may have been replaced: bind again and re-read.
      ActiveChanged();
      break;
    case DataEvent::StateChanged:
    case DataEvent::RecordChanged:
      NotifyContentChanged();
      break;
    case DataEvent::UpdateData:
      // No cell editor holds a value yet; nothing to write into the fields.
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
  if (Active()) {
    BindColumns();
    LoadRecords();
    return;
  }
  // The data set's fields are gone or about to go: forget them first.
  UnbindColumns();
  ClearRecords();
  RebuildRows();
  topRow_ = 0;
  NotifyRowsChanged();
}

void GridDataController::DataSetChanged() {
  const DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || loading_) return;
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
      // A pending change is not re-read; the row being edited keeps showing.
      NotifyContentChanged();
      break;
    case DataSetState::dsInactive:
      break;
  }
}

void GridDataController::DataSetScrolled(int distance) {
  // Moves this controller makes itself are accounted for by their caller.
  if (loading_ || locating_ || recordCount_ == 0) return;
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
  recordCount_ = 0;
  tableCurrentRecord_ = -1;
  focusedRow_ = -1;
}

// Reads every record of the open data set into the storage, in the table's
// order, and leaves the table where it was. On return the rows are rebuilt and
// the focus is on the row of the table's current record. An error of the
// table while reading propagates after the storage has been emptied and the
// table's notifications released.
void GridDataController::LoadRecords() {
  ClearRecords();
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active()) {
    RebuildRows();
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
        values_[c]->Reserve(expected);
        values_[c]->ReserveText(dataSet->FieldTextBytes(fieldIndexes[c]));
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
      RebuildRows();
      topRow_ = 0;
      NotifyRowsChanged();
      throw;
    }
  }

  RebuildRows();
  const int row = rows_.RowOfRecord(tableCurrentRecord_);
  focusedRow_ = row >= 0 ? row : (RowCount() > 0 ? 0 : -1);
  topRow_ = std::clamp(topRow_, 0, MaxTopRow());
  MakeFocusedRowVisible();
  NotifyRowsChanged();
}

void GridDataController::CancelPendingEdit(DataSet& dataSet) {
  // A load never stores a half-edited record. The data set offers no way to
  // edit a record yet, so it always arrives here browsing; once it can edit,
  // the pending change is cancelled here, before the table moves.
  (void)dataSet;
}

void GridDataController::RebuildRows() {
  // The table's order. Sorting, grouping and filtering will order the rows
  // here, from the stored records, without touching them.
  rows_.AssignIdentity(recordCount_);
}

void GridDataController::SyncFocusWithTable() {
  if (RowCount() == 0) return;
  FocusRowQuietly(rows_.RowOfRecord(tableCurrentRecord_));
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
