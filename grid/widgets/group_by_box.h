// GroupByBox: the band above the header row where the grouped columns'
// headers stand, in grouping order, each joined to the next; while nothing
// is grouped it shows the view's hint text. It says where each grouped
// header stands and which one a point hits, and paints the band. It holds
// no state of its own: everything is read from the grid's geometry, its
// view, and the grid's widget (its font and palette).
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

class QPainter;

namespace rowdesk {

class GridCommands;
class GridTableView;
class HeaderStrip;

class GroupByBox {
 public:
  // Left margin of the first header in the box, and the space between two headers.
  static constexpr int kMargin = 8;
  static constexpr int kGap = 12;

  // `widget`: the grid, whose font and palette the band is drawn in.
  GroupByBox(const GridCommands& commands, const QWidget& widget)
      : commands_(commands), widget_(widget) {}

  // The band, in viewport coordinates; empty while the view hides it.
  QRect Rect() const;
  // A grouped column's header in the box; empty when it is not grouped.
  QRect HeaderRect(int column) const;
  // The width of a column's header in the box (0 for an unknown column).
  int HeaderWidth(int column) const;
  // The grouped column whose header holds a point, or -1.
  int ColumnAt(const QPoint& point) const;

  // Paints the band and its headers; each header's face is drawn by `headers`.
  // The hint text, when it does not fit, is cut between words with "…".
  void Paint(QPainter& painter, const GridTableView& view, const HeaderStrip& headers) const;
  // The hint text as the band shows it now (empty while columns are grouped
  // or the band is hidden).
  QString ShownText() const;
  // The whole hint text when the band shows it cut; empty otherwise.
  QString Hint() const;

 private:
  // The room the hint text has in the band.
  QRect textRect() const;

  const GridCommands& commands_;
  const QWidget& widget_;
};

}  // namespace rowdesk
