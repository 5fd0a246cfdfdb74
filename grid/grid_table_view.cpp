#include "grid/grid_table_view.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <climits>
#include <string>

#include "data/attachments.h"
#include "data/data_source.h"
#include "data/dataset.h"
#include "data/field.h"
#include "data/field_type.h"
#include "data/value_column.h"
#include "grid/date_time_text.h"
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
  const std::vector<GridColumn*> before = columns_;
  columns_.push_back(column);
  column->SetView(this);
  ColumnsChanged(before);
}

void GridTableView::RemoveColumn(GridColumn* column) {
  const int index = IndexOfColumn(column);
  if (index < 0) return;
  const std::vector<GridColumn*> before = columns_;
  columns_.erase(columns_.begin() + index);
  column->SetView(nullptr);
  column->Unbind();
  ColumnsChanged(before);
}

void GridTableView::ColumnDestroyed(GridColumn* column) {
  const int index = IndexOfColumn(column);
  if (index < 0) return;
  const std::vector<GridColumn*> before = columns_;
  columns_.erase(columns_.begin() + index);
  ColumnsChanged(before);
}

void GridTableView::ColumnsChanged(const std::vector<GridColumn*>& before) {
  const GridColumn* focused =
      focusedColumn_ >= 0 && static_cast<std::size_t>(focusedColumn_) < before.size()
          ? before[static_cast<std::size_t>(focusedColumn_)]
          : nullptr;
  std::vector<int> newIndexOf;
  for (const GridColumn* column : before) newIndexOf.push_back(IndexOfColumn(column));
  std::vector<std::vector<FilterGroup>> recent(columns_.size());
  for (std::size_t c = 0; c < before.size() && c < recentColumnFilters_.size(); ++c) {
    if (newIndexOf[c] >= 0)
      recent[static_cast<std::size_t>(newIndexOf[c])] = recentColumnFilters_[c];
  }
  recentColumnFilters_ = std::move(recent);
  RenumberFilterColumns(newIndexOf);

  focusedColumn_ = IndexOfColumn(focused);
  if (!ColumnInHeader(focusedColumn_)) focusedColumn_ = NextVisibleColumn(-1, 1);
  // The arrangement first, so that the load arranges the rows by it.
  ApplyArrangement();
  controller_.SetColumns(columns_);
}

void GridTableView::SetFocusedColumn(int column) {
  if (!ColumnInHeader(column)) return;
  focusedColumn_ = column;
}

int GridTableView::NextVisibleColumn(int from, int step) const {
  const std::vector<int> header = HeaderColumns();
  for (int index = from + step; index >= 0 && index < ColumnCount(); index += step) {
    if (std::find(header.begin(), header.end(), index) != header.end()) return index;
  }
  return -1;
}

