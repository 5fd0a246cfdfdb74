/*
 * Puts one single-line box under the change gate, fills it from a value, and reads it back.
 * SetValue chooses the text. A string is shown as its UTF-8, a non-null number goes through
 * NumberEditText, and anything else appears as the grid displays it. That text is kept as shown_,
 * which Modified compares against. EditValue sends number fields to ParseNumberText and turns
 * other text into UTF-8, with empty text as Null. The public constructor delegates with amounts
 * set to false.
 */
#include "grid/widgets/editors/mask_editor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <limits>

#include "data/field.h"
#include "grid/grid_table_view.h"
#include "grid/number_text.h"

namespace rowdesk {

MaskEditor::MaskEditor(const Field& field, const QLocale& locale)
    : MaskEditor(field, locale, false) {}

MaskEditor::MaskEditor(const Field& field, const QLocale& locale, bool amounts)
    : EditorBase(field, locale), amounts_(amounts) {
  auto* edit = new GatedWidget<QLineEdit>();
  edit_ = edit;
  edit_->setFrame(false);
  edit_->setLocale(locale);
  if (field.Alignment() == Alignment::taRightJustify) {
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // The editor takes whatever is typed or pasted, never shortening it: the
  // field refuses a value that does not fit when it is written, naming its
  // size, and the text stays here to be corrected.
  edit_->setMaxLength(std::numeric_limits<int>::max());

  InstallLineBox(edit_);
  edit->SetGate(SharedGate());
  // Every text change, including those made inside Unasked, is reported to the gate through
  // ChangedUnasked.
  QObject::connect(edit_, &QLineEdit::textChanged, edit_,
                   [gate = SharedGate()] { gate->ChangedUnasked(); });
}

QWidget* MaskEditor::FocusWidget() { return edit_; }

void MaskEditor::SetValue(const Value& value) {
  QString text;
  if (const auto* string = std::get_if<std::string>(&value)) {
    text = QString::fromUtf8(string->data(), static_cast<qsizetype>(string->size()));
  } else if (IsNumberField(EditedField()) && !IsNull(value)) {
    text = NumberEditText(value, Locale(), amounts_);
  } else {
    text = GridTableView::DisplayText(value, EditedField(), Locale());
  }
  // Filling and selecting inside Unasked keeps these edits from being asked about. Reset then
  // makes this text what the gate starts from.
  Gate().Unasked([&] {
    edit_->setText(text);
    edit_->selectAll();
  });
  // shown_ is read back from the box rather than taken from text, so Modified compares it with
  // text in the form the box holds.
  shown_ = edit_->text();
  Gate().Reset();
}

void MaskEditor::SendFirstKey(QKeyEvent* event) {
  // Selecting everything first makes the delivered key act on the whole text.
  edit_->selectAll();
  Deliver(edit_, *event);
}

Value MaskEditor::EditValue() const {
  const QString text = edit_->text();
  // Number fields reach the parser before the empty check, so empty text included; only other
  // fields turn empty text into Null here.
  if (IsNumberField(EditedField())) return ParseNumberText(text, EditedField(), Locale(), amounts_);
  if (text.isEmpty()) return Value{};
  const QByteArray utf8 = text.toUtf8();
  return Value{std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()))};
}

bool MaskEditor::Modified() const { return edit_->text() != shown_; }

}  // namespace rowdesk
