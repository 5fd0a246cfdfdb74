/*
 * Puts a plain-text box for memo fields under a shared change gate. SetValue turns "\r\n" breaks
 * into "\n" for the box and remembers whether it saw any, so EditValue can put them back. shown_
 * holds the text as loaded, for Modified. Install gives the gate the box's text as its content.
 * Its save function takes a snapshot of the text, caret and anchor and returns a closure that
 * restores them.
 */
#include "grid/widgets/editors/memo_editor.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace rowdesk {

namespace {

// The memo's text box: Ctrl+Enter breaks the line, and what is dropped or
// pasted with the middle button onto its viewport passes the change gate.
class MemoBox : public GatedWidget<QPlainTextEdit> {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is masked, so Ctrl+Enter from the numeric keypad also breaks the line.
    // Any other modifiers fall through to the box's own handling.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
      insertPlainText(QStringLiteral("\n"));
      event->accept();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }

  bool viewportEvent(QEvent* event) override {
    // With no gate, or for an event that cannot change the text, the viewport handles it directly.
    // Otherwise the gate runs the handling, so a drop or middle-button paste is gated like typing.
    const std::shared_ptr<ChangeGate> gate = SharedGate();
    if (!gate || !ChangeGate::MayChange(*event)) return QPlainTextEdit::viewportEvent(event);
    return gate->Run(event, [this, event] { return QPlainTextEdit::viewportEvent(event); });
  }
};

}  // namespace

MemoEditor::MemoEditor(const Field& field, const QLocale& locale) : EditorBase(field, locale) {
  auto* edit = new MemoBox();
  edit_ = edit;
  edit_->setFrameShape(QFrame::NoFrame);
  edit_->setTabChangesFocus(false);
  edit_->setLocale(locale);

  Install(
      edit_, [edit] { return edit->toPlainText(); },
      [edit] {
        const QTextCursor cursor = edit->textCursor();
        return [edit, text = edit->toPlainText(), position = cursor.position(),
                anchor = cursor.anchor()] {
          edit->setPlainText(text);
          QTextCursor restored = edit->textCursor();
          // The anchor is set first, then the position with KeepAnchor, so the selection comes
          // back with the caret at the same end.
          restored.setPosition(anchor);
          restored.setPosition(position, QTextCursor::KeepAnchor);
          edit->setTextCursor(restored);
        };
      });
  edit->SetGate(SharedGate());
  QObject::connect(edit_, &QPlainTextEdit::textChanged, edit_,
                   [gate = SharedGate()] { gate->ChangedUnasked(); });
}

void MemoEditor::SetValue(const Value& value) {
  QString text;
  if (const auto* string = std::get_if<std::string>(&value)) {
    text = QString::fromUtf8(string->data(), static_cast<qsizetype>(string->size()));
  }
  // One "\r\n" anywhere makes crlf_ true, and EditValue then turns every "\n" into "\r\n". For
  // example, "a\r\nb\nc" comes back as "a\r\nb\r\nc".
  crlf_ = text.contains(QLatin1String("\r\n"));
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  Gate().Unasked([&] {
    edit_->setPlainText(text);
    edit_->selectAll();
  });
  shown_ = edit_->toPlainText();
  Gate().Reset();
}

void MemoEditor::SendFirstKey(QKeyEvent* event) {
  edit_->selectAll();
  Deliver(edit_, *event);
}

Value MemoEditor::EditValue() const {
  QString text = edit_->toPlainText();
  // Empty text is Null before any line-break conversion.
  if (text.isEmpty()) return Value{};
  if (crlf_) text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  const QByteArray utf8 = text.toUtf8();
  return Value{std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()))};
}

bool MemoEditor::Modified() const { return edit_->toPlainText() != shown_; }

}  // namespace rowdesk
