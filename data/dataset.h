// DataSet: an open set of records with one current record, its fields, its
// state, and the notifications it sends to its data sources.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/component.h"
#include "data/data_link.h"
#include "data/database_file.h"
#include "data/field.h"
#include "data/recordset.h"

namespace rowdesk {

class DataSource;
class LoadScheduler;

enum class DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class DataSet : public Component {
 public:
  DataSet();
  ~DataSet() override;

  DataSetState State() const { return state_; }
  bool Active() const { return state_ != DataSetState::dsInactive; }
  void Open();
  void Close();

  // Moving. Each settles a pending change first; on a closed data set each
  // raises "Cannot perform this operation on a closed dataset".
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves by distance records and returns how far it moved.
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const;
  int RecordCount() const;
  // The current record's position, 0-based; -1 when there is none.
  int RecNo() const { return position_; }

  const std::vector<std::unique_ptr<Field>>& Fields() const { return fields_; }
  // The first field whose name matches without regard to case, or null.
  Field* FindField(std::string_view name) const;
  // As FindField, raising "Field 'x' not found" when there is none.
  Field* FieldByName(std::string_view name) const;

  Bookmark GetBookmark() const;
  void GotoBookmark(Bookmark bookmark);
  bool BookmarkValid(Bookmark bookmark) const;
  int CompareBookmarks(Bookmark a, Bookmark b) const;

  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // --- Changing records. Each raises "Cannot perform this operation on a
  // closed dataset" on a closed data set; errors of the database come back
  // as DatabaseError with the provider's text, the state and the entered
  // values kept.

  // dsBrowse -> dsEdit (on an empty data set: Insert); nothing in dsEdit or
  // dsInsert. Raises "Cannot modify a read-only dataset" when the recordset
  // cannot be updated (see CheckCanModify).
  void Edit();
  // Settles a pending change, then starts a new record, every field Null,
  // before the current record (Insert) or after the last (Append): dsInsert.
  void Insert();
  void Append();
  // Writes the pending change to the database: the data-aware controls first
  // write their editors' values (UpdateData), then the row is updated or
  // added. On success: dsBrowse, the written record current.
  void Post();
  // Drops the entered values: dsBrowse.
  void Cancel();
  // Deletes the current record from the database (in dsInsert: Cancel). The
  // following record becomes current, or the one before when it was the last.
  void Delete();
  // Settles a pending change and reads every record again from the
  // database; the current record stays current while it exists.
  void Refresh();
  // Asks the data-aware controls to write what their editors hold into the
  // fields of the record being edited or inserted (nothing while browsing).
  // Errors of a refused value propagate.
  void UpdateRecord();
  // Settles a pending change: Post when a field was assigned since Edit,
  // Insert or Append, else Cancel. Raises on a closed data set.
  void CheckBrowseMode();
  // Whether the open recordset can be updated.
  bool CanModify() const;
  // The files of the database the records come from (see
  // ProviderConnection::Files); none for records held only in memory.
  virtual std::vector<DatabaseFile> DatabaseFiles() const { return {}; }
  // Raises DatabaseError "<name>: Cannot modify a read-only dataset" when the
  // recordset cannot be updated (or none is open), followed on a line of its
  // own by the reason the recordset gives, when it gives one. Every change
  // that the data set refuses for that cause raises this same error.
  void CheckCanModify() const;
  // Whether a field's value was assigned since Edit, Insert or Append.
  bool Modified() const { return modified_; }
  // The fields assigned since Edit, Insert or Append, each once, in the
  // order of their first assignment.
  const std::vector<Field*>& ChangedFields() const { return changedFields_; }
  // Holds a value for a field of the record being edited or inserted.
  // Raises "Dataset not in edit or insert mode" outside dsEdit and dsInsert
  // and "Field 'x' cannot be modified" for a read-only field. The value is
  // converted to the field's type first (an integer into a decimal field,
  // number text into a number field); a value the type cannot take raises
  // ConvertError and changes nothing. Text is never shortened: text longer
  // than a text field's size (counted in characters) or holding a NUL
  // character is refused the same way, except text equal to what the
  // database already holds for the record, which is taken back unchanged.
  void SetFieldValue(int fieldIndex, const Value& value);
  // The position the record being inserted takes when posted; -1 outside
  // dsInsert.
  int InsertPosition() const { return state_ == DataSetState::dsInsert ? insertPosition_ : -1; }

  // The value of a field of the current record (Null without one); in
  // dsEdit and dsInsert the value being entered.
  Value FieldValue(int fieldIndex) const;
  // As FieldValue, with text and bytes cut to their first `maxBytes` bytes
  // (ValuePrefix) and the rest never copied.
  Value FieldValuePrefix(int fieldIndex, std::size_t maxBytes) const;
  // Every record's value of a field as the table holds it (posted values
  // only, never the record being entered), indexed by record position; null
  // while the data set is closed. A view reads through it instead of
  // copying the records, and must be told of changes (RowsChanging) before
  // they are made.
  std::shared_ptr<const ValueColumn> FieldValues(int fieldIndex) const;

