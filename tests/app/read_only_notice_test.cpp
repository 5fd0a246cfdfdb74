// The main window's read-only notice: a line under the grid that says why
// the open table's rows cannot be changed, shown without a box, and absent
// (the grid filling the window as described) when they can be.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QLabel>
#include <QTemporaryDir>

#include <filesystem>

#include "app/application.h"
#include "app/form2.h"
#include "app/startup.h"
#include "grid/widgets/grid.h"
#include "tests/app/main_window_run.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/box_watcher.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

constexpr const char* kOrders = R"(
  CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT);
  INSERT INTO orders (item) VALUES ('tea'), ('rice');
  CREATE VIEW orders_seen AS SELECT id, item FROM orders;
)";

// What the window showed of a table once it was up.
struct Sight {
  bool noticeShown = false;
  QString notice;
  QSize client;
  QRect grid;
  QRect noticeArea;
  // After the window was made larger.
  QRect gridAfterResize;
  QRect noticeAreaAfterResize;
  QSize clientAfterResize;
  bool gridHasFocus = false;
};

Sight OpenInWindow(const std::string& path, const std::string& table,
                   std::vector<testing::BoxRecord>* boxes) {
  Application* app = Application::Instance();
  testing::BoxWatcher watcher;
  Sight sight;
  StartOptions options;
  options.connectionString = "Data Source=" + path;
  options.tableName = table;
  const int code = testing::RunWithMainWindow(
      *app,
      [&](Form2& window) {
        QLabel* notice = window.ReadOnlyNotice();
        sight.noticeShown = notice->isVisible();
        sight.notice = notice->text();
        sight.client = window.size();
        sight.grid = window.grid1->geometry();
        sight.noticeArea = notice->geometry();
        sight.gridHasFocus = window.grid1->isAncestorOf(QApplication::focusWidget()) ||
                             QApplication::focusWidget() == window.grid1;
        window.resize(800, 500);
        sight.clientAfterResize = window.size();
        sight.gridAfterResize = window.grid1->geometry();
        sight.noticeAreaAfterResize = notice->geometry();
      },
      options);
  EXPECT_EQ(code, 0);
  *boxes = watcher.Boxes();
  return sight;
}

// A table whose rows can be changed shows no notice, and the grid fills the
// client area of the description's size; a view, whose rows have no key,
// says so under the grid, which gives up that line's height and nothing else.
TEST(ReadOnlyNoticeTest, SaysWhyAViewCannotBeChangedAndNothingForATable) {
  testing::TempDir dir;
  const std::string path = dir.File("shop.sqlite");
  testing::RunSql(path, kOrders);

  std::vector<testing::BoxRecord> boxes;
  const Sight table = OpenInWindow(path, "orders", &boxes);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(table.noticeShown);
  EXPECT_EQ(table.client, QSize(624, 441));
  EXPECT_EQ(table.grid, QRect(0, 0, 624, 441));
  EXPECT_EQ(table.gridAfterResize, QRect(0, 0, 800, 500));
  EXPECT_TRUE(table.gridHasFocus);

  const Sight view = OpenInWindow(path, "orders_seen", &boxes);
  EXPECT_TRUE(boxes.empty()) << "the notice is no box";
  EXPECT_TRUE(view.noticeShown);
  EXPECT_EQ(view.notice,
            "Read-only: The rows of 'orders_seen' cannot be changed: they have no key to be "
            "found again by");
  EXPECT_EQ(view.client, QSize(624, 441));
  ASSERT_GT(view.noticeArea.height(), 0);
  EXPECT_EQ(view.noticeArea,
            QRect(0, 441 - view.noticeArea.height(), 624, view.noticeArea.height()));
  EXPECT_EQ(view.grid, QRect(0, 0, 624, 441 - view.noticeArea.height()));
  EXPECT_TRUE(view.gridHasFocus);
  // The line stays along the bottom as the window grows.
  EXPECT_EQ(view.clientAfterResize, QSize(800, 500));
  EXPECT_EQ(view.noticeAreaAfterResize.bottom(), 499);
  EXPECT_EQ(view.noticeAreaAfterResize.width(), 800);
  EXPECT_EQ(view.gridAfterResize.bottom() + 1, view.noticeAreaAfterResize.top());
}

