#include "grid/grid_table_view.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>

#include "data/data_source.h"
#include "data/dataset.h"
#include "data/field.h"
#include "grid/grid_column.h"

namespace rowdesk {

namespace {

QDate ToQDate(const Date& date) { return QDate(1970, 1, 1).addDays(date.days); }

QTime ToQTime(const Time& time) {
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(time.micros / 1000));
}

// A decimal's text with the locale's decimal point and minus sign, keeping
// every digit of its scale.
QString DecimalText(const Decimal& decimal, const QLocale& locale) {
  QString text = QString::fromStdString(decimal.ToString());
  text.replace(QLatin1Char('.'), locale.decimalPoint());
  if (text.startsWith(QLatin1Char('-'))) text.replace(0, 1, locale.negativeSign());
  return text;
}

// A number as an amount of money: two decimals, exact for decimals.
QString CurrencyText(const Value& value, const QLocale& locale) {
  std::optional<Decimal> decimal;
  if (const auto* d = std::get_if<Decimal>(&value)) decimal = d->Rescaled(2);
  if (const auto* i = std::get_if<std::int64_t>(&value)) decimal = Decimal{*i, 0}.Rescaled(2);
  if (decimal) return DecimalText(*decimal, locale);
  if (const auto* real = std::get_if<double>(&value)) return locale.toString(*real, 'f', 2);
  if (const auto* d = std::get_if<Decimal>(&value)) return locale.toString(d->ToDouble(), 'f', 2);
  return QString::fromStdString(ToText(value));
}

QString FirstLine(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(end, text.size())));
}

}  // namespace

GridTableView::~GridTableView() {
  for (GridColumn* column : columns_) column->SetView(nullptr);
}

GridColumn* GridTableView::Column(int index) const {
  if (index < 0 || index >= ColumnCount()) return nullptr;
  return columns_[static_cast<std::size_t>(index)];
}

int GridTableView::IndexOfColumn(const GridColumn* column) const {
  const auto it = std::find(columns_.begin(), columns_.end(), column);
  return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin());
}

void GridTableView::AddColumn(GridColumn* column) {
  if (column == nullptr || IndexOfColumn(column) >= 0) return;
  if (column->View() != nullptr) column->View()->RemoveColumn(column);
  columns_.push_back(column);
  column->SetView(this);
  ColumnsChanged();
}

void GridTableView::RemoveColumn(GridColumn* column) {
  const int index = IndexOfColumn(column);
  if (index < 0) return;
  columns_.erase(columns_.begin() + index);
  column->SetView(nullptr);
  column->Unbind();
  ColumnsChanged();
}

void GridTableView::ColumnDestroyed(GridColumn* column) {
  const int index = IndexOfColumn(column);
  if (index < 0) return;
  columns_.erase(columns_.begin() + index);
  ColumnsChanged();
}

void GridTableView::ColumnsChanged() {
  if (focusedColumn_ >= ColumnCount() || focusedColumn_ < 0) {
    focusedColumn_ = NextVisibleColumn(-1, 1);
  }
  controller_.SetColumns(columns_);
}

void GridTableView::SetFocusedColumn(int column) {
  const GridColumn* target = Column(column);
  if (target == nullptr || !target->Visible()) return;
  focusedColumn_ = column;
}

int GridTableView::NextVisibleColumn(int from, int step) const {
  for (int index = from + step; index >= 0 && index < ColumnCount(); index += step) {
    if (columns_[static_cast<std::size_t>(index)]->Visible()) return index;
  }
  return -1;
}

void GridTableView::FocusFirstColumn() {
  const int column = NextVisibleColumn(-1, 1);
  if (column >= 0) focusedColumn_ = column;
}

void GridTableView::FocusLastColumn() {
  const int column = NextVisibleColumn(ColumnCount(), -1);
  if (column >= 0) focusedColumn_ = column;
}

void GridTableView::FocusPriorColumn() {
  const int column = NextVisibleColumn(focusedColumn_, -1);
  if (column >= 0) focusedColumn_ = column;
}

