#include "app/password_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/application.h"

namespace rowdesk {

PasswordFor PasswordForDatabase(const std::string& database) {
  return !database.empty() && database.front() == '/' ? PasswordFor::kFile : PasswordFor::kServer;
}

PasswordDialog::PasswordDialog(const QString& title, const QString& database, PasswordFor kind,
                               QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  setWindowModality(Qt::ApplicationModal);
  const QString text =
      kind == PasswordFor::kFile
          ? QStringLiteral("The database file \"%1\" is protected by a password.\nPassword:")
                .arg(QFileInfo(database).fileName())
          : QStringLiteral("The database server asks for the password of\n%1\nPassword:")
                .arg(database);
  prompt_ = new QLabel(text, this);
  prompt_->setTextFormat(Qt::PlainText);
  prompt_->setToolTip(database);
  edit_ = new QLineEdit(this);
  edit_->setEchoMode(QLineEdit::Password);
  // Nothing typed here may be offered back: no completion, no drag.
  edit_->setDragEnabled(false);
  edit_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  prompt_->setBuddy(edit_);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt_);
  layout->addWidget(edit_);
  layout->addWidget(buttons_);
  edit_->setFocus(Qt::OtherFocusReason);
}

Secret PasswordDialog::TakeText() {
  QString text = edit_->text();
  // Once the edit lets go of it, `text` holds the only reference to the
  // characters, and filling it overwrites them in place.
  edit_->clear();
  QByteArray utf8 = text.toUtf8();
  text.fill(QChar(u'\0'));
  Secret secret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  utf8.fill('\0');
  return secret;
}

std::optional<Secret> PasswordDialog::Ask() {
  const int answer = exec();
  Secret typed = TakeText();
  if (answer != QDialog::Accepted) return std::nullopt;
  return typed;
}

std::optional<Secret> AskPasswordInDialog(const std::string& database) {
  const Application* app = Application::Instance();
  const QString title = app != nullptr ? app->Title() : QApplication::applicationName();
  PasswordDialog dialog(title, QString::fromStdString(database), PasswordForDatabase(database),
                        QApplication::activeWindow());
  return dialog.Ask();
}

}  // namespace rowdesk