bool GridTableView::ColumnInHeader(int column) const {
  const std::vector<int> header = HeaderColumns();
  return std::find(header.begin(), header.end(), column) != header.end();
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

std::size_t GridTableView::ShownBytes(const Field& field) {
  return field.Attachments() ? SIZE_MAX : kShownValueBytes;
}

QString GridTableView::CellText(int row, int column) const {
  const GridColumn* target = Column(column);
  ++cellRequests_;
  if (target == nullptr || target->BoundField() == nullptr) return {};
  const Value value = controller_.RowValuePrefix(row, column, ShownBytes(*target->BoundField()));
  return DisplayText(value, *target->BoundField(), locale_);
}

QString GridTableView::RecordCellText(int record, int column) const {
  const GridColumn* target = Column(column);
  ++cellRequests_;
  if (target == nullptr || target->BoundField() == nullptr) return {};
  const Value value =
      controller_.RecordValuePrefix(record, column, ShownBytes(*target->BoundField()));
  return DisplayText(value, *target->BoundField(), locale_);
}

QString GridTableView::ValueText(int column, const Value& value) const {
  const GridColumn* target = Column(column);
  if (target == nullptr || target->BoundField() == nullptr) {
    return QString::fromStdString(ToText(value));
  }
  return DisplayText(value, *target->BoundField(), locale_);
}

QString GridTableView::GroupValueText(int row) const {
  const int column = controller_.GroupColumnOfRow(row);
  if (column < 0) return {};
  const GridColumn* target = Column(column);
  const std::size_t shown = target != nullptr && target->BoundField() != nullptr
                                ? ShownBytes(*target->BoundField())
                                : kShownValueBytes;
  return ValueText(column, controller_.GroupValuePrefixOfRow(row, shown));
}

std::optional<bool> GridTableView::CellChecked(int row, int column) const {
  const Value value = CellValue(row, column);
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number != 0;
  return std::nullopt;
}

bool GridTableView::ColumnShowsNumbers(int column) const {
  const GridColumn* target = Column(column);
  return target != nullptr && target->BoundField() != nullptr &&
         IsNumericType(target->BoundField()->DataType()) && ColumnShowsText(column);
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
         controller_.FocusedRow() >= 0 &&
         controller_.KindOfRow(controller_.FocusedRow()) == RowKind::Data;
}

bool GridTableView::CanInsert() const { return optionsData_.inserting && controller_.CanModify(); }

bool GridTableView::CanAppend() const { return optionsData_.appending && controller_.CanModify(); }

bool GridTableView::CanDelete() const {
  return optionsData_.deleting && controller_.CanModify() && controller_.RowCount() > 0 &&
         controller_.KindOfRow(controller_.FocusedRow()) == RowKind::Data;
}

bool GridTableView::BeginCellChange(int column) {
  const GridColumn* target = Column(column);
  if (target == nullptr || !optionsData_.editing || !target->Options().editing) return false;
  if (TableReadOnly() && target->BoundField() != nullptr) {
    controller_.GetDataSet()->CheckCanModify();
  }
  return controller_.BeginFieldChange(target->BoundField());
}

bool GridTableView::TableReadOnly() const {
  const DataSet* dataSet = controller_.GetDataSet();
  return dataSet != nullptr && dataSet->Active() && !dataSet->CanModify();
}

bool GridTableView::ChangesRecords(KeyAction action) {
  return action == KeyAction::kaOpenEditorWithKey || action == KeyAction::kaInsertRecord ||
         action == KeyAction::kaDeleteRecord;
}

void GridTableView::CheckChangeAllowed(KeyAction action) const {
  if (!ChangesRecords(action) || !TableReadOnly()) return;
  const int row = controller_.FocusedRow();
  const bool onGroupRow = row >= 0 && controller_.KindOfRow(row) == RowKind::Group;
  bool attempted = false;
  switch (action) {
    case KeyAction::kaOpenEditorWithKey:
      attempted = CanOpenEditor();
      break;
    case KeyAction::kaInsertRecord:
      attempted = optionsData_.inserting && !onGroupRow;
      break;
    case KeyAction::kaDeleteRecord:
      attempted = optionsData_.deleting && row >= 0 && !onGroupRow;
      break;
    default:
      break;
  }
  if (attempted) controller_.GetDataSet()->CheckCanModify();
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
  return DisplayText(value, DefaultEditorKind(&field), field.Attachments(), locale);
}

QString GridTableView::DisplayText(const Value& value, EditorKind kind, bool attachments,
                                   const QLocale& locale) {
  if (IsNull(value)) return {};
  switch (kind) {
    case EditorKind::MemoEditor:
      if (const auto* text = std::get_if<std::string>(&value)) return FirstLine(*text);
      break;
    case EditorKind::BlobEditor:
      if (const auto* bytes = std::get_if<Bytes>(&value); bytes != nullptr && attachments) {
        if (const std::optional<std::string> names = AttachmentNames(*bytes)) {
          return QString::fromUtf8(names->data(), static_cast<qsizetype>(names->size()));
        }
      }
      return QStringLiteral("(BLOB)");
    case EditorKind::ImageEditor:
      return QStringLiteral("(GRAPHIC)");
    default:
      break;
  }
  if (kind != EditorKind::CurrencyEditor) {
    // Texts that need no locale first: the locale below is a copy.
    if (const auto* flag = std::get_if<bool>(&value)) {
      return *flag ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return QString::number(*integer);
    if (const auto* text = std::get_if<std::string>(&value)) {
      return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
    }
  }

  QLocale numbers = locale;
  numbers.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  if (kind == EditorKind::CurrencyEditor) return CurrencyText(value, numbers);
  if (const auto* real = std::get_if<double>(&value)) return numbers.toString(*real, 'g', 15);
  if (const auto* decimal = std::get_if<Decimal>(&value)) return DecimalText(*decimal, numbers);
  // Dates outside the years 1 to 9999 show their exact text: the locale's
  // short formats would give them a two-digit year or a minus sign.
  if (const auto* date = std::get_if<Date>(&value)) {
    if (!LocaleShowsDate(*date)) return QString::fromStdString(date->ToString());
    return numbers.toString(ToQDate(*date), QLocale::ShortFormat);
  }
  if (const auto* time = std::get_if<Time>(&value)) {
    return numbers.toString(ToQTime(*time), QLocale::ShortFormat);
  }
  if (const auto* stamp = std::get_if<DateTime>(&value)) {
    if (!LocaleShowsDate(stamp->DatePart())) return QString::fromStdString(stamp->ToString());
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
  } else if (property == "OptionsData.Appending") {
    flag(optionsData_.appending);
  } else if (property == "Navigator.Visible") {
    flag(navigator_.visible);
  } else if (property == "Navigator.Buttons.ConfirmDelete") {
    flag(navigator_.buttons.confirmDelete);
  } else if (property.starts_with(kButtonsPrefix)) {
    SetNavigatorButtonProperty(property, value);
  } else {
    UnknownProperty(property);
  }
}

void GridTableView::SetNavigatorButtonProperty(std::string_view property,
                                               const PropertyValue& value) {
  // Navigator.Buttons.<Button>.<Setting>
  const std::string_view rest = property.substr(std::string_view(kButtonsPrefix).size());
  const std::size_t dot = rest.find('.');
  const std::string_view name = rest.substr(0, dot);
  const std::string_view setting = dot == std::string_view::npos ? "" : rest.substr(dot + 1);
  for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
    if (NavigatorButtonName(NavigatorButtonAt(i)) != name) continue;
    NavigatorButton& button = navigator_.buttons.Button(NavigatorButtonAt(i));
    if (setting == "Enabled") {
      button.enabled = BoolOf(property, value);
    } else if (setting == "Visible") {
      button.visible = BoolOf(property, value);
    } else if (setting == "Hint") {
      button.hint = StringOf(property, value);
    } else if (setting == "ImageIndex") {
      button.imageIndex = static_cast<int>(IntegerOf(property, value));
    } else {
      UnknownProperty(property);
    }
    return;
  }
  UnknownProperty(property);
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

// --- Layout of the columns ---

std::vector<int> GridTableView::HeaderColumns() const {
  std::vector<int> header;
  int lastGrouped = -1;
  int lastGroupIndex = -1;
  for (int c = 0; c < ColumnCount(); ++c) {
    const GridColumn* column = columns_[static_cast<std::size_t>(c)];
    if (!column->Visible()) continue;
    if (column->GroupIndex() < 0) {
      header.push_back(c);
    } else if (column->GroupIndex() > lastGroupIndex) {
      lastGroupIndex = column->GroupIndex();
      lastGrouped = c;
    }
  }
  if (header.empty() && lastGrouped >= 0) header.push_back(lastGrouped);
  return header;
}

void GridTableView::MoveColumn(int from, int to) {
  const GridColumn* moving = Column(from);
  if (moving == nullptr || to < 0 || to >= ColumnCount() || from == to) return;
  if (!moving->Options().moving) return;
  const GridColumn* focused = Column(focusedColumn_);
  const std::vector<GridColumn*> before = columns_;
  auto first = columns_.begin();
  if (from < to) {
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else {
    std::rotate(first + to, first + from, first + from + 1);
  }
  std::vector<int> newIndexOf;
  for (const GridColumn* column : before) newIndexOf.push_back(IndexOfColumn(column));
  std::vector<std::vector<FilterGroup>> recent(columns_.size());
  for (std::size_t c = 0; c < before.size() && c < recentColumnFilters_.size(); ++c) {
    recent[static_cast<std::size_t>(newIndexOf[c])] = std::move(recentColumnFilters_[c]);
  }
  recentColumnFilters_ = std::move(recent);
  RenumberFilterColumns(newIndexOf);
  controller_.MoveColumn(from, to);
  focusedColumn_ = IndexOfColumn(focused);
}

void GridTableView::SetColumnWidth(int column, int width) {
  GridColumn* target = Column(column);
  if (target == nullptr) return;
  target->SetWidth(std::max(width, target->MinWidth()));
}

// --- Sorting and grouping ---

std::vector<int> GridTableView::SortedColumns() const {
  std::vector<int> sorted;
  for (int c = 0; c < ColumnCount(); ++c) {
    if (columns_[static_cast<std::size_t>(c)]->SortOrder() != SortOrder::soNone)
      sorted.push_back(c);
  }
  // Sort priority; columns without an index (set from outside) last, in view order.
  std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
    const auto key = [&](int c) {
      const int index = columns_[static_cast<std::size_t>(c)]->SortIndex();
      return index < 0 ? INT_MAX : index;
    };
    return key(a) < key(b);
  });
  return sorted;
}

std::vector<int> GridTableView::GroupedColumns() const {
  std::vector<int> grouped;
  for (int c = 0; c < ColumnCount(); ++c) {
    if (columns_[static_cast<std::size_t>(c)]->GroupIndex() >= 0) grouped.push_back(c);
  }
  std::stable_sort(grouped.begin(), grouped.end(), [&](int a, int b) {
    return columns_[static_cast<std::size_t>(a)]->GroupIndex() <
           columns_[static_cast<std::size_t>(b)]->GroupIndex();
  });
  return grouped;
}

void GridTableView::NormalizeIndexes() {
  const std::vector<int> sorted = SortedColumns();
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    columns_[static_cast<std::size_t>(sorted[i])]->SetSortIndex(static_cast<int>(i));
  }
  for (GridColumn* column : columns_) {
    if (column->SortOrder() == SortOrder::soNone) column->SetSortIndex(-1);
  }
  const std::vector<int> grouped = GroupedColumns();
  for (std::size_t i = 0; i < grouped.size(); ++i) {
    columns_[static_cast<std::size_t>(grouped[i])]->SetGroupIndex(static_cast<int>(i));
  }
}

