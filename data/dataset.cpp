#include "data/dataset.h"

#include <algorithm>

#include "data/data_source.h"
#include "data/exception.h"
#include "data/names.h"

namespace rowdesk {

DataSet::DataSet() = default;

DataSet::~DataSet() {
  // Subclasses close themselves; what is left here only forgets the sources.
  for (DataSource* source : dataSources_) source->DataSetDestroyed(this);
}

void DataSet::CheckActive() const {
  if (!Active()) {
    throw DatabaseError(WithComponentName(Name(), "Cannot perform this operation on a closed dataset"));
  }
}

void DataSet::Open() {
  if (Active()) return;
  // A failed open leaves the data set closed and unchanged.
  std::unique_ptr<Recordset> recordset = OpenRecordset();
  recordset_ = std::move(recordset);
  CreateFields();
  const int count = RecordCount();
  position_ = count > 0 ? 0 : -1;
  bof_ = true;
  eof_ = count == 0;
  state_ = DataSetState::dsBrowse;
  DataEventOut(DataEvent::ActiveChanged);
}

void DataSet::Close() {
  if (!Active()) return;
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
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnInfo& column = columns[c];
    if (column.rowIdentifier || column.type == FieldType::ftUnknown) continue;
    FieldType type = column.type;
    if (column.autoIncrement && (type == FieldType::ftInteger || type == FieldType::ftLargeint ||
                                 type == FieldType::ftSmallint)) {
      type = FieldType::ftAutoInc;
    }
    auto field = std::make_unique<Field>(this, static_cast<int>(fields_.size()), column.name, type,
                                         column.size);
    field->SetPrecision(column.precision, column.scale);
    field->SetCurrency(column.currency);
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

void DataSet::CheckBrowseMode() { CheckActive(); }

void DataSet::First() {
  CheckBrowseMode();
  const int count = RecordCount();
  position_ = count > 0 ? 0 : -1;
  bof_ = true;
  eof_ = count == 0;
  DataEventOut(DataEvent::DataSetChanged);
}

void DataSet::Last() {
  CheckBrowseMode();
  const int count = RecordCount();
  position_ = count - 1;
  eof_ = true;
  bof_ = count == 0;
  DataEventOut(DataEvent::DataSetChanged);
}

void DataSet::Next() { MoveBy(1); }

void DataSet::Prior() { MoveBy(-1); }

int DataSet::MoveBy(int distance) {
  CheckBrowseMode();
  const int count = RecordCount();
  if (count == 0) {
    bof_ = eof_ = true;
    return 0;
  }
  bof_ = eof_ = false;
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
  if (!recordset_ || position_ < 0) return Value{};
  return recordset_->GetValue(static_cast<std::size_t>(position_),
                              static_cast<std::size_t>(fieldColumns_[static_cast<std::size_t>(fieldIndex)]));
}

void DataSet::AppendFieldValueTo(int fieldIndex, ValueColumn& target) const {
  if (!recordset_ || position_ < 0) {
    target.AppendNull();
    return;
  }
  const auto column = static_cast<std::size_t>(fieldColumns_[static_cast<std::size_t>(fieldIndex)]);
  target.AppendFrom(recordset_->ColumnData(column),
                    recordset_->SlotAt(static_cast<std::size_t>(position_)));
}

std::size_t DataSet::FieldTextBytes(int fieldIndex) const {
  if (!recordset_) return 0;
  const auto column = static_cast<std::size_t>(fieldColumns_[static_cast<std::size_t>(fieldIndex)]);
  return recordset_->ColumnData(column).TextBytes();
}

Bookmark DataSet::GetBookmark() const {
  if (!recordset_ || position_ < 0) return kNoBookmark;
  return recordset_->BookmarkAt(static_cast<std::size_t>(position_));
}

void DataSet::GotoBookmark(Bookmark bookmark) {
  CheckBrowseMode();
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
  if (a == b) return 0;
  if (a == kNoBookmark) return -1;
  if (b == kNoBookmark) return 1;
  const auto pa = recordset_ ? recordset_->PositionOf(a) : std::nullopt;
  const auto pb = recordset_ ? recordset_->PositionOf(b) : std::nullopt;
  if (pa && pb) return *pa < *pb ? -1 : (*pa > *pb ? 1 : 0);
  return a < b ? -1 : 1;
}

void DataSet::DisableControls() { ++disableCount_; }

void DataSet::EnableControls() {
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
  if (disableCount_ > 0) {
    if (event == DataEvent::ActiveChanged) {
      heldActiveChange_ = true;
    } else if (event != DataEvent::UpdateData) {
      heldChange_ = true;
    }
    if (event != DataEvent::UpdateData) return;
  }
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
  position_ = std::clamp(position, 0, count - 1);
  bof_ = eof_ = false;
}

void DataSet::AddDataSource(DataSource* source) {
  if (std::find(dataSources_.begin(), dataSources_.end(), source) == dataSources_.end()) {
    dataSources_.push_back(source);
  }
}

void DataSet::RemoveDataSource(DataSource* source) { std::erase(dataSources_, source); }

}  // namespace rowdesk
