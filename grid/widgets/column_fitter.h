// ColumnFitter: sizes a column to fit its contents (a double click on a
// header's sizing edge, or Grid::FitColumnWidth): to the width at which its
// header shows its caption whole and its cells show their texts whole, as
// the rows painter draws them (the cell font, the texts cut to their shown
// beginning, the cell padding). Only the rows in view and a sample of at
// most kSampleRows rows spread over the rest are read, so that fitting a
// column of ten million rows costs what fitting one of a thousand does. The
// width is kept between the column's MinWidth and the width of the data
// area, and is set as sizing by drag sets it (GridTableView::SetColumnWidth,
// the column's Width).
#pragma once

class QWidget;

namespace rowdesk {

class GridCommands;
class GridTableView;
class HeaderStrip;

class ColumnFitter {
 public:
  static constexpr int kSampleRows = 1000;

  // `widget`: the grid, whose font the rows are painted in; `headers`:
  // the header row, which says how wide a caption needs to be.
  ColumnFitter(GridCommands& commands, const QWidget& widget, const HeaderStrip& headers)
      : commands_(commands), widget_(widget), headers_(headers) {}

  // The width that fits a column of the header row's contents (see above);
  // 0 for a column that is not in the header row.
  int FittingWidth(const GridTableView& view, int column) const;
  // Sizes the column to FittingWidth; a column that may not be sized, or is
  // not in the header row, stays as it is.
  void Fit(int column);

 private:
  GridCommands& commands_;
  const QWidget& widget_;
  const HeaderStrip& headers_;
};

}  // namespace rowdesk
