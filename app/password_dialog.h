// PasswordDialog: asks the user for the password of a database file, or of
// a database on a server. The typed text is masked, and it is taken out of
// the dialog's edit as soon as the dialog is answered.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "data/secret.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace rowdesk {

// What a password request names: a database file by its absolute path, or
// a database on a server as "user@host:port/dbname".
enum class PasswordFor { kFile, kServer };

// What `database`, as a password request gives it, names: a file when it is
// an absolute path, a database on a server otherwise.
PasswordFor PasswordForDatabase(const std::string& database);

class PasswordDialog : public QDialog {
  Q_OBJECT

 public:
  // A dialog captioned `title` for `database`: for a file, the path (its
  // name is shown, the whole path in the tooltip); for a server, the text
  // that names the database there, shown whole.
  PasswordDialog(const QString& title, const QString& database,
                 PasswordFor kind = PasswordFor::kFile, QWidget* parent = nullptr);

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
// window is built: the dialog for `database` (a file or a database on a
// server, see PasswordForDatabase), captioned with the application's title
// and owned by the active window, if any.
std::optional<Secret> AskPasswordInDialog(const std::string& database);

}  // namespace rowdesk
