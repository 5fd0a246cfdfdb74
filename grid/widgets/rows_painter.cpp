/*
 * Paints the data area of the grid's rows and places the group rows' expand buttons. Paint takes
 * one GridGeometry from the commands and covers the rows from TopRow that fit in the area. It
 * draws the indicator column first, then, under a clip, the group rows across the width, and then
 * the cells column by column. The cells skip group rows, columns out of view and the cell the open
 * editor covers. groupButtonRect serves both paintGroupRow's drawing and, through GroupButtonRect,
 * RowsInput's hit test, so the button is hit where it is drawn.
 */
#include "grid/widgets/rows_painter.h"

#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/text_fit.h"
#include "grid/widgets/grid_commands.h"
#include "grid/widgets/grid_look.h"

namespace rowdesk {

QRect RowsPainter::GroupButtonRect(int row) const {
  // The public form reads the geometry afresh; the private form takes the geometry Paint already
  // holds.
  return groupButtonRect(commands_.Geometry(), row);
}

QRect RowsPainter::groupButtonRect(const GridGeometry& geometry, int row) const {
  const GridTableView* view = geometry.View();
  if (view == nullptr) return {};
  const GridDataController& controller = view->DataController();
  // An empty rectangle is returned for a row out of range, a row that is not a group, or a row
  // above TopRow or below the viewport, so a press there misses the button.
  if (row < 0 || row >= controller.RowCount() ||
      controller.KindOfRow(row) != GridDataController::RowKind::Group) {
    return {};
  }
  if (row < controller.TopRow()) return {};
  // For example, DataTop 0, RowHeight 20, TopRow 10 and row 13 give top = 60.
  const int top = geometry.DataTop() + (row - controller.TopRow()) * geometry.RowHeight();
  if (top >= geometry.ViewportHeight()) return {};
  const int size = 9;
  // The button moves with the horizontal scroll, and one kGroupRowIndent is added per group level,
  // a negative level counting as 0. Then it sits 4 pixels further right.
  const int x = geometry.IndicatorWidth() - geometry.HorizontalOffset() +
                std::max(controller.GroupLevelOfRow(row), 0) * kGroupRowIndent + 4;
  // Centred in the row: RowHeight 20 puts the 9-pixel box 5 pixels down, since (20 - 9) / 2 is 5
  // in integers.
  return QRect(x, top + (geometry.RowHeight() - size) / 2, size, size);
}

QString RowsPainter::GroupRowText(int row) const {
  const GridTableView* view = commands_.Geometry().View();
  if (view == nullptr) return {};
  const GridDataController& controller = view->DataController();
  if (row < 0 || row >= controller.RowCount() ||
      controller.KindOfRow(row) != GridDataController::RowKind::Group) {
    return {};
  }
  const GridColumn* target = view->Column(controller.GroupColumnOfRow(row));
  const QString valueText = view->GroupValueText(row);
  const int count = controller.GroupRecordCountOfRow(row);
  // Without a column for the group, the caption is empty.
  const QString caption =
      target != nullptr ? QString::fromStdString(target->DisplayCaption()) : QString();
  // For example, caption "City", value "Oslo" and count 1 give "City : Oslo (1 record)".
  // paintGroupRow counts on the three characters of " : " to find the value.
  return QStringLiteral("%1 : %2 (%3 %4)")
      .arg(caption, valueText, QString::number(count),
           count == 1 ? QStringLiteral("record") : QStringLiteral("records"));
}

void RowsPainter::Paint(QPainter& painter, const GridTableView& view) const {
  const GridDataController& controller = view.DataController();
  // The measures and the view's columns stay as they are while the rows are painted.
  const GridGeometry geometry = commands_.Geometry();
  const QRect area = geometry.DataAreaRect();
  // With no rows, only the no-data text is drawn, near the top of the area; even the indicator
  // column is left unpainted.
  if (controller.RowCount() == 0) {
    painter.setPen(widget_.palette().color(QPalette::Text));
    painter.drawText(area.adjusted(0, kGridCellPadding * 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromUtf8(GridTableView::kNoDataText));
    return;
  }

  // At least 1, so the row count below never divides by zero.
  const int rowHeight = std::max(geometry.RowHeight(), 1);
  const int first = controller.TopRow();
  // Rounds up so a partly visible last row is painted: an area 95 high with rows of 20 gives 5
  // rows.
  const int shown = (area.height() + rowHeight - 1) / rowHeight;
  const int last = std::min(controller.RowCount(), first + shown);  // exclusive
  const bool focusedWidget = widget_.hasFocus();
  const int focusedRow = controller.FocusedRow();
  const bool linesHorizontal = view.OptionsView().gridLines == GridLines::glBoth ||
                               view.OptionsView().gridLines == GridLines::glHorizontal;
  const bool linesVertical = view.OptionsView().gridLines == GridLines::glBoth ||
                             view.OptionsView().gridLines == GridLines::glVertical;
  // With hideSelection set, the highlight shows only while the grid widget has the focus.
  const bool showSelection = focusedWidget || !view.OptionsSelection().hideSelection;

  // Selected rows show in the highlight colours, indicator and cells; while
  // none is selected, the focused row does. The focused cell keeps the base
  // colour and its focus rectangle either way.
  const bool anySelected = !controller.Selection().Empty();
  const auto rowHighlighted = [&](int row) {
    return showSelection && (anySelected ? controller.RowSelected(row) : row == focusedRow);
  };

  // The indicator column stays put; the cells scroll sideways under a clip.
  if (geometry.IndicatorWidth() > 0) {
    const QColor face = widget_.palette().color(QPalette::Button);
    for (int row = first; row < last; ++row) {
      const QRect rect = geometry.IndicatorRect(row);
      // The indicator is marked only for selected rows, never for the focused row standing in for
      // an empty selection as the cells do.
      const bool marked = anySelected && showSelection && controller.RowSelected(row);
      painter.fillRect(rect, marked ? widget_.palette().color(QPalette::Highlight) : face);
      painter.setPen(HeaderLineColor());
      painter.drawLine(rect.topRight(), rect.bottomRight());
      painter.drawLine(rect.bottomLeft(), rect.bottomRight());
      paintIndicatorMark(
          painter, rect, view.RowIndicator(row),
          widget_.palette().color(marked ? QPalette::HighlightedText : QPalette::ButtonText));
    }
  }

  painter.save();
  // The clip starts at the indicator's edge, so cells scrolled sideways never paint over the
  // indicator column.
  painter.setClipRect(QRect(geometry.IndicatorWidth(), area.top(), area.width(), area.height()));
  const int viewportWidth = geometry.ViewportWidth();
  // Group rows span the whole width; the cells below skip them.
  bool anyGroupRow = false;
  for (int row = first; row < last; ++row) {
    if (controller.KindOfRow(row) == GridDataController::RowKind::Group) {
      // A group row is highlighted when it is focused, whatever the selection holds.
      paintGroupRow(painter, geometry, view, row, row == focusedRow && showSelection);
      anyGroupRow = true;
    }
  }
  int x = geometry.IndicatorWidth() - geometry.HorizontalOffset();
  for (const int column : geometry.HeaderColumns()) {
    const int columnLeft = x;
    x += geometry.ColumnWidth(column);
    if (x <= geometry.IndicatorWidth() || columnLeft >= viewportWidth) {
      continue;  // the column is out of view: none of its cells is read
    }
    const int textFlags = static_cast<int>(view.CellAlignment(column)) | Qt::TextSingleLine;
    const bool checkBox = !view.ColumnShowsText(column);
    for (int row = first; row < last; ++row) {
      // anyGroupRow spares the KindOfRow call for every cell when no group row is in view.
      if (anyGroupRow && controller.KindOfRow(row) == GridDataController::RowKind::Group) {
        continue;
      }
      const QRect rect(columnLeft, geometry.DataTop() + (row - first) * rowHeight, x - columnLeft,
                       rowHeight);
      if (commands_.Editor() != nullptr && row == focusedRow &&
          column == commands_.EditorColumn()) {
        continue;  // the open editor covers this cell
      }
      const bool focusedCell =
          row == focusedRow && column == view.FocusedColumn() && view.OptionsSelection().cellSelect;
      const bool selected = rowHighlighted(row) && !focusedCell;
      QColor textColor = widget_.palette().color(QPalette::Text);
      if (selected) {
        painter.fillRect(rect, widget_.palette().color(QPalette::Highlight));
        textColor = widget_.palette().color(QPalette::HighlightedText);
      }
      if (checkBox) {
        const std::optional<bool> checked = view.CellChecked(row, column);
        QStyleOptionButton option;
        option.initFrom(&widget_);
        // The box is at most 13 pixels and otherwise 2 less than the row height, centred in the
        // cell.
        const int box = std::min(rect.height() - 2, 13);
        option.rect = QRect(rect.center().x() - box / 2, rect.center().y() - box / 2, box, box);
        option.state = QStyle::State_Enabled;
        option.state |=
            !checked ? QStyle::State_NoChange : (*checked ? QStyle::State_On : QStyle::State_Off);
        widget_.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &widget_);
      } else {
        // The text is inset kGridCellPadding + 1 on each side and 1 pixel at the bottom, off the
        // grid line. FittedText subtracts the same 2 * (kGridCellPadding + 1).
        const QRect textRect = rect.adjusted(kGridCellPadding + 1, 0, -kGridCellPadding - 1, -1);
        const QString whole = view.CellText(row, column);
        const QString text = FittedText(view, column, whole, rect.width());
        if (const std::optional<FoundText> found = commands_.FindMatchIn(row, column)) {
          // In a number shown cut, the cell alone is marked.
          paintFoundText(painter, rect, textRect, textFlags, text,
                         text == whole ? *found : FoundText{0, 0});
          // The found colours replace the highlight, so the text goes back to the normal text
          // colour.
          textColor = widget_.palette().color(QPalette::Text);
        }
        painter.setPen(textColor);
        painter.drawText(textRect, textFlags, text);
      }
      // The grid lines run along the right and bottom edges after the content, so nothing drawn in
      // the cell covers them.
      painter.setPen(GridLineColor());
      if (linesVertical) painter.drawLine(rect.topRight(), rect.bottomRight());
      if (linesHorizontal) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
      if (focusedCell && view.OptionsView().focusRect && focusedWidget) {
        QPen pen(widget_.palette().color(QPalette::Text));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        // The rectangle is pulled in by 2 at the right and bottom to stay clear of the cell's grid
        // lines.
        painter.drawRect(rect.adjusted(0, 0, -2, -2));
      }
    }
  }
  painter.restore();
}

QString RowsPainter::FittedText(const GridTableView& view, int column, const QString& text,
                                int cellWidth) const {
  // Only non-empty number columns are fitted; other text is returned whole and cut by drawText's
  // rectangle.
  if (text.isEmpty() || !view.ColumnShowsNumbers(column)) return text;
  const QFontMetrics metrics = widget_.fontMetrics();
  // The room is the cell width less the text rectangle's insets on both sides.
  const int available = cellWidth - 2 * (kGridCellPadding + 1);
  return FitNumberText(
      text, view.Locale().decimalPoint(),
      [&metrics](const QString& shown) { return metrics.horizontalAdvance(shown); }, available);
}

void RowsPainter::paintFoundText(QPainter& painter, const QRect& cell, const QRect& textRect,
                                 int textFlags, const QString& text, const FoundText& found) const {
  // A null cell rectangle marks a group row: no cell fill, and the span is clipped to the text
  // rectangle instead.
  if (!cell.isNull()) painter.fillRect(cell, FoundCellColor());
  // Where drawText puts the text: its alignment in the text rectangle, a
  // text wider than the rectangle running over its far side.
  const QFontMetrics metrics = painter.fontMetrics();
  const int width = metrics.horizontalAdvance(text);
  int left = textRect.left();
  if ((textFlags & Qt::AlignRight) != 0) {
    // For example, a text rectangle ending at x = 99 and a text 40 wide give left = 60.
    left = textRect.right() + 1 - width;
  } else if ((textFlags & Qt::AlignHCenter) != 0) {
    // A centred text wider than the rectangle gets a left edge before the rectangle and runs over
    // both sides.
    left = textRect.left() + (textRect.width() - width) / 2;
  }
  // The span starts after the advance of the text before the match and is as wide as the matched
  // characters.
  const int start = left + metrics.horizontalAdvance(text.left(found.start));
  const int matched = metrics.horizontalAdvance(text.mid(found.start, found.length));
  // The span is one font height tall, centred vertically in the text rectangle.
  const int top = textRect.top() + (textRect.height() - metrics.height()) / 2;
  const QRect span(start, top, matched, metrics.height());
  painter.fillRect(cell.isNull() ? span.intersected(textRect) : span.intersected(cell),
                   FoundTextColor());
}

void RowsPainter::paintGroupRow(QPainter& painter, const GridGeometry& geometry,
                                const GridTableView& view, int row, bool focused) const {
  const GridDataController& controller = view.DataController();
  // The same top as in groupButtonRect, so the row and its button line up.
  const int top = geometry.DataTop() + (row - controller.TopRow()) * geometry.RowHeight();
  // The row spans from the indicator to the viewport's right edge and does not scroll sideways.
  const QRect rect(geometry.IndicatorWidth(), top,
                   geometry.ViewportWidth() - geometry.IndicatorWidth(), geometry.RowHeight());
  painter.fillRect(rect, focused ? widget_.palette().color(QPalette::Highlight)
                                 : widget_.palette().color(QPalette::AlternateBase));
  painter.setPen(GridLineColor());
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());