// In a window too narrow for the reason, the line wraps between words onto
// as many lines as it needs, all of its text showing, and the grid gives
// up their height; wider again, the line takes fewer lines back.
TEST(ReadOnlyNoticeTest, AReasonWiderThanTheWindowWrapsAndShowsWhole) {
  testing::TempDir dir;
  const std::string path = dir.File("shop.sqlite");
  testing::RunSql(path, kOrders);
  testing::BoxWatcher watcher;
  StartOptions options;
  options.connectionString = "Data Source=" + path;
  options.tableName = "orders_seen";
  QString text;
  int lineHeight = 0;
  QRect narrowNotice, narrowGrid, wideNotice, wideGrid;
  int narrowNeeds = 0, wideNeeds = 0;
  const int code = testing::RunWithMainWindow(
      *Application::Instance(),
      [&](Form2& window) {
        QLabel* notice = window.ReadOnlyNotice();
        lineHeight = notice->fontMetrics().lineSpacing();
        window.resize(240, 441);
        QApplication::processEvents();
        text = notice->text();
        narrowNotice = notice->geometry();
        narrowNeeds = notice->heightForWidth(notice->width());
        narrowGrid = window.grid1->geometry();
        window.resize(900, 441);
        QApplication::processEvents();
        wideNotice = notice->geometry();
        wideNeeds = notice->heightForWidth(notice->width());
        wideGrid = window.grid1->geometry();
      },
      options);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(watcher.Boxes().empty());
  EXPECT_EQ(text,
            "Read-only: The rows of 'orders_seen' cannot be changed: they have no key to be "
            "found again by");
  // Narrow: several lines, every one of them shown.
  EXPECT_EQ(narrowNotice.width(), 240);
  EXPECT_EQ(narrowNotice.height(), narrowNeeds);
  EXPECT_GE(narrowNotice.height(), 3 * lineHeight);
  EXPECT_EQ(narrowNotice.bottom(), 440);
  EXPECT_EQ(narrowGrid, QRect(0, 0, 240, 441 - narrowNotice.height()));
  // Wide: one line.
  EXPECT_EQ(wideNotice.height(), wideNeeds);
  EXPECT_LT(wideNotice.height(), 2 * lineHeight);
  EXPECT_EQ(wideGrid, QRect(0, 0, 900, 441 - wideNotice.height()));
}

// Write protection that holds for the superuser too (who passes permission
// checks, but not the file's immutable attribute); undone when it goes.
class WriteProtection {
 public:
  explicit WriteProtection(std::string path) : path_(std::move(path)) {
    namespace fs = std::filesystem;
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (::geteuid() != 0) {
      holds_ = true;
      return;
    }
    immutable_ = SetImmutable(true);
    holds_ = immutable_;
  }
  ~WriteProtection() {
    if (immutable_) SetImmutable(false);
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
  }
  WriteProtection(const WriteProtection&) = delete;
  WriteProtection& operator=(const WriteProtection&) = delete;

  bool Holds() const { return holds_; }

 private:
  bool SetImmutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }

  std::string path_;
  bool holds_ = false;
  bool immutable_ = false;
};

TEST(ReadOnlyNoticeTest, SaysAWriteProtectedFileIsOpenForReadingOnly) {
  testing::TempDir dir;
  const std::string path = dir.File("shop.sqlite");
  testing::RunSql(path, kOrders);
  const std::string before = testing::ReadBytes(path);
  {
    WriteProtection protection(path);
    if (!protection.Holds()) GTEST_SKIP() << "the file cannot be write-protected here";
    std::vector<testing::BoxRecord> boxes;
    const Sight sight = OpenInWindow(path, "orders", &boxes);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(sight.noticeShown);
    EXPECT_EQ(sight.notice, "Read-only: The database file is open for reading only");
    EXPECT_EQ(sight.client, QSize(624, 441));
    EXPECT_EQ(sight.grid.height() + sight.noticeArea.height(), 441);
  }
  EXPECT_EQ(testing::ReadBytes(path), before);
}

}  // namespace
}  // namespace rowdesk
