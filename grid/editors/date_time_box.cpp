#include "grid/editors/date_time_box.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace rowdesk {

namespace {

// What an empty box shows: a blank that no date text can be.
const QString kEmptyText = QStringLiteral(" ");
// The date that Time boxes keep under their time of day.
const QDate kTimeDate(2000, 1, 1);

// A date format with four-digit years, so that editing keeps the century.
QString WithFullYear(QString format) {
  if (!format.contains(QLatin1String("yyyy")))
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

// A time format that shows seconds (after the minutes, with the separator
// that stands before them) and, when asked, milliseconds after the seconds.
QString WithSeconds(QString format, const QLocale& locale, bool milliseconds) {
  if (!format.contains(QLatin1Char('s'))) {
    const qsizetype minutes = format.indexOf(QLatin1String("mm"));
    if (minutes >= 0) {
      const QChar separator = minutes > 0 ? format.at(minutes - 1) : QLatin1Char(':');
      format.insert(minutes + 2, separator + QStringLiteral("ss"));
    }
  }
  if (milliseconds) {
    const qsizetype seconds = format.indexOf(QLatin1String("ss"));
    if (seconds >= 0) format.insert(seconds + 2, locale.decimalPoint() + QStringLiteral("zzz"));
  }
  return format;
}

// The format with two-letter day, month, hour, minute and second fields
// shortened to one letter, which reads one or two digits.
QString Relaxed(const QString& format) {
  QString relaxed;
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format.at(i);
    qsizetype run = 1;
    while (i + run < format.size() && format.at(i + run) == c) ++run;
    const bool shortens = run == 2 && QStringLiteral("dMHhms").contains(c);
    relaxed += QString(shortens ? 1 : run, c);
    i += run;
  }
  return relaxed;
}

}  // namespace

DateTimeBox::DateTimeBox(Parts parts, const QLocale& locale) : parts_(parts), locale_(locale) {
  setFrame(false);
  setLocale(locale);
  setTimeSpec(Qt::UTC);  // wall-clock values: no daylight-saving gaps
  setKeyboardTracking(true);
  setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  if (parts == Parts::Time) {
    setDateTimeRange(QDateTime(kTimeDate, QTime(0, 0), Qt::UTC),
                     QDateTime(kTimeDate, QTime(23, 59, 59, 999), Qt::UTC));
  } else {
    setDateTimeRange(QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::UTC),
                     QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
    setCalendarPopup(true);
  }
  setDisplayFormat(Format(false));

  // A date picked while empty leaves the empty state; so does any other
  // change of the value away from the blank.
  connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
    if (empty_ && dateTime() != minimumDateTime()) {
      empty_ = false;
      setSpecialValueText(QString());
    }
  });
  if (calendarPopup()) {
    // An empty box opens its calendar on this month, not on its minimum.
    calendarWidget()->installEventFilter(this);
  }
}

bool DateTimeBox::IsEmpty() const { return empty_ && dateTime() == minimumDateTime(); }

void DateTimeBox::SetEmpty() {
  empty_ = true;
  setSpecialValueText(kEmptyText);
  setDateTime(minimumDateTime());
  lineEdit()->selectAll();
}

void DateTimeBox::SetMoment(const QDateTime& moment) {
  empty_ = false;
  setSpecialValueText(QString());
  const bool milliseconds = parts_ != Parts::Date && moment.time().msec() != 0;
  setDisplayFormat(Format(milliseconds));
  if (parts_ == Parts::Time) {
    setDateTime(QDateTime(kTimeDate, moment.time(), Qt::UTC));
  } else if (parts_ == Parts::Date) {
    setDateTime(QDateTime(moment.date(), QTime(0, 0), Qt::UTC));
  } else {
    setDateTime(QDateTime(moment.date(), moment.time(), Qt::UTC));
  }
}

