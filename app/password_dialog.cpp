/*
 * Asks for a database password in a modal dialog and returns it as a Secret. PasswordForDatabase
 * picks the wording from the request's text, and the constructor builds a plain-text label, a
 * masked edit and OK/Cancel buttons. Ask runs the dialog and then calls TakeText whatever the
 * answer; TakeText empties the edit and encodes its characters as UTF-8 straight into the Secret
 * before zeroing the QString it read. AskPasswordInDialog ties these together for a connection's
 * request, using the application's title as the caption.
 */
#include "app/password_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>

#include "app/application.h"
#include "app/shown_text.h"

namespace rowdesk {

PasswordFor PasswordForDatabase(const std::string& database) {
  // Only a leading '/' means a file; an empty string and "user@host:5432/db" both give kServer.
  return !database.empty() && database.front() == '/' ? PasswordFor::kFile : PasswordFor::kServer;
}

PasswordDialog::PasswordDialog(const QString& title, const QString& database, PasswordFor kind,
                               QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  setWindowModality(Qt::ApplicationModal);
  // A file is named by its last component only ("/home/x/notes.db" shows "notes.db"), a server
  // request in full; IsolatedName keeps either from reordering the sentence around it.
  const QString text =
      kind == PasswordFor::kFile
          ? QStringLiteral("The database file \"%1\" is protected by a password.\nPassword:")
                .arg(IsolatedName(QFileInfo(database).fileName()))
          : QStringLiteral("The database server asks for the password of\n%1\nPassword:")
                .arg(IsolatedName(database));
  prompt_ = new QLabel(text, this);
  // Plain text, so markup characters in a name are shown as typed instead of being read as rich
  // text.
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
  // Focus starts in the edit, so typing goes straight into the password.
  edit_->setFocus(Qt::OtherFocusReason);
}

namespace {

// `text` as UTF-8, written straight into a secret (no QByteArray on the
// way); a lone surrogate becomes U+FFFD, as QString::toUtf8 makes it.
Secret Utf8Secret(const QString& text) {
  Secret secret;
  // Encodes one code point in 1 to 4 bytes chosen by its range; U+00E9 gives 0xC3 0xA9 (0xC0|3,
  // 0x80|0x29).
  const auto append = [&secret](char32_t code) {
    if (code < 0x80) {
      secret.Append(static_cast<char>(code));
    } else if (code < 0x800) {
      secret.Append(static_cast<char>(0xC0 | (code >> 6)));
      secret.Append(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      secret.Append(static_cast<char>(0xE0 | (code >> 12)));
      secret.Append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      secret.Append(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      secret.Append(static_cast<char>(0xF0 | (code >> 18)));
      secret.Append(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      secret.Append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      secret.Append(static_cast<char>(0x80 | (code & 0x3F)));
    }
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // Only a high surrogate followed by a low one forms a pair; D83D DE00 gives U+1F600, and i
    // then skips past both units.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      append(QChar::surrogateToUcs4(c, text[i + 1]));
      ++i;
    } else {
      // A lone or reversed surrogate becomes U+FFFD, encoded as EF BF BD.
      append(c.isSurrogate() ? char32_t{0xFFFD} : char32_t{c.unicode()});
    }
  }
  return secret;
}

}  // namespace

Secret PasswordDialog::TakeText() {
  // `text` shares the edit's characters. setText (unlike clear, which keeps
  // them as steps to undo) makes the edit let go of them, so that `text`
  // holds the only reference and they can be overwritten in place.
  QString text = edit_->text();
  edit_->setText(QString());
  Secret secret = Utf8Secret(text);
  // When no other QString shares the buffer, data() points at the characters themselves and
  // explicit_bzero zeroes them without the compiler dropping the write; otherwise fill overwrites
  // this QString's characters with zeros.
  if (text.isDetached()) {
    explicit_bzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  } else {
    text.fill(QChar(u'\0'));
  }
  return secret;
}

std::optional<Secret> PasswordDialog::Ask() {
  // exec blocks in a local event loop until accept or reject ends it.
  const int answer = exec();
  // Taken before the answer is checked, so the edit is emptied after Cancel as well.
  Secret typed = TakeText();
  if (answer != QDialog::Accepted) return std::nullopt;
  return typed;
}

std::optional<Secret> AskPasswordInDialog(const std::string& database) {
  const Application* app = Application::Instance();
  // Without an Application instance, the caption falls back to Qt's application name.
  const QString title = app != nullptr ? app->Title() : QApplication::applicationName();
  PasswordDialog dialog(title, QString::fromStdString(database), PasswordForDatabase(database),
                        QApplication::activeWindow());
  return dialog.Ask();
}

}  // namespace rowdesk
