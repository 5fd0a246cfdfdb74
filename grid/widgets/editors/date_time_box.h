// DateTimeBox: the input line behind DateEditor and TimeEditor. Its content
// is its text, typed freely and read as a whole when the value is taken
// (date_time_text.h): nothing is read or corrected while the user types. An
// empty or blank text is Null.
//
// Date and date-and-time boxes carry a narrow drop-down button at their
// right, which drops a calendar down; F4 and Alt+Down do the same. A date
// picked in the calendar replaces the date in the text (a date-and-time box
// keeps its time of day). Up and Down, when the grid leaves them to the box,
// step the unit under the caret (day, month, year, hour, minute or second)
// of a readable text; a step in an empty box starts at today's date, or at
// midnight in a Time box.
#pragma once

#include <QLineEdit>
#include <QLocale>
#include <optional>

#include "data/value.h"
#include "grid/date_time_text.h"
#include "grid/widgets/editors/change_gate.h"

class QCalendarWidget;
class QToolButton;

namespace rowdesk {

class DateTimeBox : public GatedWidget<QLineEdit> {
 public:
  DateTimeBox(MomentParts parts, const QLocale& locale);

  MomentParts Parts() const { return parts_; }
  bool IsEmpty() const;
  // Shows a value in the box's format (see MomentEditText); Null empties
  // the box.
  void SetMoment(const Value& value);
  // The text read as a whole: nullopt for a blank text or one that is no
  // date (or time) of the box's parts.
  std::optional<Value> Moment() const;
  // Steps the unit under the caret, as Up (1) and Down (-1) do.
  void StepBy(int steps);
  // Drops the calendar down (Date and DateTime boxes), on the date shown or,
  // for a text that is no date, on today.
  void OpenCalendar();
  // The calendar and its button; null in a Time box.
  QCalendarWidget* Calendar() const { return calendar_; }
  QToolButton* DropButton() const { return button_; }
  // The width that shows the whole text, and any date or time the box may
  // show in its font, beside the drop-down button.
  int WidthWanted() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Puts a date picked in the calendar into the text.
  void PickDate(const QDate& date);
  // Selects the box's date in the calendar (today for a text that is no
  // date), without taking it as a pick.
  void ShowDateInCalendar();
  void PlaceButton();

  MomentParts parts_;
  QLocale locale_;
  QCalendarWidget* calendar_ = nullptr;  // a pop-up window owned by the box
  QToolButton* button_ = nullptr;
};

}  // namespace rowdesk
