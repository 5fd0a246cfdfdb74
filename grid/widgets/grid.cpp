/*
 * Grid is a scroll area that shows one GridTableView at a time and hands painting, mouse, key,
 * filter, editor, menu and find work to helper objects built in its constructor. ActiveView()
 * picks the view: from the attached levels when there are any, otherwise the first directly
 * attached view. shownView() is the point of sync that most entries call: when the active view
 * differs from the one shown last, it moves the editor host and the observer link to the new
 * controller and lays the grid out again. Geometry comes from a GridGeometry built fresh from
 * current measures. The filter box, load bar and find bar are stacked under the viewport through
 * its bottom margin. The scroll bars mirror the controller's top row and horizontalOffset_.
 */
#include "grid/widgets/grid.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cassert>

#include "grid/grid_column.h"
#include "grid/grid_level.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/cell_editor_host.h"
#include "grid/widgets/column_fitter.h"
#include "grid/widgets/filter_controls.h"
#include "grid/widgets/grid_context_menu.h"
#include "grid/widgets/grid_look.h"
#include "grid/widgets/grid_navigator.h"
#include "grid/widgets/group_by_box.h"
#include "grid/widgets/header_press_tracker.h"
#include "grid/widgets/header_strip.h"
#include "grid/widgets/load_bar.h"
#include "grid/widgets/modal_boxes.h"
#include "grid/widgets/rows_input.h"
#include "grid/widgets/rows_painter.h"

