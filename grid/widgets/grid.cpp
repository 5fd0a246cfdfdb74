#include "grid/widgets/grid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "data/dataset.h"
#include "data/exception.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/grid_level.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/custom_filter_dialog.h"
#include "grid/widgets/filter_box.h"
#include "grid/widgets/filter_builder_dialog.h"
#include "grid/widgets/filter_popup.h"
#include "grid/widgets/grid_navigator.h"

namespace rowdesk {

namespace {

constexpr int kCellPadding = 2;   // pixels between a cell's border and its text
constexpr int kGroupIndent = 16;  // pixels a group row moves right per level
constexpr int kBoxMargin = 8;     // left margin of the headers in the group-by box
constexpr int kBoxGap = 12;       // space between two headers in the group-by box
constexpr int kSortMarkWidth = 9;
constexpr int kFilterButtonMargin = Grid::kSizingEdge + 2;  // keeps the button off the sizing edge

QColor GridLineColor() { return QColor(0xD4, 0xD4, 0xD4); }
QColor HeaderLineColor() { return QColor(0xA0, 0xA0, 0xA0); }

// Holds a closed cell editor until control is back in the event loop that
// closed it: the editor may be closed from inside one of its own event
// handlers (a key it offered to the grid), which must not outlive it.
class RetiredEditor : public QObject {
 public:
  explicit RetiredEditor(std::unique_ptr<CellEditor> editor) : editor_(std::move(editor)) {}

 private:
  std::unique_ptr<CellEditor> editor_;
};

// Counts a box the grid shows for as long as it is open.
class CountScope {
 public:
  explicit CountScope(int& count) : count_(count) { ++count_; }
  ~CountScope() { --count_; }
  CountScope(const CountScope&) = delete;
  CountScope& operator=(const CountScope&) = delete;

 private:
  int& count_;
};

}  // namespace

Grid::Grid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  // Moves without a button show the sizing cursor over a header's edge.
  viewport()->setMouseTracking(true);
  verticalScrollBar()->setSingleStep(1);
}

Grid::~Grid() {
  // The open editor goes first, while its widget is still the viewport's child.
  editor_.reset();
  // The navigator asks the grid about its view; it goes while the grid can answer.
  delete navigator_;
  navigator_ = nullptr;
  // The grid releases its views: it stops listening to them and unlinks them
  // from their data source, so that neither outlives the other by a dangling
  // link when the window destroys its components afterwards.
  if (shownController_ != nullptr) {
    if (shownController_->GetEditorHost() == this) shownController_->SetEditorHost(nullptr);
    shownController_->RemoveObserver(this);
    shownController_->SetDataSource(nullptr);
  }
  for (const AttachedView& attached : views_) {
    attached.controller->RemoveObserver(this);
    attached.controller->SetDataSource(nullptr);
  }
  for (GridLevel* level : levels_) level->SetGridHost(nullptr);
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
  // An editor belongs to the view it was opened in.
  closeEditor();
  if (shownController_ != nullptr && shownController_->GetEditorHost() == this) {
    shownController_->SetEditorHost(nullptr);
  }
  if (shownController_ != nullptr) {
    const bool attached = std::any_of(views_.begin(), views_.end(), [&](const AttachedView& a) {
      return a.controller == shownController_;
    });
    if (!attached) shownController_->RemoveObserver(this);
  }
  shownView_ = view;
  shownController_ = view != nullptr ? &view->DataController() : nullptr;
  if (shownController_ != nullptr) {
    shownController_->AddObserver(this);
    shownController_->SetEditorHost(this);
  }
  horizontalOffset_ = 0;
  updateFilterBox();
  updateNavigator();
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
      level->SetGridHost(this);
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
  updateFilterBox();
  updateLayout();
  closeEditorOffRow();
  placeEditor();
  refreshNavigator();
  viewport()->update();
}

void Grid::FocusChanged() {
  updateScrollBars();
  closeEditorOffRow();
  placeEditor();
  refreshNavigator();
  viewport()->update();
}

void Grid::ContentChanged() {
  refreshNavigator();
  viewport()->update();
}

