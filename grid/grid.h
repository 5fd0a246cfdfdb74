// Grid: the widget that shows a grid's view — the group-by box, the column
// headers, the indicator column and the rows in view — and turns keys and
// clicks into moves of the view's focus. What to show and where the focus
// goes is decided by GridTableView and its GridDataController; this class
// only lays out, draws and forwards input. Painting reads the rows in view
// only, so its cost does not grow with the number of rows.
#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <string>
#include <vector>

#include "data/component.h"
#include "grid/grid_data_controller.h"

namespace rowdesk {

class GridLevel;
class GridTableView;
enum class IndicatorKind;

class Grid : public QAbstractScrollArea, public Component, private GridDataController::Observer {
  Q_OBJECT

 public:
  explicit Grid(QWidget* parent = nullptr);
  ~Grid() override;
  std::string_view ClassName() const override { return "Grid"; }

  // The view the grid shows: its first level's view; without levels, the
  // first view attached to it; null when there is none.
  GridTableView* ActiveView() const;
  const std::vector<GridLevel*>& Levels() const { return levels_; }
  // The Align setting as read (alClient, ...); the window lays the grid out.
  const std::string& Align() const { return align_; }
  int TabOrder() const { return tabOrder_; }

  // --- Layout, in viewport coordinates ---
  int RowHeight() const;
  int HeaderHeight() const;
  int GroupByBoxHeight() const;
  int IndicatorWidth() const;
  // The width of "0" in the cell font, from which default column widths follow.
  int ZeroCharWidth() const;
  // A column's width in pixels (0 for an invisible or unknown column).
  int ColumnWidth(int column) const;
  QRect GroupByBoxRect() const;
  QRect HeaderRect(int column) const;
  // The area under the headers where the rows (or the empty text) show.
  QRect DataAreaRect() const;
  // A row's indicator cell, or an empty rect when the row is not in view.
  QRect IndicatorRect(int row) const;
  // A cell's rectangle, or an empty rect when its row is not in view.
  QRect CellRect(int row, int column) const;
  // The row (or column) at a point of the data area, or -1.
  int RowAt(const QPoint& point) const;
  int ColumnAt(const QPoint& point) const;
  // The first pixel column of the cells shown at the left edge (horizontal scroll).
  int HorizontalOffset() const { return horizontalOffset_; }

  void SetProperty(std::string_view property, const PropertyValue& value) override;
  void AttachChild(Component* child) override;
  void Loaded(const LoadContext& context) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class GridLevel;
  // A level now shows another view (or none).
  void LevelChanged(GridLevel* level);
  // A level's view is being destroyed; nothing of it may be touched now.
  void LevelViewDestroyed(GridLevel* level);
  void LevelDestroyed(GridLevel* level);

  void RowsChanged() override;
  void FocusChanged() override;
  void ContentChanged() override;
  void ControllerDestroyed(GridDataController* controller) override;

  // Subscribes to the view to show when it has changed; returns it.
  GridTableView* shownView();
  void updateLayout();
  void updateScrollBars();
  void makeFocusedColumnVisible();
  // Left edge of a column in content coordinates (0 = first pixel after the
  // indicator), or -1 for an invisible or unknown column.
  int columnContentLeft(int column) const;
  int contentWidth() const;
  int dataTop() const;

  void paintGroupByBox(QPainter& painter, const GridTableView& view);
  void paintHeader(QPainter& painter, const GridTableView& view);
  void paintRows(QPainter& painter, const GridTableView& view);
  void paintIndicatorMark(QPainter& painter, const QRect& rect, IndicatorKind kind);

  struct AttachedView {
    GridTableView* view;
    GridDataController* controller;
  };
  std::vector<AttachedView> views_;
  std::vector<GridLevel*> levels_;
  GridTableView* shownView_ = nullptr;
  GridDataController* shownController_ = nullptr;
  int horizontalOffset_ = 0;
  bool syncingScrollBars_ = false;
  std::string align_;
  int tabOrder_ = -1;
};

}  // namespace rowdesk
