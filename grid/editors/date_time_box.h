// DateTimeBox: the date-and-time spin box behind DateEditor and TimeEditor,
// with an empty state for Null. Empty, it shows a blank (the special-value
// text at its minimum); a typed digit, a step or a date picked from the
// calendar leaves the empty state (a digit starts from today's date or from
// midnight and goes into the first section); Delete or Backspace on the
// whole selected text, or Ctrl+X on it, returns to it. F4 and Alt+Down drop
// the calendar down.
//
// The content is its text: EditValue-style reading (Parse) takes what the
// user sees, so a section still being typed ("2.03.2024" for the 2nd) counts.
#pragma once

#include <QDateTimeEdit>
#include <optional>

#include "grid/editors/change_gate.h"

namespace rowdesk {

class DateTimeBox : public GatedWidget<QDateTimeEdit> {
 public:
  enum class Parts { Date, DateTime, Time };

  DateTimeBox(Parts parts, const QLocale& locale);

  bool IsEmpty() const;
  void SetEmpty();
  // Shows a moment (only the date or the time counts for Date and Time
  // boxes), leaving the empty state. Milliseconds show only when it has
  // some.
  void SetMoment(const QDateTime& moment);
  // The text read in the box's format: nullopt when it is no date (or time)
  // or the box is empty. A blank text reads as empty.
  std::optional<QDateTime> Parse() const;
  bool TextIsBlank() const;
  // Selects the first section, so that a typed digit replaces it.
  void SelectFirstSection();
  // Drops the calendar down (a Date or DateTime box), as a click on the
  // box's arrow does; F4 and Alt+Down do the same.
  void OpenCalendar();
  QLineEdit* Line() const { return lineEdit(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void stepBy(int steps) override;
  StepEnabled stepEnabled() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool AllSelected() const;
  // Leaves the empty state at today's date, or midnight for a Time box.
  void LeaveEmpty();
  QString Format(bool milliseconds) const;

  Parts parts_;
  QLocale locale_;
  bool empty_ = false;
};

}  // namespace rowdesk