void GridTableView::HeaderClicked(int column, SortClick click) {
  GridColumn* target = Column(column);
  if (target == nullptr || !target->Options().sorting) return;
  controller_.EndEdit();
  if (click == SortClick::Ctrl) {
    if (target->SortOrder() == SortOrder::soNone) return;
    target->SetSortOrder(SortOrder::soNone);
  } else {
    if (click == SortClick::Plain && target->GroupIndex() < 0) {
      for (GridColumn* other : columns_) {
        if (other != target && other->GroupIndex() < 0) other->SetSortOrder(SortOrder::soNone);
      }
    }
    if (target->SortOrder() == SortOrder::soNone) {
      target->SetSortIndex(INT_MAX - 1);  // joins the sort last
    }
    target->SetSortOrder(target->SortOrder() == SortOrder::soAscending ? SortOrder::soDescending
                                                                       : SortOrder::soAscending);
  }
  NormalizeIndexes();
  ApplyArrangement();
}

void GridTableView::GroupByColumn(int column, int position) {
  GridColumn* target = Column(column);
  if (target == nullptr || !target->Options().grouping) return;
  controller_.EndEdit();
  std::vector<int> grouped = GroupedColumns();
  grouped.erase(std::remove(grouped.begin(), grouped.end(), column), grouped.end());
  const int count = static_cast<int>(grouped.size());
  const int place = position < 0 || position > count ? count : position;
  grouped.insert(grouped.begin() + place, column);
  for (std::size_t i = 0; i < grouped.size(); ++i) {
    columns_[static_cast<std::size_t>(grouped[i])]->SetGroupIndex(static_cast<int>(i));
  }
  if (target->SortOrder() == SortOrder::soNone) {
    target->SetSortOrder(SortOrder::soAscending);
    target->SetSortIndex(INT_MAX - 1);
  }
  NormalizeIndexes();
  ApplyArrangement();
}

