// DateEditor: the editor of date fields (ftDate) and of date-and-time fields
// (ftDateTime, ftTimeStamp): a free-text line in the locale's short date
// format (with four-digit years; date-and-time fields add the time with
// seconds) and a drop-down calendar (see DateTimeBox). The text is read as a
// whole when the value is taken, in the shown format or in ISO 8601 (see
// date_time_text.h); a text that is no date raises ConvertError naming the
// text and the field ("'31 Feb 2024' is not a valid date for the field
// 期末"), and is never read as another date. An empty text is Null. Parts
// of a second below the microsecond are dropped.
#pragma once

#include "grid/widgets/editors/date_time_box.h"
#include "grid/widgets/editors/editor_base.h"

namespace rowdesk {

class DateEditor : public EditorBase {
 public:
  DateEditor(const Field& field, const QLocale& locale);

  // Shows the value with the whole text selected and the caret at its start.
  void SetValue(const Value& value) override;
  // A typed character replaces the whole text; Backspace and Ctrl+X empty
  // the editor; Ctrl+V replaces the text with the clipboard's text.
  void SendFirstKey(QKeyEvent* event) override;
  Value EditValue() const override;
  bool Modified() const override;
  int WidthWanted() const override;

  DateTimeBox* Box() const { return box_; }

 protected:
  DateEditor(const Field& field, const QLocale& locale, MomentParts parts);

 private:
  MomentParts parts_;
  DateTimeBox* box_;
  QString shown_;
};

}  // namespace rowdesk
