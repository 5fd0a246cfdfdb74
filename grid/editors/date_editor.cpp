/*
 * Joins a DateTimeBox to the editor base, turning values into UTC QDateTime moments and back.
 * SetValue shows a value through the shared gate and then records the box's text, which Modified
 * compares against. EditValue reads the box's text back into a Date, Time or DateTime value. The
 * snapshot given to Install captures the box's value, format, text, section and selection so they
 * can be put back.
 */
#include "grid/editors/date_editor.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "data/exception.h"
#include "data/field.h"
#include "data/field_type.h"

namespace rowdesk {

namespace {

// Joins a day count and a time of day into DateTime microseconds.
constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000;
// Date::days counts from this day: 31 gives 1970-02-01.
const QDate kEpoch(1970, 1, 1);

DateTimeBox::Parts PartsOf(const Field& field) {
  switch (field.DataType()) {
    case FieldType::ftDate:
      return DateTimeBox::Parts::Date;
    case FieldType::ftTime:
      return DateTimeBox::Parts::Time;
    default:
      return DateTimeBox::Parts::DateTime;
  }
}

QDate ToQDate(const Date& date) { return kEpoch.addDays(date.days); }

QTime ToQTime(std::int64_t micros) {
  // Integer division drops sub-millisecond parts: 1500 micros becomes 1 ms.
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(micros / 1000));
}

// The moment a value stands for; nullopt for Null and values that are no
// date or time (text is read as ISO 8601).
std::optional<QDateTime> MomentOf(const Value& value) {
  if (const auto* date = std::get_if<Date>(&value)) {
    return QDateTime(ToQDate(*date), QTime(0, 0), Qt::UTC);
  }
  if (const auto* time = std::get_if<Time>(&value)) {
    return QDateTime(kEpoch, ToQTime(time->micros), Qt::UTC);
  }
  if (const auto* stamp = std::get_if<DateTime>(&value)) {
    return QDateTime(ToQDate(stamp->DatePart()), ToQTime(stamp->TimePart().micros), Qt::UTC);
  }
  // A text is tried as a date and time first, then a date, then a time.
  if (const auto* text = std::get_if<std::string>(&value)) {
    if (const auto stamp = DateTime::Parse(*text)) return MomentOf(Value{*stamp});
    if (const auto date = Date::Parse(*text)) return MomentOf(Value{*date});
    if (const auto time = Time::Parse(*text)) return MomentOf(Value{*time});
  }
  return std::nullopt;
}

const char* PartsWords(DateTimeBox::Parts parts) {
  switch (parts) {
    case DateTimeBox::Parts::Date:
      return "date";
    case DateTimeBox::Parts::Time:
      return "time";
    case DateTimeBox::Parts::DateTime:
      break;
  }
  return "date and time";
}

}  // namespace

DateEditor::DateEditor(const Field& field, const QLocale& locale)
    : DateEditor(field, locale, PartsOf(field)) {}

DateEditor::DateEditor(const Field& field, const QLocale& locale, DateTimeBox::Parts parts)
    : EditorBase(field, locale), parts_(parts) {
  auto* box = new DateTimeBox(parts, locale);
  box_ = box;
  Install(
      box, [box] { return box->IsEmpty() ? QString() : QStringLiteral("=") + box->Line()->text(); },
      [box] {
        QLineEdit* line = box->Line();
        return [box, empty = box->IsEmpty(), moment = box->dateTime(),
                format = box->displayFormat(), text = line->text(),
                section = box->currentSectionIndex(), cursor = line->cursorPosition(),
                start = line->selectionStart(), length = line->selectionLength()] {
          // An empty snapshot restores the empty state only; the other captured fields are not
          // used.
          if (empty) {
            box->SetEmpty();
            return;
          }
          // SetMoment picks its own format from the milliseconds, so the captured format is put
          // back afterwards, and text, section and selection only after that.
          box->SetMoment(moment);
          if (box->displayFormat() != format) box->setDisplayFormat(format);
          if (box->Line()->text() != text) box->Line()->setText(text);
          box->setCurrentSectionIndex(section);
          // A selection start of -1 means nothing was selected, so the caret position is restored
          // instead.
          if (start >= 0) {
            box->Line()->setSelection(start, length);
          } else {
            box->Line()->setCursorPosition(cursor);
          }
        };
      });
  box->SetGate(SharedGate());
  // The box sets its line's text with the line's signals blocked, so a
  // value set from outside (a date picked in the calendar) shows only here.
  QObject::connect(box->Line(), &QLineEdit::textChanged, box,
                   [gate = SharedGate()] { gate->ChangedUnasked(); });
  QObject::connect(box, &QDateTimeEdit::dateTimeChanged, box,
                   [gate = SharedGate()] { gate->ChangedUnasked(); });
}

void DateEditor::SetValue(const Value& value) {
  const std::optional<QDateTime> moment = MomentOf(value);
  Gate().Unasked([&] {
    if (moment) {
      box_->SetMoment(*moment);
      box_->SelectFirstSection();
    } else {
      box_->SetEmpty();
    }
  });
  // Taken after the box formats the value, so Modified compares against the text as shown, not as
  // stored.
  shown_ = box_->Line()->text();
  Gate().Reset();
}

void DateEditor::SendFirstKey(QKeyEvent* event) {
  // A printable character without Ctrl counts as typed.
  const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                     !(event->modifiers() & Qt::ControlModifier);
  if (typed) {
    if (!box_->IsEmpty()) box_->SelectFirstSection();
  } else {
    // Other keys act on the whole text, so Backspace or Ctrl+X on it empties the box.
    box_->Line()->selectAll();
  }
  Deliver(box_, *event);
}

Value DateEditor::EditValue() const {
  // An empty box or a blank text is Null, not an error.
  if (box_->IsEmpty() || box_->TextIsBlank()) return Value{};
  const std::optional<QDateTime> moment = box_->Parse();
  if (!moment) {
    throw ConvertError("'" + box_->Line()->text().trimmed().toStdString() + "' is not a valid " +
                       PartsWords(parts_));
  }
  // For a Time box the days are those of its fixed date and are not used.
  const std::int64_t days = kEpoch.daysTo(moment->date());
  const std::int64_t micros = std::int64_t{moment->time().msecsSinceStartOfDay()} * 1000;
  switch (parts_) {
    case DateTimeBox::Parts::Date:
      // Days are narrowed to 32 bits for Date.
      return Value{Date{static_cast<std::int32_t>(days)}};
    case DateTimeBox::Parts::Time:
      return Value{Time{micros}};
    case DateTimeBox::Parts::DateTime:
      break;
  }
  // Day 1 at 01:00 gives 86400000000 + 3600000000 = 90000000000.
  return Value{DateTime{days * kMicrosPerDay + micros}};
}

// Retyping the same text counts as no change.
bool DateEditor::Modified() const { return box_->Line()->text() != shown_; }

}  // namespace rowdesk
