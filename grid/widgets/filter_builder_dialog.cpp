#include "grid/widgets/filter_builder_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "data/exception.h"
#include "grid/filter_operators.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/filter_value_box.h"

namespace rowdesk {

namespace {

// Takes a removed row or group out of the dialog at once (it is no longer
// among its holder's children) and deletes it once the event that removed
// it, a click on its own button, has been handled.
void Discard(QWidget* widget) {
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

// The left indent of what a group holds: two wide characters of the font.
int Indent(const QWidget& widget) {
  return widget.fontMetrics().horizontalAdvance(QStringLiteral("MM"));
}

}  // namespace

// --- One condition: column, operator, value ---

class FilterBuilderDialog::ConditionRow : public QWidget {
 public:
  ConditionRow(FilterBuilderDialog& dialog, const FilterItem& item,
               std::function<void(ConditionRow*)> remove, QWidget* parent)
      : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("condition"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);

    column_ = new QComboBox(this);
    column_->setObjectName(QStringLiteral("column"));
    const GridTableView& view = dialog.view_;
    for (int i = 0; i < view.ColumnCount(); ++i) {
      column_->addItem(QString::fromStdString(view.Column(i)->DisplayCaption()), i);
    }
    if (column_->findData(item.column) < 0) {
      // A column the view no longer has: kept, so that the condition stays.
      column_->addItem(QStringLiteral("#%1").arg(item.column), item.column);
    }
    column_->setCurrentIndex(column_->findData(item.column));

    operator_ = new QComboBox(this);
    operator_->setObjectName(QStringLiteral("operator"));
    for (FilterOperator op : DialogFilterOperators()) {
      operator_->addItem(QString::fromUtf8(FilterOperatorCaption(op)), static_cast<int>(op));
    }
    // A value list (from the column's drop-down) is offered only where the
    // filter holds one.
    if (item.op == FilterOperator::InList) {
      operator_->addItem(QString::fromUtf8(FilterOperatorCaption(FilterOperator::InList)),
                         static_cast<int>(FilterOperator::InList));
    }
    operator_->setCurrentIndex(operator_->findData(static_cast<int>(item.op)));

    value_ = new FilterValueBox(view, this);
    value_->Configure(item.column, ValueKindOf(item.op));
    switch (ValueKindOf(item.op)) {
      case FilterValueKind::Typed:
      case FilterValueKind::Pattern:
        value_->SetValue(item.value);
        break;
      case FilterValueKind::List:
        value_->SetValues(item.values);
        break;
      case FilterValueKind::None:
        break;
    }
    value_->changed = [this] { dialog_.Changed(); };

    auto* removeButton = new QPushButton(QStringLiteral("Remove"), this);
    removeButton->setObjectName(QStringLiteral("removeCondition"));
    removeButton->setToolTip(QStringLiteral("Remove this condition"));
    removeButton->setAutoDefault(false);

    line->addWidget(column_);
    line->addWidget(operator_);
    line->addWidget(value_, 1);
    line->addWidget(removeButton);

    connect(column_, &QComboBox::currentIndexChanged, this, [this] { ColumnChosen(); });
    connect(operator_, &QComboBox::currentIndexChanged, this,
            [this] { value_->Configure(Column(), ValueKindOf(Operator())); });
    connect(removeButton, &QPushButton::clicked, this,
            [this, remove = std::move(remove)] { remove(this); });
  }

  int Column() const { return column_->currentData().toInt(); }
  FilterOperator Operator() const {
    return static_cast<FilterOperator>(operator_->currentData().toInt());
  }
  QWidget* FirstFocus() const { return column_; }

  // The row's condition. A value that does not read stands as the text
  // typed with `shown`; without, it raises ConvertError "caption: reason",
  // after its editor is marked and focused.
  FilterItem Item(bool shown) const {
    FilterItem item;
    item.column = Column();
    item.op = Operator();
    if (item.op == FilterOperator::InList) {
      item.values = value_->Values();
      return item;
    }
    try {
      item.value = value_->EditValue();
    } catch (const ConvertError& error) {
      if (shown) {
        const QByteArray typed = value_->TypedText().toUtf8();
        item.value = Value{std::string(typed.constData(), static_cast<std::size_t>(typed.size()))};
        return item;
      }
      value_->SetErrorMark(true);
      value_->FocusWidget()->setFocus();
      throw ConvertError(column_->currentText().toStdString() + ": " + error.Message());
    }
    return item;
  }

  void ClearErrorMark() { value_->SetErrorMark(false); }

 private:
  // A new column: its own editor, empty; a value list, which belongs to the
  // column it came from, gives way to "equals".
  void ColumnChosen() {
    const int listed = operator_->findData(static_cast<int>(FilterOperator::InList));
    if (listed >= 0) {
      const QSignalBlocker quiet(operator_);
      operator_->setCurrentIndex(operator_->findData(static_cast<int>(FilterOperator::Equal)));
      operator_->removeItem(listed);
    }
    value_->Configure(Column(), ValueKindOf(Operator()));
  }

