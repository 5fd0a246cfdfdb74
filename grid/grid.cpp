#include "grid/grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "data/exception.h"
#include "grid/grid_column.h"
#include "grid/grid_level.h"
#include "grid/grid_table_view.h"

namespace rowdesk {

namespace {

constexpr int kCellPadding = 2;  // pixels between a cell's border and its text

QColor GridLineColor() { return QColor(0xD4, 0xD4, 0xD4); }
QColor HeaderLineColor() { return QColor(0xA0, 0xA0, 0xA0); }

}  // namespace

Grid::Grid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(1);
}

Grid::~Grid() {
  // The grid releases its views: it stops listening to them and unlinks them
  // from their data source, so that neither outlives the other by a dangling
  // link when the window destroys its components afterwards.
  if (shownController_ != nullptr) {
    shownController_->RemoveObserver(this);
    shownController_->SetDataSource(nullptr);
  }
  for (const AttachedView& attached : views_) {
    attached.controller->RemoveObserver(this);
    attached.controller->SetDataSource(nullptr);
  }
  for (GridLevel* level : levels_) level->SetGrid(nullptr);
}

GridTableView* Grid::ActiveView() const {
  if (!levels_.empty()) {
    for (const GridLevel* level : levels_) {
      if (level->GridView() != nullptr) return level->GridView();
    }
    return nullptr;
  }
  return views_.empty() ? nullptr : views_.front().view;
}

GridTableView* Grid::shownView() {
  GridTableView* view = ActiveView();
  if (view == shownView_) return view;
  if (shownController_ != nullptr) {
    const bool attached = std::any_of(views_.begin(), views_.end(), [&](const AttachedView& a) {
      return a.controller == shownController_;
    });
    if (!attached) shownController_->RemoveObserver(this);
  }
  shownView_ = view;
  shownController_ = view != nullptr ? &view->DataController() : nullptr;
  if (shownController_ != nullptr) shownController_->AddObserver(this);
  horizontalOffset_ = 0;
  updateLayout();
  return view;
}

void Grid::LevelChanged(GridLevel* level) {
  (void)level;
  shownView();
  viewport()->update();
}

void Grid::LevelViewDestroyed(GridLevel* level) {
  (void)level;
  // Resolved on the next use, once the view has finished going away.
  viewport()->update();
}

void Grid::LevelDestroyed(GridLevel* level) {
  levels_.erase(std::remove(levels_.begin(), levels_.end(), level), levels_.end());
  viewport()->update();
}

// --- Component ---

void Grid::SetProperty(std::string_view property, const PropertyValue& value) {
  if (property == "Left") {
    move(static_cast<int>(IntegerOf(property, value)), y());
  } else if (property == "Top") {
    move(x(), static_cast<int>(IntegerOf(property, value)));
  } else if (property == "Width") {
    resize(static_cast<int>(IntegerOf(property, value)), height());
  } else if (property == "Height") {
    resize(width(), static_cast<int>(IntegerOf(property, value)));
  } else if (property == "Align") {
    align_ = IdentifierOf(property, value);
  } else if (property == "TabOrder") {
    tabOrder_ = static_cast<int>(IntegerOf(property, value));
  } else {
    UnknownProperty(property);
  }
}

void Grid::AttachChild(Component* child) {
  if (auto* level = dynamic_cast<GridLevel*>(child)) {
    if (std::find(levels_.begin(), levels_.end(), level) == levels_.end()) {
      levels_.push_back(level);
      level->SetGrid(this);
    }
  } else if (auto* view = dynamic_cast<GridTableView*>(child)) {
    const bool known = std::any_of(views_.begin(), views_.end(),
                                   [&](const AttachedView& a) { return a.view == view; });
    if (!known) {
      views_.push_back({view, &view->DataController()});
      view->DataController().AddObserver(this);
    }
  } else {
    Component::AttachChild(child);
    return;
  }
  shownView();
}

void Grid::Loaded(const LoadContext& context) {
  (void)context;
  shownView();
}

// --- Notifications of the shown view ---

void Grid::RowsChanged() {
  updateLayout();
  viewport()->update();
}

void Grid::FocusChanged() {
  updateScrollBars();
  viewport()->update();
}

void Grid::ContentChanged() { viewport()->update(); }

void Grid::ControllerDestroyed(GridDataController* controller) {
  // Only pointers are dropped here: the view is being destroyed.
  views_.erase(std::remove_if(views_.begin(), views_.end(),
                              [&](const AttachedView& a) { return a.controller == controller; }),
               views_.end());
  if (controller == shownController_) {
    shownView_ = nullptr;
    shownController_ = nullptr;
  }
  viewport()->update();
}

// --- Layout ---

