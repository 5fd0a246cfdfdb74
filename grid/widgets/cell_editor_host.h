// CellEditorHost: the life of the grid's cell editor — opening it over the
// focused cell, keeping it placed there while the rows scroll and columns
// move or size, writing its value into the field, and closing it — and
// telling where the input focus went when it leaves the grid (whether that
// ends the edit, and what ending it does, are the rules of focus_exit.h).
// The view's edit cycle writes and closes the editor through the
// GridDataController::EditorHost this class is.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

#include "grid/grid_data_controller.h"
#include "grid/widgets/cell_editor.h"

class QEvent;
class QKeyEvent;
class QObject;
class QWidget;

namespace rowdesk {

class GridCommands;
class ModalBoxes;
class RowsInput;

class CellEditorHost : public GridDataController::EditorHost {
 public:
  // Makes the cell editor of a kind for a field (see Grid::EditorFactory).
  using EditorFactory =
      std::function<std::unique_ptr<CellEditor>(EditorKind, const Field&, const QLocale&)>;

  // `grid`: the grid widget, which keeps the input focus around the editor
  // and watches the editor's events; `viewport`: the editor's parent;
  // `boxes`: the grid's boxes, which take the focus only for a while;
  // `keys`: where the editor's keys for the grid go.
  CellEditorHost(GridCommands& commands, QWidget& grid, QWidget& viewport, const ModalBoxes& boxes,
                 RowsInput& keys)
      : commands_(commands), widget_(grid), viewport_(viewport), boxes_(boxes), keys_(keys) {}
  ~CellEditorHost() override;
  CellEditorHost(const CellEditorHost&) = delete;
  CellEditorHost& operator=(const CellEditorHost&) = delete;

  // The open editor, or null; the column it edits, or -1.
  CellEditor* Editor() const { return editor_.get(); }
  int Column() const { return editorColumn_; }
  void SetEditorFactory(EditorFactory factory) { editorFactory_ = std::move(factory); }

  // Opens the editor in the focused cell when the view allows it (see
  // Grid::ShowEditor). Returns whether an editor is open afterwards.
  bool Show(QKeyEvent* firstKey);
  // Writes the open editor's changed value into its field, then closes it;
  // on an error the editor stays open, marked, and the error propagates.
  void AcceptEditor() override;
  // Closes the open editor without writing.
  void DiscardEditor() override;
  // Closes the open editor without writing; the grid keeps the input focus
  // if the editor had it.
  void Close();
  // Closes an open editor whose row is no longer the focused row.
  void CloseOffRow();
  // Forgets the open editor at once, without writing or moving the focus:
  // its view is going away, or the grid is.
  void Drop();
  // Puts the open editor over its cell (below the rows when the cell is out of view).
  void Place();

  // The grid or its editor lost the input focus: when it went outside the
  // grid for good (EditEndsOnFocusExit: not into the editor or a box the
  // grid shows), the editor closes with its value written and the pending
  // change is settled as SettleOnFocusExit says.
  void FocusLeaving(Qt::FocusReason reason);
  // An event of a widget the grid watches; the editor's focus leaving is
  // taken to FocusLeaving.
  void WatchedEvent(QObject* watched, QEvent* event);

 private:
  // Writes the open editor's changed value into its field; on an error marks
  // the editor and rethrows.
  void writeValue();

  // Checks the invariant below (in builds with assertions).
  void checkInvariant() const;

  GridCommands& commands_;
  QWidget& widget_;
  QWidget& viewport_;
  const ModalBoxes& boxes_;
  RowsInput& keys_;
  // The open cell editor, the column it edits and the row it was opened on.
  // Invariant: editor_ is null (and the column and row -1) or its widget is
  // a child of the grid's viewport; editorRow_ is the controller's focused
  // row once the grid has heard of each move of the focus (CloseOffRow).
  std::unique_ptr<CellEditor> editor_;
  int editorColumn_ = -1;
  int editorRow_ = -1;
  EditorFactory editorFactory_;
};

}  // namespace rowdesk
