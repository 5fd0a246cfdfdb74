#include "grid/widgets/filter_popup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "grid/grid_table_view.h"

namespace rowdesk {

namespace {

constexpr int kEntryKindRole = Qt::UserRole + 1;
constexpr int kSeparatorKind = 1;
constexpr int kMaxRowsShown = 16;

// Draws separator rows as a thin line; every other row as usual.
class SeparatorDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (index.data(kEntryKindRole).toInt() != kSeparatorKind) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    const int y = option.rect.center().y();
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.left() + 2, y, option.rect.right() - 2, y);
    painter->restore();
  }
};

// The values that the column's filter keeps through a value list (or a
// single "equals" condition), found anywhere in the filter; empty when the
// column's filter is of another form.
std::vector<Value> KeptValues(const FilterGroup& filter, int column) {
  for (const FilterItem& item : filter.items) {
    if (item.column != column) continue;
    if (item.op == FilterOperator::InList) return item.values;
    if (item.op == FilterOperator::Equal) return {item.value};
  }
  for (const FilterGroup& group : filter.groups) {
    std::vector<Value> kept = KeptValues(group, column);
    if (!kept.empty()) return kept;
  }
  return {};
}

// A list that tells whether a check box change comes from a mouse release
// (a click on the box, after which the list reports the click too).
class ValueList : public QListWidget {
 public:
  using QListWidget::QListWidget;
  bool Releasing() const { return releasing_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    releasing_ = true;
    QListWidget::mouseReleaseEvent(event);
    releasing_ = false;
  }

 private:
  bool releasing_ = false;
};

}  // namespace

