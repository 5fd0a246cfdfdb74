/*
 * Decides what focus loss does to the edit, and acts on one case: SettleOnFocusExit reads the
 * controller's data set and cancels the edit only when FocusExitCancels holds. A missing data set
 * drops nothing.
 */
#include "grid/focus_exit.h"

#include "grid/grid_data_controller.h"
#include "grid/grid_options.h"

namespace rowdesk {

bool EditEndsOnFocusExit(const FocusExit& exit) {
  return !exit.forAWhile && !exit.boxOpen && !exit.stayedNear;
}

bool FocusExitCancels(bool cancelOnExit, DataSetState state, bool modified) {
  return cancelOnExit && state == DataSetState::dsInsert && !modified;
}

bool SettleOnFocusExit(GridDataController& controller, const GridOptionsData& options) {
  const DataSet* dataSet = controller.GetDataSet();
  if (dataSet == nullptr ||
      !FocusExitCancels(options.cancelOnExit, dataSet->State(), dataSet->Modified())) {
    return false;
  }
  controller.CancelEdit();
  return true;
}

}  // namespace rowdesk
