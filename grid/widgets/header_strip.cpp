/*
 * Computes header row rectangles from the grid geometry on demand: a header sits at its column's
 * content left, shifted right by the indicator width and left by the horizontal scroll offset, in
 * the row just below the group-by box. FilterButtonRect and SizingColumnAt are built on
 * HeaderRect. PaintHeaderCell lays a face out from the right: filter button, sort mark, then the
 * caption in the room left. CaptionFittingWidth adds up the same pieces with the same sizes and
 * gaps. The private painters draw the sort triangle and the filter funnel in the widget's palette.
 */
#include "grid/widgets/header_strip.h"

#include <QPainter>
#include <QPolygon>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "grid/filter_condition.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid_commands.h"
#include "grid/widgets/grid_look.h"

namespace rowdesk {

namespace {

constexpr int kFilterButtonMargin = kHeaderSizingEdge + 2;  // keeps the button off the sizing edge

}  // namespace

QRect HeaderStrip::HeaderRect(int column) const {
  const GridGeometry geometry = commands_.Geometry();
  const int left = geometry.ColumnContentLeft(column);
  // A negative content left means the column has no header; a zero height means there is no header
  // row.
  if (left < 0 || geometry.HeaderHeight() == 0) return {};
  // With indicator 20, content left 150 and a 40 px scroll, the header starts at x 130.
  return QRect(geometry.IndicatorWidth() + left - geometry.HorizontalOffset(),
               geometry.GroupByBoxHeight(), geometry.ColumnWidth(column), geometry.HeaderHeight());
}

QRect HeaderStrip::FilterButtonRect(int column) const {
  const GridTableView* view = commands_.Geometry().View();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  const QRect header = HeaderRect(column);
  if (target == nullptr || header.isEmpty() || !target->Options().filtering) return {};
  // Button size is the header height less 8, held to 8..14: a 20 px header gives 12, a 30 px one
  // 14, a 14 px one 8.
  const int size = std::clamp(header.height() - 8, 8, 14);
  // Too narrow a header shows no button.
  if (header.width() < size + kFilterButtonMargin + 4) return {};
  // The button's right edge stays kFilterButtonMargin inside the header's right edge, clear of the
  // sizing edge.
  return QRect(header.right() - kFilterButtonMargin - size + 1,
               header.top() + (header.height() - size) / 2, size, size);
}

int HeaderStrip::CaptionFittingWidth(const GridTableView& view, int column) const {
  const GridColumn* target = view.Column(column);
  if (target == nullptr) return 0;
  // From the left: padding, the caption, then what PaintHeaderCell keeps
  // right of it.
  int width = kGridCellPadding + 1;
  if (target->Options().showCaption) {
    width +=
        widget_.fontMetrics().horizontalAdvance(QString::fromStdString(target->DisplayCaption()));
  }
  // The sort mark plus the 2 px gap PaintHeaderCell leaves before it.
  if (target->SortOrder() != SortOrder::soNone) width += 2 + kSortMarkWidth;
  const int headerHeight = commands_.Geometry().HeaderHeight();
  // Without a header row FilterButtonRect is empty, so no button space is counted; the right
  // padding is counted instead.
  if (target->Options().filtering && headerHeight > 0) {
    width += 2 + std::clamp(headerHeight - 8, 8, 14) + kFilterButtonMargin;
  } else {
    width += kGridCellPadding + 1;
  }
  return width;
}

bool HeaderStrip::Contains(const QPoint& point) const {
  const GridGeometry geometry = commands_.Geometry();
  const int top = geometry.GroupByBoxHeight();
  // The row is the half-open band [top, top + height); points over the indicator column are
  // excluded.
  return geometry.HeaderHeight() > 0 && point.y() >= top &&
         point.y() < top + geometry.HeaderHeight() && point.x() >= geometry.IndicatorWidth();
}

int HeaderStrip::SizingColumnAt(const QPoint& point) const {
  const GridGeometry geometry = commands_.Geometry();
  const GridTableView* view = geometry.View();
  if (view == nullptr || !Contains(point)) return -1;
  int found = -1;
  // Starting one past the edge tolerance means only distances up to kHeaderSizingEdge match; on a
  // tie the strict comparison keeps the earlier column.
  int nearest = kHeaderSizingEdge + 1;
  for (const int column : geometry.HeaderColumns()) {
    const QRect header = HeaderRect(column);
    // left + width is one past the header's right pixel, where this header meets the next.
    const int distance = std::abs(point.x() - (header.left() + header.width()));
    if (distance < nearest && view->Column(column)->Options().horzSizing) {
      nearest = distance;
      found = column;
    }
  }
  return found;
}

void HeaderStrip::Paint(QPainter& painter, const GridTableView& view, int hollowColumn) const {
  const GridGeometry geometry = commands_.Geometry();
  const int height = geometry.HeaderHeight();
  if (height == 0) return;
  const int top = geometry.GroupByBoxHeight();
  const int indicatorWidth = geometry.IndicatorWidth();
  const int viewportWidth = geometry.ViewportWidth();
  const QColor face = widget_.palette().color(QPalette::Button);
  // Fills the full width, indicator included, before any header is framed.
  painter.fillRect(QRect(0, top, viewportWidth, height), face);

  // Frames draw only the right and bottom edges; each header's left edge is its neighbour's right.
  auto drawFrame = [&](const QRect& rect) {
    painter.setPen(HeaderLineColor());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  };
  if (indicatorWidth > 0) drawFrame(QRect(0, top, indicatorWidth, height));

  painter.save();
  // The clip starts after the indicator, so headers scrolled left never draw over it.
  painter.setClipRect(QRect(indicatorWidth, top, viewportWidth, height));
  for (const int column : geometry.HeaderColumns()) {
    const QRect rect = HeaderRect(column);
    // Headers scrolled fully out of view are skipped.
    if (rect.isEmpty() || rect.right() < indicatorWidth || rect.left() >= viewportWidth) {
      continue;
    }
    if (column == hollowColumn) {
      // The dragged header leaves a hollow where it stands.
      painter.fillRect(rect, widget_.palette().color(QPalette::Mid));
    }
    drawFrame(rect);
    PaintHeaderCell(painter, view, column, rect, true);
  }
  painter.restore();
}

void HeaderStrip::PaintHeaderCell(QPainter& painter, const GridTableView& view, int column,
                                  const QRect& rect, bool withFilterButton) const {
  const GridColumn* target = view.Column(column);
  if (target == nullptr) return;
  // right is the running right limit of the free space, moved left past each element placed.
  int right = rect.right() - kGridCellPadding - 1;
  if (withFilterButton) {
    const QRect button = FilterButtonRect(column);
    if (!button.isEmpty()) {
      paintFilterButton(painter, button, view.Filter().RefersTo(column));
      right = button.left() - 2;
    }
  }
  if (target->SortOrder() != SortOrder::soNone) {
    const QRect mark(right - kSortMarkWidth + 1, rect.top(), kSortMarkWidth, rect.height());
    // The sort mark is drawn only if it stays right of the left padding; otherwise the caption
    // keeps that room.
    if (mark.left() > rect.left() + kGridCellPadding) {
      paintSortMark(painter, mark, target->SortOrder());
      right = mark.left() - 2;
    }
  }
  if (target->Options().showCaption) {
    painter.setPen(widget_.palette().color(QPalette::ButtonText));
    const QRect text(rect.left() + kGridCellPadding + 1, rect.top(),
                     std::max(0, right - rect.left() - kGridCellPadding), rect.height());
    painter.drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        widget_.fontMetrics().elidedText(QString::fromStdString(target->DisplayCaption()),
                                         Qt::ElideRight, text.width()));
  }
}

