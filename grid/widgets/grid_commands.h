// GridCommands: what the grid's parts (the painters, the input trackers, the
// editor's host, the filter and find controls, the context menu) may ask of
// the grid that holds them: where everything stands now (a GridGeometry
// value), the view it shows, and the commands that lay the grid out again,
// run the cell editor, change the view's arrangement and open its other
// controls. The grid implements it and hands it to each part when it makes
// the part, together with the other parts that part works with; no part
// reaches into the grid itself.
#pragma once

#include <functional>
#include <optional>

#include "grid/navigator_action.h"
#include "grid/widgets/find_controls.h"
#include "grid/widgets/grid_geometry.h"

class QKeyEvent;

namespace rowdesk {

class CellEditor;
class GridTableView;

class GridCommands : public NavigatorCommands {
 public:
  // --- What stands where ---
  // The grid's measures and its view's rectangles as they are now.
  virtual GridGeometry Geometry() const = 0;
  // The view the grid shows, brought up to date first: when another view
  // has taken the place of the one it listened to, it listens to that one
  // (an editor of the old one closed). Null when there is none.
  virtual GridTableView* CurrentView() = 0;
  // Whether the focused row of the view shown is a group row.
  virtual bool FocusedGroupRow() const = 0;
  // The part of a cell's shown text that the find bar matched, or nullopt.
  virtual std::optional<FoundText> FindMatchIn(int row, int column) const = 0;

  // --- Laying out ---
  // The room for the rows changed: the rows in view and the scroll bars follow.
  virtual void UpdateLayout() = 0;
  // The scroll bars follow the rows and the columns' widths.
  virtual void UpdateScrollBars() = 0;
  // Places the bands under the rows (filter box, load bar, find bar).
  virtual void PlaceBottomBars() = 0;
  // Scrolls sideways until the focused column shows whole where it can.
  virtual void MakeFocusedColumnVisible() = 0;
  // The navigator's buttons show whether they can be used now.
  virtual void UpdateNavigatorButtons() = 0;

  // --- The view's arrangement and the controls ---
  // Runs a change of the view's arrangement (sort, grouping, filter, column
  // order): an open editor is closed with its value written first, and the
  // layout, the filter box and the focused row's place follow.
  virtual void Arrange(const std::function<void(GridTableView&)>& change) = 0;
  virtual void ShowFilterPopup(int column) = 0;
  virtual void ShowFindBar() = 0;
  virtual bool CopyToClipboard() = 0;
  // The Delete keys: deletes the focused record, asking first as the view says.
  using NavigatorCommands::DeleteRecord;
  virtual bool DeleteRecord() = 0;

  // --- The cell editor ---
  // The open editor, or null; the column it edits, or -1.
  virtual CellEditor* Editor() const = 0;
  virtual int EditorColumn() const = 0;
  // Opens the editor in the focused cell, handing it `firstKey` when given.
  virtual bool ShowEditor(QKeyEvent* firstKey) = 0;
  // Writes the open editor's value and closes it (errors propagate, the
  // editor staying open); closes it unwritten; puts it over its cell.
  virtual void AcceptEditor() = 0;
  virtual void CloseEditor() = 0;
  virtual void PlaceEditor() = 0;
};

}  // namespace rowdesk