void GridTableView::Ungroup(int column) {
  GridColumn* target = Column(column);
  if (target == nullptr || target->GroupIndex() < 0) return;
  controller_.EndEdit();
  target->SetGroupIndex(-1);
  NormalizeIndexes();
  ApplyArrangement();
}

RowArrangementSpec GridTableView::MakeArrangement() const {
  RowArrangementSpec spec;
  for (int c : GroupedColumns()) {
    spec.groups.push_back(
        {c, columns_[static_cast<std::size_t>(c)]->SortOrder() == SortOrder::soDescending});
  }
  for (int c : SortedColumns()) {
    const GridColumn* column = columns_[static_cast<std::size_t>(c)];
    if (column->GroupIndex() >= 0) continue;
    spec.sorts.push_back({c, column->SortOrder() == SortOrder::soDescending});
  }
  if (filterEnabled_) spec.filter = filter_;
  return spec;
}

void GridTableView::ApplyArrangement() {
  controller_.SetArrangement(MakeArrangement());
  if (!ColumnInHeader(focusedColumn_)) {
    const std::vector<int> header = HeaderColumns();
    if (!header.empty()) {
      // The nearest header column to the right, else the last one.
      const auto next = std::lower_bound(header.begin(), header.end(), focusedColumn_);
      focusedColumn_ = next != header.end() ? *next : header.back();
    }
  }
}

