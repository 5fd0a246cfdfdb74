#include "data/dataset.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "data/data_source.h"
#include "data/exception.h"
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
  position_ = count > 0 ? 0 : -1;
  bof_ = true;
  eof_ = count == 0;
  state_ = DataSetState::dsBrowse;
  DataEventOut(DataEvent::ActiveChanged);
  ScheduleLoad();
}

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
  RowsArrived(RecordCount());
}

void DataSet::RowsChanging() {
  const std::vector<DataSource*> sources = dataSources_;
  for (DataSource* source : sources) source->Relay(DataEvent::RowsChanging, 0, nullptr);
}

void DataSet::RowsArrived(int countBefore) {
  const int count = RecordCount();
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

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

[[noreturn]] void RaiseNotA(const Value& value, std::string_view what) {
  throw ConvertError(Quoted(ToText(value)) + " is not a valid " + std::string(what));
}

std::optional<std::int64_t> IntegerOfText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// The inclusive range an integer field's type can hold.
std::pair<std::int64_t, std::int64_t> IntegerRange(FieldType type) {
  switch (type) {
    case FieldType::ftSmallint:
      return {-32768, 32767};
    case FieldType::ftWord:
      return {0, 65535};
    case FieldType::ftInteger:
    case FieldType::ftAutoInc:
      return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    default:
      return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  }
}

std::optional<Decimal> DecimalOfDouble(double number) {
  if (!std::isfinite(number)) return std::nullopt;
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, number);
  if (error != std::errc{}) return std::nullopt;
  return Decimal::Parse(std::string_view(text, static_cast<std::size_t>(end - text)));
}

std::optional<bool> BoolOfText(std::string_view text) {
  auto same = [&](std::string_view word) {
    if (word.size() != text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const char c =
          text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
      if (c != word[i]) return false;
    }
    return true;
  };
  if (same("true") || same("1")) return true;
  if (same("false") || same("0")) return false;
  return std::nullopt;
}

// The number of characters (Unicode code points) in UTF-8 text: every byte
// that does not continue a sequence starts one.
std::size_t CodePointCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Raises ConvertError naming the field when `text` cannot be stored in it
// whole: text with a NUL character (the database would keep it, but SQL
// would see only what comes before it), or text longer than the column's
// declared `maxLength` in characters (0: no limit). Text is never shortened
// to fit.
void CheckTextFits(const Field& field, int maxLength, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    throw ConvertError("Value for field '" + field.FieldName() +
                       "' contains a NUL character, which text cannot hold");
  }
  if (maxLength <= 0 || !IsStringType(field.DataType())) return;
  const std::size_t length = CodePointCount(text);
  if (length > static_cast<std::size_t>(maxLength)) {
    throw ConvertError("Value for field '" + field.FieldName() +
                       "' is too long: " + std::to_string(length) + " characters, at most " +
                       std::to_string(maxLength) + " fit");
  }
}

