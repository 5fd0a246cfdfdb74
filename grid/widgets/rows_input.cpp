/*
 * Turns keys and mouse presses on the rows into calls on the current view's controller and on the
 * grid's commands. Key first tries Ctrl+C and the Shift selection moves, then a focused group
 * row's expand keys, and only then maps the key through GridTableView::KeyActionFor into
 * runKeyAction. EditorKey skips the first two steps and always maps as with an open editor. Press
 * and Release work as a pair: Press focuses the cell, changes the selection and may record the
 * cell in pressedRow_ and pressedColumn_. Release opens the editor only while that recorded cell
 * is still focused and under the pointer.
 */
#include "grid/widgets/rows_input.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "grid/grid_data_controller.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid_commands.h"
#include "grid/widgets/rows_painter.h"

namespace rowdesk {

bool RowsInput::Key(QKeyEvent* event) {
  // Without an open editor, Ctrl+C copies and Shift moves select; in an
  // editor both are the editor's.
  if (commands_.Editor() == nullptr) {
    // Copy is checked before extendSelection and the key-action table, so Ctrl+C never reaches
    // either while no editor is open.
    if (event->matches(QKeySequence::Copy)) {
      commands_.CopyToClipboard();
      return true;
    }
    // extendSelection returns false for any key it does not take, so those keys go on to the
    // checks below.
    if (extendSelection(event)) return true;
  }
  // A focused group row takes Left, Right, "+" and "-" (and Enter) to
  // collapse and expand; the other keys move as on any row.
  if (commands_.Editor() == nullptr && commands_.FocusedGroupRow() &&
      !event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier)) {
    // Shift is allowed here, so Shift with Left or Right acts on the group too. extendSelection
    // passes those keys on because Left and Right are not among its keys.
    switch (event->key()) {
      case Qt::Key_Left:
      case Qt::Key_Minus:
        ExpandFocusedGroup(false);
        return true;
      case Qt::Key_Right:
      case Qt::Key_Plus:
        ExpandFocusedGroup(true);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        const GridDataController& controller = commands_.CurrentView()->DataController();
        // Enter reads the focused row's current expanded state and asks for the opposite.
        ExpandFocusedGroup(!controller.RowExpanded(controller.FocusedRow()));
        return true;
      }
      default:
        break;
    }
  }
  const KeyAction action = GridTableView::KeyActionFor(
      event->key(), event->modifiers(), event->text(), commands_.Editor() != nullptr);
  return runKeyAction(action, event);
}

bool RowsInput::EditorKey(QKeyEvent* event) {
  const KeyAction action =
      GridTableView::KeyActionFor(event->key(), event->modifiers(), event->text(), true);
  return runKeyAction(action, event);
}

