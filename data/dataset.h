// DataSet: an open set of records with one current record, its fields, its
// state, and the notifications it sends to its data sources.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/component.h"
#include "data/data_link.h"
#include "data/field.h"
#include "data/recordset.h"

namespace rowdesk {

class DataSource;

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

  // Settles a pending change before a move; nothing to do while browsing.
  virtual void CheckBrowseMode();
  // Whether the open recordset can be updated.
  virtual bool CanModify() const;

  // The value of a field of the current record (Null without one).
  Value FieldValue(int fieldIndex) const;
  // Appends the value of a field of the current record to `target`; the same
  // as target.Append(FieldValue(fieldIndex)), without the detour through
  // Value for bulk readers.
  void AppendFieldValueTo(int fieldIndex, ValueColumn& target) const;
  // The text bytes a field's values take in the recordset, for reserving.
  std::size_t FieldTextBytes(int fieldIndex) const;

  // Data sources that relay this data set's notifications.
  void AddDataSource(DataSource* source);
  void RemoveDataSource(DataSource* source);

  const Recordset* GetRecordset() const { return recordset_.get(); }

 protected:
  // Opens the recordset of the data set; raises on failure.
  virtual std::unique_ptr<Recordset> OpenRecordset() = 0;
  // Sends a notification to every data source, or holds it while controls are disabled.
  void DataEventOut(DataEvent event, std::int64_t info = 0, Field* field = nullptr);
  void SetState(DataSetState state);
  void CheckActive() const;
  // Makes `position` current after the records were re-read, trying the next
  // and then the prior row when it is past the end.
  void ResyncAt(int position);

 private:
  void CreateFields();

  DataSetState state_ = DataSetState::dsInactive;
  std::unique_ptr<Recordset> recordset_;
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<int> fieldColumns_;  // recordset column of each field
  int position_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  int disableCount_ = 0;
  bool heldActiveChange_ = false;
  bool heldChange_ = false;
  std::vector<DataSource*> dataSources_;
};

}  // namespace rowdesk
