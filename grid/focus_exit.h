// What becomes of the edit when the input focus leaves the grid. The grid's
// widget says where the focus went; the rules here say whether the edit
// ends, and what ending it does to the pending change: the open editor's
// value is written (by the widget, before SettleOnFocusExit), and then a
// new record that nothing was entered in is dropped while the view's
// CancelOnExit is on. Any other pending change stays, to be settled when
// its row is left.
#pragma once

#include "data/dataset.h"

namespace rowdesk {

class GridDataController;
struct GridOptionsData;

// Where the input focus went when the grid (or its cell editor) lost it.
struct FocusExit {
  // The window lost its activation (another window, a box, a popup): the
  // focus comes back with the window.
  bool forAWhile = false;
  // A box or dialog of the grid, or another application-modal window, is
  // open and holds the focus while it is.
  bool boxOpen = false;
  // The focus went to the grid itself, to a widget inside it, or to a
  // message box.
  bool stayedNear = false;
};

// Whether the focus has left the grid for good, so that the edit ends.
bool EditEndsOnFocusExit(const FocusExit& exit);

// Whether ending the edit drops the pending change rather than keeping it:
// CancelOnExit is on and the data set inserts a record not modified yet.
bool FocusExitCancels(bool cancelOnExit, DataSetState state, bool modified);

// Ends the edit once the focus has left the grid and the open editor's
// value was written: drops the pending change of `controller` when
// FocusExitCancels says so. Returns whether it dropped it.
bool SettleOnFocusExit(GridDataController& controller, const GridOptionsData& options);

}  // namespace rowdesk
