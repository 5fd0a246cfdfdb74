// HeaderStrip: the header row under the group-by box. It says where each
// column's header and its filter button stand, which header edge a point
// sizes, and paints the row: each header with its caption, its sort mark
// and, where the column may be filtered, its filter button. The face of one
// header is also what the group-by box and a dragged header show. It holds
// no state of its own: everything is read from the grid's geometry, its
// view, and the grid's widget (its font and palette).
#pragma once

#include <QPoint>
#include <QRect>

#include "grid/grid_column.h"

class QPainter;
class QWidget;

namespace rowdesk {

class GridCommands;
class GridTableView;

class HeaderStrip {
 public:
  // `widget`: the grid, whose font and palette the headers are drawn in.
  HeaderStrip(const GridCommands& commands, const QWidget& widget)
      : commands_(commands), widget_(widget) {}

  // A column's header in the header row; empty when it is not there (an
  // invisible or grouped column, or no header row).
  QRect HeaderRect(int column) const;
  // The filter button in a column's header; empty when the header is not
  // shown or the column may not be filtered.
  QRect FilterButtonRect(int column) const;
  // Whether a point lies in the header row (right of the indicator column).
  bool Contains(const QPoint& point) const;
  // The column whose header's right edge is within kHeaderSizingEdge of a
  // point of the header row and which may be sized, or -1.
  int SizingColumnAt(const QPoint& point) const;

  // The narrowest width at which a column's header shows its caption whole,
  // beside its sort mark and its filter button as PaintHeaderCell places them.
  int CaptionFittingWidth(const GridTableView& view, int column) const;

  // Paints the header row; the header of `hollowColumn` (one being dragged,
  // or -1) shows as a hollow where it stands.
  void Paint(QPainter& painter, const GridTableView& view, int hollowColumn) const;
  // Paints the face of one header at `rect`: caption, sort mark and, when
  // `withFilterButton`, the filter button of the header row.
  void PaintHeaderCell(QPainter& painter, const GridTableView& view, int column, const QRect& rect,
                       bool withFilterButton) const;

 private:
  void paintSortMark(QPainter& painter, const QRect& rect, SortOrder order) const;
  void paintFilterButton(QPainter& painter, const QRect& rect, bool active) const;

  const GridCommands& commands_;
  const QWidget& widget_;
};

}  // namespace rowdesk
