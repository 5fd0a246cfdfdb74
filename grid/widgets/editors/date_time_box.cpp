/*
 * Implements the free-text date and time line: F4, Alt+Down, Up and Down are caught before the
 * line edit's own key handling, and all other typing is plain QLineEdit. A step reads the whole
 * text, finds the unit under the caret through MomentSpans, computes the new value with Stepped
 * and writes it back, reselecting that unit. Calendar picks flow through PickDate into the text,
 * and ShowDateInCalendar pushes the text's date back to the calendar.
 */
#include "grid/widgets/editors/date_time_box.h"

#include <QCalendarWidget>
#include <QDate>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <cstdint>

namespace rowdesk {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;
const QDate kEpoch(1970, 1, 1);
// The drop-down button's width: narrow, so that it takes little of a cell.
constexpr int kButtonWidth = 13;
// What a line edit leaves free on each side of its text.
constexpr int kLineMargin = 2;

QDate ToQDate(const Date& date) { return kEpoch.addDays(date.days); }
// By the day count: QDate has no year 0 (its year -1 is 1 BC).
Date FromQDate(const QDate& date) { return Date{static_cast<std::int32_t>(kEpoch.daysTo(date))}; }

std::int64_t FloorMod(std::int64_t value, std::int64_t divisor) {
  // The C++ remainder keeps the sign of value, and adding the divisor makes it non-negative:
  // FloorMod(-5, 3) gives -2 + 3 = 1.
  const std::int64_t rest = value % divisor;
  return rest < 0 ? rest + divisor : rest;
}

std::int64_t MicrosOf(MomentUnit unit) {
  switch (unit) {
    case MomentUnit::Hour:
      return 3600 * kMicrosPerSecond;
    case MomentUnit::Minute:
      return 60 * kMicrosPerSecond;
    default:
      break;
  }
  // Every unit other than Hour and Minute counts as one second.
  return kMicrosPerSecond;
}

// The value `steps` units further on: nullopt when that leaves the years
// 1 to 9999. A time of day goes round midnight.
std::optional<Value> Stepped(const Value& value, MomentUnit unit, int steps) {
  if (const auto* time = std::get_if<Time>(&value)) {
    if (unit != MomentUnit::Hour && unit != MomentUnit::Minute && unit != MomentUnit::Second) {
      return std::nullopt;
    }
    // A time wraps round midnight: 23:30 plus one hour is 24:30, which FloorMod turns into 00:30.
    return Value{Time{FloorMod(time->micros + steps * MicrosOf(unit), kMicrosPerDay)}};
  }
  std::int64_t micros = 0;
  if (const auto* date = std::get_if<Date>(&value)) {
    const std::optional<DateTime> midnight = DateTime::At(*date);
    if (!midnight) return std::nullopt;
    micros = midnight->micros;
  } else if (const auto* stamp = std::get_if<DateTime>(&value)) {
    micros = stamp->micros;
  } else {
    return std::nullopt;
  }
  const DateTime moment{micros};
  QDate day = ToQDate(moment.DatePart());
  switch (unit) {
    case MomentUnit::Year:
      day = day.addYears(steps);
      break;
    case MomentUnit::Month:
      // QDate keeps the day inside the new month, so 31 January plus one month gives that month's
      // last day.
      day = day.addMonths(steps);
      break;
    case MomentUnit::Day:
      day = day.addDays(steps);
      break;
    default:
      // Hours, minutes and seconds move the whole moment, so 23:00 plus two hours lands on the
      // next day.
      micros += steps * MicrosOf(unit);
      day = ToQDate(DateTime{micros}.DatePart());
      break;
  }
  if (!day.isValid() || day.year() < 1 || day.year() > 9999) return std::nullopt;
  // For year, month and day steps micros is unchanged, so the time of day is kept.
  const std::int64_t timeOfDay = FloorMod(micros, kMicrosPerDay);
  // A Date value stays a Date; everything else is rebuilt as a DateTime from the new day and the
  // time of day.
  if (std::holds_alternative<Date>(value)) return Value{FromQDate(day)};
  return Value{DateTime{FromQDate(day).days * kMicrosPerDay + timeOfDay}};
}

}  // namespace

DateTimeBox::DateTimeBox(MomentParts parts, const QLocale& locale)
    : parts_(parts), locale_(locale) {
  setFrame(false);
  setLocale(locale);
  if (parts == MomentParts::Time) return;

  button_ = new QToolButton(this);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  button_->setArrowType(Qt::DownArrow);
  button_->setAutoRaise(true);
  // The right text margin keeps the text from running under the button.
  setTextMargins(0, 0, kButtonWidth, 0);
  connect(button_, &QToolButton::clicked, this, &DateTimeBox::OpenCalendar);

  calendar_ = new QCalendarWidget(this);
  // As a pop-up the calendar is its own window and closes when the user clicks outside it.
  calendar_->setWindowFlags(Qt::Popup);
  calendar_->setLocale(locale);
  calendar_->hide();
  // Moving through the calendar's days shows each in the box; a click or
  // Enter on a day also closes the calendar.
  connect(calendar_, &QCalendarWidget::selectionChanged, this,
          [this] { PickDate(calendar_->selectedDate()); });
  for (auto signal : {&QCalendarWidget::clicked, &QCalendarWidget::activated}) {
    connect(calendar_, signal, this, [this](QDate date) {
      PickDate(date);
      calendar_->close();
    });
  }
  PlaceButton();
}

bool DateTimeBox::IsEmpty() const { return text().trimmed().isEmpty(); }

void DateTimeBox::SetMoment(const Value& value) { setText(MomentEditText(value, parts_, locale_)); }