int Grid::RowHeight() const {
  const GridTableView* view = ActiveView();
  if (view != nullptr && view->OptionsView().dataRowHeight > 0) {
    return view->OptionsView().dataRowHeight;
  }
  return fontMetrics().height() + 2 * kCellPadding + 1;
}

int Grid::HeaderHeight() const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || !view->OptionsView().header) return 0;
  if (view->OptionsView().headerHeight > 0) return view->OptionsView().headerHeight;
  return fontMetrics().height() + 8;
}

int Grid::GroupByBoxHeight() const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || !view->OptionsView().groupByBox) return 0;
  return fontMetrics().height() + 20;
}

int Grid::IndicatorWidth() const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || !view->OptionsView().indicator) return 0;
  return view->OptionsView().indicatorWidth;
}

int Grid::ZeroCharWidth() const { return fontMetrics().horizontalAdvance(QLatin1Char('0')); }

int Grid::ColumnWidth(int column) const {
  const GridTableView* view = ActiveView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr || !target->Visible()) return 0;
  return target->Width(ZeroCharWidth());
}

int Grid::columnContentLeft(int column) const {
  const GridTableView* view = ActiveView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr || !target->Visible()) return -1;
  int left = 0;
  for (int index = 0; index < column; ++index) left += ColumnWidth(index);
  return left;
}

int Grid::contentWidth() const {
  const GridTableView* view = ActiveView();
  int width = 0;
  for (int index = 0; view != nullptr && index < view->ColumnCount(); ++index) {
    width += ColumnWidth(index);
  }
  return width;
}

int Grid::dataTop() const { return GroupByBoxHeight() + HeaderHeight(); }

QRect Grid::GroupByBoxRect() const { return QRect(0, 0, viewport()->width(), GroupByBoxHeight()); }

QRect Grid::HeaderRect(int column) const {
  const int left = columnContentLeft(column);
  if (left < 0 || HeaderHeight() == 0) return {};
  return QRect(IndicatorWidth() + left - horizontalOffset_, GroupByBoxHeight(), ColumnWidth(column),
               HeaderHeight());
}

QRect Grid::DataAreaRect() const {
  const int top = dataTop();
  return QRect(0, top, viewport()->width(), std::max(0, viewport()->height() - top));
}

QRect Grid::IndicatorRect(int row) const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || IndicatorWidth() == 0) return {};
  const GridDataController& controller = view->DataController();
  if (row < controller.TopRow() || row >= controller.RowCount()) return {};
  const int top = dataTop() + (row - controller.TopRow()) * RowHeight();
  if (top >= viewport()->height()) return {};
  return QRect(0, top, IndicatorWidth(), RowHeight());
}

QRect Grid::CellRect(int row, int column) const {
  const GridTableView* view = ActiveView();
  const int left = columnContentLeft(column);
  if (view == nullptr || left < 0) return {};
  const GridDataController& controller = view->DataController();
  if (row < controller.TopRow() || row >= controller.RowCount()) return {};
  const int top = dataTop() + (row - controller.TopRow()) * RowHeight();
  if (top >= viewport()->height()) return {};
  return QRect(IndicatorWidth() + left - horizontalOffset_, top, ColumnWidth(column), RowHeight());
}

int Grid::RowAt(const QPoint& point) const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || point.y() < dataTop() || point.y() >= viewport()->height()) return -1;
  const GridDataController& controller = view->DataController();
  const int row = controller.TopRow() + (point.y() - dataTop()) / RowHeight();
  return row < controller.RowCount() ? row : -1;
}

int Grid::ColumnAt(const QPoint& point) const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || point.x() < IndicatorWidth()) return -1;
  const int x = point.x() - IndicatorWidth() + horizontalOffset_;
  int left = 0;
  for (int column = 0; column < view->ColumnCount(); ++column) {
    const int width = ColumnWidth(column);
    if (width > 0 && x >= left && x < left + width) return column;
    left += width;
  }
  return -1;
}

void Grid::updateLayout() {
  GridTableView* view = ActiveView();
  if (view != nullptr) {
    const int rows = (viewport()->height() - dataTop()) / std::max(RowHeight(), 1);
    view->DataController().SetRowsInView(std::max(rows, 1));
  }
  updateScrollBars();
}

void Grid::updateScrollBars() {
  const GridTableView* view = ActiveView();
  syncingScrollBars_ = true;
  if (view == nullptr) {
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
  } else {
    const GridDataController& controller = view->DataController();
    const int rowsInView = controller.RowsInView();
    verticalScrollBar()->setRange(0, std::max(0, controller.RowCount() - rowsInView));
    verticalScrollBar()->setPageStep(rowsInView);
    verticalScrollBar()->setValue(controller.TopRow());

    const int available = std::max(0, viewport()->width() - IndicatorWidth());
    const int maxOffset = std::max(0, contentWidth() - available);
    horizontalScrollBar()->setRange(0, maxOffset);
    horizontalScrollBar()->setPageStep(std::max(available, 1));
    horizontalScrollBar()->setSingleStep(std::max(ZeroCharWidth() * 2, 1));
    horizontalOffset_ = std::clamp(horizontalOffset_, 0, maxOffset);
    horizontalScrollBar()->setValue(horizontalOffset_);
  }
  syncingScrollBars_ = false;
}

