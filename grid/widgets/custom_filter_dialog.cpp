/*
 * Builds and runs the custom filter box for one column. It holds two condition rows, each an
 * operator combo box with a FilterValueBox beside it, joined by AND or OR. The rows start from the
 * column's condition in the given filter. Changing a row's operator re-configures its value box
 * for that operator's kind of value. On OK, accept() converts each row that has an operator into a
 * FilterItem on the column. A value that does not convert is marked and reported, and the box
 * stays open; otherwise the group is stored in result_ and the dialog closes.
 */
#include "grid/widgets/custom_filter_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/exception.h"
#include "grid/filter_operators.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/filter_value_box.h"

namespace rowdesk {

namespace {

// Item data of the second row's empty choice.
constexpr int kNoOperator = -1;

}  // namespace

CustomFilterDialog::CustomFilterDialog(const GridTableView& view, int column,
                                       const FilterGroup& current, QWidget* parent)
    : QDialog(parent), view_(view), column_(column) {
  setWindowTitle(QString::fromUtf8(kCaption));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromUtf8(kShowRowsWhere), this));

  const GridColumn* target = view.Column(column);
  auto* caption = new QLabel(
      target != nullptr ? QString::fromStdString(target->DisplayCaption()) : QString(), this);
  caption->setObjectName(QStringLiteral("columnCaption"));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  layout->addWidget(caption);

  // The conditions stand indented under the caption, the join between them.
  auto* conditions = new QVBoxLayout();
  // The indent is the width of two M's in the dialog's font, so it grows with the font.
  conditions->setContentsMargins(fontMetrics().horizontalAdvance(QStringLiteral("MM")), 0, 0, 0);
  layout->addLayout(conditions);

  auto* first = new QWidget(this);
  first->setObjectName(QStringLiteral("condition1"));
  rows_[0] = MakeRow(first, false);
  conditions->addWidget(first);

  auto* joinLine = new QHBoxLayout();
  andButton_ = new QRadioButton(QStringLiteral("AND"), this);
  andButton_->setObjectName(QStringLiteral("andButton"));
  orButton_ = new QRadioButton(QStringLiteral("OR"), this);
  orButton_->setObjectName(QStringLiteral("orButton"));
  // Both buttons share one parent, so Qt keeps them mutually exclusive; AND is chosen until a
  // loaded condition says otherwise.
  andButton_->setChecked(true);
  joinLine->addWidget(andButton_);
  joinLine->addWidget(orButton_);
  joinLine->addStretch();
  conditions->addLayout(joinLine);

  auto* second = new QWidget(this);
  second->setObjectName(QStringLiteral("condition2"));
  // Only this row gets an empty first choice, so it can be left unused; the first row always has
  // an operator.
  rows_[1] = MakeRow(second, true);
  conditions->addWidget(second);

  layout->addWidget(new QLabel(QString::fromUtf8(kSingleCharacterHint), this));
  layout->addWidget(new QLabel(QString::fromUtf8(kSeriesHint), this));

  errorLabel_ = new QLabel(this);
  errorLabel_->setObjectName(QStringLiteral("errorLabel"));
  errorLabel_->setWordWrap(true);
  // The error text can contain what the user typed, so it is shown as plain text and never read as
  // markup.
  errorLabel_->setTextFormat(Qt::PlainText);
  errorLabel_->hide();
  layout->addWidget(errorLabel_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Every box starts with an editor for the column; the filter's condition
  // on the column, when it can be shown, fills the rows.
  ConfigureValue(rows_[0]);
  // Needed here because the combo boxes were filled before their signal was connected, so no index
  // change configured the value boxes.
  ConfigureValue(rows_[1]);
  if (const std::optional<FilterGroup> condition = ColumnCondition(current, column)) {
    // Only two rows exist, so items past the second are not shown.
    for (std::size_t i = 0; i < condition->items.size() && i < 2; ++i) {
      const FilterItem& item = condition->items[i];
      // Changing the combo's index runs the MakeRow handler, so the value box is re-configured for
      // this operator before SetValue below fills it. An operator missing from the list leaves the
      // row's choice unchanged.
      ChooseOperator(rows_[i], item.op);
      if (ValueKindOf(item.op) != FilterValueKind::None) rows_[i].value->SetValue(item.value);
    }
    (condition->join == FilterJoin::Or ? orButton_ : andButton_)->setChecked(true);
  }
  rows_[0].value->FocusWidget()->setFocus();
}