std::optional<Value> DateTimeBox::Moment() const {
  if (IsEmpty()) return std::nullopt;
  return ParseMomentText(text(), parts_, locale_);
}

void DateTimeBox::StepBy(int steps) {
  if (IsEmpty()) {
    // The first step shows where stepping starts.
    const Value start = parts_ == MomentParts::Time
                            ? Value{Time{}}
                            : Value{DateTime{FromQDate(QDate::currentDate()).days * kMicrosPerDay}};
    SetMoment(start);
    const std::vector<MomentSpan> spans = MomentSpans(text(), parts_, locale_);
    // The first unit is selected, so the next step changes it.
    if (!spans.empty()) setSelection(spans.front().start, spans.front().end - spans.front().start);
    return;
  }
  const std::optional<Value> value = Moment();
  if (!value) return;  // nothing to step from: the text stays as typed
  const std::vector<MomentSpan> spans = MomentSpans(text(), parts_, locale_);
  if (spans.empty()) return;
  const qsizetype caret = cursorPosition();
  MomentUnit unit = spans.front().unit;
  // The unit whose span holds the caret, both ends included, wins; a caret in no span steps the
  // first unit.
  for (const MomentSpan& span : spans) {
    if (span.start <= caret && caret <= span.end) {
      unit = span.unit;
      break;
    }
  }
  const std::optional<Value> stepped = Stepped(*value, unit, steps);
  if (!stepped) return;
  SetMoment(*stepped);
  // The stepped text is split into spans again because positions can shift, for instance when a
  // month name changes length.
  for (const MomentSpan& span : MomentSpans(text(), parts_, locale_)) {
    if (span.unit == unit) {
      setSelection(span.start, span.end - span.start);
      break;
    }
  }
}

void DateTimeBox::OpenCalendar() {
  if (calendar_ == nullptr || calendar_->isVisible()) return;
  ShowDateInCalendar();
  calendar_->adjustSize();
  const QSize size = calendar_->sizeHint();
  QPoint at = mapToGlobal(QPoint(0, height()));
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    // Too little room below the box: the calendar opens above it.
    if (at.y() + size.height() > area.bottom())
      at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
    // std::max keeps the upper bound from falling below the lower one when the calendar is wider
    // than the screen area, which std::clamp requires.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
  }
  calendar_->move(at);
  calendar_->show();
  calendar_->setFocus(Qt::PopupFocusReason);
}

int DateTimeBox::WidthWanted() const {
  const QFontMetrics metrics = fontMetrics();
  int widest = metrics.horizontalAdvance(text());
  // The widest month name, and two-digit days and hours.
  constexpr std::int64_t kEvening = (22 * 3600 + 58 * 60 + 58) * kMicrosPerSecond;
  for (int month = 1; month <= 12; ++month) {
    // Day 28 exists in every month, and 22:58:58 gives two-digit hours, minutes and seconds.
    const Value sample{DateTime{Date::FromYmd(2000, month, 28).days * kMicrosPerDay + kEvening}};
    widest = std::max(widest, metrics.horizontalAdvance(MomentEditText(sample, parts_, locale_)));
  }
  const QMargins margins = textMargins();
  // The caret's pixel and the last character's overhang, as the line counts them.
  const int overhang = 1 + std::max(0, -metrics.minRightBearing());
  // The text margins include the button's width: a widest text of 100 pixels, a bearing of -2 and
  // a 13-pixel right margin give 100 + 3 + 4 + 13 = 120.
  return widest + overhang + 2 * kLineMargin + margins.left() + margins.right();
}

void DateTimeBox::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (calendar_ != nullptr && ((key == Qt::Key_F4 && modifiers == Qt::NoModifier) ||
                               (key == Qt::Key_Down && modifiers == Qt::AltModifier))) {
    OpenCalendar();
    event->accept();
    return;
  }
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::NoModifier) {
    StepBy(key == Qt::Key_Up ? 1 : -1);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void DateTimeBox::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceButton();
}

void DateTimeBox::PickDate(const QDate& date) {
  if (!date.isValid()) return;
  // A shown DateTime keeps its time of day; otherwise the picked day starts at midnight.
  std::int64_t timeOfDay = 0;
  const std::optional<Value> shown = Moment();
  if (const auto* stamp = shown ? std::get_if<DateTime>(&*shown) : nullptr) {
    timeOfDay = stamp->TimePart().micros;
  }
  const Date day = FromQDate(date);
  const std::optional<DateTime> moment = DateTime::At(day, timeOfDay);
  // A Date box takes the day as it is; a date-and-time box changes only when the day has a valid
  // moment at that time.
  if (parts_ == MomentParts::Date) {
    SetMoment(Value{day});
  } else if (moment) {
    SetMoment(Value{*moment});
  }
  // A pick the grid refused left the text as it was: so is the calendar.
  ShowDateInCalendar();
}

void DateTimeBox::ShowDateInCalendar() {
  // Showing the box's date changes nothing in the box.
  const QSignalBlocker quiet(calendar_);
  const std::optional<Value> shown = Moment();
  QDate date = QDate::currentDate();
  if (const auto* day = shown ? std::get_if<Date>(&*shown) : nullptr) {
    date = ToQDate(*day);
  } else if (const auto* stamp = shown ? std::get_if<DateTime>(&*shown) : nullptr) {
    date = ToQDate(stamp->DatePart());
  }
  // With the calendar's signals blocked, selecting the date does not run PickDate again.
  calendar_->setSelectedDate(date);
  calendar_->setCurrentPage(date.year(), date.month());
}

void DateTimeBox::PlaceButton() {
  if (button_ == nullptr) return;
  button_->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height());
}

}  // namespace rowdesk
