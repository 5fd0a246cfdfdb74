/*
 * Offers the rows' context menu as an ordered list of entries: copy, find, the navigator's
 * commands, the filter builder and export to CSV, with other entries put in by name through
 * AddEntry. Each entry has a name, a text, an optional test of whether it can be used now, a
 * command and a separator flag. Open builds a fresh QMenu from the list each time, runs it
 * modally, and then runs the chosen entry's command. Everything acts through GridCommands. Dialogs
 * run through ModalBoxes.
 */
#include "grid/widgets/grid_context_menu.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QProgressDialog>
#include <algorithm>
#include <cmath>

#include "data/table.h"
#include "grid/csv_export.h"
#include "grid/grid_table_view.h"
#include "grid/navigator_action.h"
#include "grid/navigator_buttons.h"
#include "grid/widgets/grid_commands.h"
#include "grid/widgets/modal_boxes.h"

namespace rowdesk {

namespace {

// The navigator's commands as the menu names them, in the bar's order.
struct NavigatorEntry {
  NavigatorButtonKind kind;
  const char* name;
  const char* text;
  bool separatorBefore;
};

// Insert and Save Bookmark start new groups, so the menu shows a separator before each.
constexpr NavigatorEntry kNavigatorEntries[] = {
    {NavigatorButtonKind::nbFirst, "first", "&First", false},
    {NavigatorButtonKind::nbPrior, "prior", "&Prior", false},
    {NavigatorButtonKind::nbNext, "next", "&Next", false},
    {NavigatorButtonKind::nbLast, "last", "&Last", false},
    {NavigatorButtonKind::nbInsert, "insert", "&Insert", true},
    {NavigatorButtonKind::nbDelete, "delete", "&Delete", false},
    {NavigatorButtonKind::nbEdit, "edit", "&Edit", false},
    {NavigatorButtonKind::nbPost, "post", "P&ost", false},
    {NavigatorButtonKind::nbCancel, "cancel", "C&ancel", false},
    {NavigatorButtonKind::nbRefresh, "refresh", "&Refresh", false},
    {NavigatorButtonKind::nbSaveBookmark, "saveBookmark", "&Save Bookmark", true},
    {NavigatorButtonKind::nbGotoBookmark, "gotoBookmark", "&Goto Bookmark", false},
};

// The file name the dialog suggests: the table's name, else "export".
QString SuggestedFileName(const GridTableView& view) {
  // A data set that is not a Table gives no name, so the suggestion falls back to "export".
  const auto* table = dynamic_cast<const Table*>(view.DataController().GetDataSet());
  QString name = table != nullptr ? QString::fromStdString(table->TableName()) : QString();
  // A name for a file: no folder separators, no leading dot.
  name.replace(u'/', u'_');
  while (name.startsWith(u'.')) name.remove(0, 1);
  // Example: a table named "./a/b" becomes "._a_b", then "_a_b", so the dialog suggests
  // "_a_b.csv". A name made only of dots ends up empty and becomes "export.csv".
  if (name.isEmpty()) name = QStringLiteral("export");
  return name + QStringLiteral(".csv");
}

}  // namespace

// The order of the pushes is the order of the menu.
GridContextMenu::GridContextMenu(GridCommands& commands, QWidget& grid, ModalBoxes& boxes)
    : commands_(commands), widget_(grid), boxes_(boxes) {
  entries_.push_back(Entry{QStringLiteral("copy"), QStringLiteral("&Copy\tCtrl+C"),
                           [this] { return commands_.ShownView() != nullptr; },
                           [this] { commands_.CopyToClipboard(); }, false});
  entries_.push_back(Entry{QStringLiteral("find"), QStringLiteral("Find...\tCtrl+F"),
                           [this] { return commands_.ShownView() != nullptr; },
                           [this] { commands_.ShowFindBar(); }, false});
  const std::size_t firstNavigatorEntry = entries_.size();
  AddNavigatorEntries();
  // The navigator group is set off from copy and find here, because the first entry's own flag in
  // kNavigatorEntries is false.
  entries_[firstNavigatorEntry].separatorBefore = true;
  entries_.push_back(Entry{QStringLiteral("filterBuilder"), QStringLiteral("Fil&ter Builder..."),
                           [this] { return commands_.ShownView() != nullptr; },
                           [this] { commands_.ShowFilterBuilder(); }, true});
  entries_.push_back(Entry{QStringLiteral("exportCsv"), QStringLiteral("E&xport to CSV..."),
                           [this] { return CanExport(); }, [this] { ExportToCsv(); }, false});
}

GridContextMenu::~GridContextMenu() = default;

void GridContextMenu::AddNavigatorEntries() {
  for (const NavigatorEntry& entry : kNavigatorEntries) {
    const NavigatorButtonKind kind = entry.kind;
    entries_.push_back(Entry{QString::fromLatin1(entry.name), QString::fromLatin1(entry.text),
                             [this, kind] {
                               // An entry is usable only while a view is shown and its navigator
                               // would let that button be used. The grid widget being disabled
                               // goes into the facts it is judged by.
                               const GridTableView* view = commands_.ShownView();
                               return view != nullptr &&
                                      NavigatorButtonUsable(
                                          view->Navigator().buttons, kind,
                                          NavigatorFactsOf(view, widget_.isEnabled()));
                             },
                             [this, kind] {
                               RunNavigatorAction(kind, commands_);
                               // A command run from the menu can change what the bar's buttons
                               // allow, so they are brought up to date at once.
                               commands_.UpdateNavigatorButtons();
                             },
                             entry.separatorBefore});
  }
}

void GridContextMenu::AddEntry(Entry entry, const QString& before) {
  const auto at = std::find_if(entries_.begin(), entries_.end(),
                               [&before](const Entry& e) { return e.name == before; });
  // An empty `before` appends the entry. A name that matches no entry also appends it, since
  // find_if then returns end.
  entries_.insert(before.isEmpty() ? entries_.end() : at, std::move(entry));
}

void GridContextMenu::Open(const QPoint& globalPosition) {
  // While the menu is up, a second Open does nothing.
  if (menu_ != nullptr) return;
  QMenu menu(&widget_);
  menu.setObjectName(QStringLiteral("gridContextMenu"));
  std::vector<std::pair<QAction*, const Entry*>> actions;
  for (const Entry& entry : entries_) {
    if (entry.separatorBefore && !menu.isEmpty()) menu.addSeparator();
    QAction* action = menu.addAction(entry.text);
    action->setObjectName(entry.name);
    // An entry without a test is always enabled.
    action->setEnabled(!entry.enabled || entry.enabled());
    // These pointers into entries_ last only while the list is unchanged, which is why the command
    // is copied out before it runs.
    actions.emplace_back(action, &entry);
  }
  // OpenMenu returns the menu only during exec. The menu is a local that is gone once Open
  // returns.
  menu_ = &menu;
  QAction* chosen = menu.exec(globalPosition);
  menu_ = nullptr;
  // Escape or a click outside the menu gives null, and nothing runs.
  if (chosen == nullptr) return;
  // The entry's command, copied: it may change the entry list it runs from.
  std::function<void()> run;
  for (const auto& [action, entry] : actions) {
    if (action == chosen) run = entry->run;
  }
  if (run) run();
}

QMenu* GridContextMenu::OpenMenu() const { return menu_.data(); }

bool GridContextMenu::CanExport() const {
  const GridTableView* view = commands_.ShownView();
  if (view == nullptr) return false;
  const GridDataController& controller = view->DataController();
  // Export is refused while the data is inactive, still loading, or being arranged.
  return controller.Active() && !controller.GetLoadStatus().loading && !controller.Arranging();
}

void GridContextMenu::ExportToCsv() {
  GridTableView* view = commands_.ShownView();
  if (view == nullptr || !CanExport()) return;
  // What the file holds is what the table holds: a pending change is
  // posted first, as leaving the row would.
  view->DataController().EndEdit();

  QFileDialog dialog(&widget_, QString::fromUtf8(kExportCaption));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("CSV files (*.csv)"), QStringLiteral("All files (*)")});
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  dialog.selectFile(SuggestedFileName(*view));
  // Any result but Accepted cancels the export.
  if (boxes_.RunDialog(dialog) != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return;
  // The chosen path is normalized and converted to the local file-name encoding.
  const std::string path = QFile::encodeName(QDir::cleanPath(chosen.front())).toStdString();

  // The dialog ran its own event loop: the view may have gone meanwhile.
  view = commands_.ShownView();
  if (view == nullptr || !CanExport()) return;
  // The fraction, from 0 to 1, is scaled to 1000 steps. For example, 0.4567 gives lround(456.7) =
  // 457.
  constexpr int kSteps = 1000;
  QProgressDialog progress(QString::fromUtf8(kExportingText), QStringLiteral("Cancel"), 0, kSteps,
                           &widget_);
  progress.setWindowTitle(QString::fromUtf8(kExportCaption));
  progress.setObjectName(QStringLiteral("exportProgress"));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setAutoClose(false);
  // Reaching 1000 neither hides nor resets the dialog. It goes away when it is destroyed at the
  // end of this function.
  progress.setAutoReset(false);
  // A short export finishes before progressPause_ has passed, so no dialog ever shows.
  progress.setMinimumDuration(progressPause_);
  // Held until the function returns, so it covers the whole export.
  const ModalBoxes::OpenScope open = boxes_.Opened();
  ExportViewToCsv(*view, path, [&progress](double fraction) {
    // Setting the value lets the dialog show itself once the pause is over
    // and runs its events (the Cancel button among them).
    progress.setValue(static_cast<int>(std::lround(fraction * kSteps)));
    // Tells the export to go on until Cancel has been pressed.
    return !progress.wasCanceled();
  });
}

}  // namespace rowdesk