void Grid::ControllerDestroyed(GridDataController* controller) {
  // Only pointers are dropped here: the view is being destroyed.
  views_.erase(std::remove_if(views_.begin(), views_.end(),
                              [&](const AttachedView& a) { return a.controller == controller; }),
               views_.end());
  if (controller == shownController_) {
    // The editor's field and view are going away with the controller.
    editor_.reset();
    editorColumn_ = editorRow_ = -1;
    shownView_ = nullptr;
    shownController_ = nullptr;
    // The box showed that view's filter; the view is not asked again.
    if (filterBox_ != nullptr && !filterBox_->isHidden()) {
      filterBox_->hide();
      setViewportMargins(0, 0, 0, 0);
    }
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

std::vector<int> Grid::headerColumns() const {
  const GridTableView* view = ActiveView();
  return view != nullptr ? view->HeaderColumns() : std::vector<int>{};
}

int Grid::columnContentLeft(int column) const {
  int left = 0;
  for (const int shown : headerColumns()) {
    if (shown == column) return left;
    left += ColumnWidth(shown);
  }
  return -1;  // invisible, grouped or unknown
}

int Grid::contentWidth() const {
  int width = 0;
  for (const int column : headerColumns()) width += ColumnWidth(column);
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
  if (point.x() < IndicatorWidth()) return -1;
  const int x = point.x() - IndicatorWidth() + horizontalOffset_;
  int left = 0;
  for (const int column : headerColumns()) {
    const int width = ColumnWidth(column);
    if (width > 0 && x >= left && x < left + width) return column;
    left += width;
  }
  return -1;
}

QRect Grid::GroupByBoxHeaderRect(int column) const {
  const GridTableView* view = ActiveView();
  const QRect box = GroupByBoxRect();
  if (view == nullptr || box.isEmpty()) return {};
  const int height = fontMetrics().height() + 8;
  const int top = box.top() + (box.height() - height) / 2;
  int left = box.left() + kBoxMargin;
  for (const int grouped : view->GroupedColumns()) {
    const int width = boxHeaderWidth(grouped);
    if (grouped == column) return QRect(left, top, width, height);
    left += width + kBoxGap;
  }
  return {};
}

int Grid::boxHeaderWidth(int column) const {
  const GridTableView* view = ActiveView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr) return 0;
  const int text =
      fontMetrics().horizontalAdvance(QString::fromStdString(target->DisplayCaption()));
  return text + 2 * (kCellPadding + 4) + kSortMarkWidth + 4;
}

int Grid::boxColumnAt(const QPoint& point) const {
  const GridTableView* view = ActiveView();
  if (view == nullptr) return -1;
  for (const int grouped : view->GroupedColumns()) {
    if (GroupByBoxHeaderRect(grouped).contains(point)) return grouped;
  }
  return -1;
}

QRect Grid::FilterButtonRect(int column) const {
  const GridTableView* view = ActiveView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  const QRect header = HeaderRect(column);
  if (target == nullptr || header.isEmpty() || !target->Options().filtering) return {};
  const int size = std::clamp(header.height() - 8, 8, 14);
  // Too narrow a header shows no button.
  if (header.width() < size + kFilterButtonMargin + 4) return {};
  return QRect(header.right() - kFilterButtonMargin - size + 1,
               header.top() + (header.height() - size) / 2, size, size);
}

QRect Grid::GroupButtonRect(int row) const {
  const GridTableView* view = ActiveView();
  if (view == nullptr) return {};
  const GridDataController& controller = view->DataController();
  if (row < 0 || row >= controller.RowCount() ||
      controller.KindOfRow(row) != GridDataController::RowKind::Group) {
    return {};
  }
  if (row < controller.TopRow()) return {};
  const int top = dataTop() + (row - controller.TopRow()) * RowHeight();
  if (top >= viewport()->height()) return {};
  const int size = 9;
  const int x = IndicatorWidth() - horizontalOffset_ +
                std::max(controller.GroupLevelOfRow(row), 0) * kGroupIndent + 4;
  return QRect(x, top + (RowHeight() - size) / 2, size, size);
}

QString Grid::GroupRowText(int row) const {
  const GridTableView* view = ActiveView();
  if (view == nullptr) return {};
  const GridDataController& controller = view->DataController();
  if (row < 0 || row >= controller.RowCount() ||
      controller.KindOfRow(row) != GridDataController::RowKind::Group) {
    return {};
  }
  const GridColumn* target = view->Column(controller.GroupColumnOfRow(row));
  const QString valueText = view->GroupValueText(row);
  const int count = controller.GroupRecordCountOfRow(row);
  const QString caption =
      target != nullptr ? QString::fromStdString(target->DisplayCaption()) : QString();
  return QStringLiteral("%1 : %2 (%3 %4)")
      .arg(caption, valueText, QString::number(count),
           count == 1 ? QStringLiteral("record") : QStringLiteral("records"));
}

bool Grid::inHeaderRow(const QPoint& point) const {
  const int top = GroupByBoxHeight();
  return HeaderHeight() > 0 && point.y() >= top && point.y() < top + HeaderHeight() &&
         point.x() >= IndicatorWidth();
}

int Grid::sizingColumnAt(const QPoint& point) const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || !inHeaderRow(point)) return -1;
  int found = -1;
  int nearest = kSizingEdge + 1;
  for (const int column : headerColumns()) {
    const QRect header = HeaderRect(column);
    const int distance = std::abs(point.x() - (header.left() + header.width()));
    if (distance < nearest && view->Column(column)->Options().horzSizing) {
      nearest = distance;
      found = column;
    }
  }
  return found;
}

bool Grid::focusedGroupRow() const {
  const GridTableView* view = ActiveView();
  if (view == nullptr) return false;
  const GridDataController& controller = view->DataController();
  const int row = controller.FocusedRow();
  return row >= 0 && controller.KindOfRow(row) == GridDataController::RowKind::Group;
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
    placeEditor();
  }
}

// --- Events ---

void Grid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  shownView();
  updateLayout();
  placeEditor();
  placeFilterBox();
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
  focusLeaving(event->reason());
}

