#include "grid/widgets/filter_popup.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "grid/grid_table_view.h"

namespace rowdesk {

namespace {

constexpr int kEntryKindRole = Qt::UserRole + 1;
constexpr int kSeparatorKind = 1;
constexpr int kMaxRowsShown = 16;

}  // namespace

// Draws separator rows as a line across the middle; every other row as
// usual. Every row is as tall as a row with a check box and, once the
// drop-down has measured its rows, as tall as the tallest of them: the list
// takes the size of all rows from one, which must hold any other.
class FilterPopup::EntryDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Gives every row `height` pixels from now on and lays the list out again.
  void SetRowHeight(int height) {
    rowHeight_ = height;
    emit sizeHintChanged(QModelIndex());
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem checkable = option;
    initStyleOption(&checkable, index);
    checkable.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* widget = option.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QSize withBox =
        style->sizeFromContents(QStyle::CT_ItemViewItem, &checkable, QSize(), widget);
    const QSize plain = QStyledItemDelegate::sizeHint(option, index);
    const int height = rowHeight_ > 0 ? rowHeight_ : std::max(plain.height(), withBox.height());
    return QSize(std::max(plain.width(), withBox.width()), height);
  }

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

 private:
  int rowHeight_ = 0;  // 0: each row's own
};

namespace {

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
class ValueList : public QListView {
 public:
  using QListView::QListView;
  bool Releasing() const { return releasing_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    releasing_ = true;
    QListView::mouseReleaseEvent(event);
    releasing_ = false;
  }

 private:
  bool releasing_ = false;
};

}  // namespace

// The drop-down's entries as list rows: their text, a check state for the
// values, and the separator mark for the delegate. The entries are read in
// place; a check box changed through the view is kept in the entry and
// reported to the drop-down.
class FilterPopup::EntryModel final : public QAbstractListModel {
 public:
  explicit EntryModel(FilterPopup& popup) : QAbstractListModel(&popup), popup_(popup) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(popup_.entries_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const Entry* entry = popup_.entryOf(index);
    if (entry == nullptr) return {};
    switch (role) {
      case Qt::DisplayRole:
        return popup_.textOf(*entry);
      case Qt::CheckStateRole:
        if (entry->kind != EntryKind::Value) return {};
        return entry->checked ? Qt::Checked : Qt::Unchecked;
      case kEntryKindRole:
        if (entry->kind == EntryKind::Separator) return kSeparatorKind;
        return {};
      default:
        return {};
    }
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    const Entry* entry = popup_.entryOf(index);
    if (entry == nullptr || entry->kind == EntryKind::Separator) return Qt::NoItemFlags;
    const Qt::ItemFlags chosen = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return entry->kind == EntryKind::Value ? chosen | Qt::ItemIsUserCheckable : chosen;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    const Entry* entry = popup_.entryOf(index);
    if (role != Qt::CheckStateRole || entry == nullptr || entry->kind != EntryKind::Value) {
      return false;
    }
    const bool checked = value.toInt() == Qt::Checked;
    if (checked == entry->checked) return true;
    popup_.entries_[static_cast<std::size_t>(index.row())].checked = checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    popup_.checkChanged();
    return true;
  }

 private:
  FilterPopup& popup_;
};