// --- Row filter ---

void GridTableView::Remember(std::vector<FilterGroup>& list, const FilterGroup& filter,
                             std::size_t limit) {
  if (filter.Empty()) return;
  list.erase(std::remove(list.begin(), list.end(), filter), list.end());
  list.insert(list.begin(), filter);
  if (list.size() > limit) list.resize(limit);
}

void GridTableView::ApplyFilter(FilterGroup filter, bool remember) {
  controller_.EndEdit();
  filter_ = std::move(filter);
  if (remember) Remember(recentFilters_, filter_, kRecentFilterCount);
  ApplyArrangement();
}

void GridTableView::SetFilter(FilterGroup filter) {
  // Switching on first: the pending change is settled before anything changes.
  controller_.EndEdit();
  filterEnabled_ = true;
  ApplyFilter(std::move(filter), true);
}

void GridTableView::ClearFilter() {
  controller_.EndEdit();
  filterEnabled_ = true;
  ApplyFilter(FilterGroup{}, false);
}

void GridTableView::SetFilterEnabled(bool enabled) {
  if (enabled == filterEnabled_) return;
  controller_.EndEdit();
  filterEnabled_ = enabled;
  ApplyArrangement();
}

std::string GridTableView::FilterText(const FilterGroup& filter) const {
  FilterTextStyle style;
  style.columnName = [this](int column) -> std::string {
    if (const GridColumn* target = Column(column)) return target->DisplayCaption();
    std::string text(1, '#');
    return text.append(std::to_string(column));
  };
  style.valueText = [this](int column, const Value& value) -> std::string {
    if (IsNull(value)) return "(Blanks)";
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return ValueText(column, value).toStdString();
  };
  return rowdesk::FilterText(filter, style);
}

std::vector<FilterGroup> GridTableView::RecentColumnFilters(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= recentColumnFilters_.size()) return {};
  return recentColumnFilters_[static_cast<std::size_t>(column)];
}

void GridTableView::SetColumnFilterValues(int column, std::vector<Value> values) {
  if (Column(column) == nullptr) return;
  // Each value once, in the order given; Null stands for the blanks.
  std::vector<Value> listed;
  bool blanks = false;
  for (Value& value : values) {
    if (IsNull(value)) {
      blanks = true;
    } else if (std::find(listed.begin(), listed.end(), value) == listed.end()) {
      listed.push_back(std::move(value));
    }
  }
  FilterGroup condition;
  condition.join = FilterJoin::Or;
  if (listed.size() == 1) {
    condition.items.push_back({column, FilterOperator::Equal, listed.front(), {}});
  } else if (listed.size() > 1) {
    condition.items.push_back({column, FilterOperator::InList, {}, std::move(listed)});
  }
  if (blanks) condition.items.push_back({column, FilterOperator::Blank, {}, {}});
  if (condition.items.size() == 1) condition.join = FilterJoin::And;
  SetColumnFilter(column, condition);
}

void GridTableView::SetColumnFilter(int column, const FilterGroup& condition) {
  if (Column(column) == nullptr) return;
  if (condition.Empty()) {
    ClearColumnFilter(column);
    return;
  }
  FilterGroup part = condition;
  part.SetColumn(column);
  FilterGroup next = filter_.Without(column);
  if (next.join == FilterJoin::Or && !next.Empty()) {
    // The column's condition narrows the whole filter down.
    FilterGroup root;
    root.groups.push_back(std::move(next));
    next = std::move(root);
  }
  next.join = FilterJoin::And;
  if (part.groups.empty() && (part.join == FilterJoin::And || part.items.size() == 1)) {
    next.items.insert(next.items.end(), part.items.begin(), part.items.end());
  } else {
    next.groups.push_back(part);
  }
  if (static_cast<std::size_t>(column) < recentColumnFilters_.size()) {
    Remember(recentColumnFilters_[static_cast<std::size_t>(column)], part,
             kRecentColumnFilterCount);
  }
  SetFilter(std::move(next));
}

void GridTableView::ClearColumnFilter(int column) {
  if (!filter_.RefersTo(column)) return;
  ApplyFilter(filter_.Without(column), false);
}

