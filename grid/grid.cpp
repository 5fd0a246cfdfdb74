/*
 * Grid is a scroll area that draws and edits the table view made active by its levels or its
 * attached views, and it keeps at most one cell editor open over the viewport. shownView resolves
 * the active view lazily and, when that view changes, swaps the observed controller and the editor
 * host, so most entry points call it first. The controller's notifications drive layout, editor
 * placement and repaint, while key and mouse input is mapped to KeyAction values and run through
 * runKeyAction. Geometry comes from the view's options and the font: rows stack from dataTop
 * counted from TopRow, and columns stack by summing visible widths less horizontalOffset_. An
 * editor's value reaches its bound field only through AcceptEditor, and focus loss then settles
 * the pending record.
 */
#include "grid/grid.h"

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

namespace rowdesk {

namespace {

constexpr int kCellPadding = 2;  // pixels between a cell's border and its text

QColor GridLineColor() { return QColor(0xD4, 0xD4, 0xD4); }
QColor HeaderLineColor() { return QColor(0xA0, 0xA0, 0xA0); }

// Holds a closed cell editor until control is back in the event loop that
// closed it: the editor may be closed from inside one of its own event
// handlers (a key it offered to the grid), which must not outlive it.
class RetiredEditor : public QObject {
 public:
  // Owns the editor until deleteLater destroys this object, which destroys the editor with it.
  explicit RetiredEditor(std::unique_ptr<CellEditor> editor) : editor_(std::move(editor)) {}

 private:
  std::unique_ptr<CellEditor> editor_;
};

// Counts a box the grid shows for as long as it is open.
class CountScope {
 public:
  // The count goes up on construction and down in the destructor, so it is lowered even when the
  // box's event loop is left by an exception.
  explicit CountScope(int& count) : count_(count) { ++count_; }
  ~CountScope() { --count_; }
  // Not copyable, so each scope lowers the count exactly once.
  CountScope(const CountScope&) = delete;
  CountScope& operator=(const CountScope&) = delete;

 private:
  int& count_;
};

}  // namespace

// Strong focus lets the grid take keys after a tab or a click. A single step of 1 makes one
// vertical scroll step one row, because the vertical bar's value is the controller's TopRow.
Grid::Grid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(1);
}

Grid::~Grid() {
  // The open editor goes first, while its widget is still the viewport's child.
  editor_.reset();
  // The grid releases its views: it stops listening to them and unlinks them
  // from their data source, so that neither outlives the other by a dangling
  // link when the window destroys its components afterwards.
  if (shownController_ != nullptr) {
    // The editor host is cleared only while it is still this grid, so a host set by someone else
    // is left alone.
    if (shownController_->GetEditorHost() == this) shownController_->SetEditorHost(nullptr);
    shownController_->RemoveObserver(this);
    shownController_->SetDataSource(nullptr);
  }
  for (const AttachedView& attached : views_) {
    attached.controller->RemoveObserver(this);
    attached.controller->SetDataSource(nullptr);
  }
  for (GridLevel* level : levels_) level->SetGrid(nullptr);
}

// Levels take precedence: once any level is attached, the first level that has a view wins and
// directly attached views are ignored, even when no level has a view (then the result is null).
// Without levels, the first attached view is used.
GridTableView* Grid::ActiveView() const {
  if (!levels_.empty()) {
    for (const GridLevel* level : levels_) {
      if (level->GridView() != nullptr) return level->GridView();
    }
    return nullptr;
  }
  return views_.empty() ? nullptr : views_.front().view;
}

// On a change of the active view, closes the editor, releases the old controller and adopts the
// new one. Otherwise it returns at once, which is why callers use it to resolve the view before
// acting.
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
    // The old controller stays observed if it also belongs to an attached view, because
    // AttachChild registered the grid with it separately.
    if (!attached) shownController_->RemoveObserver(this);
  }
  shownView_ = view;
  shownController_ = view != nullptr ? &view->DataController() : nullptr;
  if (shownController_ != nullptr) {
    shownController_->AddObserver(this);
    shownController_->SetEditorHost(this);
  }
  // A newly shown view starts scrolled to its first column. updateLayout then recomputes the rows
  // in view and the scroll ranges for it.
  horizontalOffset_ = 0;
  updateLayout();
  return view;
}

