// BoxWatcher: sees every message box that the program shows while the
// watcher lives, records it and answers it, so a test can run code that
// opens modal boxes (QMessageBox::exec runs its own event loop) without
// blocking.
//
//   rowdesk::testing::BoxWatcher boxes;
//   boxes.Answer({QMessageBox::No});        // optional: how to answer, in order
//   ... code that shows boxes ...
//   ASSERT_EQ(boxes.Boxes().size(), 1u);
//   EXPECT_EQ(boxes.Boxes()[0].title, "rowdesk_app_tests");
//
// A box is answered with the next scripted button; without one, with its OK
// button, else its escape button, else its first button.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <utility>
#include <vector>

namespace rowdesk::testing {

struct BoxRecord {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  // The box's parent window when it was shown (null for a box with no owner).
  QPointer<QWidget> owner;
  Qt::WindowModality modality = Qt::NonModal;
  // Whether any top-level window other than message boxes was visible.
  bool otherWindowVisible = false;
  // The button that answered the box.
  QMessageBox::StandardButton answer = QMessageBox::NoButton;
};

class BoxWatcher {
 public:
  explicit BoxWatcher(int intervalMs = 5) {
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  // The buttons that answer the next boxes, in order.
  void Answer(std::initializer_list<QMessageBox::StandardButton> answers) {
    answers_.insert(answers_.end(), answers.begin(), answers.end());
  }
  const std::vector<BoxRecord>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
      // A box that is not application modal is found among the top-level windows.
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<QMessageBox*>(window);
            candidate != nullptr && candidate->isVisible()) {
          box = candidate;
          break;
        }
      }
    }
    if (box == nullptr || !box->isVisible() || box == answered_) return;
    answered_ = box;

    BoxRecord record;
    record.title = box->windowTitle();
    record.text = box->text();
    record.icon = box->icon();
    record.buttons = box->standardButtons();
    record.owner = box->parentWidget();
    record.modality = box->windowModality();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible() && qobject_cast<QMessageBox*>(window) == nullptr) {
        record.otherWindowVisible = true;
      }
    }
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    } else if (box->standardButtons() & QMessageBox::Ok) {
      answer = QMessageBox::Ok;
    } else if (box->escapeButton() != nullptr) {
      answer = box->standardButton(box->escapeButton());
    } else if (!box->buttons().isEmpty()) {
      answer = box->standardButton(box->buttons().front());
    }
    record.answer = answer;
    boxes_.push_back(record);
    if (QAbstractButton* button = box->button(answer)) {
      button->click();
    } else {
      box->reject();
    }
  }

  QTimer timer_;
  QPointer<QMessageBox> answered_;
  std::deque<QMessageBox::StandardButton> answers_;
  std::vector<BoxRecord> boxes_;
};

}  // namespace rowdesk::testing
