// MemoEditor: the multi-line text editor of memo fields. Enter, like every
// key the grid handles, is offered to the grid first (it closes the editor);
// Ctrl+Enter inserts a line break (Shift+Enter belongs to the grid too).
// Empty text is Null, as in MaskEditor. Line breaks read "\n"; a value whose
// lines were broken with "\r\n" gets "\r\n" back.
#pragma once

#include <QString>

#include "grid/widgets/editors/editor_base.h"

class QPlainTextEdit;

namespace rowdesk {

class MemoEditor : public EditorBase {
 public:
  MemoEditor(const Field& field, const QLocale& locale);

  void SetValue(const Value& value) override;
  // As MaskEditor: a typed character replaces the whole text, Backspace
  // clears it, Ctrl+V replaces it with the clipboard's text, Ctrl+X cuts it.
  void SendFirstKey(QKeyEvent* event) override;
  Value EditValue() const override;
  bool Modified() const override;

  QPlainTextEdit* TextEdit() const { return edit_; }

 private:
  QPlainTextEdit* edit_;
  QString shown_;
  bool crlf_ = false;  // the value shown broke its lines with "\r\n"
};

}  // namespace rowdesk
