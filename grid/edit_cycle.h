// EditCycle: the view's side of changing records. It puts the data set into
// its edit or insert state and posts or cancels the pending change, writing
// or closing the cell editor that the view's widget keeps open (through
// EditorHost) at the right moment: written before a post, closed unwritten
// before a cancel, a delete or a load, and closed whenever a pending change
// ends. It works on the data set of the data source it is given and knows
// nothing of rows: the data controller says whether the focus is on a data row.
#pragma once

#include "data/dataset.h"

namespace rowdesk {

class DataSource;
class Field;

class EditCycle {
 public:
  // The cell editor that the view's widget keeps open over the focused cell,
  // as the edit cycle needs it.
  class EditorHost {
   public:
    virtual ~EditorHost() = default;
    // Writes an open editor's value into its field when it was changed, then
    // closes the editor. When writing raises, the editor stays open, marked in
    // error, and the error propagates.
    virtual void AcceptEditor() = 0;
    // Closes an open editor without writing its value.
    virtual void DiscardEditor() = 0;
  };

  // Whether a data set in `state` has a pending change (edits or inserts).
  static bool IsEditState(DataSetState state) {
    return state == DataSetState::dsEdit || state == DataSetState::dsInsert;
  }

  // The data source whose data set is changed; null for none.
  void SetDataSource(DataSource* source) { dataSource_ = source; }
  DataSet* GetDataSet() const;
  // The widget whose cell editor is written and closed; null for none.
  void SetEditorHost(EditorHost* host) { editorHost_ = host; }
  EditorHost* GetEditorHost() const { return editorHost_; }
  void AcceptEditor() {
    if (editorHost_ != nullptr) editorHost_->AcceptEditor();
  }
  void DiscardEditor() {
    if (editorHost_ != nullptr) editorHost_->DiscardEditor();
  }

  // The data set's state; dsInactive without a data set.
  DataSetState State() const;
  // Whether the data set edits or inserts a record (a pending change).
  bool Editing() const { return IsEditState(State()); }
  // Whether the data set can change records (open and modifiable).
  bool CanModify() const;
  // See GridDataController::BeginFieldChange; `onDataRow` says whether the
  // focus is on a data row, the only kind of row the data set may be put
  // into its edit state for.
  bool BeginFieldChange(const Field* field, bool onDataRow);
  // Settles a pending change as leaving its row does (see
  // GridDataController::EndEdit). Errors propagate with the change kept.
  void End();
  // Starts a new record at the current one (Insert) or after the last one
  // (Append) in an open data set, a pending change being settled first.
  void Insert();
  void Append();
  // Deletes the data set's current record without asking, in an open data
  // set: an open editor is closed without writing, and while inserting the
  // new record is dropped instead. On a group row nothing more happens.
  // Returns whether a record was deleted from the table.
  bool Delete(bool onGroupRow);
  // Puts the current record of an open data set into its edit state.
  void Edit();
  // Posts the pending change (the open editor's value written first, as the
  // data set asks for it).
  void Post();
  // Closes the editor unwritten and drops the pending change.
  void Cancel();
  // A load never stores a half-edited record: the pending change is
  // cancelled (its editor closed unwritten) before the table moves.
  void CancelPendingChange();

  // Takes note of the data set's state, closing an editor left open when a
  // pending change ended (posted or cancelled), and returns the state.
  DataSetState FollowState();
  // Takes note of the data set's state as it is now, without looking back.
  void NoteState() { seenState_ = State(); }

 private:
  DataSource* dataSource_ = nullptr;
  EditorHost* editorHost_ = nullptr;
  // The data set's state as last seen, to tell where a state change came from.
  DataSetState seenState_ = DataSetState::dsInactive;
};

}  // namespace rowdesk
