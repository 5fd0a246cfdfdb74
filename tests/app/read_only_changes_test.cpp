// Changes tried in the main window on a table that cannot be changed: each
// attempt (a typed character, Backspace, Ctrl+V, Ctrl+X, Insert, Delete,
// Ctrl+Delete, and a change tried in the read-only editor that Enter opens)
// shows the table's error once, with the reason its rows give; no editor
// takes the keys silently, copying still works, and nothing is written. A
// read-only field of a table that can be changed still refuses quietly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/form2.h"
#include "app/startup.h"
#include "data/table.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid.h"
#include "grid/widgets/grid_navigator.h"
#include "tests/app/main_window_run.h"
#include "tests/data/mdb_test_support.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/box_watcher.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::RunWithMainWindow;

// A key as the keyboard sends it.
struct Stroke {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};

// Every key that asks the grid for a change while no editor is open.
const std::vector<Stroke> kChangeKeys{
    {"5", Qt::Key_5, Qt::NoModifier},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
    {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
    {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
    {"Insert", Qt::Key_Insert, Qt::NoModifier},
    {"Delete", Qt::Key_Delete, Qt::NoModifier},
    {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier},
};

// Every key that asks for a change inside an open editor.
const std::vector<Stroke> kEditorChangeKeys{
    {"x", Qt::Key_X, Qt::NoModifier},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
    {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
    {"Insert", Qt::Key_Insert, Qt::NoModifier},
    {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier},
};

// What the window did with one key.
struct Answer {
  std::string key;
  std::vector<QString> boxes;  // the texts of the boxes it showed
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool editorOpen = false;
  bool browsing = false;
};

// What the window showed of a read-only table and did with the keys.
struct Sight {
  QString notice;
  int records = -1;
  std::vector<Answer> gridKeys;
  std::vector<Answer> editorKeys;
  bool editorOpensOnEnter = false;
  bool editorLooksReadOnly = false;
  QString editorTextShown;  // as the editor opened
  QString editorText;       // after the keys
  QString copiedFromEditor;
  QString copiedFromGrid;
  int recordsAfter = -1;
  bool navigatorOffersChanges = true;
};

// Presses `stroke` on the widget with the input focus; a box it opens is
// answered by `boxes` before the press returns.
Answer Press(const Stroke& stroke, Form2& window, BoxWatcher& boxes) {
  boxes.Clear();
  QWidget* target = QApplication::focusWidget();
  Answer answer;
  answer.key = stroke.name;
  if (target == nullptr) return answer;
  QTest::keyClick(target, stroke.key, stroke.modifiers);
  QApplication::processEvents();
  for (const testing::BoxRecord& box : boxes.Boxes()) {
    answer.boxes.push_back(box.text);
    answer.icon = box.icon;
  }
  answer.editorOpen = window.grid1->Editor() != nullptr;
  answer.browsing = window.tbl1->State() == DataSetState::dsBrowse;
  return answer;
}

Sight TryChanges(const std::string& connectionString, const std::string& table) {
  BoxWatcher boxes;
  Sight sight;
  StartOptions options;
  options.connectionString = connectionString;
  options.tableName = table;
  const int code = RunWithMainWindow(
      *Application::Instance(),
      [&](Form2& window) {
        Grid& grid = *window.grid1;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.tbl1->Loading(); }, 10000));
        sight.notice = window.ReadOnlyNotice()->isVisible() ? window.ReadOnlyNotice()->text() : "";
        sight.records = window.tbl1->RecordCount();
        grid.setFocus(Qt::OtherFocusReason);
        // The third column of the first row, as a user reaches it.
        QTest::keyClick(&grid, Qt::Key_Right);
        QTest::keyClick(&grid, Qt::Key_Right);
        for (const Stroke& stroke : kChangeKeys) {
          sight.gridKeys.push_back(Press(stroke, window, boxes));
        }

        // Enter opens the editor to read and copy the value; every change
        // tried in it is refused with the same error.
        QTest::keyClick(&grid, Qt::Key_Return);
        sight.editorOpensOnEnter = grid.Editor() != nullptr;
        if (grid.Editor() != nullptr) {
          sight.editorLooksReadOnly = grid.Editor()->ReadOnlyLook();
          if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            sight.editorTextShown = line->text();
          }
          QApplication::clipboard()->setText(QStringLiteral("7"));
          for (const Stroke& stroke : kEditorChangeKeys) {
            sight.editorKeys.push_back(Press(stroke, window, boxes));
          }
          if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            sight.editorText = line->text();
          }
          QApplication::clipboard()->clear();
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
          sight.copiedFromEditor = QApplication::clipboard()->text();
          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        QApplication::clipboard()->clear();
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        sight.copiedFromGrid = QApplication::clipboard()->text();
        sight.recordsAfter = window.tbl1->RecordCount();
        GridNavigator* bar = grid.Navigator();
        sight.navigatorOffersChanges = false;
        for (NavigatorButtonKind kind :
             {NavigatorButtonKind::nbInsert, NavigatorButtonKind::nbDelete,
              NavigatorButtonKind::nbEdit, NavigatorButtonKind::nbPost}) {
          if (bar != nullptr && bar->ButtonEnabled(kind)) sight.navigatorOffersChanges = true;
        }
      },
      options);
  EXPECT_EQ(code, 0);
  return sight;
}

