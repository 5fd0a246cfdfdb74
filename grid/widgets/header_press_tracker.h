// HeaderPressTracker: follows a left press on a header — in the header row
// or in the group-by box — from the press to the release, and decides what
// it was: a click sorts; a press that moves a few pixels drags the header
// (into the group-by box to group, within the header row to move the
// column, a grouped header out of the box to ungroup); a press on a
// header's right edge sizes the column live; a click on the filter button
// opens the column's filter drop-down. Escape gives the press up. While a
// header is dragged it paints the dragged header under the mouse and the
// mark where it would be dropped.
#pragma once

#include <QPoint>
#include <Qt>

class QPainter;
class QWidget;

namespace rowdesk {

class GridCommands;
class GridTableView;
class GroupByBox;
class HeaderStrip;

class HeaderPressTracker {
 public:
  // `widget`: the grid, whose font and palette a dragged header is drawn
  // in; `viewport`: the widget whose cursor shows a drag; `headers` and
  // `box`: where the headers stand.
  HeaderPressTracker(GridCommands& commands, const QWidget& widget, QWidget& viewport,
                     const HeaderStrip& headers, const GroupByBox& box)
      : commands_(commands), widget_(widget), viewport_(viewport), headers_(headers), box_(box) {}

  // Forgets any press followed so far, without carrying it out.
  void Reset();
  // Starts following a press at a point of the group-by box or the header
  // row; false (and nothing followed) for a point elsewhere.
  bool Press(const QPoint& point, Qt::KeyboardModifiers modifiers);
  // Whether a press is being followed.
  bool Active() const { return press_.kind != PressKind::None; }
  // The mouse moved to `point` while a press is followed: sizes the column
  // or drags the header as the press allows.
  void Move(GridTableView& view, const QPoint& point);
  // The button was released at `point`: carries out the click, the drop or
  // the end of the size, and stops following.
  void Release(const QPoint& point);
  // Gives the followed press up (Escape): a drag drops nothing, a size goes
  // back to where it started.
  void Cancel(GridTableView& view);

  // The column whose header is being dragged, or -1.
  int DraggedColumn() const { return press_.dragging ? press_.column : -1; }
  // The column whose header in the header row is being dragged, or -1.
  int DraggedHeaderRowColumn() const {
    return press_.dragging && press_.kind == PressKind::Header ? press_.column : -1;
  }
  // Paints the dragged header under the mouse and the insertion mark.
  void PaintDrag(QPainter& painter, const GridTableView& view) const;

 private:
  // What the press was on.
  enum class PressKind { None, Header, BoxHeader, Sizing, FilterButton };
  struct Followed {
    PressKind kind = PressKind::None;
    int column = -1;
    QPoint origin;  // where the press was
    QPoint at;      // where the mouse is now
    int startWidth = 0;
    // Invariant: only a header's press drags, and only a press on a column.
    bool dragging = false;
    Qt::KeyboardModifiers modifiers;
  };
  // Where a dragged header would go if dropped at a point.
  enum class DropKind { None, HeaderRow, GroupByBox, Outside };
  struct DropTarget {
    DropKind kind = DropKind::None;
    // HeaderRow: the header column before which it goes, or -1 for the end;
    // GroupByBox: the grouping position.
    int position = -1;
    int markX = 0;  // where the insertion mark stands
  };

  // Checks the invariant of the press followed (in builds with assertions).
  void checkPress() const;
  DropTarget dropTargetAt(const QPoint& point) const;
  // Carries out the drop of a dragged header (of the header row, or of the
  // group-by box when fromBox).
  void dropHeader(const DropTarget& target, int column, bool fromBox);
  // Moves the column at view index `from` before the column at `before`
  // (-1: after the last column of the header row).
  void moveColumnBefore(int from, int before);
  // A header click: sorts by the column as the modifiers say.
  void headerClicked(int column, Qt::KeyboardModifiers modifiers, bool inGroupByBox);

  GridCommands& commands_;
  const QWidget& widget_;
  QWidget& viewport_;
  const HeaderStrip& headers_;
  const GroupByBox& box_;
  Followed press_;
  DropTarget dropTarget_;
};

}  // namespace rowdesk