  FilterBuilderDialog& dialog_;
  QComboBox* column_ = nullptr;
  QComboBox* operator_ = nullptr;
  FilterValueBox* value_ = nullptr;
};

// --- One group: its join, its conditions, its nested groups ---

class FilterBuilderDialog::GroupFrame : public QFrame {
 public:
  // `remove` is empty for the root group, which cannot be removed.
  GroupFrame(FilterBuilderDialog& dialog, const FilterGroup& group,
             std::function<void(GroupFrame*)> remove, QWidget* parent)
      : QFrame(parent), dialog_(dialog) {
    const bool root = !remove;
    setObjectName(root ? QStringLiteral("rootGroup") : QStringLiteral("group"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);

    auto* header = new QHBoxLayout();
    join_ = new QComboBox(this);
    join_->setObjectName(QStringLiteral("join"));
    join_->addItem(QStringLiteral("AND"), static_cast<int>(FilterJoin::And));
    join_->addItem(QStringLiteral("OR"), static_cast<int>(FilterJoin::Or));
    join_->setCurrentIndex(group.join == FilterJoin::Or ? 1 : 0);
    join_->setToolTip(QStringLiteral("How the conditions and groups below are joined"));
    header->addWidget(join_);
    header->addWidget(new QLabel(QStringLiteral("joins the conditions below"), this));
    header->addStretch();
    auto* addCondition = new QPushButton(QStringLiteral("Add condition"), this);
    addCondition->setObjectName(QStringLiteral("addCondition"));
    auto* addGroup = new QPushButton(QStringLiteral("Add group"), this);
    addGroup->setObjectName(QStringLiteral("addGroup"));
    header->addWidget(addCondition);
    header->addWidget(addGroup);
    QPushButton* removeGroup = nullptr;
    if (!root) {
      removeGroup = new QPushButton(QStringLiteral("Remove group"), this);
      removeGroup->setObjectName(QStringLiteral("removeGroup"));
      header->addWidget(removeGroup);
    }
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
      button->setAutoDefault(false);  // Enter in the tree is OK, not "add"
    }
    layout->addLayout(header);

    conditionHolder_ = new QWidget(this);
    conditionHolder_->setObjectName(QStringLiteral("conditions"));
    auto* conditionsLayout = new QVBoxLayout(conditionHolder_);
    conditionsLayout->setContentsMargins(Indent(*this), 0, 0, 0);
    layout->addWidget(conditionHolder_);

    groupHolder_ = new QWidget(this);
    groupHolder_->setObjectName(QStringLiteral("groups"));
    auto* groupsLayout = new QVBoxLayout(groupHolder_);
    groupsLayout->setContentsMargins(Indent(*this), 0, 0, 0);
    layout->addWidget(groupHolder_);

    for (const FilterItem& item : group.items) AddCondition(item);
    for (const FilterGroup& inner : group.groups) {
      if (!inner.Empty()) AddGroup(inner);
    }

    connect(join_, &QComboBox::currentIndexChanged, this, [this] { dialog_.Changed(); });
    connect(addCondition, &QPushButton::clicked, this, [this] {
      ConditionRow* row = AddCondition(NewItem());
      row->FirstFocus()->setFocus();
      dialog_.scroll_->ensureWidgetVisible(row);
      dialog_.Changed();
    });
    connect(addGroup, &QPushButton::clicked, this, [this] {
      FilterGroup fresh;
      fresh.items.push_back(NewItem());
      GroupFrame* group = AddGroup(fresh);
      group->join_->setFocus();
      dialog_.scroll_->ensureWidgetVisible(group);
      dialog_.Changed();
    });
    if (removeGroup != nullptr) {
      connect(removeGroup, &QPushButton::clicked, this,
              [this, remove = std::move(remove)] { remove(this); });
    }
  }

  // The group as the tree holds it, nested groups left empty dropped. With
  // `shown`, values that do not read stand as typed; without, such a value
  // raises ConvertError (see ConditionRow::Item).
  FilterGroup Build(bool shown) const {
    FilterGroup group;
    group.join = static_cast<FilterJoin>(join_->currentData().toInt());
    for (const ConditionRow* row : rows_) {
      group.items.push_back(row->Item(shown));
    }
    for (const GroupFrame* inner : groups_) {
      FilterGroup built = inner->Build(shown);
      if (!built.Empty()) group.groups.push_back(std::move(built));
    }
    return group;
  }

  void ClearErrorMarks() {
    for (ConditionRow* row : rows_) row->ClearErrorMark();
    for (GroupFrame* inner : groups_) inner->ClearErrorMarks();
  }

 private:
  // A new condition: on the view's focused column (else its first), equals.
  FilterItem NewItem() const {
    FilterItem item;
    const int focused = dialog_.view_.FocusedColumn();
    item.column = focused >= 0 ? focused : 0;
    return item;
  }