namespace rowdesk {

Grid::Grid(QWidget* parent)
    : QAbstractScrollArea(parent),
      groupByBox_(std::make_unique<GroupByBox>(commands(), *this)),
      headerStrip_(std::make_unique<HeaderStrip>(commands(), *this)),
      rowsPainter_(std::make_unique<RowsPainter>(commands(), *this)),
      headerPress_(std::make_unique<HeaderPressTracker>(commands(), *this, *viewport(),
                                                        *headerStrip_, *groupByBox_)),
      rowsInput_(std::make_unique<RowsInput>(commands(), *rowsPainter_)),
      boxes_(std::make_unique<ModalBoxes>(*this)),
      filters_(
          std::make_unique<FilterControls>(commands(), *this, *viewport(), *headerStrip_, *boxes_)),
      editorHost_(
          std::make_unique<CellEditorHost>(commands(), *this, *viewport(), *boxes_, *rowsInput_)),
      contextMenu_(std::make_unique<GridContextMenu>(commands(), *this, *boxes_)),
      find_(std::make_unique<FindControls>(commands(), *this)) {
  // headerPress_ uses headerStrip_ and groupByBox_, rowsInput_ uses rowsPainter_, and filters_,
  // editorHost_ and contextMenu_ use boxes_, so each of these must already be built when the next
  // one takes its reference.
  assert(groupByBox_ && headerStrip_ && rowsPainter_ && headerPress_ && rowsInput_ && boxes_ &&
         filters_ && editorHost_ && contextMenu_ && find_);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  // Moves without a button show the sizing cursor over a header's edge.
  viewport()->setMouseTracking(true);
  // The vertical bar counts rows rather than pixels: its value is the controller's top row, and
  // its range is the row count minus the rows in view.
  verticalScrollBar()->setSingleStep(1);
  // Arranging is shown only if it is still going when the pause ends. The timeout reads the state
  // again, so an arrangement that finishes first never shows the bar.
  arrangingPause_ = new QTimer(this);
  arrangingPause_->setSingleShot(true);
  connect(arrangingPause_, &QTimer::timeout, this, [this] {
    arrangingShown_ = shownController_ != nullptr &&
                      (shownController_->Arranging() || shownController_->ReadingValues());
    updateLoadBar();
  });
}

Grid::~Grid() {
  // The open editor goes first, while its widget is still the viewport's child.
  editorHost_->Drop();
  // The navigator asks the grid about its view; it goes while the grid can answer.
  delete navigator_;
  // Cleared so that nothing run later in destruction reaches the deleted navigator.
  navigator_ = nullptr;
  // The grid releases its views: it stops listening to them and unlinks them
  // from their data source, so that neither outlives the other by a dangling
  // link when the window destroys its components afterwards.
  if (shownController_ != nullptr) {
    // The host is released only if this grid's editor is still the one installed.
    if (shownController_->GetEditorHost() == editorHost_.get()) {
      shownController_->SetEditorHost(nullptr);
    }
    shownController_->RemoveObserver(this);
    shownController_->SetDataSource(nullptr);
  }
  for (const AttachedView& attached : views_) {
    attached.controller->RemoveObserver(this);
    attached.controller->SetDataSource(nullptr);
  }
  // Each level is unlinked from this grid, so it no longer refers back to it after destruction.
  for (GridLevel* level : levels_) level->SetGridHost(nullptr);
}

GridTableView* Grid::ActiveView() const {
  // As soon as any level is attached, the levels decide: the first level that has a view wins, and
  // with none the result is null even when views_ is not empty.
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
  // Unchanged view: nothing is redone, which keeps the frequent calls from events cheap.
  if (view == shownView_) return view;
  // An editor belongs to the view it was opened in.
  editorHost_->Close();
  // The controller keeps its host only while it is this grid's editor host.
  if (shownController_ != nullptr && shownController_->GetEditorHost() == editorHost_.get()) {
    shownController_->SetEditorHost(nullptr);
  }
  if (shownController_ != nullptr) {
    const bool attached = std::any_of(views_.begin(), views_.end(), [&](const AttachedView& a) {
      return a.controller == shownController_;
    });
    // A controller that is also an attached view was observed in AttachChild and stays observed;
    // only a level's controller is dropped here.
    if (!attached) shownController_->RemoveObserver(this);
  }
  shownView_ = view;
  shownController_ = view != nullptr ? &view->DataController() : nullptr;
  if (shownController_ != nullptr) {
    shownController_->AddObserver(this);
    shownController_->SetEditorHost(editorHost_.get());
  }
  // The new view has other columns, so horizontal scrolling starts again at 0.
  horizontalOffset_ = 0;
  filters_->UpdateBox();
  updateNavigator();
  updateLayout();
  return view;
}

void Grid::LevelChanged(GridLevel* level) {
  (void)level;
  // Resolves a possibly new view, with its relayout, before repainting.
  shownView();
  viewport()->update();
}

void Grid::LevelViewDestroyed(GridLevel* level) {
  (void)level;
  // Resolved on the next use, once the view has finished going away.
  viewport()->update();
}

void Grid::LevelDestroyed(GridLevel* level) {
  // Erase-remove drops every entry equal to the level, duplicates included.
  levels_.erase(std::remove(levels_.begin(), levels_.end(), level), levels_.end());
  viewport()->update();
}

// --- Component ---

void Grid::SetProperty(std::string_view property, const PropertyValue& value) {
  if (property == "Left") {
    // IntegerOf's result is narrowed to int; Top, Width and Height below do the same. The other
    // coordinate keeps its current value.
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
    // Any other name goes to UnknownProperty rather than being ignored quietly.
    UnknownProperty(property);
  }
}

void Grid::AttachChild(Component* child) {
  if (auto* level = dynamic_cast<GridLevel*>(child)) {
    // Levels and views are both deduplicated, so attaching twice neither links a level twice nor
    // adds a second observer.
    if (std::find(levels_.begin(), levels_.end(), level) == levels_.end()) {
      levels_.push_back(level);
      level->SetGridHost(this);
    }
  } else if (auto* view = dynamic_cast<GridTableView*>(child)) {
    const bool known = std::any_of(views_.begin(), views_.end(),
                                   [&](const AttachedView& a) { return a.view == view; });
    if (!known) {
      // The controller pointer is kept beside the view, so ControllerDestroyed can match it
      // without asking a view that is going away.
      views_.push_back({view, &view->DataController()});
      view->DataController().AddObserver(this);
    }
  } else {
    // Other children go to the base class and return without calling shownView, since they cannot
    // change the shown view.
    Component::AttachChild(child);
    return;
  }
  shownView();
}

void Grid::Loaded(const LoadContext& context) {
  (void)context;
  // Runs once loading ends, so the shown view is settled with all children present.
  shownView();
}

// --- Notifications of the shown view ---

void Grid::RowsChanged() {
  // The order is: the find search restarts, the filter box and load bar update, rows in view and
  // scroll bars are recomputed, an editor whose row went away closes, the survivor is placed, then
  // the navigator and the repaint.
  find_->RowsChanged();
  filters_->UpdateBox();
  updateLoadBar();
  updateLayout();
  editorHost_->CloseOffRow();
  editorHost_->Place();
  refreshNavigator();
  viewport()->update();
}

void Grid::FocusChanged() {
  // A focus move may change the top row, so the scroll bars are synced before the editor is
  // placed.
  updateScrollBars();
  editorHost_->CloseOffRow();
  editorHost_->Place();
  refreshNavigator();
  viewport()->update();
}

void Grid::ContentChanged() {
  // Values changed but rows did not, so no layout is needed: only navigator buttons and a repaint.
  refreshNavigator();
  viewport()->update();
}

void Grid::ArrangingChanged() {
  // Told in the middle of the table's changes too: only the timer is set
  // here, and the bar follows on the message loop.
  const bool arranging = shownController_ != nullptr &&
                         (shownController_->Arranging() || shownController_->ReadingValues());
  // The timer starts only when arranging is not shown yet and no pause is pending, so repeated
  // calls keep the first start time. The end of arranging hides the bar only after the same queued
  // hop.
  if (arranging && !arrangingShown_ && !arrangingPause_->isActive()) {
    arrangingPause_->start(arrangingBarPause_);
  } else if (!arranging && arrangingShown_) {
    QMetaObject::invokeMethod(
        this, [this] { updateLoadBar(); }, Qt::QueuedConnection);
  }
}

void Grid::ControllerDestroyed(GridDataController* controller) {
  // Only pointers are dropped here: the view is being destroyed.
  views_.erase(std::remove_if(views_.begin(), views_.end(),
                              [&](const AttachedView& a) { return a.controller == controller; }),
               views_.end());
  // Shown pointers are cleared without calling into the dying controller, unlike the switch in
  // shownView.
  if (controller == shownController_) {
    // The editor's field and view are going away with the controller.
    editorHost_->Drop();
    shownView_ = nullptr;
    shownController_ = nullptr;
    // The box showed that view's filter; the view is not asked again.
    filters_->HideBox();
  }
  viewport()->update();
}

// --- Layout ---

int Grid::RowHeight() const {
  // A positive dataRowHeight option wins. Otherwise font height plus padding on both sides plus
  // one line; with a font height of 16 and padding of 2 that is 21.
  const GridTableView* view = ActiveView();
  if (view != nullptr && view->OptionsView().dataRowHeight > 0) {
    return view->OptionsView().dataRowHeight;
  }
  return fontMetrics().height() + 2 * kGridCellPadding + 1;
}

int Grid::HeaderHeight() const {
  // Zero when the view hides headers. Otherwise the option, or font height plus 8, such as 24 for
  // a font height of 16.
  const GridTableView* view = ActiveView();
  if (view == nullptr || !view->OptionsView().header) return 0;
  if (view->OptionsView().headerHeight > 0) return view->OptionsView().headerHeight;
  return fontMetrics().height() + 8;
}

int Grid::GroupByBoxHeight() const {
  // Font height plus 20 when the view shows the box, otherwise nothing.
  const GridTableView* view = ActiveView();
  if (view == nullptr || !view->OptionsView().groupByBox) return 0;
  return fontMetrics().height() + 20;
}

int Grid::IndicatorWidth() const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || !view->OptionsView().indicator) return 0;
  return view->OptionsView().indicatorWidth;
}

