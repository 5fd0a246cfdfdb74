// GridGeometry: where a grid's bands, headers, rows and cells stand, as a
// value. It holds the grid's measures (the row, header and group-by box
// heights, the indicator width, the scroll offset, the viewport's size) and
// the view they are of, and works the rectangles out from them, in viewport
// coordinates. The grid makes one for each use (GridCommands::Geometry): a
// part never keeps one past the call it was made for, since the view's
// columns, rows and scroll state change between calls. Painting and hit
// tests read the rows in view only.
#pragma once

#include <QPoint>
#include <QRect>
#include <vector>

namespace rowdesk {

class GridTableView;

// The measures a grid has now, in pixels.
struct GridMeasures {
  int rowHeight = 1;         // a data or group row, always at least 1
  int headerHeight = 0;      // 0: no header row
  int groupByBoxHeight = 0;  // 0: no group-by box
  int indicatorWidth = 0;    // 0: no indicator column
  int zeroCharWidth = 0;     // "0" in the cell font, from which default column widths follow
  int horizontalOffset = 0;  // the first pixel column of the cells shown at the left edge
  int viewportWidth = 0;
  int viewportHeight = 0;
};

class GridGeometry {
 public:
  // `view` may be null (a grid without a view): then no column and no row stands anywhere.
  GridGeometry(const GridTableView* view, const GridMeasures& measures);

  // The view the rectangles are of, or null.
  const GridTableView* View() const { return view_; }
  const GridMeasures& Measures() const { return measures_; }
  int RowHeight() const { return measures_.rowHeight; }
  int HeaderHeight() const { return measures_.headerHeight; }
  int GroupByBoxHeight() const { return measures_.groupByBoxHeight; }
  int IndicatorWidth() const { return measures_.indicatorWidth; }
  int ZeroCharWidth() const { return measures_.zeroCharWidth; }
  int HorizontalOffset() const { return measures_.horizontalOffset; }
  int ViewportWidth() const { return measures_.viewportWidth; }
  int ViewportHeight() const { return measures_.viewportHeight; }

  // The columns of the header row, in order (the view's HeaderColumns).
  std::vector<int> HeaderColumns() const;
  // A column's width (0 for an invisible or unknown column; a grouped
  // column keeps its width while it is out of the header row).
  int ColumnWidth(int column) const;
  // Left edge of a column in content coordinates (0 = first pixel after the
  // indicator), or -1 for an invisible, grouped or unknown column.
  int ColumnContentLeft(int column) const;
  // The width of the header row's columns together.
  int ContentWidth() const;
  // The top of the rows: under the group-by box and the header row.
  int DataTop() const { return measures_.groupByBoxHeight + measures_.headerHeight; }
  // The area under the headers where the rows (or the empty text) show.
  QRect DataAreaRect() const;
  // A row's indicator cell, or an empty rect when the row is not in view.
  QRect IndicatorRect(int row) const;
  // A cell's rectangle, or an empty rect when its row is not in view or its
  // column is not in the header row.
  QRect CellRect(int row, int column) const;
  // The row (or column) at a point of the data area, or -1.
  int RowAt(const QPoint& point) const;
  int ColumnAt(const QPoint& point) const;

 private:
  const GridTableView* view_;
  GridMeasures measures_;
};

}  // namespace rowdesk