FilterPopup::FilterPopup(const GridTableView& view, int column, QWidget* parent)
    : QFrame(parent, Qt::Popup), column_(column) {
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setObjectName(QStringLiteral("filterPopup"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  list_ = new ValueList(this);
  list_->setObjectName(QStringLiteral("filterValues"));
  delegate_ = new EntryDelegate(list_);
  list_->setItemDelegate(delegate_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setUniformItemSizes(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->installEventFilter(this);
  layout->addWidget(list_);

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
  // The values (blanks have entries of their own), their texts made when
  // shown.
  valueList_ = view.ColumnFilterValueList(column);
  const std::vector<Value> kept = KeptValues(view.ColumnFilter(column), column);
  const auto valueCount = static_cast<int>(valueList_.records.size());
  entries_.reserve(entries_.size() + valueList_.records.size() + 1);
  if (valueCount > 0) addSeparator();
  for (int value = 0; value < valueCount; ++value) {
    const bool checked =
        !kept.empty() && std::find(kept.begin(), kept.end(), valueOf(value)) != kept.end();
    entries_.push_back({EntryKind::Value, value, QString(), checked, false});
  }

  // The entries are complete: the model reads them from here on.
  model_ = new EntryModel(*this);
  list_->setModel(model_);
  list_->setCurrentIndex(model_->index(0));

  connect(list_, &QAbstractItemView::pressed, this,
          [this](const QModelIndex&) { toggledByClick_ = false; });
  connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (toggledByClick_) {
      toggledByClick_ = false;
      return;
    }
    choose(index);
  });
}

FilterPopup::~FilterPopup() {
  // The list and its model read the entries: both go while the entries are
  // still there, not with the frame's children after the members.
  delete list_;
  delete model_;
}

void FilterPopup::addEntry(QString text, EntryKind kind, int index, bool checked) {
  entries_.push_back({kind, index, std::move(text), checked});
}

const QString& FilterPopup::textOf(const Entry& entry) const {
  if (!entry.textMade) {
    entry.text = valueList_.text(valueList_.records[static_cast<std::size_t>(entry.index)]);
    entry.textMade = true;
  }
  return entry.text;
}

Value FilterPopup::valueOf(int index) const {
  const std::uint32_t record = valueList_.records[static_cast<std::size_t>(index)];
  // Rows read again since (a refresh) may be fewer.
  if (valueList_.values == nullptr || record >= valueList_.values->Size()) return Value{};
  return valueList_.values->Get(record);
}

void FilterPopup::addSeparator() {
  entries_.push_back({EntryKind::Separator, 0, QString(), false});
}

const FilterPopup::Entry* FilterPopup::entryOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model_) return nullptr;
  const int row = index.row();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<std::size_t>(row)];
}

int FilterPopup::RowOfText(const QString& text) const {
  for (std::size_t row = 0; row < entries_.size(); ++row) {
    if (entries_[row].kind != EntryKind::Separator && textOf(entries_[row]) == text) {
      return static_cast<int>(row);
    }
  }
  return -1;
}

std::vector<Value> FilterPopup::CheckedValues() const {
  std::vector<Value> checked;
  for (const Entry& entry : entries_) {
    if (entry.kind == EntryKind::Value && entry.checked) {
      checked.push_back(valueOf(entry.index));
    }
  }
  return checked;
}

void FilterPopup::Popup(const QPoint& globalTopLeft, int minWidth) {
  // Measured with the font and style the list is shown with.
  ensurePolished();
  const QFontMetrics metrics(list_->font());
  const int count = static_cast<int>(entries_.size());
  int textWidth = 0;
  for (int row = 0; row < count && row < 200; ++row) {
    textWidth = std::max(textWidth,
                         metrics.horizontalAdvance(textOf(entries_[static_cast<std::size_t>(row)])));
  }
  // One height for all rows: that of the tallest among the first rows and
  // the last (the values are alike; measuring them all would cost what the
  // list saves). The height shows up to kMaxRowsShown rows whole, inside the
  // list's frame, the margins and the box.
  int rowHeight = count > 0 ? list_->sizeHintForRow(count - 1) : 0;
  for (int row = 0; row < count && row < 200; ++row) {
    rowHeight = std::max(rowHeight, list_->sizeHintForRow(row));
  }
  delegate_->SetRowHeight(rowHeight);
  const QMargins margins = layout()->contentsMargins();
  const int height = std::min(count, kMaxRowsShown) * rowHeight + 2 * list_->frameWidth() +
                     2 * frameWidth() + margins.top() + margins.bottom();
  const int scrollBar =
      count > kMaxRowsShown ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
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

void FilterPopup::choose(const QModelIndex& index) {
  const Entry* entry = entryOf(index);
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
      choice.values = {valueOf(entry->index)};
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

void FilterPopup::checkChanged() {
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
      choose(list_->currentIndex());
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