  // --- Rows read in steps (see data/load_scheduler.h). While a table's rows
  // are read, the records read so far are there to move over, edit and
  // delete; the rows that arrive join at the end, and clients hear of them
  // as RowsArrived.

  // Whether rows remain to be read.
  bool Loading() const { return recordset_ != nullptr && recordset_->Reading(); }
  // Whether the records are only the first part of the table's: reading was
  // stopped, or failed, before the end. A refresh reads them all again.
  bool Partial() const { return recordset_ != nullptr && recordset_->Partial(); }
  // How much of the table has been read, 0 to 1; negative when unknown.
  double LoadFraction() const { return recordset_ != nullptr ? recordset_->ReadFraction() : -1.0; }
  // Whether the rows that remain are read on a thread of their own, which
  // LoadMore only takes them in from (a data set given a scheduler reads so
  // when its provider can).
  bool LoadsInBackground() const {
    return recordset_ != nullptr && recordset_->ReadsInBackground();
  }
  // Whether rows read in the background wait to be taken in by LoadMore.
  bool LoadWaiting() const { return recordset_ != nullptr && recordset_->RowsWaiting(); }
  // Reads rows until `deadline` and returns whether rows remain; loading in
  // the background, takes in the rows read by then instead. While a
  // write is in progress (it may be waiting for a lock), reads nothing and
  // returns true. Raises DatabaseError with the provider's text when the
  // rows cannot be read: reading then ends, the records read so far kept
  // (Partial).
  // At most `mostRows` rows are taken in (Recordset::ReadMore).
  bool LoadMore(std::chrono::steady_clock::time_point deadline, std::size_t mostRows = SIZE_MAX);
  // Ends reading with the records read so far (Partial).
  void StopLoading();
  // While held (counted), LoadMore reads nothing: a client works on the
  // records read so far in the background.
  void HoldLoading() { ++loadHolds_; }
  void ReleaseLoading() {
    if (loadHolds_ > 0) --loadHolds_;
  }
  // The scheduler goes away: rows left to read wait for a refresh.
  void ForgetLoadScheduler(const LoadScheduler& scheduler) {
    if (loadScheduler_ == &scheduler) loadScheduler_ = nullptr;
  }

  // Data sources that relay this data set's notifications.
  void AddDataSource(DataSource* source);
  void RemoveDataSource(DataSource* source);

  const Recordset* GetRecordset() const { return recordset_.get(); }

 protected:
  // Opens the recordset of the data set; raises on failure.
  virtual std::unique_ptr<Recordset> OpenRecordset() = 0;
  // Who reads the rest of the rows when the recordset opens with rows left
  // to read; null: they are read at once.
  void SetLoadScheduler(LoadScheduler* scheduler) { loadScheduler_ = scheduler; }
  // Sends a notification to every data source, or holds it while controls are disabled.
  void DataEventOut(DataEvent event, std::int64_t info = 0, Field* field = nullptr);
  void SetState(DataSetState state);
  void CheckActive() const;
  // Makes `position` current after the records were re-read, trying the next
  // and then the prior row when it is past the end.
  void ResyncAt(int position);

 private:
  void CreateFields();
  // Enters dsInsert with an empty buffer; the record will be posted at `position`.
  void StartInsert(int position);
  void ClearBuffer();
  // Raises Abort (reported to no one) while a recordset write is in
  // progress: the write may wait for a lock and let the program's events run
  // meanwhile, and nothing they do may change or move this data set then.
  void CheckNotWriting() const;
  // Runs a recordset write; a failure comes back as DatabaseError with the
  // same text and no component name.
  template <class Write>
  auto WriteThrough(Write&& write) -> decltype(write());

  DataSetState state_ = DataSetState::dsInactive;
  std::unique_ptr<Recordset> recordset_;
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<int> fieldColumns_;  // recordset column of each field
  int position_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  // The record being edited or inserted: one value per field, whether it was
  // assigned, and the assigned fields in order. Empty while browsing.
  std::vector<Value> buffer_;
  std::vector<bool> assigned_;
  std::vector<Field*> changedFields_;
  bool modified_ = false;
  int insertPosition_ = -1;
  int disableCount_ = 0;
  // Hands the rest of the rows to the scheduler, or reads them now without one.
  void ScheduleLoad();
  // Tells clients of rows that arrived or of reading that ended.
  void RowsArrived(int countBefore);
  // Tells clients, at once, that the records' values are about to change.
  void RowsChanging();

  int writing_ = 0;  // recordset writes in progress
  LoadScheduler* loadScheduler_ = nullptr;
  int loadHolds_ = 0;
  bool heldActiveChange_ = false;
  bool heldChange_ = false;
  std::vector<DataSource*> dataSources_;
};

}  // namespace rowdesk
