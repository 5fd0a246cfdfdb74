/*
 * Works out, from one snapshot of measures and a view, where each cell, indicator and row stands
 * in viewport coordinates, and which row or column lies under a point. Columns stand side by side
 * in HeaderColumns order, each as wide as ColumnWidth says. Rows stand rowHeight apart from
 * DataTop down, starting at the controller's TopRow. The horizontal offset moves cells but never
 * the indicator column. With a null view every column and row lookup gives -1, 0 or an empty rect.
 */
#include "grid/widgets/grid_geometry.h"

#include <algorithm>
#include <cassert>

#include "grid/grid_column.h"
#include "grid/grid_table_view.h"

namespace rowdesk {

GridGeometry::GridGeometry(const GridTableView* view, const GridMeasures& measures)
    : view_(view), measures_(measures) {
  // RowAt divides by rowHeight, so a height of 0 would divide by zero.
  assert(measures_.rowHeight >= 1);
  assert(measures_.headerHeight >= 0 && measures_.groupByBoxHeight >= 0);
  assert(measures_.horizontalOffset >= 0);
}

std::vector<int> GridGeometry::HeaderColumns() const {
  return view_ != nullptr ? view_->HeaderColumns() : std::vector<int>{};
}

int GridGeometry::ColumnWidth(int column) const {
  const GridColumn* target = view_ != nullptr ? view_->Column(column) : nullptr;
  if (target == nullptr || !target->Visible()) return 0;
  // The zero-character width goes along so that a column's default width follows the cell font.
  return target->Width(measures_.zeroCharWidth);
}

int GridGeometry::ColumnContentLeft(int column) const {
  int left = 0;
  // A linear walk that adds up the widths before the column: with header columns 3, 1, 4 of widths
  // 50, 80 and 60, column 4 starts at 130.
  for (const int shown : HeaderColumns()) {
    if (shown == column) return left;
    left += ColumnWidth(shown);
  }
  return -1;  // invisible, grouped or unknown
}

int GridGeometry::ContentWidth() const {
  int width = 0;
  for (const int column : HeaderColumns()) width += ColumnWidth(column);
  return width;
}

QRect GridGeometry::DataAreaRect() const {
  const int top = DataTop();
  // The height drops to 0 rather than going negative when the headers are taller than the
  // viewport.
  return QRect(0, top, measures_.viewportWidth, std::max(0, measures_.viewportHeight - top));
}

QRect GridGeometry::IndicatorRect(int row) const {
  if (view_ == nullptr || measures_.indicatorWidth == 0) return {};
  const GridDataController& controller = view_->DataController();
  // Rows above TopRow are scrolled out of view, and rows at or past RowCount do not exist.
  if (row < controller.TopRow() || row >= controller.RowCount()) return {};
  // With TopRow 10, DataTop 40 and rowHeight 20, row 12 has its top at 40 + 2 × 20 = 80.
  const int top = DataTop() + (row - controller.TopRow()) * measures_.rowHeight;
  // Only a row whose top is already past the bottom is left out, so a last row that shows only in
  // part still gets its full rectangle.
  if (top >= measures_.viewportHeight) return {};
  return QRect(0, top, measures_.indicatorWidth, measures_.rowHeight);
}

QRect GridGeometry::CellRect(int row, int column) const {
  const int left = ColumnContentLeft(column);
  if (view_ == nullptr || left < 0) return {};
  const GridDataController& controller = view_->DataController();
  if (row < controller.TopRow() || row >= controller.RowCount()) return {};
  const int top = DataTop() + (row - controller.TopRow()) * measures_.rowHeight;
  if (top >= measures_.viewportHeight) return {};
  // The x value is not clipped, so a column that is scrolled sideways out of view can get a
  // negative x or an x past the viewport's width.
  return QRect(measures_.indicatorWidth + left - measures_.horizontalOffset, top,
               ColumnWidth(column), measures_.rowHeight);
}

int GridGeometry::RowAt(const QPoint& point) const {
  if (view_ == nullptr || point.y() < DataTop() || point.y() >= measures_.viewportHeight) {
    return -1;
  }
  const GridDataController& controller = view_->DataController();
  // Integer division picks the row that holds the point: y 95 with DataTop 40 and rowHeight 20
  // gives TopRow + 2.
  const int row = controller.TopRow() + (point.y() - DataTop()) / measures_.rowHeight;
  return row < controller.RowCount() ? row : -1;
}

int GridGeometry::ColumnAt(const QPoint& point) const {
  // A point over the indicator column belongs to no column.
  if (point.x() < measures_.indicatorWidth) return -1;
  // This turns the point into content coordinates: with indicator 20 and offset 100, x 50 becomes
  // 130.
  const int x = point.x() - measures_.indicatorWidth + measures_.horizontalOffset;
  int left = 0;
  for (const int column : HeaderColumns()) {
    const int width = ColumnWidth(column);
    // Zero-width columns are skipped, so a point is never matched to a column that shows no
    // pixels.
    if (width > 0 && x >= left && x < left + width) return column;
    left += width;
  }
  return -1;
}

}  // namespace rowdesk