std::optional<QDateTime> DateTimeBox::Parse() const {
  if (IsEmpty() || TextIsBlank()) return std::nullopt;
  const QString text = lineEdit()->text().trimmed();
  const QString format = displayFormat();
  for (const QString& tried : {format, Relaxed(format)}) {
    switch (parts_) {
      case Parts::Date:
        if (const QDate date = locale_.toDate(text, tried); date.isValid()) {
          return QDateTime(date, QTime(0, 0), Qt::UTC);
        }
        break;
      case Parts::Time:
        if (const QTime time = locale_.toTime(text, tried); time.isValid()) {
          return QDateTime(kTimeDate, time, Qt::UTC);
        }
        break;
      case Parts::DateTime:
        if (const QDateTime moment = locale_.toDateTime(text, tried); moment.isValid()) {
          return QDateTime(moment.date(), moment.time(), Qt::UTC);
        }
        break;
    }
  }
  return std::nullopt;
}

bool DateTimeBox::TextIsBlank() const { return lineEdit()->text().trimmed().isEmpty(); }

void DateTimeBox::SelectFirstSection() {
  setCurrentSectionIndex(0);
  setSelectedSection(sectionAt(0));
}

void DateTimeBox::OpenCalendar() {
  if (!calendarPopup() || calendarWidget()->isVisible()) return;
  // The box opens its calendar on a press on its arrow; the arrow is where
  // the style puts a combo box's.
  QStyleOptionComboBox option;
  option.initFrom(this);
  option.editable = true;
  option.frame = hasFrame();
  option.subControls = QStyle::SC_All;
  const QRect arrow =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(arrow.center()),
                    mapToGlobal(QPointF(arrow.center())), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(this, &press);
}

bool DateTimeBox::AllSelected() const {
  const QString text = lineEdit()->text();
  return !text.isEmpty() && lineEdit()->selectedText() == text;
}

void DateTimeBox::LeaveEmpty() {
  const QDate start = parts_ == Parts::Time ? kTimeDate : QDate::currentDate();
  SetMoment(QDateTime(start, QTime(0, 0), Qt::UTC));
  SelectFirstSection();
}

void DateTimeBox::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_F4 ||
      (event->key() == Qt::Key_Down && modifiers == Qt::AltModifier)) {
    OpenCalendar();
    event->accept();
    return;
  }
  const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
  if (erase && modifiers == Qt::NoModifier && (IsEmpty() || AllSelected())) {
    SetEmpty();
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Cut) && (IsEmpty() || AllSelected())) {
    if (!IsEmpty()) QApplication::clipboard()->setText(lineEdit()->text());
    SetEmpty();
    event->accept();
    return;
  }
  if (IsEmpty()) {
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                       !(modifiers & Qt::ControlModifier);
    if (typed) LeaveEmpty();
    if (event->matches(QKeySequence::Paste)) {
      LeaveEmpty();
      lineEdit()->selectAll();
    }
  }
  QDateTimeEdit::keyPressEvent(event);
}

void DateTimeBox::stepBy(int steps) {
  ChangeGate* gate = Gate();
  if (gate != nullptr && !gate->Busy() && !gate->Allow()) return;
  if (IsEmpty()) {
    LeaveEmpty();  // the first step shows where stepping starts
    return;
  }
  QDateTimeEdit::stepBy(steps);
}

QAbstractSpinBox::StepEnabled DateTimeBox::stepEnabled() const {
  if (IsEmpty()) return StepUpEnabled | StepDownEnabled;
  return QDateTimeEdit::stepEnabled();
}

bool DateTimeBox::eventFilter(QObject* watched, QEvent* event) {
  QCalendarWidget* calendar = calendarPopup() ? calendarWidget() : nullptr;
  if (watched == calendar && event->type() == QEvent::Show && IsEmpty()) {
    const QDate today = QDate::currentDate();
    calendar->setCurrentPage(today.year(), today.month());
  }
  return QDateTimeEdit::eventFilter(watched, event);
}

QString DateTimeBox::Format(bool milliseconds) const {
  const QString date = WithFullYear(locale_.dateFormat(QLocale::ShortFormat));
  const QString time = WithSeconds(locale_.timeFormat(QLocale::ShortFormat), locale_, milliseconds);
  switch (parts_) {
    case Parts::Date:
      return date;
    case Parts::Time:
      return time;
    case Parts::DateTime:
      break;
  }
  return date + QLatin1Char(' ') + time;
}

}  // namespace rowdesk
