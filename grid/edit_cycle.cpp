#include "grid/edit_cycle.h"

#include "data/data_source.h"
#include "data/field.h"

namespace rowdesk {

DataSet* EditCycle::GetDataSet() const {
  return dataSource_ != nullptr ? dataSource_->GetDataSet() : nullptr;
}

DataSetState EditCycle::State() const {
  const DataSet* dataSet = GetDataSet();
  return dataSet != nullptr ? dataSet->State() : DataSetState::dsInactive;
}

bool EditCycle::CanModify() const {
  const DataSet* dataSet = GetDataSet();
  return dataSet != nullptr && dataSet->Active() && dataSet->CanModify();
}

bool EditCycle::BeginFieldChange(const Field* field, bool onDataRow) {
  DataSet* dataSet = GetDataSet();
  if (field == nullptr || dataSet == nullptr || !dataSet->Active()) return false;
  if (field->GetDataSet() != dataSet || !dataSet->CanModify() || !field->CanModify()) return false;
  if (IsEditState(dataSet->State())) return true;
  if (!dataSource_->AutoEdit() || !onDataRow) return false;
  dataSet->Edit();
  return IsEditState(dataSet->State());
}

void EditCycle::End() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !IsEditState(dataSet->State())) return;
  // CheckBrowseMode asks for the editor's value (UpdateData) before it looks
  // at Modified, so a value only typed counts as a change.
  dataSet->CheckBrowseMode();
}

void EditCycle::Insert() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active()) return;
  // An editor open while browsing holds nothing to write; closing it keeps
  // it from standing over the new row.
  AcceptEditor();
  // Insert settles a pending change itself (posting it or dropping it) and
  // then starts the new record; the data controller shows the new row when
  // the state changes.
  dataSet->Insert();
}

void EditCycle::Append() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active()) return;
  AcceptEditor();
  dataSet->Append();
}

bool EditCycle::Delete(bool onGroupRow) {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active()) return false;
  DiscardEditor();
  if (dataSet->State() == DataSetState::dsInsert) {
    // The new record is not in the table: deleting it drops it.
    dataSet->Cancel();
    return false;
  }
  // A group row stands for no one record: nothing to delete.
  if (onGroupRow) return false;
  dataSet->Delete();
  return true;
}

void EditCycle::Edit() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !dataSet->Active()) return;
  dataSet->Edit();
}

void EditCycle::Post() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !IsEditState(dataSet->State())) return;
  dataSet->Post();
}

void EditCycle::Cancel() {
  DataSet* dataSet = GetDataSet();
  DiscardEditor();
  if (dataSet == nullptr || !IsEditState(dataSet->State())) return;
  dataSet->Cancel();
}

void EditCycle::CancelPendingChange() {
  DataSet* dataSet = GetDataSet();
  if (dataSet == nullptr || !IsEditState(dataSet->State())) return;
  DiscardEditor();
  dataSet->Cancel();
}

DataSetState EditCycle::FollowState() {
  const DataSetState state = State();
  const DataSetState seen = seenState_;
  seenState_ = state;
  if (IsEditState(seen) && !IsEditState(state)) {
    // The pending change ended (posted or cancelled); what an editor still
    // holds belongs to no record any more.
    DiscardEditor();
  }
  return state;
}

}  // namespace rowdesk
