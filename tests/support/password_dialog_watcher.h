// PasswordDialogWatcher: finds the password dialog while the program waits
// in it (PasswordDialog::Ask runs its own event loop), records what it shows
// and answers it with real key and mouse events, so that a test can run code
// that asks for a password without blocking.
//
//   rowdesk::testing::PasswordDialogWatcher dialogs;
//   dialogs.Answer({"Sesame-42", PasswordAnswer::kOk});
//   ... code that asks ...
//   ASSERT_EQ(dialogs.Dialogs().size(), 1u);
//
// A dialog without a scripted answer is cancelled.
#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <vector>

#include "app/password_dialog.h"

namespace rowdesk::testing {

struct PasswordAnswer {
  enum Button { kOk, kCancel, kEscape, kEnter };
  QString typed;  // typed into the edit first
  Button button = kCancel;
};

struct PasswordDialogRecord {
  QString title;
  QString prompt;
  QLineEdit::EchoMode echoMode = QLineEdit::Normal;
  Qt::WindowModality modality = Qt::NonModal;
  // Whether the edit is the dialog's focus widget (it has the keyboard
  // focus whenever the dialog is the active window).
  bool editHasFocus = false;
  // What the edit showed once the answer was typed.
  QString shownWhileTyped;
  // Whether any top-level window other than the dialog was visible.
  bool otherWindowVisible = false;
};

class PasswordDialogWatcher {
 public:
  explicit PasswordDialogWatcher(int intervalMs = 5) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  PasswordDialogWatcher(const PasswordDialogWatcher&) = delete;
  PasswordDialogWatcher& operator=(const PasswordDialogWatcher&) = delete;

  void Answer(std::initializer_list<PasswordAnswer> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
  }
  const std::vector<PasswordDialogRecord>& Dialogs() const { return dialogs_; }

 private:
  void Poll() {
    auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible() || dialog == answered_) return;
    answered_ = dialog;

    PasswordDialogRecord record;
    record.title = dialog->windowTitle();
    record.prompt = dialog->Prompt()->text();
    record.echoMode = dialog->Edit()->echoMode();
    record.modality = dialog->windowModality();
    record.editHasFocus = dialog->focusWidget() == dialog->Edit();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window != dialog && window->isVisible()) record.otherWindowVisible = true;
    }
    PasswordAnswer answer;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    QTest::keyClicks(dialog->Edit(), answer.typed);
    record.shownWhileTyped = dialog->Edit()->displayText();
    dialogs_.push_back(record);
    switch (answer.button) {
      case PasswordAnswer::kOk:
        QTest::mouseClick(dialog->Buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        break;
      case PasswordAnswer::kCancel:
        QTest::mouseClick(dialog->Buttons()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        break;
      case PasswordAnswer::kEscape:
        QTest::keyClick(dialog->Edit(), Qt::Key_Escape);
        break;
      case PasswordAnswer::kEnter:
        QTest::keyClick(dialog->Edit(), Qt::Key_Return);
        break;
    }
  }

  QTimer timer_;
  QPointer<PasswordDialog> answered_;
  std::deque<PasswordAnswer> answers_;
  std::vector<PasswordDialogRecord> dialogs_;
};

}  // namespace rowdesk::testing