bool Grid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && editor_ != nullptr &&
      (watched == editor_->Widget() || watched == editor_->FocusWidget())) {
    focusLeaving(static_cast<QFocusEvent*>(event)->reason());
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void Grid::focusLeaving(Qt::FocusReason reason) {
  // The window losing activation (another window, a box, a popup) takes the
  // focus away only for a while: it comes back with the window.
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  if (boxesOpen_ > 0 || QApplication::activeModalWidget() != nullptr) return;
  QWidget* now = QApplication::focusWidget();
  if (now != nullptr &&
      (now == this || isAncestorOf(now) || qobject_cast<QMessageBox*>(now->window()) != nullptr)) {
    return;
  }
  GridTableView* view = shownView();
  if (view == nullptr) return;
  AcceptEditor();
  GridDataController& controller = view->DataController();
  const DataSet* dataSet = controller.GetDataSet();
  if (view->OptionsData().cancelOnExit && dataSet != nullptr &&
      dataSet->State() == DataSetState::dsInsert && !dataSet->Modified()) {
    controller.CancelEdit();
  }
}

void Grid::scrollContentsBy(int dx, int dy) {
  (void)dx;
  (void)dy;
  if (syncingScrollBars_) return;
  horizontalOffset_ = horizontalScrollBar()->value();
  if (GridTableView* view = shownView()) {
    view->DataController().SetTopRow(verticalScrollBar()->value());
  }
  placeEditor();
  viewport()->update();
}

void Grid::keyPressEvent(QKeyEvent* event) {
  if (shownView() == nullptr) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // Escape while a header is dragged or sized gives up: a drag drops
  // nothing, a size goes back to where it started.
  if (headerPress_.kind != PressKind::None && event->key() == Qt::Key_Escape) {
    if (headerPress_.kind == PressKind::Sizing &&
        ColumnWidth(headerPress_.column) != headerPress_.startWidth) {
      shownView()->SetColumnWidth(headerPress_.column, headerPress_.startWidth);
      updateScrollBars();
      placeEditor();
    }
    headerPress_ = HeaderPress{};
    dropTarget_ = DropTarget{};
    viewport()->unsetCursor();
    viewport()->update();
    event->accept();
    return;
  }
  // A focused group row takes Left, Right, "+" and "-" (and Enter) to
  // collapse and expand; the other keys move as on any row.
  if (editor_ == nullptr && focusedGroupRow() &&
      !event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier)) {
    switch (event->key()) {
      case Qt::Key_Left:
      case Qt::Key_Minus:
        expandFocusedGroup(false);
        event->accept();
        return;
      case Qt::Key_Right:
      case Qt::Key_Plus:
        expandFocusedGroup(true);
        event->accept();
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter: {
        const GridDataController& controller = shownView()->DataController();
        expandFocusedGroup(!controller.RowExpanded(controller.FocusedRow()));
        event->accept();
        return;
      }
      default:
        break;
    }
  }
  const KeyAction action = GridTableView::KeyActionFor(event->key(), event->modifiers(),
                                                       event->text(), editor_ != nullptr);
  if (!runKeyAction(action, event)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
}

void Grid::expandFocusedGroup(bool expand) {
  GridTableView* view = shownView();
  if (view == nullptr) return;
  GridDataController& controller = view->DataController();
  const int row = controller.FocusedRow();
  if (row < 0 || controller.KindOfRow(row) != GridDataController::RowKind::Group) return;
  if (controller.RowExpanded(row) != expand) controller.SetRowExpanded(row, expand);
  updateScrollBars();
  viewport()->update();
}

bool Grid::editorKey(QKeyEvent* event) {
  const KeyAction action =
      GridTableView::KeyActionFor(event->key(), event->modifiers(), event->text(), true);
  return runKeyAction(action, event);
}

bool Grid::runKeyAction(KeyAction action, QKeyEvent* event) {
  GridTableView* view = shownView();
  if (view == nullptr) return false;
  GridDataController& controller = view->DataController();
  switch (action) {
    case KeyAction::kaNone:
      return false;
    case KeyAction::kaIgnore:
      return true;
    case KeyAction::kaOpenEditorWithKey:
      ShowEditor(event);
      return true;
    case KeyAction::kaOpenEditor:
      ShowEditor();
      return true;
    case KeyAction::kaCloseEditor:
      AcceptEditor();
      return true;
    case KeyAction::kaDiscardEditor:
      closeEditor();
      return true;
    case KeyAction::kaCancelRecord:
      controller.CancelEdit();
      break;
    case KeyAction::kaPriorRow:
      controller.GotoPrior();
      break;
    case KeyAction::kaNextRow:
      controller.MoveDown();
      break;
    case KeyAction::kaPriorPage:
      controller.GotoPriorPage();
      break;
    case KeyAction::kaNextPage:
      controller.GotoNextPage();
      break;
    case KeyAction::kaFirstRow:
      controller.GotoFirst();
      break;
    case KeyAction::kaLastRow:
      controller.GotoLast();
      break;
    case KeyAction::kaPriorColumn:
      view->FocusPriorColumn();
      break;
    case KeyAction::kaNextColumn:
      view->FocusNextColumn();
      break;
    case KeyAction::kaFirstColumn:
      view->FocusFirstColumn();
      break;
    case KeyAction::kaLastColumn:
      view->FocusLastColumn();
      break;
    case KeyAction::kaInsertRecord:
      InsertRecord();
      break;
    case KeyAction::kaDeleteRecord:
      DeleteRecord();
      break;
  }
  makeFocusedColumnVisible();
  viewport()->update();
  return true;
}

void Grid::mousePressEvent(QMouseEvent* event) {
  GridTableView* view = shownView();
  if (view == nullptr || event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  pressedRow_ = pressedColumn_ = -1;
  headerPress_ = HeaderPress{};
  dropTarget_ = DropTarget{};
  GridDataController& controller = view->DataController();
  const QPoint point = event->position().toPoint();

  // The group-by box and the header row: what happens is decided when the
  // button is released (a click) or the mouse moves (a drag, a size).
  if (GroupByBoxRect().contains(point) || inHeaderRow(point)) {
    HeaderPress press;
    press.origin = press.at = point;
    press.modifiers = event->modifiers();
    if (GroupByBoxRect().contains(point)) {
      press.column = boxColumnAt(point);
      press.kind = press.column >= 0 ? PressKind::BoxHeader : PressKind::None;
    } else if (const int sized = sizingColumnAt(point); sized >= 0) {
      press.kind = PressKind::Sizing;
      press.column = sized;
      press.startWidth = ColumnWidth(sized);
    } else if (const int column = ColumnAt(point); column >= 0) {
      press.column = column;
      press.kind =
          FilterButtonRect(column).contains(point) ? PressKind::FilterButton : PressKind::Header;
    }
    headerPress_ = press;
    if (editor_ == nullptr) setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }

  const int row = RowAt(point);
  const int column = ColumnAt(point);
  if (row >= 0 && controller.KindOfRow(row) == GridDataController::RowKind::Group) {
    // A group row takes the focus; its button expands or collapses it.
    const bool onButton = GroupButtonRect(row).contains(point);
    if (row != controller.FocusedRow()) controller.SetFocusedRow(row);
    if (onButton) {
      const int focused = controller.FocusedRow();
      if (focused >= 0 && controller.KindOfRow(focused) == GridDataController::RowKind::Group) {
        controller.SetRowExpanded(focused, !controller.RowExpanded(focused));
        updateScrollBars();
      }
    }
  } else if (row >= 0) {
    // Leaving the row settles its pending change; moving to another column
    // of the row writes the editor's value. Either may raise, and then the
    // focus stays where it is.
    if (row != controller.FocusedRow()) controller.SetFocusedRow(row);
    if (column >= 0 && column != view->FocusedColumn()) {
      AcceptEditor();
      view->SetFocusedColumn(column);
    }
    makeFocusedColumnVisible();
    const bool plain = !event->modifiers().testAnyFlags(Qt::ShiftModifier | Qt::ControlModifier);
    if (plain && column >= 0 && column == view->FocusedColumn()) {
      pressedRow_ = controller.FocusedRow();
      pressedColumn_ = column;
    }
  }
  // A click beside the cells leaves an open editor open and with the focus.
  if (editor_ == nullptr) {
    setFocus(Qt::MouseFocusReason);
  } else {
    editor_->FocusWidget()->setFocus(Qt::MouseFocusReason);
  }
  event->accept();
  viewport()->update();
}

void Grid::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click on a group row (beside its button) expands or collapses
  // it; everywhere else the second click is one more press.
  GridTableView* view = shownView();
  const QPoint point = event->position().toPoint();
  const int row = view != nullptr ? RowAt(point) : -1;
  if (event->button() == Qt::LeftButton && row >= 0 &&
      view->DataController().KindOfRow(row) == GridDataController::RowKind::Group &&
      !GroupButtonRect(row).contains(point)) {
    mousePressEvent(event);
    if (view->DataController().FocusedRow() == row) {
      expandFocusedGroup(!view->DataController().RowExpanded(row));
    }
    return;
  }
  mousePressEvent(event);
}

void Grid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  GridTableView* view = shownView();
  if (view == nullptr || headerPress_.kind == PressKind::None) {
    // Hovering: the sizing cursor over a header's edge.
    if (event->buttons() == Qt::NoButton && view != nullptr && sizingColumnAt(point) >= 0) {
      viewport()->setCursor(Qt::SplitHCursor);
    } else if (event->buttons() == Qt::NoButton) {
      viewport()->unsetCursor();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  event->accept();
  HeaderPress& press = headerPress_;
  press.at = point;
  if (press.kind == PressKind::Sizing) {
    // Sizes live; the view keeps the width at or above MinWidth.
    const int width = press.startWidth + (point.x() - press.origin.x());
    if (width != ColumnWidth(press.column)) {
      view->SetColumnWidth(press.column, width);
      updateScrollBars();
      placeEditor();
      viewport()->update();
    }
    return;
  }
  if (press.kind != PressKind::Header && press.kind != PressKind::BoxHeader) return;
  if (!press.dragging) {
    if ((point - press.origin).manhattanLength() < QApplication::startDragDistance()) return;
    const GridColumn* column = view->Column(press.column);
    const bool movable =
        column != nullptr && (column->Options().moving || column->Options().grouping ||
                              press.kind == PressKind::BoxHeader);
    if (!movable) return;
    press.dragging = true;
    viewport()->setCursor(Qt::ClosedHandCursor);
  }
  dropTarget_ = dropTargetAt(point);
  viewport()->update();
}

void Grid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  const QPoint point = event->position().toPoint();
  if (headerPress_.kind != PressKind::None) {
    const HeaderPress press = headerPress_;
    const DropTarget target = press.dragging ? dropTargetAt(point) : DropTarget{};
    headerPress_ = HeaderPress{};
    dropTarget_ = DropTarget{};
    viewport()->unsetCursor();
    viewport()->update();
    switch (press.kind) {
      case PressKind::Header:
        if (press.dragging) {
          dropHeader(target, press.column, false);
        } else if (inHeaderRow(point) && ColumnAt(point) == press.column &&
                   !FilterButtonRect(press.column).contains(point) && sizingColumnAt(point) < 0) {
          headerClicked(press.column, press.modifiers, false);
        }
        break;
      case PressKind::BoxHeader:
        if (press.dragging) {
          dropHeader(target, press.column, true);
        } else if (boxColumnAt(point) == press.column) {
          headerClicked(press.column, press.modifiers, true);
        }
        break;
      case PressKind::FilterButton:
        if (FilterButtonRect(press.column).contains(point)) ShowFilterPopup(press.column);
        break;
      case PressKind::Sizing:
      case PressKind::None:
        break;
    }
    return;
  }
  // A plain click opens the editor when released over the cell it focused.
  const int row = pressedRow_;
  const int column = pressedColumn_;
  pressedRow_ = pressedColumn_ = -1;
  GridTableView* view = shownView();
  if (view == nullptr || row < 0 || editor_ != nullptr ||
      !view->OptionsBehavior().immediateEditor) {
    return;
  }
  if (RowAt(point) == row && ColumnAt(point) == column &&
      view->DataController().FocusedRow() == row && view->FocusedColumn() == column) {
    ShowEditor();
  }
}

FilterPopup* Grid::OpenFilterPopup() const {
  return filterPopup_ != nullptr && filterPopup_->isVisible() ? filterPopup_.data() : nullptr;
}

int Grid::DraggedColumn() const { return headerPress_.dragging ? headerPress_.column : -1; }

// --- Sorting, grouping, moving and filtering ---

Grid::DropTarget Grid::dropTargetAt(const QPoint& point) const {
  const GridTableView* view = ActiveView();
  const int column = headerPress_.column;
  const GridColumn* dragged = view != nullptr ? view->Column(column) : nullptr;
  DropTarget target;
  if (dragged == nullptr) return target;
  const bool fromBox = headerPress_.kind == PressKind::BoxHeader;
  if (GroupByBoxRect().contains(point)) {
    if (!dragged->Options().grouping) return target;
    // The grouping position: after every other grouped header whose middle
    // lies left of the point.
    target.kind = DropKind::GroupByBox;
    target.position = 0;
    target.markX = GroupByBoxRect().left() + kBoxMargin / 2;
    for (const int grouped : view->GroupedColumns()) {
      if (grouped == column) continue;
      const QRect rect = GroupByBoxHeaderRect(grouped);
      if (rect.center().x() < point.x()) {
        ++target.position;
        target.markX = rect.right() + kBoxGap / 2;
      } else {
        target.markX = rect.left() - kBoxGap / 2;
        break;
      }
    }
    return target;
  }
  if (inHeaderRow(point)) {
    if (!fromBox && !dragged->Options().moving) return target;
    // Before the first header whose middle lies right of the point.
    target.kind = DropKind::HeaderRow;
    target.position = -1;
    const std::vector<int> shown = headerColumns();
    target.markX = shown.empty() ? IndicatorWidth() : HeaderRect(shown.back()).right() + 1;
    for (const int header : shown) {
      const QRect rect = HeaderRect(header);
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

void Grid::dropHeader(const DropTarget& target, int column, bool fromBox) {
  GridTableView* view = shownView();
  if (view == nullptr || view->Column(column) == nullptr) return;
  switch (target.kind) {
    case DropKind::GroupByBox: {
      if (fromBox) {
        const auto grouped = view->GroupedColumns();
        const auto at = std::find(grouped.begin(), grouped.end(), column);
        if (at != grouped.end() && at - grouped.begin() == target.position) return;
      }
      arrange([&](GridTableView& v) { v.GroupByColumn(column, target.position); });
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
      arrange([&](GridTableView& v) {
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
      if (fromBox) arrange([&](GridTableView& v) { v.Ungroup(column); });
      break;
    case DropKind::None:
      break;
  }
}

void Grid::moveColumnBefore(int from, int before) {
  GridTableView* view = shownView();
  if (view == nullptr) return;
  int to = 0;
  if (before >= 0) {
    to = from < before ? before - 1 : before;
  } else {
    // After the last column of the header row.
    const std::vector<int> shown = headerColumns();
    const int last = shown.empty() ? view->ColumnCount() - 1 : shown.back();
    to = from <= last ? last : last + 1;
  }
  to = std::clamp(to, 0, view->ColumnCount() - 1);
  if (to != from) view->MoveColumn(from, to);
}

void Grid::headerClicked(int column, Qt::KeyboardModifiers modifiers, bool inGroupByBox) {
  GridTableView* view = shownView();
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
  arrange([&](GridTableView& v) { v.HeaderClicked(column, click); });
}

void Grid::arrange(const std::function<void(GridTableView&)>& change) {
  GridTableView* view = shownView();
  if (view == nullptr) return;
  // Column indexes and rows may move: an open editor goes first, its value
  // written (an error leaves everything as it was).
  AcceptEditor();
  change(*view);
  view = shownView();
  if (view == nullptr) return;
  updateFilterBox();
  updateLayout();
  view->DataController().MakeFocusedRowVisible();
  updateScrollBars();
  makeFocusedColumnVisible();
  placeEditor();
  viewport()->update();
}

void Grid::ShowFilterPopup(int column) {
  GridTableView* view = shownView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr || !target->Options().filtering) return;
  if (filterPopup_ != nullptr) filterPopup_->close();
  auto* popup = new FilterPopup(*view, column, this);
  filterPopup_ = popup;
  // The drop-down stands for the column object: indexes may move while it is open.
  GridColumn* columnObject = view->Column(column);
  popup->chosen = [this, columnObject](const FilterPopup::Choice& choice) {
    GridTableView* shown = shownView();
    const int index = shown != nullptr ? shown->IndexOfColumn(columnObject) : -1;
    if (index < 0) return;
    switch (choice.kind) {
      case FilterPopup::Choice::Kind::All:
        arrange([&](GridTableView& v) { v.ClearColumnFilter(index); });
        break;
      case FilterPopup::Choice::Kind::Custom:
        showCustomFilter(index);
        break;
      case FilterPopup::Choice::Kind::Blanks:
      case FilterPopup::Choice::Kind::NonBlanks: {
        FilterGroup condition;
        FilterItem item;
        item.column = index;
        item.op = choice.kind == FilterPopup::Choice::Kind::Blanks ? FilterOperator::Blank
                                                                   : FilterOperator::NonBlank;
        condition.items.push_back(item);
        arrange([&](GridTableView& v) { v.SetColumnFilter(index, condition); });
        break;
      }
      case FilterPopup::Choice::Kind::Recent:
        arrange([&](GridTableView& v) { v.SetColumnFilter(index, choice.recent); });
        break;
      case FilterPopup::Choice::Kind::Values:
        if (choice.values.empty()) {
          arrange([&](GridTableView& v) { v.ClearColumnFilter(index); });
        } else {
          arrange([&](GridTableView& v) { v.SetColumnFilterValues(index, choice.values); });
        }
        break;
    }
  };
  // Under the header, from its left edge.
  const QRect header = HeaderRect(column);
  const int left = header.isEmpty() ? 0 : std::max(header.left(), 0);
  const int top = header.isEmpty() ? dataTop() : header.bottom() + 1;
  popup->Popup(viewport()->mapToGlobal(QPoint(left, top)), std::max(header.width(), 160));
}

void Grid::showCustomFilter(int column) {
  GridTableView* view = shownView();
  if (view == nullptr || view->Column(column) == nullptr) return;
  GridColumn* columnObject = view->Column(column);
  CustomFilterDialog dialog(*view, column, view->Filter(), this);
  if (runDialog(dialog) != QDialog::Accepted) return;
  // The dialog ran its own event loop: find the view and the column again.
  view = shownView();
  const int index = view != nullptr ? view->IndexOfColumn(columnObject) : -1;
  if (index < 0) return;
  const FilterGroup result = dialog.Result();
  arrange([&](GridTableView& v) { v.SetColumnFilter(index, result); });
}

void Grid::ShowFilterBuilder() {
  GridTableView* view = shownView();
  if (view == nullptr) return;
  FilterBuilderDialog dialog(*view, view->Filter(), this);
  if (runDialog(dialog) != QDialog::Accepted) return;
  const FilterGroup result = dialog.Result();
  arrange([&](GridTableView& v) { v.SetFilter(result); });
}

int Grid::runDialog(QDialog& dialog) {
  dialog.setWindowModality(Qt::ApplicationModal);
  CountScope open(boxesOpen_);
  return dialogRunner_ ? dialogRunner_(dialog) : dialog.exec();
}

void Grid::updateFilterBox() {
  // The view the grid is subscribed to (never one going away).
  const GridTableView* view = shownView_;
  const bool show = view != nullptr && view->FilterSet();
  if (show) {
    if (filterBox_ == nullptr) {
      filterBox_ = new FilterBox(this);
      filterBox_->hide();
      filterBox_->clearRequested = [this] { arrange([](GridTableView& v) { v.ClearFilter(); }); };
      filterBox_->enabledChanged = [this](bool enabled) {
        arrange([enabled](GridTableView& v) { v.SetFilterEnabled(enabled); });
      };
      filterBox_->recentChosen = [this](int index) {
        arrange([index](GridTableView& v) {
          const auto recent = v.RecentFilters();
          if (index >= 0 && index < static_cast<int>(recent.size())) {
            v.SetFilter(recent[static_cast<std::size_t>(index)]);
          }
        });
      };
      filterBox_->customizeRequested = [this] { ShowFilterBuilder(); };
    }
    QStringList recent;
    for (const FilterGroup& filter : view->RecentFilters()) {
      recent.push_back(QString::fromStdString(view->FilterText(filter)));
    }
    filterBox_->Show(QString::fromStdString(view->FilterText()), view->FilterEnabled(), recent);
  }
  const bool shown = filterBox_ != nullptr && !filterBox_->isHidden();
  if (show == shown) return;
  // The rows give up the box's height while it shows.
  setViewportMargins(0, 0, 0, show ? filterBox_->PreferredHeight() : 0);
  filterBox_->setVisible(show);
  placeFilterBox();
  updateLayout();
}

void Grid::SetHintHidePause(int ms) {
  hintHidePause_ = ms;
  if (navigator_ != nullptr) navigator_->SetHintHidePause(ms);
}

void Grid::updateNavigator() {
  const bool show = shownView_ != nullptr && shownView_->Navigator().visible;
  if (show && navigator_ == nullptr) {
    navigator_ = new GridNavigator(*this);
    navigator_->SetHintHidePause(hintHidePause_);
    addScrollBarWidget(navigator_, Qt::AlignLeft);
  }
  // The bar sits beside the horizontal scroll bar, which stays shown with it.
  setHorizontalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
  if (navigator_ != nullptr) {
    navigator_->setVisible(show);
    navigator_->updateGeometry();
    refreshNavigator();
  }
}

void Grid::refreshNavigator() {
  if (navigator_ != nullptr && navigator_->isVisibleTo(this)) navigator_->UpdateButtons();
}

void Grid::placeFilterBox() {
  if (filterBox_ == nullptr || filterBox_->isHidden()) return;
  const QRect area = viewport()->geometry();
  filterBox_->setGeometry(area.left(), area.bottom() + 1, area.width(),
                          filterBox_->PreferredHeight());
}

// --- Editing ---

bool Grid::ShowEditor(QKeyEvent* firstKey) {
  if (editor_ != nullptr) return true;
  GridTableView* view = shownView();
  // A group row has no cells to edit.
  if (view == nullptr || !view->CanOpenEditor() || focusedGroupRow()) return false;
  GridDataController& controller = view->DataController();
  const int column = view->FocusedColumn();
  const int row = controller.FocusedRow();
  const Field* field = view->Column(column)->BoundField();
  controller.MakeFocusedRowVisible();
  makeFocusedColumnVisible();

  const EditorKind kind = view->ColumnEditorKind(column);
  std::unique_ptr<CellEditor> editor = editorFactory_
                                           ? editorFactory_(kind, *field, view->Locale())
                                           : CreateCellEditor(kind, *field, view->Locale());
  if (editor == nullptr) return false;
  editor->BeforeChange = [this, column] {
    GridTableView* shown = shownView();
    return shown != nullptr && shown->BeginCellChange(column);
  };
  editor->KeyForHost = [this](QKeyEvent* key) { return editorKey(key); };
  editor->SetValue(controller.RowValue(row, column));

  editor_ = std::move(editor);
  editorColumn_ = column;
  editorRow_ = row;
  QWidget* widget = editor_->Widget();
  widget->setParent(viewport());
  widget->installEventFilter(this);
  if (editor_->FocusWidget() != widget) editor_->FocusWidget()->installEventFilter(this);
  placeEditor();
  editor_->FocusWidget()->setFocus(Qt::OtherFocusReason);
  viewport()->update();
  if (firstKey != nullptr) editor_->SendFirstKey(firstKey);
  return true;
}

void Grid::AcceptEditor() {
  if (editor_ == nullptr) return;
  writeEditorValue();
  closeEditor();
}

void Grid::DiscardEditor() { closeEditor(); }

void Grid::writeEditorValue() {
  CellEditor* editor = editor_.get();
  GridTableView* view = shownView();
  if (editor == nullptr || view == nullptr || !editor->Modified()) return;
  const GridColumn* column = view->Column(editorColumn_);
  Field* field = column != nullptr ? column->BoundField() : nullptr;
  if (field == nullptr) return;
  try {
    const Value value = editor->EditValue();
    // The change began the edit state; should something have ended it since,
    // the field is asked again, and a refusal leaves the record alone.
    if (!view->DataController().Editing() && !view->BeginCellChange(editorColumn_)) return;
    field->SetValue(value);
  } catch (...) {
    if (editor_.get() == editor) editor->SetErrorMark(true);
    throw;
  }
  if (editor_.get() == editor) editor->SetErrorMark(false);
}

void Grid::closeEditor() {
  if (editor_ == nullptr) return;
  std::unique_ptr<CellEditor> editor = std::move(editor_);
  editorColumn_ = editorRow_ = -1;
  QWidget* widget = editor->Widget();
  // The editor has the focus, or will get it back when its window is active
  // again (a box the grid showed took it for a while).
  auto holds = [widget](const QWidget* focus) {
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
  };
  const bool hadFocus = holds(QApplication::focusWidget()) || holds(window()->focusWidget());
  widget->removeEventFilter(this);
  editor->FocusWidget()->removeEventFilter(this);
  // The grid takes the focus before the editor's widget goes, so that the
  // focus never wanders outside the grid on the way.
  if (hadFocus) setFocus(Qt::OtherFocusReason);
  widget->hide();
  widget->setParent(nullptr);
  (new RetiredEditor(std::move(editor)))->deleteLater();
  viewport()->update();
}

void Grid::closeEditorOffRow() {
  if (editor_ == nullptr) return;
  const GridTableView* view = ActiveView();
  if (view == nullptr || view->DataController().FocusedRow() != editorRow_) closeEditor();
}

void Grid::placeEditor() {
  if (editor_ == nullptr) return;
  const GridTableView* view = ActiveView();
  if (view == nullptr) return;
  const GridDataController& controller = view->DataController();
  QRect rect = CellRect(controller.FocusedRow(), editorColumn_);
  if (rect.isEmpty()) {
    // Out of view: parked below the rows rather than hidden, so that it keeps
    // the input focus while the rows scroll.
    const int left = IndicatorWidth() + std::max(columnContentLeft(editorColumn_), 0);
    rect = QRect(left - horizontalOffset_, viewport()->height() + RowHeight(),
                 std::max(ColumnWidth(editorColumn_), 1), RowHeight());
  }
  // An editor that needs more room than its cell reaches over the cells to
  // the right, or to the left where the viewport ends.
  const int wanted = editor_->WidthWanted() + 1;
  if (wanted > rect.width()) {
    rect.setWidth(std::min(wanted, viewport()->width()));
    const int overflow = rect.right() - (viewport()->width() - 1);
    if (overflow > 0) rect.moveLeft(std::max(rect.left() - overflow, IndicatorWidth()));
  }
  QWidget* widget = editor_->Widget();
  widget->setGeometry(rect.adjusted(0, 0, -1, -1));
  if (!widget->isVisible()) widget->show();
}

void Grid::InsertRecord() {
  GridTableView* view = shownView();
  // Records are inserted among data rows only.
  if (view == nullptr || !view->CanInsert() || focusedGroupRow()) return;
  view->DataController().InsertRecord();
  setFocus(Qt::OtherFocusReason);
  makeFocusedColumnVisible();
  viewport()->update();
}

void Grid::AppendRecord() {
  GridTableView* view = shownView();
  if (view == nullptr || !view->CanAppend()) return;
  view->DataController().AppendRecord();
  setFocus(Qt::OtherFocusReason);
  makeFocusedColumnVisible();
  viewport()->update();
}

bool Grid::DeleteRecord() {
  const GridTableView* view = shownView();
  return view != nullptr && DeleteRecord(view->OptionsData().deletingConfirmation);
}

bool Grid::DeleteRecord(bool askFirst) {
  GridTableView* view = shownView();
  // A group row stands for no one record.
  if (view == nullptr || !view->CanDelete() || focusedGroupRow()) return false;
  if (askFirst && !confirmDelete()) return false;
  // The box ran its own event loop: ask again before touching the table.
  view = shownView();
  if (view == nullptr || !view->CanDelete() || focusedGroupRow()) return false;
  view->DataController().DeleteFocusedRecord();
  viewport()->update();
  return true;
}

bool Grid::confirmDelete() {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(kConfirmCaption),
                  QString::fromUtf8(kDeleteRecordText), QMessageBox::Ok | QMessageBox::Cancel,
                  this);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Cancel);
  box.setWindowModality(Qt::ApplicationModal);
  CountScope open(boxesOpen_);
  box.exec();
  // Closing the box any other way than with OK counts as Cancel.
  return box.clickedButton() != nullptr && box.clickedButton() == box.button(QMessageBox::Ok);
}

// --- Painting ---

void Grid::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  const GridTableView* view = shownView();
  // Whatever changed what the rows show (the focused column, an option) may
  // change whether the navigator shows and which of its buttons are usable.
  const bool wantNavigator = view != nullptr && view->Navigator().visible;
  if (wantNavigator != (navigator_ != nullptr && !navigator_->isHidden())) {
    // Not while painting: showing or hiding the bar lays the grid out again.
    QMetaObject::invokeMethod(
        this, [this] { updateNavigator(); }, Qt::QueuedConnection);
  }
  refreshNavigator();
  if (view == nullptr) return;
  painter.setFont(font());
  paintGroupByBox(painter, *view);
  paintHeader(painter, *view);
  paintRows(painter, *view);
  paintDrag(painter, *view);
}

void Grid::paintGroupByBox(QPainter& painter, const GridTableView& view) {
  const QRect box = GroupByBoxRect();
  if (box.isEmpty()) return;
  painter.fillRect(box, palette().color(QPalette::Mid));
  const auto grouped = view.GroupedColumns();
  if (grouped.empty()) {
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(box.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(GridTableView::kGroupByBoxText));
    return;
  }
  // The grouped headers in grouping order, each joined to the next.
  QRect previous;
  for (const int column : grouped) {
    const QRect rect = GroupByBoxHeaderRect(column);
    if (!previous.isEmpty()) {
      painter.setPen(palette().color(QPalette::Dark));
      painter.drawLine(previous.right() + 1, rect.center().y(), rect.left() - 1, rect.center().y());
    }
    painter.fillRect(rect, palette().color(QPalette::Button));
    painter.setPen(HeaderLineColor());
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    paintHeaderCell(painter, view, column, rect, false);
    previous = rect;
  }
}

void Grid::paintHeader(QPainter& painter, const GridTableView& view) {
  const int height = HeaderHeight();
  if (height == 0) return;
  const int top = GroupByBoxHeight();
  const QColor face = palette().color(QPalette::Button);
  painter.fillRect(QRect(0, top, viewport()->width(), height), face);

  auto drawFrame = [&](const QRect& rect) {
    painter.setPen(HeaderLineColor());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  };
  if (IndicatorWidth() > 0) drawFrame(QRect(0, top, IndicatorWidth(), height));

  painter.save();
  painter.setClipRect(QRect(IndicatorWidth(), top, viewport()->width(), height));
  for (const int column : headerColumns()) {
    const QRect rect = HeaderRect(column);
    if (rect.isEmpty() || rect.right() < IndicatorWidth() || rect.left() >= viewport()->width()) {
      continue;
    }
    if (headerPress_.dragging && headerPress_.column == column &&
        headerPress_.kind == PressKind::Header) {
      // The dragged header leaves a hollow where it stands.
      painter.fillRect(rect, palette().color(QPalette::Mid));
    }
    drawFrame(rect);
    paintHeaderCell(painter, view, column, rect, true);
  }
  painter.restore();
}

void Grid::paintHeaderCell(QPainter& painter, const GridTableView& view, int column,
                           const QRect& rect, bool withFilterButton) {
  const GridColumn* target = view.Column(column);
  if (target == nullptr) return;
  int right = rect.right() - kCellPadding - 1;
  if (withFilterButton) {
    const QRect button = FilterButtonRect(column);
    if (!button.isEmpty()) {
      paintFilterButton(painter, button, view.Filter().RefersTo(column));
      right = button.left() - 2;
    }
  }
  if (target->SortOrder() != SortOrder::soNone) {
    const QRect mark(right - kSortMarkWidth + 1, rect.top(), kSortMarkWidth, rect.height());
    if (mark.left() > rect.left() + kCellPadding) {
      paintSortMark(painter, mark, target->SortOrder());
      right = mark.left() - 2;
    }
  }
  if (target->Options().showCaption) {
    painter.setPen(palette().color(QPalette::ButtonText));
    const QRect text(rect.left() + kCellPadding + 1, rect.top(),
                     std::max(0, right - rect.left() - kCellPadding), rect.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(QString::fromStdString(target->DisplayCaption()),
                                              Qt::ElideRight, text.width()));
  }
}

void Grid::paintSortMark(QPainter& painter, const QRect& rect, SortOrder order) {
  // A small triangle: point up for ascending, down for descending.
  const QPoint center = rect.center();
  QPolygon mark;
  if (order == SortOrder::soAscending) {
    mark << QPoint(center.x() - 4, center.y() + 2) << QPoint(center.x() + 4, center.y() + 2)
         << QPoint(center.x(), center.y() - 3);
  } else {
    mark << QPoint(center.x() - 4, center.y() - 2) << QPoint(center.x() + 4, center.y() - 2)
         << QPoint(center.x(), center.y() + 3);
  }
  painter.save();
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.setBrush(palette().color(QPalette::ButtonText));
  painter.drawPolygon(mark);
  painter.restore();
}

void Grid::paintFilterButton(QPainter& painter, const QRect& rect, bool active) {
  // A funnel; filled in the highlight colour while the column is filtered.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor ink =
      active ? palette().color(QPalette::Highlight) : palette().color(QPalette::Dark);
  if (active) painter.fillRect(rect, palette().color(QPalette::Base));
  painter.setPen(ink);
  painter.setBrush(active ? QBrush(ink) : QBrush(Qt::NoBrush));
  const int w = rect.width();
  const int h = rect.height();
  QPolygon funnel;
  funnel << QPoint(rect.left() + 1, rect.top() + 2) << QPoint(rect.right() - 1, rect.top() + 2)
         << QPoint(rect.left() + w / 2 + 1, rect.top() + h / 2)
         << QPoint(rect.left() + w / 2 + 1, rect.bottom() - 1)
         << QPoint(rect.left() + w / 2 - 1, rect.bottom() - 2)
         << QPoint(rect.left() + w / 2 - 1, rect.top() + h / 2);
  painter.drawPolygon(funnel);
  painter.restore();
}

void Grid::paintDrag(QPainter& painter, const GridTableView& view) {
  if (!headerPress_.dragging) return;
  const GridColumn* dragged = view.Column(headerPress_.column);
  if (dragged == nullptr) return;
  // The insertion mark: two arrows pointing at the place of the drop.
  if (dropTarget_.kind == DropKind::HeaderRow || dropTarget_.kind == DropKind::GroupByBox) {
    const QRect band = dropTarget_.kind == DropKind::HeaderRow
                           ? QRect(0, GroupByBoxHeight(), viewport()->width(), HeaderHeight())
                           : GroupByBoxRect().adjusted(0, 4, 0, -4);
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
  const int width = headerPress_.kind == PressKind::BoxHeader
                        ? boxHeaderWidth(headerPress_.column)
                        : std::max(ColumnWidth(headerPress_.column), 1);
  const int height = std::max(HeaderHeight(), fontMetrics().height() + 8);
  const QRect floating(headerPress_.at.x() - width / 2, headerPress_.at.y() - height / 2, width,
                       height);
  painter.save();
  painter.setOpacity(0.8);
  painter.fillRect(floating, palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(floating.adjusted(0, 0, -1, -1));
  paintHeaderCell(painter, view, headerPress_.column, floating, false);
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
  // Group rows span the whole width; the cells below skip them.
  bool anyGroupRow = false;
  for (int row = first; row < last; ++row) {
    if (controller.KindOfRow(row) == GridDataController::RowKind::Group) {
      paintGroupRow(painter, view, row, row == focusedRow && showSelection);
      anyGroupRow = true;
    }
  }
  int x = IndicatorWidth() - horizontalOffset_;
  for (const int column : headerColumns()) {
    const int columnLeft = x;
    x += ColumnWidth(column);
    if (x <= IndicatorWidth() || columnLeft >= viewportWidth) {
      continue;  // the column is out of view: none of its cells is read
    }
    const int textFlags = static_cast<int>(view.CellAlignment(column)) | Qt::TextSingleLine;
    const bool checkBox = view.ColumnEditorKind(column) == EditorKind::CheckBoxEditor;
    for (int row = first; row < last; ++row) {
      if (anyGroupRow && controller.KindOfRow(row) == GridDataController::RowKind::Group) {
        continue;
      }
      const QRect rect(columnLeft, dataTop() + (row - first) * rowHeight, x - columnLeft,
                       rowHeight);
      if (editor_ != nullptr && row == focusedRow && column == editorColumn_) {
        continue;  // the open editor covers this cell
      }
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

void Grid::paintGroupRow(QPainter& painter, const GridTableView& view, int row, bool focused) {
  const GridDataController& controller = view.DataController();
  const int top = dataTop() + (row - controller.TopRow()) * RowHeight();
  const QRect rect(IndicatorWidth(), top, viewport()->width() - IndicatorWidth(), RowHeight());
  painter.fillRect(rect, focused ? palette().color(QPalette::Highlight)
                                 : palette().color(QPalette::AlternateBase));
  painter.setPen(GridLineColor());
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());

  // The button: a box with "+" while collapsed, "-" while expanded.
  const QRect button = GroupButtonRect(row);
  const QColor ink =
      focused ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(button, palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(button.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Text));
  const QPoint center = button.adjusted(0, 0, -1, -1).center();
  painter.drawLine(center.x() - 2, center.y(), center.x() + 2, center.y());
  if (!controller.RowExpanded(row)) {
    painter.drawLine(center.x(), center.y() - 2, center.x(), center.y() + 2);
  }
  painter.restore();

  painter.setPen(ink);
  const QRect text(button.right() + 6, top, std::max(0, rect.right() - button.right() - 6),
                   RowHeight() - 1);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, GroupRowText(row));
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