// Width of one '0' in the grid's font; the horizontal single step is two of them.
int Grid::ZeroCharWidth() const { return fontMetrics().horizontalAdvance(QLatin1Char('0')); }

int Grid::ColumnWidth(int column) const { return Geometry().ColumnWidth(column); }

// Built fresh on each call, so it always reflects the current font, options, offset and viewport.
// Callers that need several values at once keep one copy.
GridGeometry Grid::Geometry() const {
  GridMeasures measures;
  measures.rowHeight = RowHeight();
  measures.headerHeight = HeaderHeight();
  measures.groupByBoxHeight = GroupByBoxHeight();
  measures.indicatorWidth = IndicatorWidth();
  measures.zeroCharWidth = ZeroCharWidth();
  measures.horizontalOffset = horizontalOffset_;
  measures.viewportWidth = viewport()->width();
  measures.viewportHeight = viewport()->height();
  return GridGeometry(ActiveView(), measures);
}

QRect Grid::DataAreaRect() const { return Geometry().DataAreaRect(); }

QRect Grid::IndicatorRect(int row) const { return Geometry().IndicatorRect(row); }

QRect Grid::CellRect(int row, int column) const { return Geometry().CellRect(row, column); }

int Grid::RowAt(const QPoint& point) const { return Geometry().RowAt(point); }

