// TableChooserDialog: asks which table or view of a database to open, when
// the database was given without one and has no table of the default name.
// Typing in its find box narrows the list to the names that hold the typed
// text (in any case) and selects the first that starts with it, else the
// first shown; Up and Down move through what
// is shown; Enter or a double click opens the selected name.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "data/provider.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace rowdesk {

class TableChooserDialog : public QDialog {
  Q_OBJECT

 public:
  // A dialog listing `tables` under `prompt`, captioned `title`.
  TableChooserDialog(const QString& title, const QString& prompt,
                     const std::vector<TableListing>& tables, QWidget* parent = nullptr);

  // Shows the dialog, modal to the whole program, and waits for the answer:
  // the chosen name after OK (the bytes the listing gave, whether or not
  // they are valid UTF-8), nullopt after Cancel (or Escape, or closing).
  std::optional<std::string> Choose();

  // The parts of the dialog, for tests.
  QLabel* Prompt() const { return prompt_; }
  QLineEdit* FindBox() const { return find_; }
  QListWidget* List() const { return list_; }
  QDialogButtonBox* Buttons() const { return buttons_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the names that hold the find box's text and selects the first.
  void ShowMatches();
  // Selects the shown name `step` places from the selected one.
  void MoveSelection(int step);
  void UpdateOk();

  QLabel* prompt_ = nullptr;
  QLineEdit* find_ = nullptr;
  QListWidget* list_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  std::vector<TableListing> tables_;
};

// What to open of a database given without a table: the table of the
// default name when the database has one (its own spelling, found in any
// case), else its only table or view, else nullopt (the user is to choose,
// or, without any table, the default name is opened and reported missing).
std::optional<std::string> TableToOpenUnasked(const std::vector<TableListing>& tables,
                                              const std::string& defaultTable);

}  // namespace rowdesk
