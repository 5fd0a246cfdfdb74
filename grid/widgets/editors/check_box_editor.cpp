/*
 * Builds the Boolean editor around a tristate check box centred on a background-filled widget. The
 * box's clicks, Space and its Delete, Backspace, paste and cut keys all end in Change, which asks
 * the gate's Allow before setting the state. SetValue shows a state unasked and then resets the
 * gate; EditValue and Modified read the box's state afterwards.
 */
#include "grid/widgets/editors/check_box_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace rowdesk {

namespace {

// The editor's check box: every change of its state is asked for first.
class GatedCheckBox : public QCheckBox {
 public:
  void SetGate(std::shared_ptr<ChangeGate> gate) { gate_ = std::move(gate); }

  // Sets the state when the gate allows it.
  void Change(Qt::CheckState state) {
    // An unchanged state asks nothing: Delete on a box that is already Null returns here without
    // calling BeforeChange.
    if (state == checkState()) return;
    // Without a gate the state is set unasked; the box is given its gate only after the
    // constructor's Install.
    if (gate_ && !gate_->Allow()) return;
    setCheckState(state);
  }

 protected:
  // A click or Space: Null and unchecked become checked, checked unchecked.
  void nextCheckState() override {
    Change(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }

  void keyPressEvent(QKeyEvent* event) override {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        modifiers == Qt::NoModifier) {
      Change(Qt::PartiallyChecked);
    } else if (event->matches(QKeySequence::Paste)) {
      const QString text = QApplication::clipboard()->text().trimmed();
      if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
          text == QLatin1String("1")) {
        Change(Qt::Checked);
      } else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
                 text == QLatin1String("0")) {
        Change(Qt::Unchecked);
      } else if (text.isEmpty()) {
        // Empty clipboard text means Null; any other text falls through, yet the key is still
        // accepted below, so it changes nothing.
        Change(Qt::PartiallyChecked);
      }
    } else if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
      // The clipboard gets the state from before the cut, so a cut whose Change is refused still
      // copies.
      const Qt::CheckState state = checkState();
      QApplication::clipboard()->setText(state == Qt::Checked     ? QStringLiteral("True")
                                         : state == Qt::Unchecked ? QStringLiteral("False")
                                                                  : QString());
      if (event->matches(QKeySequence::Cut)) Change(Qt::PartiallyChecked);
    } else {
      // Other keys, Space among them, get the check box's own handling, which decides their
      // acceptance; the return skips the accept below.
      QCheckBox::keyPressEvent(event);
      return;
    }
    event->accept();
  }

 private:
  std::shared_ptr<ChangeGate> gate_;
};

}  // namespace

CheckBoxEditor::CheckBoxEditor(const Field& field, const QLocale& locale)
    : EditorBase(field, locale) {
  auto* root = new QWidget();
  root->setAutoFillBackground(true);
  root->setBackgroundRole(QPalette::Base);
  auto* box = new GatedCheckBox();
  box_ = box;
  box_->setTristate(true);
  box_->setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QHBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(box_, 0, Qt::AlignCenter);
  root->setFocusProxy(box_);

  // The state's number is the gate's comparable text; the saved function puts the state back with
  // setCheckState, which bypasses Change and so asks nothing.
  Install(
      root, [box] { return QString::number(box->checkState()); },
      [box] { return [box, state = box->checkState()] { box->setCheckState(state); }; });
  box->SetGate(SharedGate());
}

QWidget* CheckBoxEditor::FocusWidget() { return box_; }

void CheckBoxEditor::SetValue(const Value& value) {
  // Null and any type other than bool and integer show partially checked; an integer 5 is checked,
  // 0 unchecked.
  Qt::CheckState state = Qt::PartiallyChecked;
  if (const auto* flag = std::get_if<bool>(&value)) state = *flag ? Qt::Checked : Qt::Unchecked;
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    state = *number != 0 ? Qt::Checked : Qt::Unchecked;
  }
  Gate().Unasked([&] { box_->setCheckState(state); });
  shown_ = state;
  Gate().Reset();
}

void CheckBoxEditor::SendFirstKey(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // click() runs through nextCheckState and so through Change, asking BeforeChange like a real
    // click.
    box_->click();
    return;
  }
  Deliver(box_, *event);
}

Value CheckBoxEditor::EditValue() const {
  switch (box_->checkState()) {
    case Qt::Checked:
      return Value{true};
    case Qt::Unchecked:
      return Value{false};
    case Qt::PartiallyChecked:
      break;
  }
  return Value{};
}

// Toggling twice returns to the shown state and counts as unmodified.
bool CheckBoxEditor::Modified() const { return box_->checkState() != shown_; }

}  // namespace rowdesk