int Grid::ColumnAt(const QPoint& point) const { return Geometry().ColumnAt(point); }

QRect Grid::GroupByBoxRect() const { return groupByBox_->Rect(); }

QRect Grid::HeaderRect(int column) const { return headerStrip_->HeaderRect(column); }

QRect Grid::GroupByBoxHeaderRect(int column) const { return groupByBox_->HeaderRect(column); }

QRect Grid::FilterButtonRect(int column) const { return headerStrip_->FilterButtonRect(column); }

QRect Grid::GroupButtonRect(int row) const { return rowsPainter_->GroupButtonRect(row); }

QString Grid::GroupRowText(int row) const { return rowsPainter_->GroupRowText(row); }

QString Grid::ShownCellText(int row, int column) const {
  // Only data rows inside the row count have text; group rows and rows out of range give an empty
  // string.
  const GridTableView* view = ActiveView();
  if (view == nullptr || row < 0 || row >= view->DataController().RowCount() ||
      view->DataController().KindOfRow(row) != GridDataController::RowKind::Data) {
    return {};
  }
  return rowsPainter_->FittedText(*view, column, view->CellText(row, column), ColumnWidth(column));
}

QString Grid::HintAt(const QPoint& point) const {
  // A hint is shown only for a data cell whose fitted text differs from its whole text, that is,
  // when the cell cuts its text short.
  if (GroupByBoxRect().contains(point)) return groupByBox_->Hint();
  const int row = RowAt(point);
  const int column = ColumnAt(point);
  if (row < 0 || column < 0) return {};
  const GridTableView* view = ActiveView();
  if (view == nullptr ||
      view->DataController().KindOfRow(row) != GridDataController::RowKind::Data) {
    return {};
  }
  const QString whole = view->CellText(row, column);
  return ShownCellText(row, column) != whole ? whole : QString();
}

bool Grid::FocusedGroupRow() const {
  // True only when a row is focused and that row is a group row.
  const GridTableView* view = ActiveView();
  if (view == nullptr) return false;
  const GridDataController& controller = view->DataController();
  const int row = controller.FocusedRow();
  return row >= 0 && controller.KindOfRow(row) == GridDataController::RowKind::Group;
}

void Grid::placeBottomBars() {
  // From the viewport down, the stack is: filter box, load bar, find bar. For example, with
  // heights of 24, 20 and 30, the margin is 74, the load bar's top is viewport bottom + 25, and
  // the find bar's top is bottom + 45.
  const int filterHeight = filters_->BoxHeight();
  const int loadHeight =
      loadBar_ != nullptr && !loadBar_->isHidden() ? loadBar_->PreferredHeight() : 0;
  const int findHeight = find_->BarHeight();
  // Margins are set only when their total changes.
  if (viewportMargins().bottom() != filterHeight + loadHeight + findHeight) {
    setViewportMargins(0, 0, 0, filterHeight + loadHeight + findHeight);
  }
  filters_->PlaceBox();
  const QRect area = viewport()->geometry();
  if (loadHeight > 0) {
    loadBar_->setGeometry(area.left(), area.bottom() + 1 + filterHeight, area.width(), loadHeight);
  }
  find_->PlaceBar(area.left(), area.bottom() + 1 + filterHeight + loadHeight, area.width());
}

namespace {

// What the load bar says while rows are arranged in the background.
QString ArrangingText(const RowArrangementSpec& arrangement) {
  // Grouping wins over everything else. Sorting alone or filtering alone names that step; both
  // together, or neither, read "Arranging rows...".
  if (!arrangement.groups.empty()) return QStringLiteral("Grouping rows...");
  if (!arrangement.sorts.empty() && arrangement.filter.Empty()) {
    return QStringLiteral("Sorting rows...");
  }
  if (arrangement.sorts.empty() && !arrangement.filter.Empty()) {
    return QStringLiteral("Filtering rows...");
  }
  return QStringLiteral("Arranging rows...");
}

}  // namespace

