// MaskEditor: the single-line text editor a cell gets by default. It edits
// text and numbers (see number_text.h for how numbers are shown and read).
//
// Empty text is Null, for text fields as for numbers: an editor never writes
// an empty string. Typing nothing into a new record's cell leaves the field
// Null, so a NOT NULL column is enforced by the database, and clearing a
// cell clears the field. A field that holds an empty string shows an empty
// editor that is not Modified() until the user changes it, so opening and
// closing such a cell writes nothing.
#pragma once

#include <QString>

#include "grid/widgets/editors/editor_base.h"

class QLineEdit;

namespace rowdesk {

class MaskEditor : public EditorBase {
 public:
  MaskEditor(const Field& field, const QLocale& locale);

  QWidget* FocusWidget() override;
  void SetValue(const Value& value) override;
  // The typed character replaces the whole text (the caret after it);
  // Backspace clears it; Ctrl+V replaces it with the clipboard's text;
  // Ctrl+X cuts it.
  void SendFirstKey(QKeyEvent* event) override;
  // Text as UTF-8, numbers of the field's type, Null for empty text.
  Value EditValue() const override;
  bool Modified() const override;

  QLineEdit* LineEdit() const { return edit_; }

 protected:
  // `amounts`: numbers are amounts of money (see CurrencyEditor).
  MaskEditor(const Field& field, const QLocale& locale, bool amounts);

 private:
  QLineEdit* edit_;
  bool amounts_;
  QString shown_;
};

}  // namespace rowdesk
