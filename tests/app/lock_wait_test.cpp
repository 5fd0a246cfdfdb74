// A post that waits for another program's lock on the program's own file:
// the window keeps repainting, a box says what it waits for, and the user
// may stop waiting, after which the record keeps the values entered and the
// file is as it was; a lock released during the wait lets the post through.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "app/application.h"
#include "app/form2.h"
#include "app/lock_wait_box.h"
#include "data/exception.h"
#include "data/table.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid.h"
#include "tests/app/main_window_run.h"
#include "tests/support/box_watcher.h"
#include "tests/support/paint_counter.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::PaintCounter;
using testing::RunWithMainWindow;

void Key(Qt::Key key) {
  QTest::keyClick(QApplication::focusWidget(), key, Qt::NoModifier);
  QApplication::processEvents();
}

void Type(const QString& text) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
  QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
  QCoreApplication::sendEvent(QApplication::focusWidget(), &release);
  QApplication::processEvents();
}

QProgressDialog* ShownLockWaitBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "lockWaitBox" && widget->isVisible()) {
      return qobject_cast<QProgressDialog*>(widget);
    }
  }
  return nullptr;
}

class LockWaitTest : public testing::SampleDatabaseTest {
 protected:
  void SetUp() override {
    SampleDatabaseTest::SetUp();
    ASSERT_EQ(sqlite3_open(Path().toUtf8().constData(), &other_), SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_close(other_);
    SampleDatabaseTest::TearDown();
  }

  // Another program takes the file's write lock and keeps it.
  void LockFromOtherProgram() {
    ASSERT_EQ(sqlite3_exec(other_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void ReleaseLock() { sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr); }

  std::string Stored(int id) const {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(other_, "SELECT 期初 FROM test WHERE ID = ?", -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, id);
    std::string text = "(no row)";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return text;
  }

  // Types 7 into 期初 of the first record and moves down, which posts it
  // while the lock is held; `whileWaiting` runs once the box is up, from
  // inside the wait.
  void PostWhileLocked(Form2& form, const std::function<void(QProgressDialog&)>& whileWaiting) {
    form.grid1TableView1->SetFocusedColumn(2);
    Type("7");
    Key(Qt::Key_Return);
    LockFromOtherProgram();
    PaintCounter counter;
    form.grid1->viewport()->installEventFilter(&counter);
    QTimer poll;
    poll.setInterval(20);
    bool ran = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (ran) return;
      QProgressDialog* box = ShownLockWaitBox();
      if (box == nullptr) {
        form.grid1->viewport()->update();  // asks for a paint the wait must deliver
        return;
      }
      ran = true;
      paintsBeforeBox_ = counter.paints;
      boxText_ = box->labelText();
      boxModality_ = box->windowModality();
      whileWaiting(*box);
    });
    poll.start();
    Key(Qt::Key_Down);
    poll.stop();
    form.grid1->viewport()->removeEventFilter(&counter);
    ASSERT_TRUE(ran) << "no box showed while the post waited";
  }

  sqlite3* other_ = nullptr;
  int paintsBeforeBox_ = 0;
  QString boxText_;
  Qt::WindowModality boxModality_ = Qt::NonModal;
};

TEST_F(LockWaitTest, StoppingTheWaitKeepsTheRecordAndWritesNothing) {
  const std::string original = Stored(1);
  BoxWatcher boxes;
  DataSetState state = DataSetState::dsInactive;
  QString entered;
  RunWithMainWindow(*app_, [&](Form2& form) {
    PostWhileLocked(form, [](QProgressDialog& box) {
      auto* stop = box.findChild<QPushButton*>();
      ASSERT_NE(stop, nullptr);
      EXPECT_EQ(stop->text(), LockWaitBox::kStopText);
      QTest::mouseClick(stop, Qt::LeftButton);
    });
    state = form.tbl1->State();
    entered = QString::fromStdString(
        ToText(form.tbl1->FieldValue(form.tbl1->FieldByName("期初")->Index())));
    EXPECT_EQ(ShownLockWaitBox(), nullptr);
  });
  ReleaseLock();
  EXPECT_EQ(boxText_, LockWaitBox::kWaitingText);
  EXPECT_EQ(boxModality_, Qt::ApplicationModal);
  EXPECT_GT(paintsBeforeBox_, 0) << "the window did not repaint while the post waited";
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "database is locked.");
  EXPECT_EQ(state, DataSetState::dsEdit);
  EXPECT_TRUE(entered == "7" || entered.startsWith("7.")) << entered.toStdString();
  EXPECT_EQ(Stored(1), original);
}

TEST_F(LockWaitTest, ALockReleasedDuringTheWaitLetsThePostThrough) {
  BoxWatcher boxes;
  DataSetState state = DataSetState::dsInactive;
  RunWithMainWindow(*app_, [&](Form2& form) {
    PostWhileLocked(form, [this](QProgressDialog&) { ReleaseLock(); });
    state = form.tbl1->State();
    EXPECT_EQ(ShownLockWaitBox(), nullptr);
  });
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(state, DataSetState::dsBrowse);
  EXPECT_EQ(Stored(1), "7");
}

// While the post waits, the program's own events run; none of them may move
// the table off the record being written or close the window under it.
TEST_F(LockWaitTest, NothingMovesTheTableOrClosesTheWindowWhileAPostWaits) {
  BoxWatcher boxes;
  DataSetState state = DataSetState::dsInactive;
  int position = -1;
  bool moved = true;
  bool closed = true;
  RunWithMainWindow(*app_, [&](Form2& form) {
    PostWhileLocked(form, [&](QProgressDialog&) {
      try {
        form.tbl1->Next();
      } catch (const Abort&) {
        moved = false;
      }
      closed = form.close();
      ReleaseLock();
    });
    state = form.tbl1->State();
    position = form.tbl1->RecNo();
    EXPECT_TRUE(form.isVisible());
  });
  EXPECT_FALSE(moved);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(state, DataSetState::dsBrowse);
  EXPECT_EQ(position, 1);  // the post done, Down moved on to the second record
  EXPECT_EQ(Stored(1), "7");
}

}  // namespace
}  // namespace rowdesk
