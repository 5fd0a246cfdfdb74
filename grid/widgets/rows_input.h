// RowsInput: turns keys and clicks on the rows into calls on the grid's
// view — moves of the focused row and column, the opening and closing of
// the cell editor, inserting and deleting records, and expanding and
// collapsing group rows, and the selection of rows: a press on a row's
// indicator selects that row alone, Ctrl with a press adds the row to the
// selection or takes it out, Shift with a press (or with Up, Down, Page Up,
// Page Down, Home, End) selects the rows from the anchor to the row the
// focus moved to (Ctrl+Shift with a press adds them), and any other move
// ends the selection. The selection changes only after the focus moved:
// a move refused by the edit cycle leaves it as it was. Ctrl+C copies
// (GridCommands::CopyToClipboard) while no editor is open. What a key means is decided by
// GridTableView::KeyActionFor, and whether a read-only table refuses it with
// its error by GridTableView::CheckChangeAllowed; this class carries the
// action out and keeps the focused cell in view. Presses on the headers are HeaderPressTracker's.
#pragma once

#include <QPoint>
#include <Qt>

#include "grid/row_selection.h"

class QKeyEvent;

namespace rowdesk {

class GridCommands;
class GridDataController;
class GridTableView;
class RowsPainter;
enum class KeyAction;

class RowsInput {
 public:
  // `rows`: where the group rows' buttons stand.
  RowsInput(GridCommands& commands, const RowsPainter& rows) : commands_(commands), rows_(rows) {}

  // A key the grid received while it shows a view; true when it was the
  // grid's and has been carried out.
  bool Key(QKeyEvent* event);
  // A key offered by the open editor; true when the grid consumed it.
  bool EditorKey(QKeyEvent* event);

  // Forgets the cell an earlier press focused.
  void ForgetPress();
  // A left press at a point under the headers: focuses the row and the
  // column there (a group row's button expands or collapses it) and, for a
  // plain press on a cell, remembers the cell for the release. Errors of
  // leaving the row or writing the editor propagate, and then the focus
  // stays where it is.
  void Press(GridTableView& view, const QPoint& point, Qt::KeyboardModifiers modifiers);
  // The left button was released at a point: a plain click opens the editor
  // when released over the cell its press focused and the view edits on
  // the first click.
  void Release(const QPoint& point);
  // Expands or collapses the focused group row.
  void ExpandFocusedGroup(bool expand);

 private:
  // Carries out a key's action; false for keys that are not the grid's.
  bool runKeyAction(KeyAction action, QKeyEvent* event);
  // After a press moved the focus: changes the selection as the press's
  // modifiers say (see above); `start` is the anchor taken before the move.
  void selectOnPress(GridDataController& controller, bool onIndicator,
                     Qt::KeyboardModifiers modifiers, const RowSelection::Anchor& start);
  // Shift with a row move key: moves the focus, then selects from the
  // anchor to the row reached. False for other keys.
  bool extendSelection(QKeyEvent* event);

  GridCommands& commands_;
  const RowsPainter& rows_;
  // The cell a plain left press focused, opened on release over it; -1 none.
  int pressedRow_ = -1;
  int pressedColumn_ = -1;
};

}  // namespace rowdesk
