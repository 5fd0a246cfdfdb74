// The program's window over a large table: it shows the first rows while
// the rest is still being read, and closes cleanly in the middle of that.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "data/table.h"
#include "grid/widgets/grid.h"
#include "grid/widgets/load_bar.h"
#include "tests/app/main_window_run.h"
#include "tests/data/sqlite_test_support.h"

namespace rowdesk {
namespace {

using testing::RunWithMainWindow;

constexpr int kRows = 500000;

class LargeTableTest : public testing::SampleDatabaseTest {
 protected:
  void SetUp() override {
    SampleDatabaseTest::SetUp();
    QFile::remove(Path());
    CreateSampleDatabase(Path().toStdString(), kRows);
    before_ = testing::ReadBytes(Path().toStdString());
  }
  std::string before_;
};

TEST_F(LargeTableTest, TheWindowShowsTheFirstRowsWhileTheRestIsReadAndClosesMidway) {
  // What the window held when it first showed.
  int rowsAtShow = -1;
  bool loadingAtShow = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* form = dynamic_cast<Form2*>(app_->MainForm());
    if (form == nullptr || !form->isVisible()) return;
    watch.stop();
    rowsAtShow = form->tbl1->RecordCount();
    loadingAtShow = form->tbl1->Loading();
  });
  watch.start();

  bool barShown = false;
  int rowsWhenClosed = -1;
  const int code = RunWithMainWindow(*app_, [&](Form2& form) {
    ASSERT_TRUE(form.tbl1->Loading()) << "the table was read whole before the window was up";
    auto* bar = form.grid1->findChild<LoadBar*>();
    barShown = bar != nullptr && bar->isVisible();
    const int rows = form.tbl1->RecordCount();
    QTest::qWait(30);
    EXPECT_GT(form.tbl1->RecordCount(), rows);  // the rows go on arriving meanwhile
    rowsWhenClosed = form.tbl1->RecordCount();
    form.close();
  });

  EXPECT_EQ(code, 0);
  EXPECT_TRUE(loadingAtShow);
  EXPECT_GT(rowsAtShow, 0);
  EXPECT_LT(rowsAtShow, kRows);
  EXPECT_TRUE(barShown);
  EXPECT_LT(rowsWhenClosed, kRows);
  EXPECT_EQ(testing::ReadBytes(Path().toStdString()), before_);  // closing wrote nothing
}

}  // namespace
}  // namespace rowdesk
