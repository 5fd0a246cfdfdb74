// FilterControls: the grid's controls for the view's row filter — the
// drop-down of a column's filter button, the custom filter and filter
// builder dialogs, and the filter box under the rows that shows the filter
// while one is set. Each choice made in them becomes one arrangement change
// of the grid's view (GridCommands::Arrange). The drop-down and the dialogs know a
// column by its object while they are open, since indexes may move.
#pragma once

#include <QPointer>

class QWidget;

namespace rowdesk {

class FilterBox;
class FilterPopup;
class GridCommands;
class HeaderStrip;
class ModalBoxes;

class FilterControls {
 public:
  // `grid`: the grid widget, the parent of the drop-down, the dialogs and
  // the box; `viewport`: where the rows show; `headers`: where the
  // drop-down opens; `boxes`: runs the dialogs.
  FilterControls(GridCommands& commands, QWidget& grid, const QWidget& viewport,
                 const HeaderStrip& headers, ModalBoxes& boxes)
      : commands_(commands), widget_(grid), viewport_(viewport), headers_(headers), boxes_(boxes) {}

  // Opens the filter drop-down of a column under its header.
  void ShowPopup(int column);
  // The open filter drop-down, or null.
  FilterPopup* OpenPopup() const;
  // Runs the custom filter dialog of a column and applies its filter when accepted.
  void ShowCustomFilter(int column);
  // Runs the filter builder on the view's row filter and applies the filter
  // built when accepted.
  void ShowBuilder();

  // The filter box: null until a filter was first set.
  FilterBox* Box() const { return filterBox_; }
  // Shows or hides the filter box as the shown view's filter says, and fills it.
  void UpdateBox();
  // The height the filter box takes under the rows; 0 while it is hidden.
  int BoxHeight() const;
  // Puts the shown filter box under the rows.
  void PlaceBox();
  // Hides the filter box without asking the view (the view is going away).
  void HideBox();

 private:
  GridCommands& commands_;
  QWidget& widget_;
  const QWidget& viewport_;
  const HeaderStrip& headers_;
  ModalBoxes& boxes_;
  QPointer<FilterPopup> filterPopup_;
  FilterBox* filterBox_ = nullptr;  // a child of the grid, made when first needed
};

}  // namespace rowdesk