// The value converted to what a field of `column`'s kind stores; raises
// ConvertError for a value the field cannot take. `stored` is the field's
// value in the database for the record being edited (Null for a new one):
// text equal to it is taken back as it is, so that a value that was already
// too long stays readable and can be left unchanged.
Value ConvertForField(const Field& field, const ColumnInfo& column, const Value& value,
                      const Value& stored) {
  const ValueKind kind = ValueKindOf(column);
  if (IsNull(value)) return value;
  switch (kind) {
    case ValueKind::Integer: {
      std::optional<std::int64_t> number;
      if (const auto* i = std::get_if<std::int64_t>(&value)) number = *i;
      if (const auto* b = std::get_if<bool>(&value)) number = *b ? 1 : 0;
      if (const auto* d = std::get_if<Decimal>(&value)) {
        if (auto whole = d->Rescaled(0); whole && Compare(*whole, *d) == 0) number = whole->units;
      }
      if (const auto* r = std::get_if<double>(&value)) {
        if (std::isfinite(*r) && std::trunc(*r) == *r && std::fabs(*r) < 9.2e18) {
          number = static_cast<std::int64_t>(*r);
        }
      }
      if (const auto* t = std::get_if<std::string>(&value)) number = IntegerOfText(*t);
      if (!number) RaiseNotA(value, "integer value");
      const auto [low, high] = IntegerRange(field.DataType());
      if (*number < low || *number > high) {
        throw ConvertError(std::to_string(*number) + " is not a valid value for field '" +
                           field.FieldName() + "'. The allowed range is " + std::to_string(low) +
                           " to " + std::to_string(high));
      }
      return *number;
    }
    case ValueKind::Float: {
      if (const auto* r = std::get_if<double>(&value)) return *r;
      if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
      if (const auto* d = std::get_if<Decimal>(&value)) return d->ToDouble();
      if (const auto* t = std::get_if<std::string>(&value)) {
        if (auto d = Decimal::Parse(*t)) return d->ToDouble();
        double number = 0;
        const auto [end, error] = std::from_chars(t->data(), t->data() + t->size(), number);
        if (!t->empty() && error == std::errc{} && end == t->data() + t->size()) return number;
      }
      RaiseNotA(value, "floating point value");
    }
    case ValueKind::Decimal: {
      std::optional<Decimal> decimal;
      if (const auto* d = std::get_if<Decimal>(&value)) decimal = *d;
      if (const auto* i = std::get_if<std::int64_t>(&value)) decimal = Decimal{*i, 0};
      if (const auto* r = std::get_if<double>(&value)) decimal = DecimalOfDouble(*r);
      if (const auto* t = std::get_if<std::string>(&value)) decimal = Decimal::Parse(*t);
      if (decimal && field.Scale() > 0) decimal = decimal->Rescaled(field.Scale());
      if (!decimal) RaiseNotA(value, "BCD value");
      return *decimal;
    }
    case ValueKind::Bool: {
      if (const auto* b = std::get_if<bool>(&value)) return *b;
      if (const auto* i = std::get_if<std::int64_t>(&value)) return *i != 0;
      if (const auto* t = std::get_if<std::string>(&value)) {
        if (auto b = BoolOfText(*t)) return *b;
      }
      RaiseNotA(value, "boolean value");
    }
    case ValueKind::Date: {
      if (const auto* d = std::get_if<Date>(&value)) return *d;
      if (const auto* m = std::get_if<DateTime>(&value)) return m->DatePart();
      if (const auto* t = std::get_if<std::string>(&value)) {
        if (auto d = Date::Parse(*t)) return *d;
      }
      RaiseNotA(value, "date");
    }
    case ValueKind::Time: {
      if (const auto* t = std::get_if<Time>(&value)) return *t;
      if (const auto* m = std::get_if<DateTime>(&value)) return m->TimePart();
      if (const auto* t = std::get_if<std::string>(&value)) {
        if (auto parsed = Time::Parse(*t)) return *parsed;
      }
      RaiseNotA(value, "time");
    }
    case ValueKind::DateTime: {
      if (const auto* m = std::get_if<DateTime>(&value)) return *m;
      if (const auto* d = std::get_if<Date>(&value)) {
        if (const auto midnight = DateTime::At(*d)) return *midnight;
      }
      if (const auto* t = std::get_if<std::string>(&value)) {
        if (auto m = DateTime::Parse(*t)) return *m;
      }
      RaiseNotA(value, "date and time");
    }
    case ValueKind::Bytes: {
      if (std::holds_alternative<Bytes>(value)) return value;
      if (const auto* t = std::get_if<std::string>(&value)) return Bytes(t->begin(), t->end());
      RaiseNotA(value, "binary value");
    }
    case ValueKind::Text: {
      std::string text =
          std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : ToText(value);
      const auto* kept = std::get_if<std::string>(&stored);
      if (kept == nullptr || *kept != text) CheckTextFits(field, column.maxLength, text);
      return text;
    }
  }
  return value;
}

}  // namespace

void DataSet::CheckCanModify() const {
  if (CanModify()) return;
  std::string message = "Cannot modify a read-only dataset";
  if (recordset_ != nullptr) {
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
  if (IsEmpty()) {
    Insert();
    return;
  }
  CheckCanModify();
  ClearBuffer();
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
  StartInsert(position_ >= 0 ? position_ : 0);
}

void DataSet::Append() {
  CheckNotWriting();
  CheckActive();
  CheckCanModify();
  CheckBrowseMode();
  StartInsert(RecordCount());
}

void DataSet::StartInsert(int position) {
  ClearBuffer();
  buffer_.assign(fields_.size(), Value{});
  assigned_.assign(fields_.size(), false);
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
  const ValueKind kind = ValueKindOf(column);
  Value stored;
  if (kind == ValueKind::Text && state_ == DataSetState::dsEdit) {
    stored = recordset_->GetValue(static_cast<std::size_t>(position_),
                                  static_cast<std::size_t>(fieldColumns_[index]));
  }
  buffer_[index] = ConvertForField(field, column, value, stored);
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
    if (!assigned_[index] || !columns[column].updatable) continue;
    change.columns.push_back(column);
    change.values.push_back(buffer_[index]);
  }

  DataEvent written;
  int position;
  RowsChanging();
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
  if (state_ == DataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (IsEmpty()) {
    throw DatabaseError(
        WithComponentName(Name(), "Cannot perform this operation on an empty dataset"));
  }
  CheckCanModify();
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
  if (wasEditing) DataEventOut(DataEvent::StateChanged);
}

void DataSet::Refresh() {
  CheckNotWriting();
  CheckActive();
  CheckBrowseMode();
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
  position_ = count - 1;
  eof_ = true;
  bof_ = count == 0;
  DataEventOut(DataEvent::DataSetChanged);
}

void DataSet::Next() { MoveBy(1); }

void DataSet::Prior() { MoveBy(-1); }

int DataSet::MoveBy(int distance) {
  CheckNotWriting();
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
  if (!recordset_ || fieldIndex < 0 ||
      static_cast<std::size_t>(fieldIndex) >= fieldColumns_.size()) {
    return nullptr;
  }
  return recordset_->SharedColumn(
      static_cast<std::size_t>(fieldColumns_[static_cast<std::size_t>(fieldIndex)]));
}

Bookmark DataSet::GetBookmark() const {
  if (!recordset_ || position_ < 0 || state_ == DataSetState::dsInsert) return kNoBookmark;
  return recordset_->BookmarkAt(static_cast<std::size_t>(position_));
}

void DataSet::GotoBookmark(Bookmark bookmark) {
  CheckNotWriting();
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
