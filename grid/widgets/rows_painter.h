// RowsPainter: the rows in view under the header row — the indicator column
// with each row's mark, the data rows' cells with the selected rows (or,
// while none is selected, the focused row) highlighted, the grid lines, the
// focus rectangle and the find bar's match, and the group rows with their
// expand button and text — or the empty text when there are no rows. It
// reads the rows in view only, so its cost does not grow with the number of
// rows, and it holds no state of its own: everything is read from the
// grid's geometry, its view, and the grid's widget (font, palette, style,
// whether it has the input focus). The cell the open editor covers is
// left to the editor. A number wider than its cell shows as cut ("12345.67…"
// or "###"), never as the digits that happen to fit.
#pragma once

#include <QRect>
#include <QString>

class QColor;
class QPainter;
class QWidget;

namespace rowdesk {

class GridCommands;
class GridGeometry;
class GridTableView;
struct FoundText;
enum class IndicatorKind;

class RowsPainter {
 public:
  // `widget`: the grid, whose font, palette and style the rows are drawn in.
  RowsPainter(const GridCommands& commands, const QWidget& widget)
      : commands_(commands), widget_(widget) {}

  // The expand/collapse button of a group row in view; empty for other rows.
  QRect GroupButtonRect(int row) const;
  // The text a group row shows: "<caption> : <value> (<n> records)".
  QString GroupRowText(int row) const;

  // Paints the indicator column and the rows in view of the data area.
  void Paint(QPainter& painter, const GridTableView& view) const;
  // The text a cell of `cellWidth` pixels shows of `text` in the grid's
  // font: in a number column, a number that does not fit marked as cut
  // (FitNumberText); any other text as it is, clipped where the cell ends.
  QString FittedText(const GridTableView& view, int column, const QString& text,
                     int cellWidth) const;

 private:
  QRect groupButtonRect(const GridGeometry& geometry, int row) const;
  void paintGroupRow(QPainter& painter, const GridGeometry& geometry, const GridTableView& view,
                     int row, bool focused) const;
  // Marks the find bar's match in a cell: the cell (unless null), and the
  // matched part of its text where drawText draws it in `textRect` with
  // `textFlags`.
  void paintFoundText(QPainter& painter, const QRect& cell, const QRect& textRect, int textFlags,
                      const QString& text, const FoundText& found) const;
  void paintIndicatorMark(QPainter& painter, const QRect& rect, IndicatorKind kind,
                          const QColor& ink) const;

  const GridCommands& commands_;
  const QWidget& widget_;
};

}  // namespace rowdesk
