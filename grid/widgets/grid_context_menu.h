// GridContextMenu: the grid's context menu, opened by a right click on the
// rows area, or by the Menu key or Shift+F10 while the grid has the input
// focus (an open cell editor keeps its keys). Its entries are "Copy" (the
// selected rows or the focused cell, as Ctrl+C copies them), "Find..." (the
// find bar, as Ctrl+F opens it), the navigator's
// record commands (First .. Goto Bookmark, enabled by the navigator's own
// rules and each button's Enabled setting, whether or not the bar shows;
// Delete asks as the navigator's Delete asks), "Filter Builder..." and
// "Export to CSV...". The entries are a list that other commands join with
// AddEntry. The chosen entry runs after the menu has closed, from the event
// that opened it, so its errors reach the application's error report as any
// other command's do.
//
// "Export to CSV..." settles a pending change, asks for a file name in a
// file dialog run through the grid's dialog runner (Grid::SetDialogRunner:
// tests answer it without a window), then writes the shown view's rows
// (ExportViewToCsv, grid/csv_export.h). An export that runs longer than the
// progress pause shows a progress dialog whose Cancel stops it, no file
// being written then; a file that cannot be written raises WriteError. The
// entry is disabled while the table is still being read or its rows are
// arranged in the background.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QMenu;
class QPoint;
class QWidget;

namespace rowdesk {

class GridCommands;
class ModalBoxes;

class GridContextMenu {
 public:
  static constexpr const char* kExportCaption = "Export to CSV";
  static constexpr const char* kExportingText = "Exporting rows...";
  // How long an export runs before its progress dialog shows, by default (ms).
  static constexpr int kDefaultProgressPause = 700;

  struct Entry {
    // The action's object name ("first", "exportCsv"): how tests and later
    // commands find it.
    QString name;
    // The text, with "&" before its access key.
    QString text;
    // Whether the entry can be chosen now; empty: always.
    std::function<bool()> enabled;
    // Runs the command; errors propagate.
    std::function<void()> run;
    // A separator line goes before the entry.
    bool separatorBefore = false;
  };

  // `grid`: the grid widget, over which the menu and the dialogs open;
  // `boxes`: runs the dialogs.
  GridContextMenu(GridCommands& commands, QWidget& grid, ModalBoxes& boxes);
  ~GridContextMenu();
  GridContextMenu(const GridContextMenu&) = delete;
  GridContextMenu& operator=(const GridContextMenu&) = delete;

  // The entries in menu order.
  const std::vector<Entry>& Entries() const { return entries_; }
  // Adds an entry before the one named `before`, or last when there is none.
  void AddEntry(Entry entry, const QString& before = {});

  // Opens the menu at a global position, each entry enabled as it can be
  // used now, and runs the chosen entry once the menu has closed. Errors of
  // the entry propagate.
  void Open(const QPoint& globalPosition);
  // The menu while it is open, else null.
  QMenu* OpenMenu() const;

  // "Export to CSV..." (see above). Errors propagate.
  void ExportToCsv();
  // Whether the export can run now: a view with an open table read to its
  // end and not being arranged.
  bool CanExport() const;
  void SetProgressPause(int ms) { progressPause_ = ms; }
  int ProgressPause() const { return progressPause_; }

 private:
  void AddNavigatorEntries();

  GridCommands& commands_;
  QWidget& widget_;
  ModalBoxes& boxes_;
  std::vector<Entry> entries_;
  QPointer<QMenu> menu_;
  int progressPause_ = kDefaultProgressPause;
};

}  // namespace rowdesk