// Re-resolves the shown view at once, so the controller switch happens before the repaint.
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

// Only the level's pointer is dropped here; the shown view is resolved again on the next shownView
// call.
void Grid::LevelDestroyed(GridLevel* level) {
  levels_.erase(std::remove(levels_.begin(), levels_.end(), level), levels_.end());
  viewport()->update();
}

// --- Component ---

void Grid::SetProperty(std::string_view property, const PropertyValue& value) {
  // Left/Top and Width/Height keep the other coordinate or dimension. Align and TabOrder are only
  // stored, and any other name goes to UnknownProperty.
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

// Each level and each view is attached once, and duplicates are ignored. Any other child is handed
// to Component and returns without re-resolving the shown view.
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
      // Attached views stay observed for as long as their controller lives; ControllerDestroyed
      // removes the entry.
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
  // Resolves the shown view once loading is done, in case the attached children changed which view
  // is active.
  shownView();
}

// --- Notifications of the shown view ---

void Grid::RowsChanged() {
  // The row count may have changed, so layout comes first to fit the scroll ranges. Then the
  // editor closes if its row lost the focus, and otherwise moves over the focused row.
  updateLayout();
  closeEditorOffRow();
  placeEditor();
  viewport()->update();
}

void Grid::FocusChanged() {
  // A focus move changes no row counts, so only the scroll bars are refreshed, not SetRowsInView.
  updateScrollBars();
  closeEditorOffRow();
  placeEditor();
  viewport()->update();
}

void Grid::ContentChanged() { viewport()->update(); }

// Removing the entry keeps ~Grid from calling into a controller that is gone.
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
  }
  viewport()->update();
}

// --- Layout ---

int Grid::RowHeight() const {
  // A positive dataRowHeight overrides. Otherwise the height is the font height plus padding on
  // both sides plus one pixel for the grid line; for example, a 16-pixel font gives 16 + 4 + 1 =
  // 21.
  const GridTableView* view = ActiveView();
  if (view != nullptr && view->OptionsView().dataRowHeight > 0) {
    return view->OptionsView().dataRowHeight;
  }
  return fontMetrics().height() + 2 * kCellPadding + 1;
}

// Zero means no header, either because there is no view or because the header is off. A positive
// headerHeight overrides the font height plus 8.
int Grid::HeaderHeight() const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || !view->OptionsView().header) return 0;
  if (view->OptionsView().headerHeight > 0) return view->OptionsView().headerHeight;
  return fontMetrics().height() + 8;
}

// Zero hides the group-by box; otherwise the box is 20 pixels taller than the font.
int Grid::GroupByBoxHeight() const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || !view->OptionsView().groupByBox) return 0;
  return fontMetrics().height() + 20;
}

// Zero without a view or with the indicator off; otherwise the width is taken from the options as
// it is.
int Grid::IndicatorWidth() const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || !view->OptionsView().indicator) return 0;
  return view->OptionsView().indicatorWidth;
}

// This advance of '0' in the grid's font is what GridColumn::Width receives, so column widths
// follow font changes.
int Grid::ZeroCharWidth() const { return fontMetrics().horizontalAdvance(QLatin1Char('0')); }

// Hidden and unknown columns are zero wide, so sums of widths skip them without a separate
// visibility check.
int Grid::ColumnWidth(int column) const {
  const GridTableView* view = ActiveView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr || !target->Visible()) return 0;
  return target->Width(ZeroCharWidth());
}

// Gives the column's left edge in content coordinates, before the indicator and the scroll offset
// apply; -1 marks a hidden or unknown column. For example, widths 50, 0 (hidden) and 80 give
// column 2 a left of 50.
int Grid::columnContentLeft(int column) const {
  const GridTableView* view = ActiveView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr || !target->Visible()) return -1;
  int left = 0;
  for (int index = 0; index < column; ++index) left += ColumnWidth(index);
  return left;
}

