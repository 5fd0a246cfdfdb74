#include "grid/widgets/editors/long_text_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>
#include <functional>
#include <limits>

#include "data/field.h"

namespace rowdesk {

namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

// The part's box: keys that leave the part go to the editor before the box
// (and its change gate) sees them.
class LongTextBox : public GatedWidget<QLineEdit> {
 public:
  void SetEditor(LongTextEditor* editor) { editor_ = editor; }

 protected:
  bool event(QEvent* event) override {
    if (editor_ == nullptr || !ChangeGate::MayChange(*event)) {
      return GatedWidget<QLineEdit>::event(event);
    }
    if (event->type() == QEvent::KeyPress && editor_->WalkKey(*static_cast<QKeyEvent*>(event))) {
      event->accept();
      return true;
    }
    LongTextEditor* editor = editor_;
    editor->BeforeInput();
    const bool handled = GatedWidget<QLineEdit>::event(event);
    if (editor_ == editor) editor->AfterInput();
    return handled;
  }

 private:
  LongTextEditor* editor_ = nullptr;
};

LongTextEditor::LongTextEditor(const Field& field, const QLocale& locale)
    : EditorBase(field, locale) {
  auto* box = new LongTextBox();
  box_ = box;
  box->setFrame(false);
  box->setLocale(locale);
  box->setMaxLength(std::numeric_limits<int>::max());
  // Its menu's Select All, Delete and Undo would reach the part shown only.
  box->setContextMenuPolicy(Qt::NoContextMenu);
  if (field.Alignment() == Alignment::taRightJustify) {
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // The gate sees the part shown: a part is shown again whenever the gate
  // starts asking anew (SetValue), and before the first change the gate is
  // reset with every part shown, so what it puts back is that part.
  InstallLineBox(box);
  box->SetGate(SharedGate());
  box->SetEditor(this);
  QObject::connect(box, &QLineEdit::textChanged, box,
                   [gate = SharedGate()] { gate->ChangedUnasked(); });
}

LongTextEditor::~LongTextEditor() {
  // The box may outlive the editor (deleted later): it must not call back.
  if (!box_.isNull()) box_->SetEditor(nullptr);
}

QWidget* LongTextEditor::FocusWidget() { return box_; }

QLineEdit* LongTextEditor::LineEdit() const { return box_; }

void LongTextEditor::SetValue(const Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  text_ = text != nullptr ? *text : std::string();
  changed_ = false;
  partStart_ = partBytes_ = 0;
  partShown_.clear();
  Show(0, PartEnd(0), Caret::AtStart);
  Gate().Unasked([&] { box_->selectAll(); });
  wholeSelected_ = true;
  Gate().Reset();
}

bool LongTextEditor::WholeSelected() const {
  return wholeSelected_ && partStart_ == 0 && box_->text() == partShown_ &&
         box_->selectionStart() == 0 && box_->selectedText().size() == box_->text().size();
}

void LongTextEditor::BeforeInput() {
  // Input over the whole text selected replaces the whole text: the part
  // stands for all of it while the input is handled.
  standsForWhole_ = WholeSelected();
  if (standsForWhole_) partBytes_ = text_.size();
}

void LongTextEditor::AfterInput() {
  if (!standsForWhole_) return;
  standsForWhole_ = false;
  if (box_->text() != partShown_) {
    wholeSelected_ = false;  // replaced: the box now holds the whole text
    return;
  }
  // Nothing changed (a caret move, a refused change): the first part again.
  partBytes_ = PartEnd(0);
  wholeSelected_ = WholeSelected();
}

void LongTextEditor::SendFirstKey(QKeyEvent* event) {
  // The key replaces the whole text, not only the part shown.
  if (!Gate().Allow()) return;
  if (event->matches(QKeySequence::Cut)) {
    KeepPart();
    QApplication::clipboard()->setText(
        QString::fromUtf8(text_.data(), static_cast<qsizetype>(text_.size())));
  }
  changed_ = changed_ || !text_.empty();
  text_.clear();
  partShown_.clear();
  Show(0, 0, Caret::AtStart);
  if (!event->matches(QKeySequence::Cut)) Deliver(box_, *event);
}

Value LongTextEditor::EditValue() const {
  std::string text = text_;
  const QString shown = box_->text();
  if (shown != partShown_) {
    const QByteArray part = shown.toUtf8();
    text.replace(partStart_, partBytes_, part.constData(), static_cast<std::size_t>(part.size()));
  }
  if (text.empty()) return Value{};
  return Value{std::move(text)};
}

bool LongTextEditor::Modified() const { return changed_ || box_->text() != partShown_; }

bool LongTextEditor::WalkKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  const int key = event.key();
  const bool plain = modifiers == Qt::NoModifier;
  const bool selected = box_->hasSelectedText();
  const bool atStart = !selected && box_->cursorPosition() == 0;
  const bool atEnd = !selected && box_->cursorPosition() == box_->text().size();
  const bool before = partStart_ > 0;
  const bool after = partStart_ + partBytes_ < text_.size();
  if (event.matches(QKeySequence::SelectAll)) {
    if (before || after) ShowPart(Part::First, Caret::AtStart);
    box_->selectAll();
    wholeSelected_ = true;
    return true;
  }
  if ((key == Qt::Key_Home || key == Qt::Key_End) &&
      (plain || modifiers == Qt::ControlModifier)) {
    const bool home = key == Qt::Key_Home;
    if (home ? before : after) ShowPart(home ? Part::First : Part::Last, Caret::AtStart);
    if (home) {
      box_->home(false);
    } else {
      box_->end(false);
    }
    return true;
  }
  if (!plain) return false;
  // The box handles the key next, in the neighbouring part: the caret moves
  // over its first or last character, or Backspace or Delete removes it.
  if ((key == Qt::Key_Right || key == Qt::Key_Delete) && atEnd && after) {
    ShowPart(Part::Next, Caret::AtStart);
  } else if ((key == Qt::Key_Left || key == Qt::Key_Backspace) && atStart && before) {
    ShowPart(Part::Previous, Caret::AtEnd);
  }
  return false;
}

void LongTextEditor::KeepPart() {
  const QString shown = box_->text();
  if (shown == partShown_) return;
  const QByteArray part = shown.toUtf8();
  text_.replace(partStart_, partBytes_, part.constData(), static_cast<std::size_t>(part.size()));
  partBytes_ = static_cast<std::size_t>(part.size());
  partShown_ = shown;
  changed_ = true;
}

void LongTextEditor::ShowPart(Part part, Caret caret) {
  KeepPart();
  switch (part) {
    case Part::First:
      Show(0, PartEnd(0), caret);
      break;
    case Part::Previous:
      Show(PartBegin(partStart_), partStart_, caret);
      break;
    case Part::Next: {
      const std::size_t start = partStart_ + partBytes_;
      Show(start, PartEnd(start), caret);
      break;
    }
    case Part::Last:
      Show(PartBegin(text_.size()), text_.size(), caret);
      break;
  }
}

void LongTextEditor::Show(std::size_t start, std::size_t end, Caret caret) {
  const char* bytes = text_.data() + start;
  const auto size = static_cast<qsizetype>(end - start);
  const QString part = QString::fromUtf8(bytes, size);
  Gate().Unasked([&] {
    box_->setText(part);
    box_->setCursorPosition(caret == Caret::AtStart ? 0 : static_cast<int>(part.size()));
  });
  partStart_ = start;
  partBytes_ = end - start;
  wholeSelected_ = false;
  partShown_ = box_->text();
  // Bytes that do not come back from their text as they are must not be
  // written back from it.
  const bool exact = partShown_ == part && part.toUtf8() == QByteArrayView(bytes, size);
  box_->setReadOnly(!exact);
  // Before the first change the gate puts back the part now shown.
  if (!Gate().Granted()) Gate().Reset();
}

std::size_t LongTextEditor::PartEnd(std::size_t start) const {
  if (text_.size() - start <= kPartBytes) return text_.size();
  std::size_t end = start + kPartBytes;
  while (end > start && IsContinuationByte(text_[end])) --end;
  // No character begins within reach (bytes that are not UTF-8): cut anywhere.
  return end > start ? end : start + kPartBytes;
}

std::size_t LongTextEditor::PartBegin(std::size_t end) const {
  if (end <= kPartBytes) return 0;
  std::size_t start = end - kPartBytes;
  while (start < end && IsContinuationByte(text_[start])) ++start;
  return start < end ? start : end - kPartBytes;
}

}  // namespace rowdesk