void Grid::updateLoadBar() {
  // shownView_ is used rather than ActiveView, so the bar describes the controller the grid
  // observes.
  const GridTableView* view = shownView_;
  GridDataController::LoadStatus status;
  if (view != nullptr) status = view->DataController().GetLoadStatus();
  if (view == nullptr ||
      (!view->DataController().Arranging() && !view->DataController().ReadingValues())) {
    arrangingShown_ = false;
  }
  // arrangingShown_ can be true here only with a view, since it was cleared above whenever there
  // is none.
  const bool show = status.loading || status.partial || arrangingShown_;
  // The bar is made the first time it is needed and only hidden after that.
  if (show && loadBar_ == nullptr) {
    loadBar_ = new LoadBar(this);
    loadBar_->hide();
    loadBar_->stopRequested = [this] {
      // A stop goes to whichever view is shown when the button is pressed.
      if (shownView_ != nullptr) shownView_->DataController().StopLoading();
    };
  }
  if (loadBar_ == nullptr) return;
  // Priority order: arranging or reading values first, then loading, then partial.
  if (arrangingShown_) {
    const GridDataController& controller = view->DataController();
    loadBar_->ShowArranging(controller.Arranging() ? ArrangingText(controller.Arrangement())
                                                   : QStringLiteral("Reading values..."));
  } else if (status.loading) {
    loadBar_->ShowLoading(status.records, status.fraction,
                          view != nullptr && view->DataController().Arranged());
  } else if (status.partial) {
    loadBar_->ShowPartial(status.records);
  }
  // Visibility and layout change only when shown and wanted differ, so text updates alone cost no
  // relayout.
  if (show == !loadBar_->isHidden()) return;
  loadBar_->setVisible(show);
  placeBottomBars();
  updateLayout();
}

void Grid::updateLayout() {
  GridTableView* view = ActiveView();
  if (view != nullptr) {
    // For example, a viewport 400 high with data starting at 50 and rows 21 high gives 350 / 21 =
    // 16 rows. The divisor is kept at least 1, and the result below is at least 1.
    const int rows = (viewport()->height() - Geometry().DataTop()) / std::max(RowHeight(), 1);
    view->DataController().SetRowsInView(std::max(rows, 1));
  }
  updateScrollBars();
}

void Grid::updateScrollBars() {
  const GridTableView* view = ActiveView();
  // While set, scrollContentsBy ignores the value changes made here, so the range and value writes
  // do not feed back into the controller.
  syncingScrollBars_ = true;
  if (view == nullptr) {
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
  } else {
    const GridDataController& controller = view->DataController();
    const int rowsInView = controller.RowsInView();
    // For example, 1000 rows with 16 in view give a range of 0 to 984 and a page of 16.
    verticalScrollBar()->setRange(0, std::max(0, controller.RowCount() - rowsInView));
    verticalScrollBar()->setPageStep(rowsInView);
    verticalScrollBar()->setValue(controller.TopRow());

    const int available = std::max(0, viewport()->width() - IndicatorWidth());
    // The indicator column does not scroll, so only the width beside it counts. The offset is
    // clamped again, since columns may have narrowed since it was set.
    const int maxOffset = std::max(0, Geometry().ContentWidth() - available);
    horizontalScrollBar()->setRange(0, maxOffset);
    horizontalScrollBar()->setPageStep(std::max(available, 1));
    horizontalScrollBar()->setSingleStep(std::max(ZeroCharWidth() * 2, 1));
    horizontalOffset_ = std::clamp(horizontalOffset_, 0, maxOffset);
    horizontalScrollBar()->setValue(horizontalOffset_);
  }
  syncingScrollBars_ = false;
}

