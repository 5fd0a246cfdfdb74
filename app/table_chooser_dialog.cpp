/*
 * Builds a modal list of a database's tables and views with a find box above it, and picks a table
 * without asking when the default name or a single table settles it. Each list entry carries its
 * bare shown name for matching and its place in the listing, so Choose returns the listing's own
 * name and not the shown text. Typing reruns ShowMatches, which hides entries that do not match
 * and reselects. Arrow and page keys in the find box are caught by eventFilter and moved through
 * the shown entries, and the OK button follows whether anything is selected.
 */
#include "app/table_chooser_dialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/shown_text.h"
#include "data/names.h"

namespace rowdesk {

namespace {

// The name a list entry shows, without its view mark, for finding.
constexpr int kNameRole = Qt::UserRole;
// The place in the listing of the table a list entry opens.
constexpr int kIndexRole = Qt::UserRole + 1;

}  // namespace

TableChooserDialog::TableChooserDialog(const QString& title, const QString& prompt,
                                       const std::vector<TableListing>& tables, QWidget* parent)
    : QDialog(parent), tables_(tables) {
  setWindowTitle(title);
  setWindowModality(Qt::ApplicationModal);

  prompt_ = new QLabel(this);
  prompt_->setTextFormat(Qt::PlainText);
  prompt_->setWordWrap(true);
  prompt_->setText(prompt);

  find_ = new QLineEdit(this);
  find_->setPlaceholderText(tr("Type to find"));
  find_->setClearButtonEnabled(true);
  // The filter lets Up, Down, PageUp and PageDown move the list's selection while the focus stays
  // in the find box.
  find_->installEventFilter(this);

  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A name is shown with every byte visible, its own writing direction kept
  // to itself; the entry opens the name's very bytes.
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    const TableListing& table = tables_[i];
    const QString name = ShownBytes(table.name);
    auto* item = new QListWidgetItem(
        table.view ? tr("%1 (view)").arg(IsolatedName(name)) : IsolatedName(name), list_);
    item->setData(kNameRole, name);
    // Choose reads this index back to return the listing's own name rather than the text the entry
    // shows.
    item->setData(kIndexRole, static_cast<qulonglong>(i));
  }

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->button(QDialogButtonBox::Ok)->setText(tr("Open"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt_);
  layout->addWidget(find_);
  layout->addWidget(list_, 1);
  layout->addWidget(buttons_);

  connect(find_, &QLineEdit::textChanged, this, [this] { ShowMatches(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
  connect(list_, &QListWidget::itemActivated, this, [this] { accept(); });
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // Run once before the dialog opens so the first entry is selected and OK is enabled whenever the
  // list is not empty.
  ShowMatches();
  find_->setFocus();
  resize(sizeHint().expandedTo(QSize(360, 320)));
}

std::optional<std::string> TableChooserDialog::Choose() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  // Nothing selected, which happens when every entry is hidden, or an index out of range, yields
  // nullopt as Cancel would.
  if (selected.isEmpty()) return std::nullopt;
  const auto index = static_cast<std::size_t>(selected.front()->data(kIndexRole).toULongLong());
  if (index >= tables_.size()) return std::nullopt;
  return tables_[index].name;
}

bool TableChooserDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == find_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Down:
        MoveSelection(1);
        // Consumed here so the key does not also move the find box's cursor.
        return true;
      case Qt::Key_Up:
        MoveSelection(-1);
        return true;
      case Qt::Key_PageDown:
        MoveSelection(10);
        return true;
      case Qt::Key_PageUp:
        MoveSelection(-10);
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TableChooserDialog::ShowMatches() {
  // Leading and trailing spaces are ignored; an empty text shows every name and selects the first,
  // since contains and startsWith both accept an empty string.
  const QString typed = find_->text().trimmed();
  QListWidgetItem* first = nullptr;
  QListWidgetItem* firstStarting = nullptr;
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    const QString name = item->data(kNameRole).toString();
    const bool shown = name.contains(typed, Qt::CaseInsensitive);
    item->setHidden(!shown);
    if (shown && first == nullptr) first = item;
    if (shown && firstStarting == nullptr && name.startsWith(typed, Qt::CaseInsensitive)) {
      firstStarting = item;
    }
  }
  // A name starting with the typed text wins over one that merely holds it: typing "ab" over the
  // names "cab" and "abc" selects "abc".
  if (firstStarting != nullptr) first = firstStarting;
  list_->clearSelection();
  if (first != nullptr) {
    list_->setCurrentItem(first);
    first->setSelected(true);
    list_->scrollToItem(first);
  }
  UpdateOk();
}

void TableChooserDialog::MoveSelection(int step) {
  std::vector<int> shown;
  int at = -1;
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->isHidden()) continue;
    if (list_->item(i)->isSelected()) at = static_cast<int>(shown.size());
    shown.push_back(i);
  }
  if (shown.empty()) return;
  const int last = static_cast<int>(shown.size()) - 1;
  // With no shown entry selected the first is taken; otherwise the step is clamped, so PageDown
  // from the third of five shown entries (at 2, last 4) lands on the last.
  const int target = at < 0 ? 0 : std::clamp(at + step, 0, last);
  QListWidgetItem* item = list_->item(shown[static_cast<std::size_t>(target)]);
  list_->clearSelection();
  list_->setCurrentItem(item);
  item->setSelected(true);
  list_->scrollToItem(item);
}

void TableChooserDialog::UpdateOk() {
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(!list_->selectedItems().isEmpty());
}

std::optional<std::string> TableToOpenUnasked(const std::vector<TableListing>& tables,
                                              const std::string& defaultTable) {
  for (const TableListing& table : tables) {
    if (SameNameIgnoringCase(table.name, defaultTable)) return table.name;
  }
  if (tables.size() == 1) return tables.front().name;
  return std::nullopt;
}

}  // namespace rowdesk
