#include "grid/widgets/header_press_tracker.h"

#include <QApplication>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <vector>

#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/cell_editor_host.h"
#include "grid/widgets/grid.h"
#include "grid/widgets/group_by_box.h"
#include "grid/widgets/header_strip.h"

namespace rowdesk {

void HeaderPressTracker::Reset() {
  press_ = Followed{};
  dropTarget_ = DropTarget{};
}

bool HeaderPressTracker::Press(const QPoint& point, Qt::KeyboardModifiers modifiers) {
  // The group-by box and the header row: what happens is decided when the
  // button is released (a click) or the mouse moves (a drag, a size).
  const bool inBox = grid_.GroupByBoxRect().contains(point);
  if (!inBox && !grid_.headerStrip_->Contains(point)) return false;
  Followed press;
  press.origin = press.at = point;
  press.modifiers = modifiers;
  if (inBox) {
    press.column = grid_.groupByBox_->ColumnAt(point);
    press.kind = press.column >= 0 ? PressKind::BoxHeader : PressKind::None;
  } else if (const int sized = grid_.headerStrip_->SizingColumnAt(point); sized >= 0) {
    press.kind = PressKind::Sizing;
    press.column = sized;
    press.startWidth = grid_.ColumnWidth(sized);
  } else if (const int column = grid_.ColumnAt(point); column >= 0) {
    press.column = column;
    press.kind = grid_.FilterButtonRect(column).contains(point) ? PressKind::FilterButton
                                                                : PressKind::Header;
  }
  press_ = press;
  return true;
}

void HeaderPressTracker::Move(GridTableView& view, const QPoint& point) {
  press_.at = point;
  if (press_.kind == PressKind::Sizing) {
    // Sizes live; the view keeps the width at or above MinWidth.
    const int width = press_.startWidth + (point.x() - press_.origin.x());
    if (width != grid_.ColumnWidth(press_.column)) {
      view.SetColumnWidth(press_.column, width);
      grid_.updateScrollBars();
      grid_.editorHost_->Place();
      grid_.viewport()->update();
    }
    return;
  }
  if (press_.kind != PressKind::Header && press_.kind != PressKind::BoxHeader) return;
  if (!press_.dragging) {
    if ((point - press_.origin).manhattanLength() < QApplication::startDragDistance()) return;
    const GridColumn* column = view.Column(press_.column);
    const bool movable =
        column != nullptr && (column->Options().moving || column->Options().grouping ||
                              press_.kind == PressKind::BoxHeader);
    if (!movable) return;
    press_.dragging = true;
    grid_.viewport()->setCursor(Qt::ClosedHandCursor);
  }
  dropTarget_ = dropTargetAt(point);
  grid_.viewport()->update();
}

void HeaderPressTracker::Release(const QPoint& point) {
  const Followed press = press_;
  const DropTarget target = press.dragging ? dropTargetAt(point) : DropTarget{};
  press_ = Followed{};
  dropTarget_ = DropTarget{};
  grid_.viewport()->unsetCursor();
  grid_.viewport()->update();
  switch (press.kind) {
    case PressKind::Header:
      if (press.dragging) {
        dropHeader(target, press.column, false);
      } else if (grid_.headerStrip_->Contains(point) && grid_.ColumnAt(point) == press.column &&
                 !grid_.FilterButtonRect(press.column).contains(point) &&
                 grid_.headerStrip_->SizingColumnAt(point) < 0) {
        headerClicked(press.column, press.modifiers, false);
      }
      break;
    case PressKind::BoxHeader:
      if (press.dragging) {
        dropHeader(target, press.column, true);
      } else if (grid_.groupByBox_->ColumnAt(point) == press.column) {
        headerClicked(press.column, press.modifiers, true);
      }
      break;
    case PressKind::FilterButton:
      if (grid_.FilterButtonRect(press.column).contains(point)) grid_.ShowFilterPopup(press.column);
      break;
    case PressKind::Sizing:
    case PressKind::None:
      break;
  }
}

void HeaderPressTracker::Cancel(GridTableView& view) {
  if (press_.kind == PressKind::Sizing && grid_.ColumnWidth(press_.column) != press_.startWidth) {
    view.SetColumnWidth(press_.column, press_.startWidth);
    grid_.updateScrollBars();
    grid_.editorHost_->Place();
  }
  press_ = Followed{};
  dropTarget_ = DropTarget{};
  grid_.viewport()->unsetCursor();
  grid_.viewport()->update();
}

HeaderPressTracker::DropTarget HeaderPressTracker::dropTargetAt(const QPoint& point) const {
  const GridTableView* view = grid_.ActiveView();
  const int column = press_.column;
  const GridColumn* dragged = view != nullptr ? view->Column(column) : nullptr;
  DropTarget target;
  if (dragged == nullptr) return target;
  const bool fromBox = press_.kind == PressKind::BoxHeader;
  if (grid_.GroupByBoxRect().contains(point)) {
    if (!dragged->Options().grouping) return target;
    // The grouping position: after every other grouped header whose middle
    // lies left of the point.
    target.kind = DropKind::GroupByBox;
    target.position = 0;
    target.markX = grid_.GroupByBoxRect().left() + GroupByBox::kMargin / 2;
    for (const int grouped : view->GroupedColumns()) {
      if (grouped == column) continue;
      const QRect rect = grid_.GroupByBoxHeaderRect(grouped);
      if (rect.center().x() < point.x()) {
        ++target.position;
        target.markX = rect.right() + GroupByBox::kGap / 2;
      } else {
        target.markX = rect.left() - GroupByBox::kGap / 2;
        break;
      }
    }
    return target;
  }
  if (grid_.headerStrip_->Contains(point)) {
    if (!fromBox && !dragged->Options().moving) return target;
    // Before the first header whose middle lies right of the point.
    target.kind = DropKind::HeaderRow;
    target.position = -1;
    const std::vector<int> shown = grid_.headerColumns();
    target.markX =
        shown.empty() ? grid_.IndicatorWidth() : grid_.HeaderRect(shown.back()).right() + 1;
    for (const int header : shown) {
      const QRect rect = grid_.HeaderRect(header);
      if (rect.center().x() > point.x()) {
        target.position = header;
        target.markX = rect.left();
        break;
      }
    }
    return target;
  }
  target.kind = DropKind::Outside;
  return target;
}

void HeaderPressTracker::dropHeader(const DropTarget& target, int column, bool fromBox) {
  GridTableView* view = grid_.shownView();
  if (view == nullptr || view->Column(column) == nullptr) return;
  switch (target.kind) {
    case DropKind::GroupByBox: {
      if (fromBox) {
        const auto grouped = view->GroupedColumns();
        const auto at = std::find(grouped.begin(), grouped.end(), column);
        if (at != grouped.end() && at - grouped.begin() == target.position) return;
      }
      grid_.arrange([&](GridTableView& v) { v.GroupByColumn(column, target.position); });
      break;
    }
    case DropKind::HeaderRow: {
      // Columns are known by their objects across the change: indexes move.
      GridColumn* moved = view->Column(column);
      GridColumn* before = target.position >= 0 ? view->Column(target.position) : nullptr;
      if (before == moved) {
        if (!fromBox) return;  // dropped where it stands
        before = nullptr;
      }
      grid_.arrange([&](GridTableView& v) {
        if (fromBox) v.Ungroup(v.IndexOfColumn(moved));
        const int from = v.IndexOfColumn(moved);
        const int anchor = before != nullptr ? v.IndexOfColumn(before) : -1;
        if (from >= 0 && (anchor >= 0 || before == nullptr)) moveColumnBefore(from, anchor);
      });
      break;
    }
    case DropKind::Outside:
      // A header dragged out of the header row stays (columns are not hidden
      // by dragging); one dragged out of the group-by box ends its grouping.
      if (fromBox) grid_.arrange([&](GridTableView& v) { v.Ungroup(column); });
      break;
    case DropKind::None:
      break;
  }
}

void HeaderPressTracker::moveColumnBefore(int from, int before) {
  GridTableView* view = grid_.shownView();
  if (view == nullptr) return;
  int to = 0;
  if (before >= 0) {
    to = from < before ? before - 1 : before;
  } else {
    // After the last column of the header row.
    const std::vector<int> shown = grid_.headerColumns();
    const int last = shown.empty() ? view->ColumnCount() - 1 : shown.back();
    to = from <= last ? last : last + 1;
  }
  to = std::clamp(to, 0, view->ColumnCount() - 1);
  if (to != from) view->MoveColumn(from, to);
}

void HeaderPressTracker::headerClicked(int column, Qt::KeyboardModifiers modifiers,
                                       bool inGroupByBox) {
  GridTableView* view = grid_.shownView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr || !target->Options().sorting) return;
  GridTableView::SortClick click = GridTableView::SortClick::Plain;
  if (!inGroupByBox) {
    if (modifiers.testFlag(Qt::ControlModifier)) {
      click = GridTableView::SortClick::Ctrl;
    } else if (modifiers.testFlag(Qt::ShiftModifier)) {
      click = GridTableView::SortClick::Shift;
    }
  }
  grid_.arrange([&](GridTableView& v) { v.HeaderClicked(column, click); });
}