// Zero without a view.
int Grid::contentWidth() const {
  const GridTableView* view = ActiveView();
  int width = 0;
  for (int index = 0; view != nullptr && index < view->ColumnCount(); ++index) {
    width += ColumnWidth(index);
  }
  return width;
}

// Rows start below the group-by box and the header, counting only those that are shown.
int Grid::dataTop() const { return GroupByBoxHeight() + HeaderHeight(); }

QRect Grid::GroupByBoxRect() const { return QRect(0, 0, viewport()->width(), GroupByBoxHeight()); }

// Header cells are in viewport coordinates, shifted right by the indicator and left by the scroll
// offset. The rect is empty for a hidden column or when the header is off.
QRect Grid::HeaderRect(int column) const {
  const int left = columnContentLeft(column);
  if (left < 0 || HeaderHeight() == 0) return {};
  return QRect(IndicatorWidth() + left - horizontalOffset_, GroupByBoxHeight(), ColumnWidth(column),
               HeaderHeight());
}

// The height is clamped to zero when the viewport is shorter than the area above the rows.
QRect Grid::DataAreaRect() const {
  const int top = dataTop();
  return QRect(0, top, viewport()->width(), std::max(0, viewport()->height() - top));
}

// Empty for rows above TopRow, at or past RowCount, or starting below the viewport.
QRect Grid::IndicatorRect(int row) const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || IndicatorWidth() == 0) return {};
  const GridDataController& controller = view->DataController();
  if (row < controller.TopRow() || row >= controller.RowCount()) return {};
  const int top = dataTop() + (row - controller.TopRow()) * RowHeight();
  if (top >= viewport()->height()) return {};
  return QRect(0, top, IndicatorWidth(), RowHeight());
}

// The top is dataTop plus the row's distance from TopRow times RowHeight; for example, dataTop 30,
// TopRow 10, row 12 and height 21 give 72. The rect is empty for hidden columns and for rows out
// of view, which placeEditor tests.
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

// Inverse of the row part of CellRect, where integer division picks the row the point falls in.
// For example, y 80, dataTop 30, height 21 and TopRow 10 give 10 + 50/21 = 12. -1 means the point
// is above the rows, below the viewport or past the last row.
int Grid::RowAt(const QPoint& point) const {
  const GridTableView* view = ActiveView();
  if (view == nullptr || point.y() < dataTop() || point.y() >= viewport()->height()) return -1;
  const GridDataController& controller = view->DataController();
  const int row = controller.TopRow() + (point.y() - dataTop()) / RowHeight();
  return row < controller.RowCount() ? row : -1;
}

// Walks the columns left to right in content coordinates, and zero-wide columns never match. -1
// means the point is in the indicator area or right of the last column.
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
    // Counts the whole rows that fit below the top; for example, height 300, top 30 and rows of 21
    // give 12. The max with 1 guards the division, and at least one row is reported even when the
    // viewport is shorter than a row.
    const int rows = (viewport()->height() - dataTop()) / std::max(RowHeight(), 1);
    view->DataController().SetRowsInView(std::max(rows, 1));
  }
  updateScrollBars();
}

void Grid::updateScrollBars() {
  const GridTableView* view = ActiveView();
  // Set while the bars change, so that scrollContentsBy, which Qt calls on a value change, does
  // not feed the values back into the controller and the offset.
  syncingScrollBars_ = true;
  if (view == nullptr) {
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
  } else {
    const GridDataController& controller = view->DataController();
    const int rowsInView = controller.RowsInView();
    // The vertical bar counts rows: its value is TopRow and its maximum lets the last page fill
    // the view. For example, 100 rows with 12 in view give a range of 0..88.
    verticalScrollBar()->setRange(0, std::max(0, controller.RowCount() - rowsInView));
    verticalScrollBar()->setPageStep(rowsInView);
    verticalScrollBar()->setValue(controller.TopRow());

    // The horizontal bar counts the content pixels that do not fit beside the indicator. The
    // stored offset is clamped, so a wider viewport or narrower columns pull it back.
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

// Scrolls by the least amount: first until the right edge fits, then until the left edge fits, so
// a column wider than the viewport shows its left part. For example, left 400, width 100,
// available 300 and offset 0 give 200.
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
  // Rows in view depend on the viewport height, so the layout is redone and the editor is moved on
  // every resize.
  QAbstractScrollArea::resizeEvent(event);
  shownView();
  updateLayout();
  placeEditor();
}

void Grid::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Row and header heights follow the font, so a font change redoes the layout.
  if (event->type() == QEvent::FontChange) {
    updateLayout();
    viewport()->update();
  }
}

