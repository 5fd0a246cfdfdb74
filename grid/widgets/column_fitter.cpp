#include "grid/widgets/column_fitter.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

#include "grid/column_fit_rows.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid_commands.h"
#include "grid/widgets/grid_look.h"
#include "grid/widgets/header_strip.h"

namespace rowdesk {

namespace {

// The side of the check box the rows painter draws in a check-box cell.
constexpr int kCheckBoxSide = 13;

}  // namespace

int ColumnFitter::FittingWidth(const GridTableView& view, int column) const {
  if (headers_.HeaderRect(column).isEmpty()) return 0;
  const QFontMetrics metrics = widget_.fontMetrics();  // the font the rows are painted in
  // The most the column may take: the data area beside the indicator column.
  const GridGeometry geometry = commands_.Geometry();
  const int widest = std::max(geometry.DataAreaRect().width() - geometry.IndicatorWidth(),
                              2 * kGridCellPadding + 2);
  int contents = 0;
  if (!view.ColumnShowsText(column)) {
    contents = kCheckBoxSide;
  } else {
    const GridDataController& controller = view.DataController();
    const std::vector<int> rows = ColumnFitRows(controller.RowCount(), controller.TopRow(),
                                                controller.RowsInView() + 1, kSampleRows);
    for (const int row : rows) {
      if (controller.KindOfRow(row) != RowKind::Data) continue;  // group rows span every column
      QString text = view.CellText(row, column);
      // No glyph is narrower than a pixel that counts: a text longer than
      // the widest width in characters is wider than it.
      if (text.size() > widest) text.truncate(widest);
      contents = std::max(contents, metrics.horizontalAdvance(text));
      if (contents >= widest) break;
    }
  }
  // The painter keeps kGridCellPadding + 1 pixels clear on either side of the text.
  const int cells = contents + 2 * (kGridCellPadding + 1);
  const int caption = headers_.CaptionFittingWidth(view, column);
  return std::min(std::max(cells, caption), widest);
}

void ColumnFitter::Fit(int column) {
  GridTableView* view = commands_.CurrentView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr || !target->Options().horzSizing) return;
  const int width = FittingWidth(*view, column);
  if (width <= 0 || width == commands_.Geometry().ColumnWidth(column)) return;
  // As a size by drag: the view keeps the width at or above MinWidth.
  view->SetColumnWidth(column, width);
  commands_.UpdateScrollBars();
  commands_.PlaceEditor();
  commands_.Repaint();
}

}  // namespace rowdesk
