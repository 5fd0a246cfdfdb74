/*
 * Chooses a DateTimeBox's parts from the field type and installs the box as the editor's gated
 * line; text changes that arrive without a key the gate saw go to ChangedUnasked. SetValue shows a
 * value unasked and resets the gate, and EditValue reads the whole text, turning an unreadable one
 * into ConvertError.
 */
#include "grid/widgets/editors/date_editor.h"

#include <QKeyEvent>

#include "data/exception.h"
#include "data/field.h"
#include "data/field_type.h"

namespace rowdesk {

namespace {

// ftDate and ftTime get their own parts; every other type edits date and time.
MomentParts PartsOf(const Field& field) {
  switch (field.DataType()) {
    case FieldType::ftDate:
      return MomentParts::Date;
    case FieldType::ftTime:
      return MomentParts::Time;
    default:
      return MomentParts::DateTime;
  }
}

const char* PartsWords(MomentParts parts) {
  switch (parts) {
    case MomentParts::Date:
      return "date";
    case MomentParts::Time:
      return "time";
    case MomentParts::DateTime:
      break;
  }
  return "date and time";
}

}  // namespace

DateEditor::DateEditor(const Field& field, const QLocale& locale)
    : DateEditor(field, locale, PartsOf(field)) {}

DateEditor::DateEditor(const Field& field, const QLocale& locale, MomentParts parts)
    : EditorBase(field, locale), parts_(parts) {
  auto* box = new DateTimeBox(parts, locale);
  box_ = box;
  InstallLineBox(box);
  box->SetGate(SharedGate());
  // Changes without a key the gate saw: a date picked in the calendar, a
  // step, a context-menu action.
  QObject::connect(box, &QLineEdit::textChanged, box,
                   [gate = SharedGate()] { gate->ChangedUnasked(); });
}

void DateEditor::SetValue(const Value& value) {
  // Unasked, so showing a value neither asks BeforeChange nor counts as the user's change; the
  // negative selection length leaves the caret at the selection's start.
  Gate().Unasked([&] {
    box_->SetMoment(value);
    // All selected, the caret at the start: a step changes the first unit.
    box_->setSelection(static_cast<int>(box_->text().size()),
                       -static_cast<int>(box_->text().size()));
  });
  // The text as formatted is what Modified compares against.
  shown_ = box_->text();
  Gate().Reset();
}

void DateEditor::SendFirstKey(QKeyEvent* event) {
  box_->selectAll();
  Deliver(box_, *event);
}

Value DateEditor::EditValue() const {
  // Blank text is Null before any parsing.
  if (box_->IsEmpty()) return Value{};
  const QString text = box_->text();
  std::optional<Value> value = ParseMomentText(text, parts_, Locale());
  if (!value) {
    throw ConvertError("'" + text.trimmed().toStdString() + "' is not a valid " +
                       PartsWords(parts_) + " for the field " + EditedField().FieldName());
  }
  return std::move(*value);
}

bool DateEditor::Modified() const { return box_->text() != shown_; }

int DateEditor::WidthWanted() const { return box_->WidthWanted(); }

}  // namespace rowdesk