void HeaderPressTracker::PaintDrag(QPainter& painter, const GridTableView& view) const {
  if (!press_.dragging) return;
  const GridColumn* dragged = view.Column(press_.column);
  if (dragged == nullptr) return;
  // The insertion mark: two arrows pointing at the place of the drop.
  if (dropTarget_.kind == DropKind::HeaderRow || dropTarget_.kind == DropKind::GroupByBox) {
    const QRect band =
        dropTarget_.kind == DropKind::HeaderRow
            ? QRect(0, grid_.GroupByBoxHeight(), grid_.viewport()->width(), grid_.HeaderHeight())
            : grid_.GroupByBoxRect().adjusted(0, 4, 0, -4);
    const int x = dropTarget_.markX;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xD0, 0x20, 0x20));
    QPolygon down;
    down << QPoint(x - 4, band.top() - 1) << QPoint(x + 4, band.top() - 1)
         << QPoint(x, band.top() + 4);
    QPolygon up;
    up << QPoint(x - 4, band.bottom() + 1) << QPoint(x + 4, band.bottom() + 1)
       << QPoint(x, band.bottom() - 4);
    painter.drawPolygon(down);
    painter.drawPolygon(up);
    painter.fillRect(QRect(x - 1, band.top(), 2, band.height()), QColor(0xD0, 0x20, 0x20));
    painter.restore();
  }
  // The dragged header follows the mouse.
  const int width = press_.kind == PressKind::BoxHeader
                        ? grid_.groupByBox_->HeaderWidth(press_.column)
                        : std::max(grid_.ColumnWidth(press_.column), 1);
  const int height = std::max(grid_.HeaderHeight(), grid_.fontMetrics().height() + 8);
  const QRect floating(press_.at.x() - width / 2, press_.at.y() - height / 2, width, height);
  painter.save();
  painter.setOpacity(0.8);
  painter.fillRect(floating, grid_.palette().color(QPalette::Button));
  painter.setPen(grid_.palette().color(QPalette::Dark));
  painter.drawRect(floating.adjusted(0, 0, -1, -1));
  grid_.headerStrip_->PaintHeaderCell(painter, view, press_.column, floating, false);
  painter.restore();
}

}  // namespace rowdesk
