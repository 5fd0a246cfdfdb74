// DateEditor: the editor of date fields (ftDate) and of date-and-time fields
// (ftDateTime, ftTimeStamp): a spin box in the locale's short date format
// (with four-digit years; date-and-time fields add the time with seconds)
// and a drop-down calendar. Null is the editor's empty state: Delete or
// Backspace on the whole selected text (Backspace as the first key, Ctrl+X)
// empties it; a typed digit, a step or a date picked from the calendar
// fills it again (see DateTimeBox). Values are read from the text as shown,
// in the locale; text that is no date raises ConvertError ("'31.02.2024' is
// not a valid date"). Parts of a second below the millisecond are dropped
// from a value that the user changes.
#pragma once

#include "grid/editors/date_time_box.h"
#include "grid/editors/editor_base.h"

namespace rowdesk {

class DateEditor : public EditorBase {
 public:
  DateEditor(const Field& field, const QLocale& locale);

  void SetValue(const Value& value) override;
  // A typed character goes into the first section (day, month or year,
  // as the locale orders them), replacing it; Backspace and Ctrl+X empty
  // the editor; Ctrl+V replaces the whole text with the clipboard's text
  // when that is a date in the editor's format.
  void SendFirstKey(QKeyEvent* event) override;
  Value EditValue() const override;
  bool Modified() const override;

  DateTimeBox* Box() const { return box_; }

 protected:
  DateEditor(const Field& field, const QLocale& locale, DateTimeBox::Parts parts);

 private:
  DateTimeBox::Parts parts_;
  DateTimeBox* box_;
  QString shown_;
};

}  // namespace rowdesk