void GridTableView::FocusNextColumn() {
  const int column = NextVisibleColumn(focusedColumn_, 1);
  if (column >= 0) focusedColumn_ = column;
}

IndicatorKind GridTableView::RowIndicator(int row) const {
  if (row < 0 || row != controller_.FocusedRow()) return IndicatorKind::ikNone;
  const DataSet* dataSet = controller_.GetDataSet();
  if (dataSet != nullptr) {
    if (dataSet->State() == DataSetState::dsEdit) return IndicatorKind::ikEdit;
    if (dataSet->State() == DataSetState::dsInsert) return IndicatorKind::ikInsert;
  }
  return IndicatorKind::ikArrow;
}

Value GridTableView::CellValue(int row, int column) const {
  ++cellRequests_;
  return controller_.RowValue(row, column);
}

QString GridTableView::CellText(int row, int column) const {
  const GridColumn* target = Column(column);
  const Value value = CellValue(row, column);
  if (target == nullptr || target->BoundField() == nullptr) return {};
  return DisplayText(value, *target->BoundField(), locale_);
}

std::optional<bool> GridTableView::CellChecked(int row, int column) const {
  const Value value = CellValue(row, column);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number != 0;
  return std::nullopt;
}

Qt::Alignment GridTableView::CellAlignment(int column) const {
  const GridColumn* target = Column(column);
  if (target == nullptr || target->BoundField() == nullptr) return Qt::AlignLeft | Qt::AlignVCenter;
  switch (target->BoundField()->Alignment()) {
    case Alignment::taRightJustify:
      return Qt::AlignRight | Qt::AlignVCenter;
    case Alignment::taCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case Alignment::taLeftJustify:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

bool GridTableView::CanOpenEditor() const {
  const GridColumn* column = Column(focusedColumn_);
  return optionsData_.editing && column != nullptr && column->Visible() &&
         column->Options().editing && column->BoundField() != nullptr && controller_.Active() &&
         controller_.FocusedRow() >= 0;
}

bool GridTableView::CanInsert() const { return optionsData_.inserting && controller_.CanModify(); }

bool GridTableView::CanDelete() const {
  return optionsData_.deleting && controller_.CanModify() && controller_.RowCount() > 0;
}

bool GridTableView::BeginCellChange(int column) {
  const GridColumn* target = Column(column);
  if (target == nullptr || !optionsData_.editing || !target->Options().editing) return false;
  return controller_.BeginFieldChange(target->BoundField());
}

KeyAction GridTableView::KeyActionFor(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                      bool editorOpen) {
  modifiers &= ~Qt::KeypadModifier;
  const bool none = modifiers == Qt::NoModifier;
  const bool control = modifiers == Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (none || modifiers == Qt::ShiftModifier) {
        return editorOpen ? KeyAction::kaCloseEditor : KeyAction::kaOpenEditor;
      }
      return KeyAction::kaNone;
    case Qt::Key_F2:
      return none && !editorOpen ? KeyAction::kaOpenEditor : KeyAction::kaNone;
    case Qt::Key_Escape:
      if (!none) return KeyAction::kaNone;
      return editorOpen ? KeyAction::kaDiscardEditor : KeyAction::kaCancelRecord;
    case Qt::Key_Up:
      return none ? KeyAction::kaPriorRow : KeyAction::kaNone;
    case Qt::Key_Down:
      return none ? KeyAction::kaNextRow : KeyAction::kaNone;
    case Qt::Key_PageUp:
      return none ? KeyAction::kaPriorPage : KeyAction::kaNone;
    case Qt::Key_PageDown:
      return none ? KeyAction::kaNextPage : KeyAction::kaNone;
    case Qt::Key_Left:
      return none && !editorOpen ? KeyAction::kaPriorColumn : KeyAction::kaNone;
    case Qt::Key_Right:
      return none && !editorOpen ? KeyAction::kaNextColumn : KeyAction::kaNone;
    case Qt::Key_Home:
      if (editorOpen) return KeyAction::kaNone;
      if (control) return KeyAction::kaFirstRow;
      return none ? KeyAction::kaFirstColumn : KeyAction::kaNone;
    case Qt::Key_End:
      if (editorOpen) return KeyAction::kaNone;
      if (control) return KeyAction::kaLastRow;
      return none ? KeyAction::kaLastColumn : KeyAction::kaNone;
    case Qt::Key_Insert:
      return none ? KeyAction::kaInsertRecord : KeyAction::kaNone;
    case Qt::Key_Delete:
      if (control || (none && !editorOpen)) return KeyAction::kaDeleteRecord;
      return KeyAction::kaNone;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Tab never moves between cells; while editing it does nothing at all.
      return editorOpen ? KeyAction::kaIgnore : KeyAction::kaNone;
    case Qt::Key_Backspace:
      return !editorOpen && (none || modifiers == Qt::ShiftModifier)
                 ? KeyAction::kaOpenEditorWithKey
                 : KeyAction::kaNone;
    case Qt::Key_V:
    case Qt::Key_X:
      if (control) return editorOpen ? KeyAction::kaNone : KeyAction::kaOpenEditorWithKey;
      break;
    default:
      break;
  }
  if (editorOpen || text.isEmpty()) return KeyAction::kaNone;
  // A key that produces a character opens the editor; Ctrl or Alt alone turn
  // a key into a command (both together are how some layouts type characters).
  const bool command =
      modifiers.testFlag(Qt::ControlModifier) != modifiers.testFlag(Qt::AltModifier);
  const QChar first = text.front();
  if (command || first.category() == QChar::Other_Control) return KeyAction::kaNone;
  return KeyAction::kaOpenEditorWithKey;
}

EditorKind GridTableView::ColumnEditorKind(int column) const {
  const GridColumn* target = Column(column);
  return DefaultEditorKind(target != nullptr ? target->BoundField() : nullptr);
}

QString GridTableView::DisplayText(const Value& value, const Field& field, const QLocale& locale) {
  if (IsNull(value)) return {};
  QLocale numbers = locale;
  numbers.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);

  switch (DefaultEditorKind(&field)) {
    case EditorKind::CurrencyEditor:
      return CurrencyText(value, numbers);
    case EditorKind::MemoEditor:
      if (const auto* text = std::get_if<std::string>(&value)) return FirstLine(*text);
      break;
    case EditorKind::BlobEditor:
      return QStringLiteral("(BLOB)");
    case EditorKind::ImageEditor:
      return QStringLiteral("(GRAPHIC)");
    default:
      break;
  }

  if (const auto* flag = std::get_if<bool>(&value)) {
    return *flag ? QStringLiteral("True") : QStringLiteral("False");
  }
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return QString::number(*integer);
  if (const auto* real = std::get_if<double>(&value)) return numbers.toString(*real, 'g', 15);
  if (const auto* decimal = std::get_if<Decimal>(&value)) return DecimalText(*decimal, numbers);
  if (const auto* text = std::get_if<std::string>(&value)) {
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
  }
  if (const auto* date = std::get_if<Date>(&value)) {
    return numbers.toString(ToQDate(*date), QLocale::ShortFormat);
  }
  if (const auto* time = std::get_if<Time>(&value)) {
    return numbers.toString(ToQTime(*time), QLocale::ShortFormat);
  }
  if (const auto* stamp = std::get_if<DateTime>(&value)) {
    const QDateTime moment(ToQDate(stamp->DatePart()), ToQTime(stamp->TimePart()));
    return numbers.toString(moment, QLocale::ShortFormat);
  }
  if (std::holds_alternative<Bytes>(value)) return QStringLiteral("(BLOB)");
  return QString::fromStdString(ToText(value));
}