void Grid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // Repaints because the focus rectangle and the selection colours depend on hasFocus.
  viewport()->update();
}

void Grid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
  // Runs after the base handler and the repaint; it may write the editor's value and cancel the
  // record.
  focusLeaving(event->reason());
}

// Filters the editor's widget and its focus widget, as installed in ShowEditor, so focus leaving
// the editor is handled like focus leaving the grid. The event still goes on to its target.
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
  // A box counted in boxesOpen_, or any application-modal window, keeps the edit open, because the
  // focus returns when it closes.
  if (boxesOpen_ > 0 || QApplication::activeModalWidget() != nullptr) return;
  // Whichever widget now holds the focus decides: the grid, its children (the editor included) or
  // a message box keep the edit open.
  QWidget* now = QApplication::focusWidget();
  if (now != nullptr &&
      (now == this || isAncestorOf(now) || qobject_cast<QMessageBox*>(now->window()) != nullptr)) {
    return;
  }
  GridTableView* view = shownView();
  if (view == nullptr) return;
  // The value is stored before the record is checked, the order focus_exit.h gives, so only an
  // untouched new record is dropped.
  AcceptEditor();
  GridDataController& controller = view->DataController();
  const DataSet* dataSet = controller.GetDataSet();
  if (view->OptionsData().cancelOnExit && dataSet != nullptr &&
      dataSet->State() == DataSetState::dsInsert && !dataSet->Modified()) {
    controller.CancelEdit();
  }
}

// Qt's pixel deltas are ignored. The bars' values are read back as the horizontal pixel offset and
// the top row, and paintEvent redraws everything, so no pixels are moved here.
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
  // The mapping is told whether an editor is open. A key with no action goes to the base class.
  const KeyAction action = GridTableView::KeyActionFor(event->key(), event->modifiers(),
                                                       event->text(), editor_ != nullptr);
  if (!runKeyAction(action, event)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  event->accept();
}

// Called by the editor through KeyForHost for keys it offers the grid. The action is looked up as
// if an editor is open, and the result tells the editor whether the grid took the key.
bool Grid::editorKey(QKeyEvent* event) {
  const KeyAction action =
      GridTableView::KeyActionFor(event->key(), event->modifiers(), event->text(), true);
  return runKeyAction(action, event);
}

// Editor actions return at once. Navigation and record actions fall through to the end, which
// scrolls the focused column into view and repaints. False lets the caller pass the key on.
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

