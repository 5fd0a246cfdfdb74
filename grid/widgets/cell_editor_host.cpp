#include "grid/widgets/cell_editor_host.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <algorithm>
#include <cassert>

#include "data/field.h"
#include "grid/focus_exit.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid_commands.h"
#include "grid/widgets/modal_boxes.h"
#include "grid/widgets/rows_input.h"

namespace rowdesk {

namespace {

// Holds a closed cell editor until control is back in the event loop that
// closed it: the editor may be closed from inside one of its own event
// handlers (a key it offered to the grid), which must not outlive it.
class RetiredEditor : public QObject {
 public:
  explicit RetiredEditor(std::unique_ptr<CellEditor> editor) : editor_(std::move(editor)) {}

 private:
  std::unique_ptr<CellEditor> editor_;
};

}  // namespace

CellEditorHost::~CellEditorHost() = default;

void CellEditorHost::checkInvariant() const {
  assert(editor_ != nullptr || (editorColumn_ == -1 && editorRow_ == -1));
  assert(editor_ == nullptr || editor_->Widget()->parentWidget() == &viewport_);
}

bool CellEditorHost::Show(QKeyEvent* firstKey) {
  if (editor_ != nullptr) return true;
  GridTableView* view = commands_.CurrentView();
  // A group row has no cells to edit.
  if (view == nullptr || !view->CanOpenEditor() || commands_.FocusedGroupRow()) return false;
  GridDataController& controller = view->DataController();
  const int column = view->FocusedColumn();
  const int row = controller.FocusedRow();
  const Field* field = view->Column(column)->BoundField();
  controller.MakeFocusedRowVisible();
  commands_.MakeFocusedColumnVisible();

  // The whole value, read once here: painting reads only its beginning.
  const Value value = controller.RowValue(row, column);
  const EditorKind kind = EditorKindForValue(view->ColumnEditorKind(column), value);
  std::unique_ptr<CellEditor> editor = editorFactory_
                                           ? editorFactory_(kind, *field, view->Locale())
                                           : CreateCellEditor(kind, *field, view->Locale());
  if (editor == nullptr) return false;
  editor->BeforeChange = [this, column] {
    GridTableView* shown = commands_.CurrentView();
    return shown != nullptr && shown->BeginCellChange(column);
  };
  editor->KeyForHost = [this](QKeyEvent* key) { return keys_.EditorKey(key); };
  editor->SetValue(value);

  editor_ = std::move(editor);
  editorColumn_ = column;
  editorRow_ = row;
  QWidget* widget = editor_->Widget();
  widget->setParent(&viewport_);
  // On a read-only table the editor shows the value to select and copy;
  // each change tried in it is refused with the reason (BeginCellChange).
  editor_->SetReadOnlyLook(view->TableReadOnly());
  widget->installEventFilter(&widget_);
  if (editor_->FocusWidget() != widget) editor_->FocusWidget()->installEventFilter(&widget_);
  checkInvariant();
  Place();
  editor_->FocusWidget()->setFocus(Qt::OtherFocusReason);
  commands_.Repaint();
  if (firstKey != nullptr) editor_->SendFirstKey(firstKey);
  return true;
}

void CellEditorHost::AcceptEditor() {
  if (editor_ == nullptr) return;
  writeValue();
  Close();
}

void CellEditorHost::DiscardEditor() { Close(); }

void CellEditorHost::writeValue() {
  CellEditor* editor = editor_.get();
  GridTableView* view = commands_.CurrentView();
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

void CellEditorHost::Close() {
  if (editor_ == nullptr) return;
  std::unique_ptr<CellEditor> editor = std::move(editor_);
  editorColumn_ = editorRow_ = -1;
  QWidget* widget = editor->Widget();
  // The editor has the focus, or will get it back when its window is active
  // again (a box the grid showed took it for a while).
  auto holds = [widget](const QWidget* focus) {
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
  };
  const bool hadFocus =
      holds(QApplication::focusWidget()) || holds(widget_.window()->focusWidget());
  widget->removeEventFilter(&widget_);
  editor->FocusWidget()->removeEventFilter(&widget_);
  // The grid takes the focus before the editor's widget goes, so that the
  // focus never wanders outside the grid on the way.
  if (hadFocus) widget_.setFocus(Qt::OtherFocusReason);
  widget->hide();
  widget->setParent(nullptr);
  (new RetiredEditor(std::move(editor)))->deleteLater();
  checkInvariant();
  commands_.Repaint();
}

void CellEditorHost::CloseOffRow() {
  if (editor_ == nullptr) return;
  const GridTableView* view = commands_.Geometry().View();
  if (view == nullptr || view->DataController().FocusedRow() != editorRow_) Close();
}

void CellEditorHost::Place() {
  if (editor_ == nullptr) return;
  checkInvariant();
  const GridGeometry geometry = commands_.Geometry();
  const GridTableView* view = geometry.View();
  if (view == nullptr) return;
  const GridDataController& controller = view->DataController();
  QRect rect = geometry.CellRect(controller.FocusedRow(), editorColumn_);
  if (rect.isEmpty()) {
    // Out of view: parked below the rows rather than hidden, so that it keeps
    // the input focus while the rows scroll.
    const int left =
        geometry.IndicatorWidth() + std::max(geometry.ColumnContentLeft(editorColumn_), 0);
    rect =
        QRect(left - geometry.HorizontalOffset(), geometry.ViewportHeight() + geometry.RowHeight(),
              std::max(geometry.ColumnWidth(editorColumn_), 1), geometry.RowHeight());
  }
  // An editor that needs more room than its cell reaches over the cells to
  // the right, or to the left where the viewport ends.
  const int wanted = editor_->WidthWanted() + 1;
  if (wanted > rect.width()) {
    rect.setWidth(std::min(wanted, geometry.ViewportWidth()));
    const int overflow = rect.right() - (geometry.ViewportWidth() - 1);
    if (overflow > 0) rect.moveLeft(std::max(rect.left() - overflow, geometry.IndicatorWidth()));
  }
  QWidget* widget = editor_->Widget();
  widget->setGeometry(rect.adjusted(0, 0, -1, -1));
  if (!widget->isVisible()) widget->show();
}

void CellEditorHost::FocusLeaving(Qt::FocusReason reason) {
  // Where the focus went; whether that ends the edit is the rule of
  // EditEndsOnFocusExit.
  FocusExit exit;
  exit.forAWhile = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
  exit.boxOpen = boxes_.AnyOpen() || QApplication::activeModalWidget() != nullptr;
  const QWidget* now = QApplication::focusWidget();
  exit.stayedNear = now != nullptr && (now == &widget_ || widget_.isAncestorOf(now) ||
                                       qobject_cast<QMessageBox*>(now->window()) != nullptr);
  if (!EditEndsOnFocusExit(exit)) return;
  GridTableView* view = commands_.CurrentView();
  if (view == nullptr) return;
  AcceptEditor();
  SettleOnFocusExit(view->DataController(), view->OptionsData());
}

void CellEditorHost::Drop() {
  editor_.reset();
  editorColumn_ = editorRow_ = -1;
  checkInvariant();
}

void CellEditorHost::WatchedEvent(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && editor_ != nullptr &&
      (watched == editor_->Widget() || watched == editor_->FocusWidget())) {
    FocusLeaving(static_cast<QFocusEvent*>(event)->reason());
  }
}

}  // namespace rowdesk
