#include "grid/widgets/filter_value_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStringList>

#include "data/exception.h"
#include "data/field.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/cell_editor.h"

namespace rowdesk {

namespace {

// The line edit a widget is, or null: the text editors whose text can carry
// over from one editor to the next.
QLineEdit* AsLine(QWidget* widget) { return qobject_cast<QLineEdit*>(widget); }

Value TextValue(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return Value{std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()))};
}

}  // namespace

FilterValueBox::FilterValueBox(const GridTableView& view, QWidget* parent)
    : QWidget(parent), view_(view) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Wide enough for a typical value in any font.
  setMinimumWidth(fontMetrics().averageCharWidth() * 16);
}

FilterValueBox::~FilterValueBox() {
  // The cell editor deletes its widget itself; it must go before this
  // widget's children are deleted.
  cellEditor_.reset();
}

FilterValueBox::Shape FilterValueBox::ShapeFor(int column, FilterValueKind kind) const {
  switch (kind) {
    case FilterValueKind::Typed: {
      const GridColumn* target = view_.Column(column);
      return target != nullptr && target->BoundField() != nullptr ? Shape::CellEditor : Shape::Line;
    }
    case FilterValueKind::Pattern:
      return Shape::Line;
    case FilterValueKind::List:
      return Shape::List;
    case FilterValueKind::None:
      break;
  }
  return Shape::None;
}

void FilterValueBox::Configure(int column, FilterValueKind kind) {
  const bool columnChanged = column != column_;
  Shape shape = ShapeFor(column, kind);
  if (kind == FilterValueKind::None) {
    // No value: keep the editor the row had, or give a new column its
    // typed editor, shown disabled.
    shape =
        columnChanged || shape_ == Shape::None ? ShapeFor(column, FilterValueKind::Typed) : shape_;
  }
  if (columnChanged) values_.clear();  // a value list belongs to its column
  kind_ = kind;
  if (columnChanged || shape != shape_) {
    Rebuild(column, shape);
  } else if (shape == Shape::List) {
    SetValues(values_);
  }
  editor_->setEnabled(kind != FilterValueKind::None);
  NotifyChanged();
}

void FilterValueBox::Rebuild(int column, Shape shape) {
  // Only text typed for the same column carries over: for another column
  // it would be a value of another type.
  QString carried;
  if (column == column_ && shape != Shape::List) {
    if (QLineEdit* old = AsLine(FocusWidget()); old != nullptr && shape_ != Shape::List) {
      carried = old->text();
    }
  }

  cellEditor_.reset();
  delete line_;
  line_ = nullptr;
  editor_ = nullptr;
  shown_ = false;
  shownValue_ = Value{};
  shownText_.clear();
  column_ = column;
  shape_ = shape;

  if (shape == Shape::CellEditor) {
    const Field& field = *view_.Column(column)->BoundField();
    cellEditor_ = CreateCellEditor(view_.ColumnEditorKind(column), field, view_.Locale());
    cellEditor_->SetValue(Value{});
    editor_ = cellEditor_->Widget();
  } else {
    line_ = new QLineEdit();
    line_->setReadOnly(shape == Shape::List);
    editor_ = line_;
  }
  // Cell editors draw without a frame inside a cell; in a dialog row a line
  // looks like every other line edit.
  if (QLineEdit* line = AsLine(editor_)) line->setFrame(true);
  editor_->setObjectName(QStringLiteral("value"));
  editor_->setParent(this);
  layout()->addWidget(editor_);
  editor_->show();
  if (QLineEdit* line = AsLine(FocusWidget()); line != nullptr && !carried.isEmpty()) {
    line->setText(carried);
  }
  WatchContent(editor_);
}

void FilterValueBox::WatchContent(QWidget* widget) {
  QList<QLineEdit*> lines = widget->findChildren<QLineEdit*>();
  if (QLineEdit* line = AsLine(widget)) lines.push_back(line);
  for (QLineEdit* line : lines) {
    connect(line, &QLineEdit::textChanged, this, [this] { NotifyChanged(); });
  }
  QList<QCheckBox*> boxes = widget->findChildren<QCheckBox*>();
  if (auto* box = qobject_cast<QCheckBox*>(widget)) boxes.push_back(box);
  for (QCheckBox* box : boxes) {
    connect(box, &QCheckBox::stateChanged, this, [this] { NotifyChanged(); });
  }
}

void FilterValueBox::NotifyChanged() {
  if (changed) changed();
}

void FilterValueBox::SetValue(const Value& value) {
  if (cellEditor_ != nullptr) {
    cellEditor_->SetValue(value);
  } else if (line_ != nullptr && shape_ != Shape::List) {
    const std::string* text = std::get_if<std::string>(&value);
    line_->setText(text != nullptr ? QString::fromStdString(*text)
                                   : QString::fromStdString(ToText(value)));
    shownText_ = line_->text();
  }
  // The cell editors select what they show, for typing over it; in a dialog
  // of several values none stands out, and the text starts at its beginning.
  if (QLineEdit* line = AsLine(FocusWidget())) {
    line->deselect();
    line->home(false);
  }
  shown_ = true;
  shownValue_ = value;
}

void FilterValueBox::SetValues(const std::vector<Value>& values) {
  values_ = values;
  if (shape_ != Shape::List) return;
  QStringList texts;
  const GridColumn* target = view_.Column(column_);
  for (const Value& value : values_) {
    if (IsNull(value)) {
      texts.push_back(QStringLiteral("(Blanks)"));
    } else if (target != nullptr && target->BoundField() != nullptr) {
      texts.push_back(GridTableView::DisplayText(value, *target->BoundField(), view_.Locale()));
    } else {
      texts.push_back(QString::fromStdString(ToText(value)));
    }
  }
  line_->setText(texts.join(QStringLiteral(", ")));
  line_->setCursorPosition(0);
}

Value FilterValueBox::EditValue() const {
  switch (kind_) {
    case FilterValueKind::None:
    case FilterValueKind::List:
      return Value{};
    case FilterValueKind::Typed:
    case FilterValueKind::Pattern:
      break;
  }
  Value value;
  if (cellEditor_ != nullptr) {
    value = shown_ && !cellEditor_->Modified() ? shownValue_ : cellEditor_->EditValue();
  } else if (line_ != nullptr) {
    const QString text = line_->text();
    if (shown_ && text == shownText_) {
      value = shownValue_;
    } else if (!text.isEmpty()) {
      value = TextValue(text);
    }
  }
  if (IsNull(value)) {
    throw ConvertError(kind_ == FilterValueKind::Pattern ? "Enter a pattern" : "Enter a value");
  }
  return value;
}

QString FilterValueBox::TypedText() const {
  QWidget* focus = FocusWidget();
  if (QLineEdit* line = AsLine(focus)) return line->text();
  if (focus != nullptr) {
    if (auto* line = focus->findChild<QLineEdit*>()) return line->text();
  }
  return {};
}

QWidget* FilterValueBox::FocusWidget() const {
  if (cellEditor_ != nullptr) return cellEditor_->FocusWidget();
  return editor_;
}

void FilterValueBox::SetErrorMark(bool error) {
  if (cellEditor_ != nullptr) {
    cellEditor_->SetErrorMark(error);
  } else if (line_ != nullptr) {
    // The same mark a cell editor draws: its background in a light red.
    QPalette marked;
    if (error) marked.setColor(QPalette::Base, QColor(255, 214, 214));
    line_->setPalette(marked);
  }
}

}  // namespace rowdesk