// Only the left button moves the focus. pressedRow_ and pressedColumn_ remember a plain click on
// the cell that ended up focused, so mouseReleaseEvent can open the editor there.
void Grid::mousePressEvent(QMouseEvent* event) {
  GridTableView* view = shownView();
  if (view == nullptr || event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  pressedRow_ = pressedColumn_ = -1;
  GridDataController& controller = view->DataController();
  const QPoint point = event->position().toPoint();
  const int row = RowAt(point);
  const int column = ColumnAt(point);
  if (row >= 0) {
    // Leaving the row settles its pending change; moving to another column
    // of the row writes the editor's value. Either may raise, and then the
    // focus stays where it is.
    if (row != controller.FocusedRow()) controller.SetFocusedRow(row);
    // The editor's value is written before the column changes, so it lands in the column the
    // editor was opened for.
    if (column >= 0 && column != view->FocusedColumn()) {
      AcceptEditor();
      view->SetFocusedColumn(column);
    }
    makeFocusedColumnVisible();
    const bool plain = !event->modifiers().testAnyFlags(Qt::ShiftModifier | Qt::ControlModifier);
    // Compared after the moves, so a click whose row or column change was refused arms nothing.
    // pressedRow_ takes the row the controller actually focused.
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

void Grid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  // A plain click opens the editor when released over the cell it focused.
  const int row = pressedRow_;
  const int column = pressedColumn_;
  pressedRow_ = pressedColumn_ = -1;
  event->accept();
  GridTableView* view = shownView();
  // Nothing opens when the press was not armed, when an editor is already open, or when
  // immediateEditor is off.
  if (view == nullptr || row < 0 || editor_ != nullptr ||
      !view->OptionsBehavior().immediateEditor) {
    return;
  }
  const QPoint point = event->position().toPoint();
  // The pointer must still be over the same cell and that cell still focused, so dragging off the
  // cell or a focus change in between opens nothing.
  if (RowAt(point) == row && ColumnAt(point) == column &&
      view->DataController().FocusedRow() == row && view->FocusedColumn() == column) {
    ShowEditor();
  }
}

// --- Editing ---

bool Grid::ShowEditor(QKeyEvent* firstKey) {
  // An open editor counts as shown, and any first key is then not sent to it.
  if (editor_ != nullptr) return true;
  GridTableView* view = shownView();
  if (view == nullptr || !view->CanOpenEditor()) return false;
  GridDataController& controller = view->DataController();
  const int column = view->FocusedColumn();
  const int row = controller.FocusedRow();
  const Field* field = view->Column(column)->BoundField();
  // Row and column are scrolled into view before the editor is created, so placeEditor finds a
  // real cell rect.
  controller.MakeFocusedRowVisible();
  makeFocusedColumnVisible();

  const EditorKind kind = view->ColumnEditorKind(column);
  // editorFactory_, when set, replaces CreateCellEditor. A null editor means nothing opens and
  // false is returned.
  std::unique_ptr<CellEditor> editor = editorFactory_
                                           ? editorFactory_(kind, *field, view->Locale())
                                           : CreateCellEditor(kind, *field, view->Locale());
  if (editor == nullptr) return false;
  // The hook asks the view through BeginCellChange. It resolves the view at call time rather than
  // capturing it, and fails while no view is shown.
  editor->BeforeChange = [this, column] {
    GridTableView* shown = shownView();
    return shown != nullptr && shown->BeginCellChange(column);
  };
  editor->KeyForHost = [this](QKeyEvent* key) { return editorKey(key); };
  // The editor starts from the value of the focused row's cell.
  editor->SetValue(controller.RowValue(row, column));

  editor_ = std::move(editor);
  editorColumn_ = column;
  editorRow_ = row;
  QWidget* widget = editor_->Widget();
  // Parented to the viewport, the widget uses the same coordinates as CellRect. Both the widget
  // and its focus widget are filtered for FocusOut.
  widget->setParent(viewport());
  widget->installEventFilter(this);
  if (editor_->FocusWidget() != widget) editor_->FocusWidget()->installEventFilter(this);
  placeEditor();
  // The editor gets the focus before the first key is sent, so the key lands in it.
  editor_->FocusWidget()->setFocus(Qt::OtherFocusReason);
  viewport()->update();
  if (firstKey != nullptr) editor_->SendFirstKey(firstKey);
  return true;
}

// If the write throws, closeEditor is skipped: the editor stays open with its error mark set, and
// the exception goes to the caller.
void Grid::AcceptEditor() {
  if (editor_ == nullptr) return;
  writeEditorValue();
  closeEditor();
}

// Closes without writing, so whatever was typed into the editor is lost.
void Grid::DiscardEditor() { closeEditor(); }

void Grid::writeEditorValue() {
  CellEditor* editor = editor_.get();
  GridTableView* view = shownView();
  // Nothing is written when the editor reports no modification or its column has no bound field.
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
    // The mark is set only if the same editor is still open, because the failing call may have
    // closed or replaced it.
    if (editor_.get() == editor) editor->SetErrorMark(true);
    throw;
  }
  // A successful write clears a mark left by an earlier failure.
  if (editor_.get() == editor) editor->SetErrorMark(false);
}

void Grid::closeEditor() {
  if (editor_ == nullptr) return;
  // editor_ is emptied first, so code run by the focus change or the hiding below sees no open
  // editor and cannot close it a second time.
  std::unique_ptr<CellEditor> editor = std::move(editor_);
  editorColumn_ = editorRow_ = -1;
  QWidget* widget = editor->Widget();
  // The editor has the focus, or will get it back when its window is active
  // again (a box the grid showed took it for a while).
  auto holds = [widget](const QWidget* focus) {
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
  };
  // Checks both the application's focus widget and the window's remembered one, which the window
  // restores when it is activated again.
  const bool hadFocus = holds(QApplication::focusWidget()) || holds(window()->focusWidget());
  // The filters go before the focus moves, so the FocusOut that setFocus causes is not taken for
  // focus leaving the grid.
  widget->removeEventFilter(this);
  editor->FocusWidget()->removeEventFilter(this);
  // The grid takes the focus before the editor's widget goes, so that the
  // focus never wanders outside the grid on the way.
  if (hadFocus) setFocus(Qt::OtherFocusReason);
  widget->hide();
  // Unparented and hidden, the widget no longer draws in the viewport; RetiredEditor deletes it
  // once control is back in the event loop.
  widget->setParent(nullptr);
  (new RetiredEditor(std::move(editor)))->deleteLater();
  viewport()->update();
}

// The editor belongs to the row it was opened on. Once another row is focused, or no view is
// active, it closes without writing.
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
  // Follows the focused row rather than editorRow_, since callers run closeEditorOffRow first when
  // the two differ.
  QRect rect = CellRect(controller.FocusedRow(), editorColumn_);
  if (rect.isEmpty()) {
    // Out of view: parked below the rows rather than hidden, so that it keeps
    // the input focus while the rows scroll.
    const int left = IndicatorWidth() + std::max(columnContentLeft(editorColumn_), 0);
    // For example, a viewport 300 high with rows of 21 parks the editor at a top of 321, outside
    // the visible area.
    rect = QRect(left - horizontalOffset_, viewport()->height() + RowHeight(),
                 std::max(ColumnWidth(editorColumn_), 1), RowHeight());
  }
  QWidget* widget = editor_->Widget();
  // One pixel less on the right and at the bottom leaves the cell's grid lines showing.
  widget->setGeometry(rect.adjusted(0, 0, -1, -1));
  if (!widget->isVisible()) widget->show();
}

