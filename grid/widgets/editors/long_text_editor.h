// LongTextEditor: the editor of a text too long for a line or memo box,
// which would lay the whole text out again on every keystroke (see
// EditorKindForValue). The text is kept as its UTF-8 bytes and shown one
// part of at most kPartBytes at a time in a single-line box, so that a
// keystroke costs what it costs in a short text, whatever the text's size.
//
// The caret walks from part to part as through one text: Right at the end
// of a part goes on into the next, Left at its start back into the one
// before, Backspace at a part's start and Delete at its end reach across
// the seam, and Home and End (also with Ctrl) go to the text's first and
// last character. A selection stays within the part shown, except the
// whole text's: selected when the editor opens, or by Ctrl+A, it is replaced
// whole by what is typed or pasted over it.
//
// What is written back is the text as read with the changed parts replaced:
// a part is converted back from the box only when it was changed, so every
// byte of the others comes back as it was. A part whose bytes are not
// valid UTF-8 (or that the box cannot hold as they are) shows read-only.
//
// As MaskEditor: the first key replaces the whole text (a character,
// Backspace, Ctrl+V, Ctrl+X), and empty text is Null.
#pragma once

#include <QPointer>
#include <QString>
#include <cstddef>
#include <string>

#include "grid/widgets/editors/editor_base.h"

class QLineEdit;

namespace rowdesk {

class LongTextBox;

class LongTextEditor : public EditorBase {
 public:
  // The most bytes of the text shown in the box at a time.
  static constexpr std::size_t kPartBytes = 16 * 1024;

  LongTextEditor(const Field& field, const QLocale& locale);
  ~LongTextEditor() override;

  QWidget* FocusWidget() override;
  void SetValue(const Value& value) override;
  void SendFirstKey(QKeyEvent* event) override;
  Value EditValue() const override;
  bool Modified() const override;

  QLineEdit* LineEdit() const;
  // Where the part shown begins in the text, in bytes, and how many bytes
  // of the text it stands for.
  std::size_t PartStart() const { return partStart_; }
  std::size_t PartBytes() const { return partBytes_; }

  // Handles a key that leaves the part shown (see above); true when the key
  // was handled whole, false when the box is to handle it next (in the part
  // now shown).
  bool WalkKey(const QKeyEvent& event);
  // Around the box's handling of an input that may change it.
  void BeforeInput();
  void AfterInput();

 private:
  enum class Part { First, Previous, Next, Last };
  enum class Caret { AtStart, AtEnd };

  // Whether the whole text is selected and the box still shows it unchanged.
  bool WholeSelected() const;
  // Writes the box's text back into text_ when it differs from the part shown.
  void KeepPart();
  // Shows another part, after keeping the one shown.
  void ShowPart(Part part, Caret caret);
  // Shows the bytes [start, end) of text_ in the box.
  void Show(std::size_t start, std::size_t end, Caret caret);
  // Where the part that begins at `start` ends, and where the part that ends
  // at `end` begins: within kPartBytes, on a character's first byte.
  std::size_t PartEnd(std::size_t start) const;
  std::size_t PartBegin(std::size_t end) const;

  QPointer<LongTextBox> box_;
  std::string text_;            // the whole text; changed parts written back
  std::size_t partStart_ = 0;   // the part shown: its first byte in text_
  std::size_t partBytes_ = 0;   // and how many bytes it stands for
  QString partShown_;           // the part as the box got it
  bool changed_ = false;        // a changed part was written back
  bool wholeSelected_ = false;  // the selection in the box stands for the whole text
  bool standsForWhole_ = false;  // while an input is handled: the part is the whole text
};

}  // namespace rowdesk