  // The button: a box with "+" while collapsed, "-" while expanded.
  const QRect button = groupButtonRect(geometry, row);
  const QColor ink = focused ? widget_.palette().color(QPalette::HighlightedText)
                             : widget_.palette().color(QPalette::Text);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(button, widget_.palette().color(QPalette::Base));
  painter.setPen(widget_.palette().color(QPalette::Dark));
  // Pulled in by 1 so the outline stays inside the 9 x 9 box.
  painter.drawRect(button.adjusted(0, 0, -1, -1));
  painter.setPen(widget_.palette().color(QPalette::Text));
  const QPoint center = button.adjusted(0, 0, -1, -1).center();
  // The "-" is 5 pixels wide through the centre; the vertical stroke below turns it into "+" while
  // the row is collapsed.
  painter.drawLine(center.x() - 2, center.y(), center.x() + 2, center.y());
  if (!controller.RowExpanded(row)) {
    painter.drawLine(center.x(), center.y() - 2, center.x(), center.y() + 2);
  }
  painter.restore();

  // The text starts 6 pixels right of the button, its width kept at 0 or more, and stops 1 pixel
  // above the row's bottom line.
  const QRect text(button.right() + 6, top, std::max(0, rect.right() - button.right() - 6),
                   geometry.RowHeight() - 1);
  const QString shown = GroupRowText(row);
  const int groupColumn = controller.GroupColumnOfRow(row);
  if (const std::optional<FoundText> found = commands_.FindMatchIn(row, groupColumn)) {
    // The find bar's match in the group's value, after "<caption> : ".
    const GridColumn* target = view.Column(groupColumn);
    // The value follows the caption and the 3 characters of " : ". For example, a caption of
    // "City" puts it at 7; without a column the caption is empty and it starts at 3.
    const int valueStart =
        (target != nullptr
             ? static_cast<int>(QString::fromStdString(target->DisplayCaption()).size())
             : 0) +
        3;
    const FoundText inRow{valueStart + found->start, found->length};
    // The null cell rectangle tells paintFoundText to shade only the matched span.
    paintFoundText(painter, QRect(), text, Qt::AlignLeft | Qt::AlignVCenter, shown, inRow);
  }
  painter.setPen(ink);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void RowsPainter::paintIndicatorMark(QPainter& painter, const QRect& rect, IndicatorKind kind,
                                     const QColor& ink) const {
  const QPoint center = rect.center();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(ink);
  painter.setBrush(ink);
  switch (kind) {
    case IndicatorKind::ikArrow: {
      // A small triangle pointing at the row.
      QPolygon arrow;
      // A triangle 8 pixels tall with its tip 4 pixels right of its back, pointing right at the
      // row.
      arrow << QPoint(center.x() - 2, center.y() - 4) << QPoint(center.x() + 2, center.y())
            << QPoint(center.x() - 2, center.y() + 4);
      painter.drawPolygon(arrow);
      break;
    }
    case IndicatorKind::ikEdit: {
      // A text cursor: the record is being edited.
      painter.drawLine(center.x(), center.y() - 4, center.x(), center.y() + 4);
      painter.drawLine(center.x() - 2, center.y() - 4, center.x() + 2, center.y() - 4);
      painter.drawLine(center.x() - 2, center.y() + 4, center.x() + 2, center.y() + 4);
      break;
    }
    case IndicatorKind::ikInsert: {
      // An asterisk: a new record.
      painter.drawLine(center.x() - 3, center.y(), center.x() + 3, center.y());
      painter.drawLine(center.x(), center.y() - 3, center.x(), center.y() + 3);
      painter.drawLine(center.x() - 2, center.y() - 2, center.x() + 2, center.y() + 2);
      painter.drawLine(center.x() - 2, center.y() + 2, center.x() + 2, center.y() - 2);
      break;
    }
    // Rows with no indicator state get no mark, only the face already filled.
    case IndicatorKind::ikNone:
      break;
  }
  painter.restore();
}

}  // namespace rowdesk