void Grid::InsertRecord() {
  GridTableView* view = shownView();
  if (view == nullptr || !view->CanInsert()) return;
  view->DataController().InsertRecord();
  // The grid takes the focus after inserting, so the next keys go to it and the new row.
  setFocus(Qt::OtherFocusReason);
  makeFocusedColumnVisible();
  viewport()->update();
}

bool Grid::DeleteRecord() {
  GridTableView* view = shownView();
  if (view == nullptr || !view->CanDelete()) return false;
  // A refused confirmation returns false without touching the record.
  if (view->OptionsData().deletingConfirmation && !confirmDelete()) return false;
  // The box ran its own event loop: ask again before touching the table.
  view = shownView();
  if (view == nullptr || !view->CanDelete()) return false;
  view->DataController().DeleteFocusedRecord();
  viewport()->update();
  return true;
}

// Shows an application-modal OK/Cancel question in plain text. boxesOpen_ stays raised while exec
// runs, so focusLeaving keeps the edit open meanwhile.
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
  // The background is filled even without a view, so an empty grid shows the palette's Base
  // colour.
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
  // Draws the box in the palette's Mid colour with the view's prompt text, inset 10 pixels on each
  // side.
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

  // Only the right and bottom edges are drawn, so neighbouring cells share one line.
  auto drawFrame = [&](const QRect& rect) {
    painter.setPen(HeaderLineColor());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  };
  if (IndicatorWidth() > 0) drawFrame(QRect(0, top, IndicatorWidth(), height));

  painter.save();
  // The clip starts right of the indicator, so headers scrolled left do not paint over the
  // indicator's corner.
  painter.setClipRect(QRect(IndicatorWidth(), top, viewport()->width(), height));
  for (int column = 0; column < view.ColumnCount(); ++column) {
    const QRect rect = HeaderRect(column);
    // Skips headers that are hidden, wholly left of the indicator or right of the viewport.
    if (rect.isEmpty() || rect.right() < IndicatorWidth() || rect.left() >= viewport()->width()) {
      continue;
    }
    drawFrame(rect);
    const GridColumn* target = view.Column(column);
    // With showCaption off, the framed cell stays empty.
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
  // An empty table shows the view's no-data text at the top of the data area instead of rows.
  if (controller.RowCount() == 0) {
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(area.adjusted(0, kCellPadding * 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromUtf8(GridTableView::kNoDataText));
    return;
  }

  const int rowHeight = std::max(RowHeight(), 1);
  const int first = controller.TopRow();
  // Rounds up so a partly visible last row is drawn too. For example, a 270-pixel area with
  // 21-pixel rows gives 13 rows: 12 whole and one cut.
  const int shown = (area.height() + rowHeight - 1) / rowHeight;
  const int last = std::min(controller.RowCount(), first + shown);  // exclusive
  const bool focusedWidget = hasFocus();
  const int focusedRow = controller.FocusedRow();
  const bool linesHorizontal = view.OptionsView().gridLines == GridLines::glBoth ||
                               view.OptionsView().gridLines == GridLines::glHorizontal;
  const bool linesVertical = view.OptionsView().gridLines == GridLines::glBoth ||
                             view.OptionsView().gridLines == GridLines::glVertical;
  // The focused row keeps its highlight without the grid's focus unless hideSelection is on.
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
      // Each row's indicator shows the mark the view picks for that row.
      paintIndicatorMark(painter, rect, view.RowIndicator(row));
    }
  }

  painter.save();
  // The clip keeps horizontally scrolled cells from painting over the indicator column.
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
      if (editor_ != nullptr && row == focusedRow && column == editorColumn_) {
        continue;  // the open editor covers this cell
      }
      // With cellSelect, the focused cell is drawn unhighlighted and gets the focus rectangle
      // instead, while the rest of the focused row is highlighted whenever the selection shows.
      const bool focusedCell =
          row == focusedRow && column == view.FocusedColumn() && view.OptionsSelection().cellSelect;
      const bool selected = row == focusedRow && showSelection && !focusedCell;
      QColor textColor = palette().color(QPalette::Text);
      if (selected) {
        painter.fillRect(rect, palette().color(QPalette::Highlight));
        textColor = palette().color(QPalette::HighlightedText);
      }
      if (checkBox) {
        // A cell with no checked state draws as partially checked.
        const std::optional<bool> checked = view.CellChecked(row, column);
        QStyleOptionButton option;
        option.initFrom(this);
        // The box is at most 13 pixels square, and 2 pixels less than the row height in shorter
        // rows, centred in the cell.
        const int box = std::min(rect.height() - 2, 13);
        option.rect = QRect(rect.center().x() - box / 2, rect.center().y() - box / 2, box, box);
        option.state = QStyle::State_Enabled;
        option.state |=
            !checked ? QStyle::State_NoChange : (*checked ? QStyle::State_On : QStyle::State_Off);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
      } else {
        painter.setPen(textColor);
        // Text is inset by the padding plus one pixel and kept clear of the bottom grid line.
        painter.drawText(rect.adjusted(kCellPadding + 1, 0, -kCellPadding - 1, -1), textFlags,
                         view.CellText(row, column));
      }
      painter.setPen(GridLineColor());
      if (linesVertical) painter.drawLine(rect.topRight(), rect.bottomRight());
      if (linesHorizontal) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
      // The dotted focus rectangle needs focusRect on and the grid itself to hold the focus.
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

// Marks are drawn in ButtonText without antialiasing, sized in pixels around the rect's centre,
// and ikNone draws nothing. The painter state is saved and restored, so the caller's pen and brush
// are unchanged.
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
