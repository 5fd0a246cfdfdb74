#include "grid/widgets/editors/editor_base.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <memory>

namespace rowdesk {

namespace {

// The colour an editor's background takes while it holds a refused value.
const QColor kErrorBase(255, 214, 214);

// Offers the grid's keys to KeyForHost before the watched widget sees them.
class HostKeyFilter : public QObject {
 public:
  HostKeyFilter(std::shared_ptr<ChangeGate> gate, QObject* parent)
      : QObject(parent), gate_(std::move(gate)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) gate_->ForgetDeclinedKey();
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!EditorBase::IsHostKey(*key)) return false;
    const std::shared_ptr<ChangeGate> gate = gate_;  // the editor may close meanwhile
    return gate->OfferKey(key);
  }

 private:
  std::shared_ptr<ChangeGate> gate_;
};

}  // namespace

EditorBase::EditorBase(const Field& field, const QLocale& locale)
    : field_(field), locale_(locale) {}

EditorBase::~EditorBase() {
  const bool inCallback = gate_ && gate_->CallbackDepth() > 0;
  if (gate_) gate_->Detach();
  if (root_.isNull()) return;
  if (inCallback) {
    root_->hide();
    root_->deleteLater();
  } else {
    delete root_.data();
  }
}

void EditorBase::InstallLineBox(QLineEdit* box) {
  Install(
      box, [box] { return box->text(); },
      [box] {
        return [box, text = box->text(), cursor = box->cursorPosition(),
                start = box->selectionStart(), length = box->selectionLength()] {
          box->setText(text);
          if (start >= 0) {
            box->setSelection(start, length);
            if (cursor == start) box->setSelection(start + length, -length);
          } else {
            box->setCursorPosition(cursor);
          }
        };
      });
}

void EditorBase::Install(QWidget* root, ChangeGate::ContentText content,
                         ChangeGate::SaveContent save) {
  root_ = root;
  gate_ = std::make_shared<ChangeGate>(*this, std::move(content), std::move(save));
  WatchKeys(root);
  for (QWidget* child : root->findChildren<QWidget*>()) {
    // Pop-ups (a calendar, a dialog) are windows of their own: their keys
    // are theirs (Escape closes the pop-up, not the editor).
    if (child->window() == root->window()) WatchKeys(child);
  }
}

void EditorBase::WatchKeys(QWidget* widget) {
  if (widget->focusPolicy() == Qt::NoFocus) return;
  widget->installEventFilter(new HostKeyFilter(gate_, widget));
}

void EditorBase::Deliver(QWidget* widget, const QKeyEvent& event) {
  const std::unique_ptr<QEvent> copy(event.clone());
  copy->setAccepted(false);
  // QObject::event is public: the widget's own handling, no event filters.
  static_cast<QObject*>(widget)->event(copy.get());
}

void EditorBase::SetErrorMark(bool error) {
  if (error == errorMark_) return;
  errorMark_ = error;
  applyLook();
}

void EditorBase::SetReadOnlyLook(bool readOnly) {
  if (readOnly == readOnlyLook_) return;
  readOnlyLook_ = readOnly;
  applyLook();
}

void EditorBase::applyLook() {
  if (root_.isNull()) return;
  // Nothing set: the inherited palette again.
  root_->setPalette(QPalette());
  if (!errorMark_ && !readOnlyLook_) return;
  // Only the two background roles are set: the rest still follows the
  // widgets the editor sits in.
  const QColor background = errorMark_ ? kErrorBase : root_->palette().color(QPalette::Window);
  QPalette marked;
  marked.setColor(QPalette::Base, background);
  marked.setColor(QPalette::Window, background);
  root_->setPalette(marked);
}

bool EditorBase::IsHostKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    case Qt::Key_Tab:
      return modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    case Qt::Key_Backtab:
      return modifiers == Qt::ShiftModifier || modifiers == Qt::NoModifier;
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
      return modifiers == Qt::NoModifier;
    case Qt::Key_Delete:
      return modifiers == Qt::ControlModifier;
    default:
      return false;
  }
}

}  // namespace rowdesk