void Grid::makeFocusedColumnVisible() {
  const GridTableView* view = ActiveView();
  if (view == nullptr) return;
  const int left = columnContentLeft(view->FocusedColumn());
  if (left < 0) return;
  const int width = ColumnWidth(view->FocusedColumn());
  const int available = std::max(0, viewport()->width() - IndicatorWidth());
  int offset = horizontalOffset_;
  if (left + width > offset + available) offset = left + width - available;
  if (left < offset) offset = left;
  if (offset != horizontalOffset_) {
    horizontalOffset_ = offset;
    updateScrollBars();
  }
}

// --- Events ---

void Grid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  shownView();
  updateLayout();
}

void Grid::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    updateLayout();
    viewport()->update();
  }
}

void Grid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void Grid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void Grid::scrollContentsBy(int dx, int dy) {
  (void)dx;
  (void)dy;
  if (syncingScrollBars_) return;
  horizontalOffset_ = horizontalScrollBar()->value();
  if (GridTableView* view = shownView()) {
    view->DataController().SetTopRow(verticalScrollBar()->value());
  }
  viewport()->update();
}

void Grid::keyPressEvent(QKeyEvent* event) {
  GridTableView* view = shownView();
  if (view == nullptr) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  GridDataController& controller = view->DataController();
  const bool control = event->modifiers().testFlag(Qt::ControlModifier);
  switch (event->key()) {
    case Qt::Key_Up:
      controller.GotoPrior();
      break;
    case Qt::Key_Down:
      controller.GotoNext();
      break;
    case Qt::Key_PageUp:
      controller.GotoPriorPage();
      break;
    case Qt::Key_PageDown:
      controller.GotoNextPage();
      break;
    case Qt::Key_Home:
      if (control) {
        controller.GotoFirst();
      } else {
        view->FocusFirstColumn();
      }
      break;
    case Qt::Key_End:
      if (control) {
        controller.GotoLast();
      } else {
        view->FocusLastColumn();
      }
      break;
    case Qt::Key_Left:
      view->FocusPriorColumn();
      break;
    case Qt::Key_Right:
      view->FocusNextColumn();
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
  makeFocusedColumnVisible();
  viewport()->update();
}

void Grid::mousePressEvent(QMouseEvent* event) {
  GridTableView* view = shownView();
  if (view == nullptr || event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QPoint point = event->position().toPoint();
  const int row = RowAt(point);
  if (row >= 0) {
    const int column = ColumnAt(point);
    if (column >= 0) view->SetFocusedColumn(column);
    view->DataController().SetFocusedRow(row);
    makeFocusedColumnVisible();
  }
  event->accept();
  viewport()->update();
}

void Grid::mouseReleaseEvent(QMouseEvent* event) {
  // The press did the work; the release of that click belongs to the grid.
  if (event->button() == Qt::LeftButton) {
    event->accept();
    return;
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

// --- Painting ---

void Grid::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  const GridTableView* view = shownView();
  if (view == nullptr) return;
  painter.setFont(font());
  paintGroupByBox(painter, *view);
  paintHeader(painter, *view);
  paintRows(painter, *view);
}

void Grid::paintGroupByBox(QPainter& painter, const GridTableView& view) {
  (void)view;
  const QRect box = GroupByBoxRect();
  if (box.isEmpty()) return;
  painter.fillRect(box, palette().color(QPalette::Mid));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawText(box.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(GridTableView::kGroupByBoxText));
}

void Grid::paintHeader(QPainter& painter, const GridTableView& view) {
  const int height = HeaderHeight();
  if (height == 0) return;
  const int top = GroupByBoxHeight();
  const QColor face = palette().color(QPalette::Button);
  const QColor text = palette().color(QPalette::ButtonText);
  painter.fillRect(QRect(0, top, viewport()->width(), height), face);

  auto drawFrame = [&](const QRect& rect) {
    painter.setPen(HeaderLineColor());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  };
  if (IndicatorWidth() > 0) drawFrame(QRect(0, top, IndicatorWidth(), height));

  painter.save();
  painter.setClipRect(QRect(IndicatorWidth(), top, viewport()->width(), height));
  for (int column = 0; column < view.ColumnCount(); ++column) {
    const QRect rect = HeaderRect(column);
    if (rect.isEmpty() || rect.right() < IndicatorWidth() || rect.left() >= viewport()->width()) {
      continue;
    }
    drawFrame(rect);
    const GridColumn* target = view.Column(column);
    if (target->Options().showCaption) {
      painter.setPen(text);
      painter.drawText(rect.adjusted(kCellPadding + 1, 0, -kCellPadding - 1, 0),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromStdString(target->DisplayCaption()));
    }
  }
  painter.restore();
}

void Grid::paintRows(QPainter& painter, const GridTableView& view) {
  const GridDataController& controller = view.DataController();
  const QRect area = DataAreaRect();
  if (controller.RowCount() == 0) {
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(area.adjusted(0, kCellPadding * 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromUtf8(GridTableView::kNoDataText));
    return;
  }

  const int rowHeight = std::max(RowHeight(), 1);
  const int first = controller.TopRow();
  const int shown = (area.height() + rowHeight - 1) / rowHeight;
  const int last = std::min(controller.RowCount(), first + shown);  // exclusive
  const bool focusedWidget = hasFocus();
  const int focusedRow = controller.FocusedRow();
  const bool linesHorizontal = view.OptionsView().gridLines == GridLines::glBoth ||
                               view.OptionsView().gridLines == GridLines::glHorizontal;
  const bool linesVertical = view.OptionsView().gridLines == GridLines::glBoth ||
                             view.OptionsView().gridLines == GridLines::glVertical;
  const bool showSelection = focusedWidget || !view.OptionsSelection().hideSelection;

  // The indicator column stays put; the cells scroll sideways under a clip.
  if (IndicatorWidth() > 0) {
    const QColor face = palette().color(QPalette::Button);
    for (int row = first; row < last; ++row) {
      const QRect rect = IndicatorRect(row);
      painter.fillRect(rect, face);
      painter.setPen(HeaderLineColor());
      painter.drawLine(rect.topRight(), rect.bottomRight());
      painter.drawLine(rect.bottomLeft(), rect.bottomRight());
      paintIndicatorMark(painter, rect, view.RowIndicator(row));
    }
  }

  painter.save();
  painter.setClipRect(QRect(IndicatorWidth(), area.top(), area.width(), area.height()));
  const int viewportWidth = viewport()->width();
  for (int column = 0; column < view.ColumnCount(); ++column) {
    const int left = columnContentLeft(column);
    if (left < 0) continue;
    const int x = IndicatorWidth() + left - horizontalOffset_;
    if (x + ColumnWidth(column) <= IndicatorWidth() || x >= viewportWidth) {
      continue;  // the column is out of view: none of its cells is read
    }
    const int textFlags = static_cast<int>(view.CellAlignment(column)) | Qt::TextSingleLine;
    const bool checkBox = view.ColumnEditorKind(column) == EditorKind::CheckBoxEditor;
    for (int row = first; row < last; ++row) {
      const QRect rect = CellRect(row, column);
      const bool focusedCell =
          row == focusedRow && column == view.FocusedColumn() && view.OptionsSelection().cellSelect;
      const bool selected = row == focusedRow && showSelection && !focusedCell;
      QColor textColor = palette().color(QPalette::Text);
      if (selected) {
        painter.fillRect(rect, palette().color(QPalette::Highlight));
        textColor = palette().color(QPalette::HighlightedText);
      }
      if (checkBox) {
        const std::optional<bool> checked = view.CellChecked(row, column);
        QStyleOptionButton option;
        option.initFrom(this);
        const int box = std::min(rect.height() - 2, 13);
        option.rect = QRect(rect.center().x() - box / 2, rect.center().y() - box / 2, box, box);
        option.state = QStyle::State_Enabled;
        option.state |=
            !checked ? QStyle::State_NoChange : (*checked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
      } else {
        painter.setPen(textColor);
        painter.drawText(rect.adjusted(kCellPadding + 1, 0, -kCellPadding - 1, -1), textFlags,
                         view.CellText(row, column));
      }
      painter.setPen(GridLineColor());
      if (linesVertical) painter.drawLine(rect.topRight(), rect.bottomRight());
      if (linesHorizontal) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
      if (focusedCell && view.OptionsView().focusRect && focusedWidget) {
        QPen pen(palette().color(QPalette::Text));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect.adjusted(0, 0, -2, -2));
      }
    }
  }
  painter.restore();
}

void Grid::paintIndicatorMark(QPainter& painter, const QRect& rect, IndicatorKind kind) {
  const QPoint center = rect.center();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.setBrush(palette().color(QPalette::ButtonText));
  switch (kind) {
    case IndicatorKind::ikArrow: {
      // A small triangle pointing at the row.
      QPolygon arrow;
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
    case IndicatorKind::ikNone:
      break;
  }
  painter.restore();
}

}  // namespace rowdesk