// Starts from the view's whole current filter.
CustomFilterDialog::CustomFilterDialog(const GridTableView& view, int column, QWidget* parent)
    : CustomFilterDialog(view, column, view.Filter(), parent) {}

CustomFilterDialog::~CustomFilterDialog() = default;

CustomFilterDialog::Row CustomFilterDialog::MakeRow(QWidget* holder, bool optional) {
  auto* line = new QHBoxLayout(holder);
  line->setContentsMargins(0, 0, 0, 0);
  Row row;
  row.op = new QComboBox(holder);
  row.op->setObjectName(QStringLiteral("operator"));
  if (optional) row.op->addItem(QString(), kNoOperator);
  for (FilterOperator op : DialogFilterOperators()) {
    row.op->addItem(QString::fromUtf8(FilterOperatorCaption(op)), static_cast<int>(op));
  }
  row.value = new FilterValueBox(view_, holder);
  line->addWidget(row.op);
  line->addWidget(row.value, 1);
  // The row is found again by its combo box: the Row structs live in rows_.
  connect(row.op, &QComboBox::currentIndexChanged, this, [this, combo = row.op] {
    for (Row& r : rows_) {
      if (r.op == combo) ConfigureValue(r);
    }
  });
  return row;
}

std::optional<FilterOperator> CustomFilterDialog::ChosenOperator(const Row& row) const {
  const int data = row.op->currentData().toInt();
  if (data == kNoOperator) return std::nullopt;
  return static_cast<FilterOperator>(data);
}

void CustomFilterDialog::ChooseOperator(Row& row, std::optional<FilterOperator> op) {
  // With no operator this looks for the empty choice. The first row has none, so findData gives -1
  // and its selection stays.
  const int index = row.op->findData(op ? static_cast<int>(*op) : kNoOperator);
  if (index >= 0) row.op->setCurrentIndex(index);
}

void CustomFilterDialog::ConfigureValue(Row& row) {
  if (row.value == nullptr) return;  // the row is still being made
  const std::optional<FilterOperator> op = ChosenOperator(row);
  row.value->Configure(column_, op ? ValueKindOf(*op) : FilterValueKind::None);
}

void CustomFilterDialog::ShowError(const QString& text) {
  errorLabel_->setText(text);
  // An empty text hides the label, and the layout closes the gap.
  errorLabel_->setVisible(!text.isEmpty());
}

void CustomFilterDialog::accept() {
  FilterGroup result;
  result.join = orButton_->isChecked() ? FilterJoin::Or : FilterJoin::And;
  // Marks from an earlier try are cleared, so only the row that fails now is marked.
  for (Row& row : rows_) row.value->SetErrorMark(false);
  for (Row& row : rows_) {
    const std::optional<FilterOperator> op = ChosenOperator(row);
    // A row left on the empty choice adds nothing to the group.
    if (!op) continue;
    FilterItem item;
    item.column = column_;
    item.op = *op;
    try {
      item.value = row.value->EditValue();
    } catch (const ConvertError& error) {
      row.value->SetErrorMark(true);
      row.value->FocusWidget()->setFocus();
      ShowError(QString::fromStdString(error.Message()));
      // Returns without closing; result_ keeps its earlier value, and items already converted in
      // this call are dropped with the local group.
      return;
    }
    result.items.push_back(std::move(item));
  }
  ShowError(QString());
  // result_ changes only on an accept that passes every row.
  result_ = std::move(result);
  QDialog::accept();
}

}  // namespace rowdesk
