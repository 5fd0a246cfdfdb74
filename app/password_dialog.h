// PasswordDialog: asks the user for the password of a database file. The
// typed text is masked, and it is taken out of the dialog's edit as soon as
// the dialog is answered.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "data/secret.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace rowdesk {

class PasswordDialog : public QDialog {
  Q_OBJECT

 public:
  // A dialog for the file at `file` (its name is shown), captioned `title`.
  PasswordDialog(const QString& title, const QString& file, QWidget* parent = nullptr);

  // Shows the dialog, modal to the whole program, and waits for the answer:
  // the typed password when the user chose OK, nullopt after Cancel (or
  // Escape, or closing the dialog). The edit is emptied either way.
  std::optional<Secret> Ask();

  // The parts of the dialog, for tests.
  QLabel* Prompt() const { return prompt_; }
  QLineEdit* Edit() const { return edit_; }
  QDialogButtonBox* Buttons() const { return buttons_; }

 private:
  // Moves the typed text out of the edit into a secret and wipes the copies
  // that pass through here.
  Secret TakeText();

  QLabel* prompt_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

// The application's answer to a connection's password request while the main
// window is built: the dialog, captioned with the application's title and
// owned by the active window, if any.
std::optional<Secret> AskPasswordInDialog(const std::string& file);

}  // namespace rowdesk
