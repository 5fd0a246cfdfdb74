/*
 * Follows one press through Press, Move and Release (or Cancel), keeping it in press_, while
 * dropTarget_ holds where a drag currently points so PaintDrag can draw it. Press sorts the point
 * into a box header, a sizing edge, a filter button or a row header. Move either resizes live or,
 * once past the platform drag distance, turns a header press into a drag. Release clears the state
 * first, then carries out the click, drop or filter popup from a copy. Column changes go through
 * commands_.Arrange, and dropHeader tracks columns by object so index shifts inside that change do
 * not misplace the move.
 */
#include "grid/widgets/header_press_tracker.h"

#include <QApplication>
#include <QPainter>
#include <QPolygon>
#include <QWidget>
#include <algorithm>
#include <cassert>
#include <vector>

#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid_commands.h"
#include "grid/widgets/group_by_box.h"
#include "grid/widgets/header_strip.h"

namespace rowdesk {

void HeaderPressTracker::checkPress() const {
  // A drag only ever starts from a header or box header press, and only with a real column.
  assert(!press_.dragging || press_.kind == PressKind::Header ||
         press_.kind == PressKind::BoxHeader);
  assert(!press_.dragging || press_.column >= 0);
}

void HeaderPressTracker::Reset() {
  press_ = Followed{};
  dropTarget_ = DropTarget{};
}

bool HeaderPressTracker::Press(const QPoint& point, Qt::KeyboardModifiers modifiers) {
  // The group-by box and the header row: what happens is decided when the
  // button is released (a click) or the mouse moves (a drag, a size).
  const bool inBox = box_.Rect().contains(point);
  // Returns without touching press_, so a press already followed stays as it was.
  if (!inBox && !headers_.Contains(point)) return false;
  Followed press;
  press.origin = press.at = point;
  press.modifiers = modifiers;
  if (inBox) {
    press.column = box_.ColumnAt(point);
    // A point in the box but on no header still returns true, yet leaves kind None, so Active() is
    // false and Move and Release ignore it.
    press.kind = press.column >= 0 ? PressKind::BoxHeader : PressKind::None;
  } else if (const int sized = headers_.SizingColumnAt(point); sized >= 0) {
    press.kind = PressKind::Sizing;
    press.column = sized;
    // Kept so Move measures from the original width and Cancel can restore it.
    press.startWidth = commands_.Geometry().ColumnWidth(sized);
  } else if (const int column = commands_.Geometry().ColumnAt(point); column >= 0) {
    press.column = column;
    press.kind = headers_.FilterButtonRect(column).contains(point) ? PressKind::FilterButton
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
    // Skips the relayout and repaint when a move leaves the width unchanged.
    if (width != commands_.Geometry().ColumnWidth(press_.column)) {
      view.SetColumnWidth(press_.column, width);
      commands_.UpdateScrollBars();
      commands_.PlaceEditor();
      commands_.Repaint();
    }
    return;
  }
  if (press_.kind != PressKind::Header && press_.kind != PressKind::BoxHeader) return;
  if (!press_.dragging) {
    // Below the drag distance the press stays a possible click: with a distance of 10, moving 6
    // right and 3 down (9) does not drag.
    if ((point - press_.origin).manhattanLength() < QApplication::startDragDistance()) return;
    const GridColumn* column = view.Column(press_.column);
    // A box header may always be dragged, being ungrouped or regrouped by it; a row header needs
    // moving or grouping allowed.
    const bool movable =
        column != nullptr && (column->Options().moving || column->Options().grouping ||
                              press_.kind == PressKind::BoxHeader);
    // An unmovable header stays undragged, so releasing it over the same header still counts as a
    // click.
    if (!movable) return;
    press_.dragging = true;
    checkPress();
    viewport_.setCursor(Qt::ClosedHandCursor);
  }
  dropTarget_ = dropTargetAt(point);
  commands_.Repaint();
}

void HeaderPressTracker::Release(const QPoint& point) {
  checkPress();
  // Copied before press_ is cleared so the click or drop below still sees it; state is reset first
  // so the repaint shows no drag.
  const Followed press = press_;
  // The target is recomputed at the release point rather than taken from the last move.
  const DropTarget target = press.dragging ? dropTargetAt(point) : DropTarget{};
  press_ = Followed{};
  dropTarget_ = DropTarget{};
  viewport_.unsetCursor();
  commands_.Repaint();
  switch (press.kind) {
    case PressKind::Header:
      if (press.dragging) {
        dropHeader(target, press.column, false);
      } else if (headers_.Contains(point) && commands_.Geometry().ColumnAt(point) == press.column &&
                 !headers_.FilterButtonRect(press.column).contains(point) &&
                 headers_.SizingColumnAt(point) < 0) {
        headerClicked(press.column, press.modifiers, false);
      }
      break;
    case PressKind::BoxHeader:
      if (press.dragging) {
        dropHeader(target, press.column, true);
      } else if (box_.ColumnAt(point) == press.column) {
        headerClicked(press.column, press.modifiers, true);
      }
      break;
    case PressKind::FilterButton:
      if (headers_.FilterButtonRect(press.column).contains(point)) {
        commands_.ShowFilterPopup(press.column);
      }
      break;
    // A size was already applied live by Move, so release has nothing left to do.
    case PressKind::Sizing:
    case PressKind::None:
      break;
  }
}

void HeaderPressTracker::Cancel(GridTableView& view) {
  // The width is put back only if it changed, so a press that never moved causes no relayout.
  if (press_.kind == PressKind::Sizing &&
      commands_.Geometry().ColumnWidth(press_.column) != press_.startWidth) {
    view.SetColumnWidth(press_.column, press_.startWidth);
    commands_.UpdateScrollBars();
    commands_.PlaceEditor();
  }
  press_ = Followed{};
  dropTarget_ = DropTarget{};
  viewport_.unsetCursor();
  commands_.Repaint();
}

HeaderPressTracker::DropTarget HeaderPressTracker::dropTargetAt(const QPoint& point) const {
  const GridGeometry geometry = commands_.Geometry();
  const GridTableView* view = geometry.View();
  const int column = press_.column;
  const GridColumn* dragged = view != nullptr ? view->Column(column) : nullptr;
  DropTarget target;
  if (dragged == nullptr) return target;
  const bool fromBox = press_.kind == PressKind::BoxHeader;
  // The box is tested first; the header row starts below GroupByBoxHeight, so the two never
  // overlap.
  if (box_.Rect().contains(point)) {
    if (!dragged->Options().grouping) return target;
    // The grouping position: after every other grouped header whose middle
    // lies left of the point.
    target.kind = DropKind::GroupByBox;
    target.position = 0;
    target.markX = box_.Rect().left() + GroupByBox::kMargin / 2;
    for (const int grouped : view->GroupedColumns()) {
      // The dragged column is skipped so it does not count toward its own position.
      if (grouped == column) continue;
      const QRect rect = box_.HeaderRect(grouped);
      if (rect.center().x() < point.x()) {
        ++target.position;
        // The mark sits in the middle of the gap: with grouped A (centre 40) and B (centre 120), a
        // point at x 90 counts A (position 1) and stops at B, marking B.left() - 6.
        target.markX = rect.right() + GroupByBox::kGap / 2;
      } else {
        target.markX = rect.left() - GroupByBox::kGap / 2;
        break;
      }
    }
    return target;
  }
  if (headers_.Contains(point)) {
    // A box header may always be dropped into the row, which ungroups it; a row header must allow
    // moving.
    if (!fromBox && !dragged->Options().moving) return target;
    // Before the first header whose middle lies right of the point.
    target.kind = DropKind::HeaderRow;
    target.position = -1;
    const std::vector<int> shown = geometry.HeaderColumns();
    // By default the drop goes to the end: the mark sits after the last shown header, or at the
    // indicator's edge when none is shown.
    target.markX =
        shown.empty() ? geometry.IndicatorWidth() : headers_.HeaderRect(shown.back()).right() + 1;
    for (const int header : shown) {
      const QRect rect = headers_.HeaderRect(header);
      if (rect.center().x() > point.x()) {
        target.position = header;
        target.markX = rect.left();
        break;
      }
    }
    return target;
  }
  // Anywhere else a drag counts as Outside, which ungroups a box header on drop.
  target.kind = DropKind::Outside;
  return target;
}

void HeaderPressTracker::dropHeader(const DropTarget& target, int column, bool fromBox) {
  GridTableView* view = commands_.CurrentView();
  if (view == nullptr || view->Column(column) == nullptr) return;
  switch (target.kind) {
    case DropKind::GroupByBox: {
      if (fromBox) {
        const auto grouped = view->GroupedColumns();
        const auto at = std::find(grouped.begin(), grouped.end(), column);
        // A box header dropped at its own grouping position leaves the grouping as it is.
        if (at != grouped.end() && at - grouped.begin() == target.position) return;
      }
      commands_.Arrange([&](GridTableView& v) { v.GroupByColumn(column, target.position); });
      break;
    }
    case DropKind::HeaderRow: {
      // Columns are known by their objects across the change: indexes move.
      GridColumn* moved = view->Column(column);
      GridColumn* before = target.position >= 0 ? view->Column(target.position) : nullptr;
      if (before == moved) {
        if (!fromBox) return;  // dropped where it stands
        // A drop onto the dragged column's own place is ignored for a row header; a box header is
        // instead moved to the end of the row.
        before = nullptr;
      }
      commands_.Arrange([&](GridTableView& v) {
        if (fromBox) v.Ungroup(v.IndexOfColumn(moved));
        // Indexes are re-read inside the change, after any Ungroup, from the saved column objects.
        const int from = v.IndexOfColumn(moved);
        const int anchor = before != nullptr ? v.IndexOfColumn(before) : -1;
        // The move is made only when the column is found and either the anchor is found or the end
        // was asked for.
        if (from >= 0 && (anchor >= 0 || before == nullptr)) moveColumnBefore(from, anchor);
      });
      break;
    }
    case DropKind::Outside:
      // A header dragged out of the header row stays (columns are not hidden
      // by dragging); one dragged out of the group-by box ends its grouping.
      if (fromBox) commands_.Arrange([&](GridTableView& v) { v.Ungroup(column); });
      break;
    case DropKind::None:
      break;
  }
}

void HeaderPressTracker::moveColumnBefore(int from, int before) {
  GridTableView* view = commands_.CurrentView();
  if (view == nullptr) return;
  int to = 0;
  if (before >= 0) {
    // Accounts for removal shifting later indexes: from 2 before 5 gives 4; from 5 before 2 gives
    // 2.
    to = from < before ? before - 1 : before;
  } else {
    // After the last column of the header row.
    const std::vector<int> shown = commands_.Geometry().HeaderColumns();
    const int last = shown.empty() ? view->ColumnCount() - 1 : shown.back();
    // After the last header column: with last 6, from 3 gives 6 and from 8 gives 7.
    to = from <= last ? last : last + 1;
  }
  to = std::clamp(to, 0, view->ColumnCount() - 1);
  if (to != from) view->MoveColumn(from, to);
}

void HeaderPressTracker::headerClicked(int column, Qt::KeyboardModifiers modifiers,
                                       bool inGroupByBox) {
  GridTableView* view = commands_.CurrentView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  // Clicks on a column that may not be sorted are dropped.
  if (target == nullptr || !target->Options().sorting) return;
  GridTableView::SortClick click = GridTableView::SortClick::Plain;
  // Box clicks ignore modifiers and always sort plainly.
  if (!inGroupByBox) {
    if (modifiers.testFlag(Qt::ControlModifier)) {
      click = GridTableView::SortClick::Ctrl;
    } else if (modifiers.testFlag(Qt::ShiftModifier)) {
      click = GridTableView::SortClick::Shift;
    }
  }
  commands_.Arrange([&](GridTableView& v) { v.HeaderClicked(column, click); });
}

void HeaderPressTracker::PaintDrag(QPainter& painter, const GridTableView& view) const {
  checkPress();
  if (!press_.dragging) return;
  const GridColumn* dragged = view.Column(press_.column);
  if (dragged == nullptr) return;
  // The insertion mark: two arrows pointing at the place of the drop.
  const GridGeometry geometry = commands_.Geometry();
  // The mark is drawn only over the header row or the box; an Outside or empty target shows just
  // the floating header.
  if (dropTarget_.kind == DropKind::HeaderRow || dropTarget_.kind == DropKind::GroupByBox) {
    const QRect band = dropTarget_.kind == DropKind::HeaderRow
                           ? QRect(0, geometry.GroupByBoxHeight(), geometry.ViewportWidth(),
                                   geometry.HeaderHeight())
                           : box_.Rect().adjusted(0, 4, 0, -4);
    const int x = dropTarget_.markX;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xD0, 0x20, 0x20));
    QPolygon down;
    // Two triangles at the band's edges point inward, joined by a 2 px bar across the band.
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
                        ? box_.HeaderWidth(press_.column)
                        : std::max(geometry.ColumnWidth(press_.column), 1);
  // Never shorter than a box header, which is the font height plus 8.
  const int height = std::max(geometry.HeaderHeight(), widget_.fontMetrics().height() + 8);
  // Centred on the mouse.
  const QRect floating(press_.at.x() - width / 2, press_.at.y() - height / 2, width, height);
  painter.save();
  painter.setOpacity(0.8);
  painter.fillRect(floating, widget_.palette().color(QPalette::Button));
  painter.setPen(widget_.palette().color(QPalette::Dark));
  painter.drawRect(floating.adjusted(0, 0, -1, -1));
  // The floating header shows no filter button.
  headers_.PaintHeaderCell(painter, view, press_.column, floating, false);
  painter.restore();
}

}  // namespace rowdesk
