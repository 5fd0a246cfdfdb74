/*
 * Lays out and paints the group-by band, recomputing every rectangle on each call from the grid's
 * geometry, its view's grouped columns and the widget's font and palette. HeaderRect walks the
 * grouped columns left to right, adding each header's width and the gap. ColumnAt and Paint both
 * place headers through HeaderRect. ShownText and Hint share the elided hint text, which appears
 * only while nothing is grouped.
 */
#include "grid/widgets/group_by_box.h"

#include <QPainter>
#include <QWidget>

#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/text_fit.h"
#include "grid/widgets/grid_commands.h"
#include "grid/widgets/grid_look.h"
#include "grid/widgets/header_strip.h"

namespace rowdesk {

QRect GroupByBox::Rect() const {
  const GridGeometry geometry = commands_.Geometry();
  return QRect(0, 0, geometry.ViewportWidth(), geometry.GroupByBoxHeight());
}

QRect GroupByBox::HeaderRect(int column) const {
  const GridTableView* view = commands_.Geometry().View();
  const QRect box = Rect();
  if (view == nullptr || box.isEmpty()) return {};
  // Header height is the font height plus 8, centred in the band: a 40 px band with a 16 px font
  // gives height 24 and top (40 - 24) / 2 = 8.
  const int height = widget_.fontMetrics().height() + 8;
  const int top = box.top() + (box.height() - height) / 2;
  int left = box.left() + kMargin;
  // Each header starts after the margin plus the widths and gaps of every grouped header before
  // it: widths 60 and 80 put the second header at 8 + 60 + 12 = 80.
  for (const int grouped : view->GroupedColumns()) {
    const int width = HeaderWidth(grouped);
    if (grouped == column) return QRect(left, top, width, height);
    left += width + kGap;
  }
  return {};
}

int GroupByBox::HeaderWidth(int column) const {
  const GridTableView* view = commands_.Geometry().View();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr) return 0;
  const int text =
      widget_.fontMetrics().horizontalAdvance(QString::fromStdString(target->DisplayCaption()));
  // Caption width plus kGridCellPadding + 4 on each side, room for the sort mark and 4 more; the
  // room for the mark is kept whether or not the column is sorted.
  return text + 2 * (kGridCellPadding + 4) + kSortMarkWidth + 4;
}

int GroupByBox::ColumnAt(const QPoint& point) const {
  const GridTableView* view = commands_.Geometry().View();
  if (view == nullptr) return -1;
  for (const int grouped : view->GroupedColumns()) {
    if (HeaderRect(grouped).contains(point)) return grouped;
  }
  return -1;
}

QRect GroupByBox::textRect() const { return Rect().adjusted(10, 0, -10, 0); }

QString GroupByBox::ShownText() const {
  const GridTableView* view = commands_.Geometry().View();
  // Empty when there is no view, the band is hidden, or any column is grouped, since grouped
  // headers then fill the band.
  if (view == nullptr || Rect().isEmpty() || !view->GroupedColumns().empty()) return {};
  const QFontMetrics metrics = widget_.fontMetrics();
  return ElideAtWord(
      QString::fromUtf8(GridTableView::kGroupByBoxText),
      [&metrics](const QString& text) { return metrics.horizontalAdvance(text); },
      textRect().width());
}

QString GroupByBox::Hint() const {
  const QString shown = ShownText();
  const QString whole = QString::fromUtf8(GridTableView::kGroupByBoxText);
  // An empty shown text (band hidden or columns grouped) yields no hint either, just like a text
  // that fits whole.
  return !shown.isEmpty() && shown != whole ? whole : QString();
}

void GroupByBox::Paint(QPainter& painter, const GridTableView& view,
                       const HeaderStrip& headers) const {
  const QRect box = Rect();
  if (box.isEmpty()) return;
  const QPalette& palette = widget_.palette();
  painter.fillRect(box, palette.color(QPalette::Mid));
  const auto grouped = view.GroupedColumns();
  if (grouped.empty()) {
    painter.setPen(palette.color(QPalette::Light));
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
    return;
  }
  // The grouped headers in grouping order, each joined to the next.
  QRect previous;
  for (const int column : grouped) {
    const QRect rect = HeaderRect(column);
    if (!previous.isEmpty()) {
      painter.setPen(palette.color(QPalette::Dark));
      // Connector from the previous header's right edge to this one's left, at this header's
      // vertical centre; all box headers share top and height, so the line is level.
      painter.drawLine(previous.right() + 1, rect.center().y(), rect.left() - 1, rect.center().y());
    }
    painter.fillRect(rect, palette.color(QPalette::Button));
    painter.setPen(HeaderLineColor());
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    // False: headers in the box never show a filter button.
    headers.PaintHeaderCell(painter, view, column, rect, false);
    previous = rect;
  }
}

}  // namespace rowdesk