void GridTableView::SetProperty(std::string_view property, const PropertyValue& value) {
  auto flag = [&](bool& target) { target = BoolOf(property, value); };
  auto number = [&](int& target) { target = static_cast<int>(IntegerOf(property, value)); };

  if (property == "OptionsView.Indicator") {
    flag(optionsView_.indicator);
  } else if (property == "OptionsView.Header") {
    flag(optionsView_.header);
  } else if (property == "OptionsView.GroupByBox") {
    flag(optionsView_.groupByBox);
  } else if (property == "OptionsView.IndicatorWidth") {
    number(optionsView_.indicatorWidth);
  } else if (property == "OptionsView.Footer") {
    flag(optionsView_.footer);
  } else if (property == "OptionsView.ColumnAutoWidth") {
    flag(optionsView_.columnAutoWidth);
  } else if (property == "OptionsView.CellAutoHeight") {
    flag(optionsView_.cellAutoHeight);
  } else if (property == "OptionsView.CellEndEllipsis") {
    flag(optionsView_.cellEndEllipsis);
  } else if (property == "OptionsView.HeaderAutoHeight") {
    flag(optionsView_.headerAutoHeight);
  } else if (property == "OptionsView.DataRowHeight") {
    number(optionsView_.dataRowHeight);
  } else if (property == "OptionsView.HeaderHeight") {
    number(optionsView_.headerHeight);
  } else if (property == "OptionsView.FocusRect") {
    flag(optionsView_.focusRect);
  } else if (property == "OptionsView.GridLines") {
    optionsView_.gridLines = EnumeratorOf<GridLines>(property, value,
                                                     {{"glNone", GridLines::glNone},
                                                      {"glHorizontal", GridLines::glHorizontal},
                                                      {"glVertical", GridLines::glVertical},
                                                      {"glBoth", GridLines::glBoth}});
  } else if (property == "OptionsView.ScrollBars") {
    optionsView_.scrollBars = EnumeratorOf<ScrollBars>(property, value,
                                                       {{"ssNone", ScrollBars::ssNone},
                                                        {"ssHorizontal", ScrollBars::ssHorizontal},
                                                        {"ssVertical", ScrollBars::ssVertical},
                                                        {"ssBoth", ScrollBars::ssBoth}});
  } else if (property == "OptionsSelection.CellSelect") {
    flag(optionsSelection_.cellSelect);
  } else if (property == "OptionsSelection.MultiSelect") {
    flag(optionsSelection_.multiSelect);
  } else if (property == "OptionsSelection.CellMultiSelect") {
    flag(optionsSelection_.cellMultiSelect);
  } else if (property == "OptionsSelection.InvertSelect") {
    flag(optionsSelection_.invertSelect);
  } else if (property == "OptionsSelection.HideSelection") {
    flag(optionsSelection_.hideSelection);
  } else if (property == "OptionsBehavior.IncSearch") {
    flag(optionsBehavior_.incSearch);
  } else if (property == "OptionsBehavior.ColumnHeaderHints") {
    flag(optionsBehavior_.columnHeaderHints);
  } else if (property == "OptionsBehavior.CellHints") {
    flag(optionsBehavior_.cellHints);
  } else if (property == "OptionsBehavior.NavigatorHints") {
    flag(optionsBehavior_.navigatorHints);
  } else if (property == "OptionsBehavior.ImmediateEditor") {
    flag(optionsBehavior_.immediateEditor);
  } else if (property == "OptionsData.Editing") {
    flag(optionsData_.editing);
  } else if (property == "OptionsData.Inserting") {
    flag(optionsData_.inserting);
  } else if (property == "OptionsData.Deleting") {
    flag(optionsData_.deleting);
  } else if (property == "OptionsData.DeletingConfirmation") {
    flag(optionsData_.deletingConfirmation);
  } else if (property == "OptionsData.CancelOnExit") {
    flag(optionsData_.cancelOnExit);
  } else if (property == "Navigator.Visible") {
    flag(navigator_.visible);
  } else {
    UnknownProperty(property);
  }
}

void GridTableView::SetReference(std::string_view property, Component* target) {
  if (property != "DataController.DataSource") {
    Component::SetReference(property, target);
    return;
  }
  controller_.SetDataSource(ReferenceOf<DataSource>(property, target));
}

void GridTableView::AttachChild(Component* child) {
  if (auto* column = dynamic_cast<GridColumn*>(child)) {
    AddColumn(column);
    return;
  }
  Component::AttachChild(child);
}

}  // namespace rowdesk
