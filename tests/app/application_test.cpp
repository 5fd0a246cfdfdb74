#include "app/application.h"

#include <gtest/gtest.h>

#include "tests/support/qt_printers.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

#include "data/exception.h"
#include "tests/support/box_watcher.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;

// A control whose key handler raises what the test asks for.
class Thrower : public QLineEdit {
 public:
  std::function<void()> onKey;
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++keys;
    if (onKey) onKey();
    QLineEdit::keyPressEvent(event);
  }
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = Application::Instance();
    ASSERT_NE(app_, nullptr);
    auto* layout = new QVBoxLayout(&window_);
    other_ = new QLineEdit(&window_);
    thrower_ = new Thrower;
    layout->addWidget(other_);
    layout->addWidget(thrower_);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    thrower_->setFocus();
  }

  Application* app_ = nullptr;
  QWidget window_;
  QLineEdit* other_ = nullptr;
  Thrower* thrower_ = nullptr;
};

TEST_F(ApplicationTest, TitleComesFromTheExecutablesName) {
  EXPECT_EQ(app_->Title(), "rowdesk_app_tests");
  EXPECT_EQ(app_->ExecutableName(), "rowdesk_app_tests");
}

TEST_F(ApplicationTest, HintSettingsHaveTheirValues) {
  EXPECT_TRUE(app_->ShowHint());
  EXPECT_EQ(app_->HintPause(), 500);
  EXPECT_EQ(app_->HintShortPause(), 0);
  EXPECT_EQ(app_->HintHidePause(), 2500);
}

TEST_F(ApplicationTest, AnAbortFromAKeyHandlerShowsNothingAndTheProgramGoesOn) {
  BoxWatcher boxes;
  thrower_->onKey = [] { throw Abort("silent"); };
  QTest::keyClick(thrower_, Qt::Key_A);
  QTest::qWait(50);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(thrower_->keys, 1);
  // The failed key press counts as handled: the control never saw the text.
  EXPECT_EQ(thrower_->text(), "");
  thrower_->onKey = nullptr;
  QTest::keyClick(thrower_, Qt::Key_B);
  EXPECT_EQ(thrower_->keys, 2);
  EXPECT_EQ(thrower_->text(), "b");
}

TEST_F(ApplicationTest, ADatabaseErrorFromAKeyHandlerShowsOneApplicationErrorBox) {
  BoxWatcher boxes;
  thrower_->onKey = [] { throw DatabaseError("tbl1: Record refused"); };
  QTest::keyClick(thrower_, Qt::Key_A);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const testing::BoxRecord& box = boxes.Boxes()[0];
  EXPECT_EQ(box.title, "rowdesk_app_tests");
  EXPECT_EQ(box.text, "tbl1: Record refused.");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(box.owner, &window_);
  EXPECT_EQ(box.modality, Qt::ApplicationModal);
  // Afterwards the window and the control that had the focus have it again,
  // and the program goes on.
  QTest::qWait(20);
  EXPECT_EQ(QApplication::focusWidget(), thrower_);
  thrower_->onKey = nullptr;
  QTest::keyClick(thrower_, Qt::Key_C);
  EXPECT_EQ(thrower_->text(), "c");
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(ApplicationTest, AnObjectThatIsNoSystemExceptionGetsTheLastChanceBoxAndTheRunGoesOn) {
  BoxWatcher boxes;
  thrower_->onKey = [] { throw std::runtime_error("not shown"); };
  QTest::keyClick(thrower_, Qt::Key_A);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const testing::BoxRecord& box = boxes.Boxes()[0];
  EXPECT_EQ(box.title, "Application Error");
  EXPECT_EQ(box.text,
            "Exception std::runtime_error in module rowdesk_app_tests at 00000000.\r\n\r\n");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.modality, Qt::ApplicationModal);
  thrower_->onKey = nullptr;
  QTest::keyClick(thrower_, Qt::Key_D);
  EXPECT_EQ(thrower_->text(), "d");
}

TEST_F(ApplicationTest, ExceptionsFromTimersAreReportedTheSameWay) {
  BoxWatcher boxes;
  bool fired = false;
  QTimer::singleShot(0, [&fired] {
    fired = true;
    throw ProviderError("Disk full");
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.Boxes().empty(); }, 2000));
  EXPECT_TRUE(fired);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Disk full.");
}

TEST_F(ApplicationTest, TheBoxShowsTheInnermostMessageOfAChain) {
  BoxWatcher boxes;
  thrower_->onKey = [] {
    try {
      throw ProviderError("UNIQUE constraint failed: test.ID");
    } catch (...) {
      std::throw_with_nested(DatabaseError("tbl1: Post failed"));
    }
  };
  QTest::keyClick(thrower_, Qt::Key_A);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "UNIQUE constraint failed: test.ID.");
}

TEST_F(ApplicationTest, AnEmptyMessageGivesAnEmptyBox) {
  BoxWatcher boxes;
  app_->ShowException(DatabaseError(""));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "");
}

TEST_F(ApplicationTest, HandleExceptionReleasesTheMouseCapture) {
  BoxWatcher boxes;
  thrower_->grabMouse();
  ASSERT_EQ(QWidget::mouseGrabber(), thrower_);
  try {
    throw Abort("");
  } catch (...) {
    app_->HandleException(thrower_);
  }
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ApplicationTest, RunReturnsAtOnceWithoutAMainWindow) {
  ASSERT_EQ(app_->MainForm(), nullptr);
  app_->Run();  // would block in the loop if it ran one
  SUCCEED();
}

}  // namespace
}  // namespace rowdesk
