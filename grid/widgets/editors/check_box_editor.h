// CheckBoxEditor: the editor of Boolean fields, a check box centred in the
// cell. Null shows partially checked. Space or a click toggles (Null and
// unchecked become checked, checked becomes unchecked), asking BeforeChange
// first; Delete and Backspace make it Null; Ctrl+V reads "True", "False"
// (in any letter case), "1" or "0" from the clipboard (empty text: Null;
// anything else changes nothing); Ctrl+C copies "True", "False" or nothing,
// and Ctrl+X copies and makes it Null. Other characters do nothing.
#pragma once

#include "grid/widgets/editors/editor_base.h"

class QCheckBox;

namespace rowdesk {

class CheckBoxEditor : public EditorBase {
 public:
  CheckBoxEditor(const Field& field, const QLocale& locale);

  QWidget* FocusWidget() override;
  void SetValue(const Value& value) override;
  // Space toggles; Backspace, Ctrl+V and Ctrl+X as above.
  void SendFirstKey(QKeyEvent* event) override;
  // true, false or Null.
  Value EditValue() const override;
  bool Modified() const override;

  QCheckBox* CheckBox() const { return box_; }

 private:
  QCheckBox* box_;
  int shown_ = 0;  // the Qt::CheckState SetValue showed
};

}  // namespace rowdesk