void Grid::makeFocusedColumnVisible() {
  // Scrolls horizontally just far enough to show the focused column.
  const GridTableView* view = ActiveView();
  if (view == nullptr) return;
  const GridGeometry geometry = Geometry();
  const int left = geometry.ColumnContentLeft(view->FocusedColumn());
  // A negative left means the column has no place in the content, and nothing scrolls.
  if (left < 0) return;
  const int width = geometry.ColumnWidth(view->FocusedColumn());
  const int available = std::max(0, viewport()->width() - IndicatorWidth());
  int offset = horizontalOffset_;
  // Right edge first, then left. With left 300, width 100, room 350 and offset 0, the offset
  // becomes 50. With width 500, it would be 450, then 300, so a column wider than the view shows
  // its left edge.
  if (left + width > offset + available) offset = left + width - available;
  if (left < offset) offset = left;
  if (offset != horizontalOffset_) {
    horizontalOffset_ = offset;
    updateScrollBars();
    editorHost_->Place();
  }
}

// --- Events ---

void Grid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The view is resolved and rows are counted before the editor and the bottom bars are placed
  // against the new size.
  shownView();
  updateLayout();
  editorHost_->Place();
  placeBottomBars();
}

void Grid::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Row, header and box heights all derive from the font, so the rows in view are counted again.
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
  // The editor host gets the reason for the focus change.
  editorHost_->FocusLeaving(event->reason());
}

bool Grid::eventFilter(QObject* watched, QEvent* event) {
  // The editor host sees every filtered event, but the result is always the base class's, so
  // nothing is consumed here.
  editorHost_->WatchedEvent(watched, event);
  return QAbstractScrollArea::eventFilter(watched, event);
}

void Grid::scrollContentsBy(int dx, int dy) {
  (void)dx;
  (void)dy;
  // dx and dy are not used: the bars' values are read directly, and the controller's top row
  // follows the vertical one.
  if (syncingScrollBars_) return;
  horizontalOffset_ = horizontalScrollBar()->value();
  if (GridTableView* view = shownView()) {
    view->DataController().SetTopRow(verticalScrollBar()->value());
  }
  editorHost_->Place();
  viewport()->update();
}