void HeaderStrip::paintSortMark(QPainter& painter, const QRect& rect, SortOrder order) const {
  // A small triangle: point up for ascending, down for descending.
  const QPoint center = rect.center();
  QPolygon mark;
  if (order == SortOrder::soAscending) {
    // Ascending: base 2 px below centre, apex 3 px above; descending mirrors it.
    mark << QPoint(center.x() - 4, center.y() + 2) << QPoint(center.x() + 4, center.y() + 2)
         << QPoint(center.x(), center.y() - 3);
  } else {
    mark << QPoint(center.x() - 4, center.y() - 2) << QPoint(center.x() + 4, center.y() - 2)
         << QPoint(center.x(), center.y() + 3);
  }
  painter.save();
  painter.setPen(widget_.palette().color(QPalette::ButtonText));
  painter.setBrush(widget_.palette().color(QPalette::ButtonText));
  painter.drawPolygon(mark);
  painter.restore();
}

void HeaderStrip::paintFilterButton(QPainter& painter, const QRect& rect, bool active) const {
  // A funnel; filled in the highlight colour while the column is filtered.
  const QPalette& palette = widget_.palette();
  painter.save();
  // Antialiasing is turned off so the small funnel keeps sharp pixel edges.
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor ink = active ? palette.color(QPalette::Highlight) : palette.color(QPalette::Dark);
  // An active funnel sits on a Base background and is filled; an inactive one is only outlined.
  if (active) painter.fillRect(rect, palette.color(QPalette::Base));
  painter.setPen(ink);
  painter.setBrush(active ? QBrush(ink) : QBrush(Qt::NoBrush));
  const int w = rect.width();
  const int h = rect.height();
  QPolygon funnel;
  // The funnel's top edge lies 2 px below the top; it narrows to a 2 px wide stem running from
  // mid-height to the bottom.
  funnel << QPoint(rect.left() + 1, rect.top() + 2) << QPoint(rect.right() - 1, rect.top() + 2)
         << QPoint(rect.left() + w / 2 + 1, rect.top() + h / 2)
         << QPoint(rect.left() + w / 2 + 1, rect.bottom() - 1)
         << QPoint(rect.left() + w / 2 - 1, rect.bottom() - 2)
         << QPoint(rect.left() + w / 2 - 1, rect.top() + h / 2);
  painter.drawPolygon(funnel);
  painter.restore();
}

}  // namespace rowdesk