bool RowsInput::runKeyAction(KeyAction action, QKeyEvent* event) {
  GridTableView* view = commands_.CurrentView();
  // Without a current view the key is not the grid's.
  if (view == nullptr) return false;
  GridDataController& controller = view->DataController();
  // A change that a read-only table refuses says why, before anything opens.
  view->CheckChangeAllowed(action);
  // kaNone, kaIgnore and the four editor actions return at once, skipping the selection end,
  // scroll and repaint below. The record and move actions break to reach them.
  switch (action) {
    case KeyAction::kaNone:
      return false;
    case KeyAction::kaIgnore:
      return true;
    case KeyAction::kaOpenEditorWithKey:
      commands_.ShowEditor(event);
      return true;
    case KeyAction::kaOpenEditor:
      commands_.ShowEditor(nullptr);
      return true;
    case KeyAction::kaCloseEditor:
      commands_.AcceptEditor();
      return true;
    case KeyAction::kaDiscardEditor:
      commands_.CloseEditor();
      return true;
    case KeyAction::kaCancelRecord:
      controller.CancelEdit();
      break;
    case KeyAction::kaPriorRow:
      controller.GotoPrior();
      break;
    case KeyAction::kaNextRow:
      controller.MoveDown();
      break;
    case KeyAction::kaPriorPage:
      controller.GotoPriorPage();
      break;
    case KeyAction::kaNextPage:
      controller.GotoNextPage();
      break;
    case KeyAction::kaFirstRow:
      controller.GotoFirst();
      break;
    case KeyAction::kaLastRow:
      controller.GotoLast();
      break;
    case KeyAction::kaPriorColumn:
      view->FocusPriorColumn();
      break;
    case KeyAction::kaNextColumn:
      view->FocusNextColumn();
      break;
    case KeyAction::kaFirstColumn:
      view->FocusFirstColumn();
      break;
    case KeyAction::kaLastColumn:
      view->FocusLastColumn();
      break;
    case KeyAction::kaInsertRecord:
      commands_.InsertRecord();
      break;
    case KeyAction::kaDeleteRecord:
      commands_.DeleteRecord();
      break;
  }
  // A plain move (made: an error above left the selection alone) ends the selection.
  if (action >= KeyAction::kaPriorRow && action <= KeyAction::kaLastColumn) {
    controller.ClearSelection();
  }
  commands_.MakeFocusedColumnVisible();
  commands_.Repaint();
  return true;
}

// A row of -1 marks that no press is pending; Release tests for it.
void RowsInput::ForgetPress() { pressedRow_ = pressedColumn_ = -1; }

void RowsInput::Press(GridTableView& view, const QPoint& point, Qt::KeyboardModifiers modifiers) {
  GridDataController& controller = view.DataController();
  const GridGeometry geometry = commands_.Geometry();
  const int row = geometry.RowAt(point);
  const int column = geometry.ColumnAt(point);
  // Where a Shift press selects from, taken before the focus moves.
  const RowSelection::Anchor start = controller.FocusedAnchor();
  // A negative row means the point is off every row, and the press then changes nothing.
  if (row >= 0 && controller.KindOfRow(row) == GridDataController::RowKind::Group) {
    // A group row takes the focus; its button expands or collapses it.
    const bool onButton = rows_.GroupButtonRect(row).contains(point);
    // The focus is set only when the row differs, so a press on the focused row does not leave and
    // re-enter it.
    if (row != controller.FocusedRow()) controller.SetFocusedRow(row);
    // A press on the button leaves the selection as it was.
    if (!onButton) selectOnPress(controller, false, modifiers, start);
    if (onButton) {
      // The focused row is read back and checked again to be a group; only that row is toggled.
      const int focused = controller.FocusedRow();
      if (focused >= 0 && controller.KindOfRow(focused) == GridDataController::RowKind::Group) {
        controller.SetRowExpanded(focused, !controller.RowExpanded(focused));
        // Expanding or collapsing changes how many rows there are, so the scroll bars are brought
        // up to date.
        commands_.UpdateScrollBars();
      }
    }
  } else if (row >= 0) {
    // Leaving the row settles its pending change; moving to another column
    // of the row writes the editor's value. Either may raise, and then the
    // focus stays where it is.
    if (row != controller.FocusedRow()) controller.SetFocusedRow(row);
    if (column >= 0 && column != view.FocusedColumn()) {
      // The editor is accepted before the column changes, so its value is written to the column it
      // was editing.
      commands_.AcceptEditor();
      view.SetFocusedColumn(column);
    }
    // A press left of the indicator width counts as on the indicator, which selects the row alone.
    selectOnPress(controller, point.x() < geometry.IndicatorWidth(), modifiers, start);
    commands_.MakeFocusedColumnVisible();
    const bool plain = !modifiers.testAnyFlags(Qt::ShiftModifier | Qt::ControlModifier);
    // Only a plain press whose column focus took effect is recorded. A Shift or Ctrl press, or a
    // press off any column, never opens the editor on release.
    if (plain && column >= 0 && column == view.FocusedColumn()) {
      pressedRow_ = controller.FocusedRow();
      pressedColumn_ = column;
    }
  }
}