FilterPopup::FilterPopup(const GridTableView& view, int column, QWidget* parent)
    : QFrame(parent, Qt::Popup), column_(column) {
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setObjectName(QStringLiteral("filterPopup"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  list_ = new ValueList(this);
  list_->setObjectName(QStringLiteral("filterValues"));
  list_->setItemDelegate(new SeparatorDelegate(list_));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformItemSizes(false);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->installEventFilter(this);
  layout->addWidget(list_);

  filling_ = true;
  addEntry(QString::fromUtf8(kAllText), EntryKind::All, 0);
  addEntry(QString::fromUtf8(kCustomText), EntryKind::Custom, 0);
  if (view.ColumnHasBlanks(column)) {
    addEntry(QString::fromUtf8(kBlanksText), EntryKind::Blanks, 0);
    addEntry(QString::fromUtf8(kNonBlanksText), EntryKind::NonBlanks, 0);
  }
  recent_ = view.RecentColumnFilters(column);
  if (!recent_.empty()) {
    addSeparator();
    for (std::size_t i = 0; i < recent_.size(); ++i) {
      addEntry(QString::fromStdString(view.FilterText(recent_[i])), EntryKind::Recent,
               static_cast<int>(i));
    }
  }
  const auto entries = view.ColumnFilterValues(column);
  const std::vector<Value> kept = KeptValues(view.ColumnFilter(column), column);
  bool separated = false;
  values_.reserve(entries.size());
  for (const auto& entry : entries) {
    if (IsNull(entry.value)) continue;  // blanks have their own entries
    if (!separated) {
      addSeparator();
      separated = true;
    }
    values_.push_back(entry.value);
    addEntry(entry.text, EntryKind::Value, static_cast<int>(values_.size() - 1));
    QListWidgetItem* item = list_->item(list_->count() - 1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const bool checked = std::find(kept.begin(), kept.end(), entry.value) != kept.end();
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
  list_->setCurrentRow(0);

  connect(list_, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { checkChanged(item); });
  connect(list_, &QListWidget::itemPressed, this,
          [this](QListWidgetItem*) { toggledByClick_ = false; });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (toggledByClick_) {
      toggledByClick_ = false;
      return;
    }
    choose(item);
  });
}

FilterPopup::~FilterPopup() = default;

void FilterPopup::addEntry(const QString& text, EntryKind kind, int index) {
  auto* item = new QListWidgetItem(text, list_);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  entries_.push_back({kind, index});
}

void FilterPopup::addSeparator() {
  auto* item = new QListWidgetItem(list_);
  item->setFlags(Qt::NoItemFlags);
  item->setData(kEntryKindRole, kSeparatorKind);
  item->setSizeHint(QSize(1, 7));
  entries_.push_back({EntryKind::Separator, 0});
}

const FilterPopup::Entry* FilterPopup::entryOf(const QListWidgetItem* item) const {
  const int row = item != nullptr ? list_->row(item) : -1;
  if (row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<std::size_t>(row)];
}

int FilterPopup::RowOfText(const QString& text) const {
  for (int row = 0; row < list_->count(); ++row) {
    if (entries_[static_cast<std::size_t>(row)].kind != EntryKind::Separator &&
        list_->item(row)->text() == text) {
      return row;
    }
  }
  return -1;
}

std::vector<Value> FilterPopup::CheckedValues() const {
  std::vector<Value> checked;
  for (int row = 0; row < list_->count(); ++row) {
    const Entry& entry = entries_[static_cast<std::size_t>(row)];
    if (entry.kind == EntryKind::Value && list_->item(row)->checkState() == Qt::Checked) {
      checked.push_back(values_[static_cast<std::size_t>(entry.index)]);
    }
  }
  return checked;
}

void FilterPopup::Popup(const QPoint& globalTopLeft, int minWidth) {
  const QFontMetrics metrics(list_->font());
  int textWidth = 0;
  for (int row = 0; row < list_->count() && row < 200; ++row) {
    textWidth = std::max(textWidth, metrics.horizontalAdvance(list_->item(row)->text()));
  }
  const int rowHeight = std::max(list_->sizeHintForRow(0), metrics.height() + 2);
  int height = 4;
  for (int row = 0; row < list_->count() && row < kMaxRowsShown; ++row) {
    const QSize hint = list_->item(row)->sizeHint();
    height += hint.isValid() ? hint.height() : rowHeight;
  }
  const int scrollBar =
      list_->count() > kMaxRowsShown ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  // Room for the check box and the margins beside the text.
  const int width = std::max(minWidth, textWidth + 3 * metrics.height() + scrollBar + 8);
  QRect geometry(globalTopLeft, QSize(std::min(width, 420), height));
  if (const QScreen* screen = QGuiApplication::screenAt(globalTopLeft)) {
    const QRect room = screen->availableGeometry();
    if (geometry.bottom() > room.bottom()) geometry.moveBottom(room.bottom());
    if (geometry.right() > room.right()) geometry.moveRight(room.right());
    if (geometry.top() < room.top()) geometry.moveTop(room.top());
    if (geometry.left() < room.left()) geometry.moveLeft(room.left());
  }
  setGeometry(geometry);
  show();
  list_->setFocus(Qt::PopupFocusReason);
}

void FilterPopup::choose(QListWidgetItem* item) {
  const Entry* entry = entryOf(item);
  if (entry == nullptr || entry->kind == EntryKind::Separator) return;
  Choice choice;
  switch (entry->kind) {
    case EntryKind::All:
      choice.kind = Choice::Kind::All;
      break;
    case EntryKind::Custom:
      choice.kind = Choice::Kind::Custom;
      break;
    case EntryKind::Blanks:
      choice.kind = Choice::Kind::Blanks;
      break;
    case EntryKind::NonBlanks:
      choice.kind = Choice::Kind::NonBlanks;
      break;
    case EntryKind::Recent:
      choice.kind = Choice::Kind::Recent;
      choice.recent = recent_[static_cast<std::size_t>(entry->index)];
      break;
    case EntryKind::Value:
      // A value chosen by its text stands alone.
      choice.kind = Choice::Kind::Values;
      choice.values = {values_[static_cast<std::size_t>(entry->index)]};
      break;
    case EntryKind::Separator:
      return;
  }
  // The report may open a dialog or change the view: the drop-down is hidden
  // first, and closed (deleted later) only once the report is done, since a
  // dialog's event loop may run deferred deletions while this call is on the
  // stack.
  const QPointer<FilterPopup> self(this);
  hide();
  if (chosen) chosen(choice);
  if (self != nullptr) close();
}

void FilterPopup::checkChanged(QListWidgetItem* item) {
  if (filling_) return;
  const Entry* entry = entryOf(item);
  if (entry == nullptr || entry->kind != EntryKind::Value) return;
  // A click on the box is reported as a click afterwards; Space is not.
  toggledByClick_ = static_cast<const ValueList*>(list_)->Releasing();
  Choice choice;
  choice.kind = Choice::Kind::Values;
  choice.values = CheckedValues();
  if (chosen) chosen(choice);
}

bool FilterPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      choose(list_->currentItem());
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      close();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void FilterPopup::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace rowdesk