FilterGroup GridTableView::ColumnFilter(int column) const {
  FilterGroup part;
  if (!filter_.RefersTo(column)) return part;
  const std::vector<int> only{column};
  if (filter_.join == FilterJoin::Or) {
    if (filter_.Columns() == only) part = filter_;
    return part;
  }
  for (const FilterItem& item : filter_.items) {
    if (item.column == column) part.items.push_back(item);
  }
  for (const FilterGroup& group : filter_.groups) {
    if (group.Columns() == only) part.groups.push_back(group);
  }
  if (part.items.empty() && part.groups.size() == 1) {
    FilterGroup single = part.groups.front();
    return single;
  }
  return part;
}

void GridTableView::RenumberFilterColumns(const std::vector<int>& newIndexOf) {
  filter_.RenumberColumns(newIndexOf);
  for (FilterGroup& recent : recentFilters_) recent.RenumberColumns(newIndexOf);
  recentFilters_.erase(std::remove_if(recentFilters_.begin(), recentFilters_.end(),
                                      [](const FilterGroup& f) { return f.Empty(); }),
                       recentFilters_.end());
  for (auto& list : recentColumnFilters_) {
    for (FilterGroup& recent : list) recent.RenumberColumns(newIndexOf);
  }
}

std::vector<FilterValueEntry> GridTableView::ColumnFilterValues(int column) const {
  std::vector<FilterValueEntry> entries;
  const FilterValueList list = ColumnFilterValueList(column);
  entries.reserve(list.records.size());
  for (const std::uint32_t record : list.records) {
    // The entry shows the value's beginning; it filters by the whole value.
    entries.push_back({list.text(record), list.values->Get(record)});
  }
  return entries;
}

GridTableView::FilterValueList GridTableView::ColumnFilterValueList(int column) const {
  FilterValueList list;
  list.values = controller_.SharedColumnValues(column);
  if (list.values == nullptr) return list;
  const ValueColumn& values = *list.values;
  const bool text = values.Kind() == ValueKind::Text;
  for (const std::uint32_t record : controller_.DistinctValueRecords(column)) {
    // Null and empty text are the blanks.
    const ValueColumn::Tag tag = values.TagAt(record);
    if (tag == ValueColumn::Tag::Null) continue;
    if (tag == ValueColumn::Tag::Normal && text && values.TextAt(record).empty()) continue;
    if (tag == ValueColumn::Tag::Other) {
      const Value value = values.Get(record);
      if (const auto* other = std::get_if<std::string>(&value); other != nullptr && other->empty()) {
        continue;
      }
    }
    list.records.push_back(record);
  }
  const GridColumn* target = Column(column);
  const Field* field = target != nullptr ? target->BoundField() : nullptr;
  // What the text needs of the field, taken now: the field may go before
  // the list does.
  const std::size_t shownBytes = field != nullptr ? ShownBytes(*field) : kShownValueBytes;
  const std::optional<EditorKind> kind =
      field != nullptr ? std::optional<EditorKind>(DefaultEditorKind(field)) : std::nullopt;
  const bool attachments = field != nullptr && field->Attachments();
  list.text = [values = list.values, shownBytes, kind, attachments,
               locale = locale_](std::uint32_t record) {
    // Rows read again since (a refresh) may be fewer.
    if (record >= values->Size()) return QString();
    const Value head = values->GetPrefix(record, shownBytes);
    return kind ? DisplayText(head, *kind, attachments, locale)
                : QString::fromStdString(ToText(head));
  };
  return list;
}

bool GridTableView::ColumnHasBlanks(int column) const {
  const ValueColumn* values = controller_.ColumnValues(column);
  if (values == nullptr) return controller_.RecordCount() > 0;  // every value is Null
  const bool text = values->Kind() == ValueKind::Text || values->Kind() == ValueKind::Bytes;
  // Each distinct value once when the value list is at hand: a blank is
  // one of them (Null and empty text are values of their own).
  std::vector<std::uint32_t> records;
  const bool distinct = controller_.ValueListReady(column);
  if (distinct) records = controller_.DistinctValueRecords(column);
  const std::size_t count =
      distinct ? records.size() : static_cast<std::size_t>(controller_.RecordCount());
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = distinct ? records[i] : i;
    switch (values->TagAt(record)) {
      case ValueColumn::Tag::Null:
        return true;
      case ValueColumn::Tag::Normal:
        if (text && values->TextAt(record).empty()) return true;
        break;
      case ValueColumn::Tag::Other: {
        const Value value = values->Get(record);
        const auto* other = std::get_if<std::string>(&value);
        if (other != nullptr && other->empty()) return true;
        break;
      }
    }
  }
  return false;
}

}  // namespace rowdesk