void ExpectEachAttemptSaysWhyOnce(const std::vector<Answer>& answers, const QString& error,
                                  bool editorStaysOpen) {
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.key);
    ASSERT_EQ(answer.boxes.size(), 1u);
    EXPECT_EQ(answer.boxes[0], error);
    EXPECT_EQ(answer.icon, QMessageBox::Critical);
    EXPECT_EQ(answer.editorOpen, editorStaysOpen);
    EXPECT_TRUE(answer.browsing);
  }
}

struct ReadOnlyCase {
  const char* what;
  std::string connectionString;
  std::string table;
  QString reason;
  int records;
};

TEST(ReadOnlyChangesTest, EveryChangeTriedOnAReadOnlyTableSaysWhyOnce) {
  testing::TempDir dir;
  const std::string shop = dir.File("shop.sqlite");
  testing::RunSql(shop, R"(
    CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT, amount REAL);
    INSERT INTO orders (item, amount) VALUES ('tea', 2.5), ('rice', 4);
    CREATE VIEW orders_seen AS SELECT id, item, amount FROM orders;
  )");
  std::vector<ReadOnlyCase> cases{
      {"a view", "Provider=SQLite;Data Source=" + shop, "orders_seen",
       "The rows of 'orders_seen' cannot be changed: they have no key to be found again by", 2}};
  if (testing::HaveMdbFixtures()) {
    cases.push_back(
        {"an Access file",
         ConnectionStringForFile(QString::fromStdString(testing::MdbFixture("nwind.mdb"))),
         "Order Details",
         "The Access file 'nwind.mdb' is open for reading only: rowdesk never changes Access "
         "files",
         2155});
  }
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = c.table == "orders_seen"
                                   ? testing::ReadBytes(shop)
                                   : testing::ReadBytes(testing::MdbFixture("nwind.mdb"));
    const Sight sight = TryChanges(c.connectionString, c.table);
    EXPECT_EQ(sight.notice, "Read-only: " + c.reason);
    ASSERT_EQ(sight.records, c.records);
    const QString error = "tbl1: Cannot modify a read-only dataset.\n" + c.reason + ".";
    ASSERT_EQ(sight.gridKeys.size(), kChangeKeys.size());
    ExpectEachAttemptSaysWhyOnce(sight.gridKeys, error, false);

    EXPECT_TRUE(sight.editorOpensOnEnter);
    EXPECT_TRUE(sight.editorLooksReadOnly);
    ASSERT_EQ(sight.editorKeys.size(), kEditorChangeKeys.size());
    ExpectEachAttemptSaysWhyOnce(sight.editorKeys, error, true);
    // The value stays as shown, and copies as the grid copies it.
    EXPECT_FALSE(sight.editorTextShown.isEmpty());
    EXPECT_EQ(sight.editorText, sight.editorTextShown);
    EXPECT_EQ(sight.copiedFromEditor, sight.editorTextShown);
    EXPECT_EQ(sight.copiedFromGrid, sight.editorTextShown);

    EXPECT_EQ(sight.recordsAfter, sight.records);
    EXPECT_FALSE(sight.navigatorOffersChanges);
    EXPECT_EQ(c.table == "orders_seen" ? testing::ReadBytes(shop)
                                       : testing::ReadBytes(testing::MdbFixture("nwind.mdb")),
              before);
  }
}

// The program's own table: its auto-number ID is read-only, its other
// fields are not. A key typed into ID is refused without a word, as before;
// the same key in a field that can change starts the edit.
TEST(ReadOnlyChangesTest, AReadOnlyFieldOfATableThatCanChangeRefusesQuietly) {
  testing::TempDir dir;
  const std::string path = dir.File("villages.sqlite");
  testing::RunSql(path, R"(
    CREATE TABLE test (ID INTEGER PRIMARY KEY AUTOINCREMENT, 村名 TEXT, 期初 MONEY, 期末 MONEY);
    INSERT INTO test (村名, 期初, 期末) VALUES ('张家村', 100, 120);
  )");
  BoxWatcher boxes;
  StartOptions options;
  options.connectionString = "Provider=SQLite;Data Source=" + path;
  bool idBrowsing = false;
  QString idText;
  bool nameEditing = false;
  bool noticeShown = true;
  const int code = RunWithMainWindow(
      *Application::Instance(),
      [&](Form2& window) {
        Grid& grid = *window.grid1;
        GridTableView& view = *grid.ShownView();
        noticeShown = window.ReadOnlyNotice()->isVisible();
        grid.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&grid, Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        QApplication::processEvents();
        idBrowsing = window.tbl1->State() == DataSetState::dsBrowse;
        if (grid.Editor() != nullptr) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        idText = view.CellText(0, 0);
        QTest::keyClick(&grid, Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        nameEditing = window.tbl1->State() == DataSetState::dsEdit;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      },
      options);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(noticeShown);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(idBrowsing);
  EXPECT_EQ(idText, "1");
  EXPECT_TRUE(nameEditing);
  EXPECT_EQ(testing::QueryText(path, "SELECT 村名 || '/' || ID FROM test"), "张家村/1\n");
}

}  // namespace
}  // namespace rowdesk