void Grid::keyPressEvent(QKeyEvent* event) {
  // Order: Escape during a header press, the find keys, the menu keys, then the rows' own keys;
  // anything left goes to the base class.
  if (shownView() == nullptr) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // Escape while a header is dragged or sized gives up: a drag drops
  // nothing, a size goes back to where it started.
  if (headerPress_->Active() && event->key() == Qt::Key_Escape) {
    headerPress_->Cancel(*shownView());
    event->accept();
    return;
  }
  if (find_->Key(event)) {
    event->accept();
    return;
  }
  // The Menu key and Shift+F10 open the context menu at the focused cell.
  if ((event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) ||
      (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
    event->accept();
    ShowContextMenu(focusedCellPoint());
    return;
  }
  if (!rowsInput_->Key(event)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
}

void Grid::contextMenuEvent(QContextMenuEvent* event) {
  GridTableView* view = shownView();
  if (view == nullptr) {
    QAbstractScrollArea::contextMenuEvent(event);
    return;
  }
  // A menu asked for from the keyboard opens at the focused cell instead of the mouse position.
  if (event->reason() != QContextMenuEvent::Mouse) {
    event->accept();
    ShowContextMenu(focusedCellPoint());
    return;
  }
  // The rows' menu belongs to the rows area; the headers and the group-by
  // box have none.
  const QPoint point = event->pos();
  // Ignored outside the rows, so a right click there reaches no menu of the grid's.
  if (!DataAreaRect().contains(point)) {
    event->ignore();
    return;
  }
  event->accept();
  // With an editor open, the grid does not take the focus from it.
  if (Editor() == nullptr) setFocus(Qt::MouseFocusReason);
  // A right click on a row focuses it first, as a left click does, so that
  // the menu's commands work on the row clicked.
  if (const int row = RowAt(point); row >= 0) {
    view->DataController().SetFocusedRow(row);
    if (const int column = ColumnAt(point); column >= 0) view->SetFocusedColumn(column);
    editorHost_->Place();
    viewport()->update();
  }
  ShowContextMenu(point);
}

bool Grid::viewportEvent(QEvent* event) {
  // Returns true in both cases; an empty hint hides any tooltip that is showing and leaves the
  // event ignored.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString hint = HintAt(help->pos());
    if (hint.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), hint, viewport());
    }
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void Grid::ShowContextMenu(const QPoint& viewportPoint) {
  contextMenu_->Open(viewport()->mapToGlobal(viewportPoint));
}

QPoint Grid::focusedCellPoint() const {
  // Just below the focused cell's bottom-left corner, or the indicator's when the cell has no
  // rect, or else the data area's top-left.
  const GridTableView* view = ShownView();
  if (view != nullptr) {
    const int row = view->DataController().FocusedRow();
    QRect cell = CellRect(row, view->FocusedColumn());
    if (cell.isEmpty()) cell = IndicatorRect(row);
    if (!cell.isEmpty()) return cell.bottomLeft() + QPoint(2, 1);
  }
  return DataAreaRect().topLeft();
}

void Grid::mousePressEvent(QMouseEvent* event) {
  // Only the left button is handled here; other buttons go to the base class.
  GridTableView* view = shownView();
  if (view == nullptr || event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  // Both trackers forget the last press before this one is routed.
  rowsInput_->ForgetPress();
  headerPress_->Reset();
  const QPoint point = event->position().toPoint();

  // A press in the group-by box or the header row is followed to its release.
  if (headerPress_->Press(point, event->modifiers())) {
    if (Editor() == nullptr) setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }

  rowsInput_->Press(*view, point, event->modifiers());
  // A click beside the cells leaves an open editor open and with the focus.
  if (Editor() == nullptr) {
    setFocus(Qt::MouseFocusReason);
  } else {
    Editor()->FocusWidget()->setFocus(Qt::MouseFocusReason);
  }
  event->accept();
  viewport()->update();
}

void Grid::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click on a group row (beside its button) expands or collapses
  // it; everywhere else the second click is one more press.
  GridTableView* view = shownView();
  const QPoint point = event->position().toPoint();
  // A double click on a header's sizing edge fits the column to its contents.
  if (const int sized = view != nullptr && event->button() == Qt::LeftButton
                            ? headerStrip_->SizingColumnAt(point)
                            : -1;
      sized >= 0) {
    headerPress_->Reset();
    FitColumnWidth(sized);
    event->accept();
    return;
  }
  const int row = view != nullptr ? RowAt(point) : -1;
  if (event->button() == Qt::LeftButton && row >= 0 &&
      view->DataController().KindOfRow(row) == GridDataController::RowKind::Group &&
      !GroupButtonRect(row).contains(point)) {
    mousePressEvent(event);
    // The toggle happens only if the press actually moved the focus to that row.
    if (view->DataController().FocusedRow() == row) {
      rowsInput_->ExpandFocusedGroup(!view->DataController().RowExpanded(row));
    }
    return;
  }
  mousePressEvent(event);
}

void Grid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  GridTableView* view = shownView();
  if (view == nullptr || !headerPress_->Active()) {
    // Hovering: the sizing cursor over a header's edge.
    if (event->buttons() == Qt::NoButton && view != nullptr &&
        headerStrip_->SizingColumnAt(point) >= 0) {
      viewport()->setCursor(Qt::SplitHCursor);
    } else if (event->buttons() == Qt::NoButton) {
      viewport()->unsetCursor();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  event->accept();
  headerPress_->Move(*view, point);
}

void Grid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  const QPoint point = event->position().toPoint();
  // A release ends an active header press; only otherwise does it go to the rows.
  if (headerPress_->Active()) {
    headerPress_->Release(point);
    return;
  }
  rowsInput_->Release(point);
}

// --- Sorting, grouping, moving and filtering ---

void Grid::ShowFilterPopup(int column) { filters_->ShowPopup(column); }

FilterPopup* Grid::OpenFilterPopup() const { return filters_->OpenPopup(); }

void Grid::ShowFilterBuilder() { filters_->ShowBuilder(); }

FilterBox* Grid::GetFilterBox() const { return filters_->Box(); }

int Grid::DraggedColumn() const { return headerPress_->DraggedColumn(); }

void Grid::SetDialogRunner(DialogRunner runner) { boxes_->SetDialogRunner(std::move(runner)); }

// --- Finding and fitting (FindControls, ColumnFitter) ---

void Grid::ShowFindBar() { find_->Show(); }

void Grid::FindNext() { find_->Find(RowFinder::Direction::Forward); }

void Grid::FindPrevious() { find_->Find(RowFinder::Direction::Backward); }

void Grid::CloseFindBar() { find_->Close(); }

FindBar* Grid::GetFindBar() const { return find_->Bar(); }

std::optional<FoundText> Grid::FindMatchIn(int row, int column) const {
  return find_->MatchIn(row, column);
}

void Grid::FitColumnWidth(int column) {
  // A fitter is built for this one call and holds no state between calls.
  ColumnFitter(commands(), *this, *headerStrip_).Fit(column);
}

void Grid::arrange(const std::function<void(GridTableView&)>& change) {
  GridTableView* view = shownView();
  if (view == nullptr) return;
  // Column indexes and rows may move: an open editor goes first, its value
  // written (an error leaves everything as it was).
  editorHost_->AcceptEditor();
  change(*view);
  // The change may have switched the view, so it is resolved again and the rest is skipped when
  // none is left.
  view = shownView();
  if (view == nullptr) return;
  filters_->UpdateBox();
  updateLayout();
  view->DataController().MakeFocusedRowVisible();
  updateScrollBars();
  makeFocusedColumnVisible();
  editorHost_->Place();
  viewport()->update();
}

void Grid::SetHintHidePause(int ms) {
  // Kept for a navigator made later, and passed on at once to one that exists.
  hintHidePause_ = ms;
  if (navigator_ != nullptr) navigator_->SetHintHidePause(ms);
}

void Grid::updateNavigator() {
  // The navigator is made the first time it is wanted and only hidden afterwards.
  const bool show = shownView_ != nullptr && shownView_->Navigator().visible;
  if (show && navigator_ == nullptr) {
    navigator_ = new GridNavigator(*this, commands());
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

void Grid::UpdateNavigatorButtons() {
  if (navigator_ != nullptr) navigator_->UpdateButtons();
}

void Grid::refreshNavigator() {
  // Only a navigator visible to the grid refreshes its buttons.
  if (navigator_ != nullptr && navigator_->isVisibleTo(this)) navigator_->UpdateButtons();
}

// --- Editing ---

CellEditor* Grid::Editor() const { return editorHost_->Editor(); }

int Grid::EditorColumn() const { return editorHost_->Column(); }

void Grid::AcceptEditor() { editorHost_->AcceptEditor(); }

void Grid::CloseEditor() { editorHost_->Close(); }

void Grid::PlaceEditor() { editorHost_->Place(); }

void Grid::Repaint() { viewport()->update(); }

bool Grid::ShowEditor(QKeyEvent* firstKey) { return editorHost_->Show(firstKey); }

void Grid::SetEditorFactory(EditorFactory factory) {
  editorHost_->SetEditorFactory(std::move(factory));
}

void Grid::InsertRecord() {
  GridTableView* view = shownView();
  // Records are inserted among data rows only.
  if (view == nullptr || !view->CanInsert() || FocusedGroupRow()) return;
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
  // Whether to ask first comes from the view's deletingConfirmation option.
  return view != nullptr && DeleteRecord(view->OptionsData().deletingConfirmation);
}

bool Grid::DeleteRecord(bool askFirst) {
  GridTableView* view = shownView();
  // A group row stands for no one record.
  if (view == nullptr || !view->CanDelete() || FocusedGroupRow()) return false;
  // With askFirst false, the box is skipped and deletion goes straight to the checks below.
  if (askFirst && !boxes_->ConfirmDelete()) return false;
  // The box ran its own event loop: ask again before touching the table.
  view = shownView();
  if (view == nullptr || !view->CanDelete() || FocusedGroupRow()) return false;
  view->DataController().DeleteFocusedRecord();
  viewport()->update();
  return true;
}

// --- Painting ---

void Grid::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter painter(viewport());
  // The background is filled before any early return, so an empty grid still paints its base
  // color.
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
  // Button states refresh on every paint; the show or hide decision above is deferred to the
  // message loop.
  refreshNavigator();
  if (view == nullptr) return;
  painter.setFont(font());
  // Group-by box, headers, rows, and the drag image last, so a dragged header draws over the rest.
  groupByBox_->Paint(painter, *view, *headerStrip_);
  headerStrip_->Paint(painter, *view, headerPress_->DraggedHeaderRowColumn());
  rowsPainter_->Paint(painter, *view);
  headerPress_->PaintDrag(painter, *view);
}

}  // namespace rowdesk