  ConditionRow* AddCondition(const FilterItem& item) {
    auto* row = new ConditionRow(
        dialog_, item, [this](ConditionRow* removed) { RemoveCondition(removed); },
        conditionHolder_);
    rows_.push_back(row);
    conditionHolder_->layout()->addWidget(row);
    row->show();
    return row;
  }

  GroupFrame* AddGroup(const FilterGroup& group) {
    auto* frame = new GroupFrame(
        dialog_, group, [this](GroupFrame* removed) { RemoveGroup(removed); }, groupHolder_);
    groups_.push_back(frame);
    groupHolder_->layout()->addWidget(frame);
    frame->show();
    return frame;
  }

  void RemoveCondition(ConditionRow* row) {
    rows_.erase(std::find(rows_.begin(), rows_.end(), row));
    conditionHolder_->layout()->removeWidget(row);
    Discard(row);
    dialog_.Changed();
  }

  void RemoveGroup(GroupFrame* group) {
    groups_.erase(std::find(groups_.begin(), groups_.end(), group));
    groupHolder_->layout()->removeWidget(group);
    Discard(group);
    dialog_.Changed();
  }

  FilterBuilderDialog& dialog_;
  QComboBox* join_ = nullptr;
  QWidget* conditionHolder_ = nullptr;
  QWidget* groupHolder_ = nullptr;
  // In the order shown; the widgets are children of the two holders.
  std::vector<ConditionRow*> rows_;
  std::vector<GroupFrame*> groups_;
};

// --- The dialog ---

FilterBuilderDialog::FilterBuilderDialog(const GridTableView& view, const FilterGroup& current,
                                         QWidget* parent)
    : QDialog(parent), view_(view), result_(current) {
  setWindowTitle(QString::fromUtf8(kCaption));
  auto* layout = new QVBoxLayout(this);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("filterTree"));
  scroll_->setWidgetResizable(true);
  auto* tree = new QWidget(scroll_);
  auto* treeLayout = new QVBoxLayout(tree);
  root_ = new GroupFrame(*this, current, {}, tree);
  treeLayout->addWidget(root_);
  treeLayout->addStretch();
  scroll_->setWidget(tree);
  layout->addWidget(scroll_, 1);

  auto* textLine = new QHBoxLayout();
  auto* textCaption = new QLabel(QStringLiteral("Filter:"), this);
  textCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  filterText_ = new QLabel(this);
  filterText_->setObjectName(QStringLiteral("filterText"));
  filterText_->setTextFormat(Qt::PlainText);
  filterText_->setWordWrap(true);
  filterText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  textLine->addWidget(textCaption);
  textLine->addWidget(filterText_, 1);
  layout->addLayout(textLine);

  errorLabel_ = new QLabel(this);
  errorLabel_->setObjectName(QStringLiteral("errorLabel"));
  errorLabel_->setTextFormat(Qt::PlainText);
  errorLabel_->setWordWrap(true);
  errorLabel_->hide();
  layout->addWidget(errorLabel_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // Room for the tree as it opens (at least for a few conditions with
  // their values), in any font, but never more than most of the screen:
  // beyond that the tree scrolls.
  tree->ensurePolished();
  const QFontMetrics metrics = fontMetrics();
  const QSize treeSize = tree->sizeHint();
  const QMargins margins = layout->contentsMargins();
  int width = std::max(metrics.averageCharWidth() * 100,
                       treeSize.width() + 2 * scroll_->frameWidth() +
                           scroll_->verticalScrollBar()->sizeHint().width() + margins.left() +
                           margins.right());
  // Below the tree: the filter text, the error line and the buttons.
  int height = std::max(metrics.height() * 16, treeSize.height() + metrics.height() * 7);
  if (const QScreen* shown = screen()) {
    width = std::min(width, shown->availableGeometry().width() * 9 / 10);
    height = std::min(height, shown->availableGeometry().height() * 8 / 10);
  }
  resize(width, height);
  Changed();
}

FilterBuilderDialog::FilterBuilderDialog(const GridTableView& view, QWidget* parent)
    : FilterBuilderDialog(view, view.Filter(), parent) {}

FilterBuilderDialog::~FilterBuilderDialog() = default;

QString FilterBuilderDialog::ShownFilterText() const { return filterText_->text(); }

void FilterBuilderDialog::Changed() {
  // Rows report changes while the tree is being built.
  if (root_ == nullptr || filterText_ == nullptr) return;
  filterText_->setText(QString::fromStdString(view_.FilterText(root_->Build(true))));
}

void FilterBuilderDialog::accept() {
  root_->ClearErrorMarks();
  FilterGroup built;
  try {
    built = root_->Build(false);
  } catch (const ConvertError& error) {
    errorLabel_->setText(QString::fromStdString(error.Message()));
    errorLabel_->show();
    if (QWidget* focused = focusWidget()) scroll_->ensureWidgetVisible(focused);
    return;
  }
  errorLabel_->clear();
  errorLabel_->hide();
  result_ = std::move(built);
  QDialog::accept();
}

}  // namespace rowdesk
