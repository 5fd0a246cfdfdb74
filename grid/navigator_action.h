// What the navigator's buttons do, and the facts of a view that decide
// which of them may be used (see navigator_buttons.h for the rules). The
// bar's buttons and the context menu's entries for them run the same
// actions through RunNavigatorAction. The moves, the post, the cancel, the
// refresh and the bookmarks are carried out on the view's data controller
// here; inserting, appending and deleting (with the grid's confirmation
// box) and opening the cell editor or the filter builder are the grid's
// own commands, asked of it through NavigatorCommands.
#pragma once

#include "grid/navigator_buttons.h"

namespace rowdesk {

class GridTableView;

// The grid's side of the navigator's actions; the grid widget implements it.
class NavigatorCommands {
 public:
  virtual ~NavigatorCommands() = default;
  // The view whose records the buttons work on, or null.
  virtual GridTableView* ShownView() const = 0;
  // Starts a new record at the focused row (after the last row), as the
  // Insert key does. Errors propagate.
  virtual void InsertRecord() = 0;
  virtual void AppendRecord() = 0;
  // Deletes the focused record, asking with the grid's confirmation box
  // first when `askFirst`. Returns whether it deleted.
  virtual bool DeleteRecord(bool askFirst) = 0;
  // Opens the cell editor in the focused cell when the view allows it.
  virtual bool OpenEditor() = 0;
  // Runs the filter builder on the view's row filter.
  virtual void ShowFilterBuilder() = 0;
  // The rows are drawn again.
  virtual void Repaint() = 0;
};

// The facts of `view` (null: none shown) that the enabled rules read, as
// they are now; `controlEnabled` says whether the grid control is enabled.
NavigatorFacts NavigatorFactsOf(const GridTableView* view, bool controlEnabled);

// Whether the Delete button asks before it deletes: one box at most, the
// view's own confirmation or, when only that one is on, the bar's.
bool NavigatorDeleteAsks(const GridTableView& view);

// Runs a button's standard action on the commands' shown view, whether or
// not the button is usable now; errors propagate. Refresh settles a pending
// change (the open editor's value written first, as leaving the row does)
// and then reads the table's rows again; without a data set it does nothing.
// Next never starts a new record, even on the last row. The Filter button
// needs no view.
void RunNavigatorAction(NavigatorButtonKind kind, NavigatorCommands& commands);

}  // namespace rowdesk