void RowsInput::selectOnPress(GridDataController& controller, bool onIndicator,
                              Qt::KeyboardModifiers modifiers, const RowSelection::Anchor& start) {
  const int row = controller.FocusedRow();
  // Shift is tested first, so Ctrl+Shift selects a range, and the Ctrl flag asks SelectRowsTo to
  // add it rather than replace.
  if (modifiers.testFlag(Qt::ShiftModifier)) {
    controller.SelectRowsTo(row, start, modifiers.testFlag(Qt::ControlModifier));
  } else if (modifiers.testFlag(Qt::ControlModifier)) {
    controller.ToggleRowSelected(row);
  } else if (onIndicator) {
    controller.SelectOnlyRow(row);
  } else {
    // A plain press on a cell ends the selection.
    controller.ClearSelection();
  }
}

bool RowsInput::extendSelection(QKeyEvent* event) {
  // The keypad flag is dropped, so keypad movement keys count the same as the main ones.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  const bool homeOrEnd = key == Qt::Key_Home || key == Qt::Key_End;
  // Taken keys are Shift alone, or Ctrl+Shift with Home or End only. For example, Ctrl+Shift+Down
  // returns false here and goes on to the key-action table.
  if (modifiers != Qt::ShiftModifier &&
      !(homeOrEnd && modifiers == (Qt::ShiftModifier | Qt::ControlModifier))) {
    return false;
  }
  GridTableView* view = commands_.CurrentView();
  if (view == nullptr) return false;
  GridDataController& controller = view->DataController();
  const RowSelection::Anchor start = controller.FocusedAnchor();
  switch (key) {
    case Qt::Key_Up:
      controller.GotoPrior();
      break;
    case Qt::Key_Down:
      controller.MoveDown();
      break;
    case Qt::Key_PageUp:
      controller.GotoPriorPage();
      break;
    case Qt::Key_PageDown:
      controller.GotoNextPage();
      break;
    case Qt::Key_Home:
      controller.GotoFirst();
      break;
    case Qt::Key_End:
      controller.GotoLast();
      break;
    default:
      return false;
  }
  // Reached only when the move was made: a refused one raised above.
  controller.SelectRowsTo(controller.FocusedRow(), start, false);
  commands_.MakeFocusedColumnVisible();
  commands_.Repaint();
  return true;
}

void RowsInput::Release(const QPoint& point) {
  // A plain click opens the editor when released over the cell it focused.
  const int row = pressedRow_;
  const int column = pressedColumn_;
  // Both are cleared before any return, so one press serves at most one release.
  pressedRow_ = pressedColumn_ = -1;
  GridTableView* view = commands_.CurrentView();
  if (view == nullptr || row < 0 || commands_.Editor() != nullptr ||
      !view->OptionsBehavior().immediateEditor) {
    return;
  }
  const GridGeometry geometry = commands_.Geometry();
  // Both the release point and the current focus must still be the pressed cell.
  if (geometry.RowAt(point) == row && geometry.ColumnAt(point) == column &&
      view->DataController().FocusedRow() == row && view->FocusedColumn() == column) {
    commands_.ShowEditor(nullptr);
  }
}

void RowsInput::ExpandFocusedGroup(bool expand) {
  GridTableView* view = commands_.CurrentView();
  if (view == nullptr) return;
  GridDataController& controller = view->DataController();
  const int row = controller.FocusedRow();
  if (row < 0 || controller.KindOfRow(row) != GridDataController::RowKind::Group) return;
  // SetRowExpanded is called only on a change, but the scroll bars and repaint are updated either
  // way.
  if (controller.RowExpanded(row) != expand) controller.SetRowExpanded(row, expand);
  commands_.UpdateScrollBars();
  commands_.Repaint();
}

}  // namespace rowdesk
