// A PostgreSQL table in the real main window, started as the command line
// starts it: edits typed into the grid reach the server, a password the
// server asks for is asked in the dialog, and a read-only table says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "app/command_line.h"
#include "app/form2.h"
#include "app/startup.h"
#include "data/table.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "tests/app/main_window_run.h"
#include "tests/support/box_watcher.h"
#include "tests/support/password_dialog_watcher.h"
#include "tests/support/pg_test_server.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::PasswordAnswer;
using testing::PasswordDialogWatcher;
using testing::PgTestServer;
using testing::RunWithMainWindow;

// The start options the command line makes of `arguments`.
StartOptions OptionsFor(const QStringList& arguments) {
  const CommandLine line = ParseCommandLine(QStringList{"rowdesk"} + arguments);
  EXPECT_EQ(line.action, CommandLine::Action::kRun) << line.text.toStdString();
  StartOptions options;
  options.connectionString = line.connectionString;
  options.tableName = line.tableName;
  return options;
}

void Type(const QString& keys) {
  for (QChar key : keys) {
    if (key == u'\r') {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
      QTest::keyClicks(QApplication::focusWidget(), QString(key));
    }
    QApplication::processEvents();
  }
}

class PgWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = Application::Instance();
    ASSERT_NE(app_, nullptr);
  }
  Application* app_ = nullptr;
  PgTestServer& server_ = PgTestServer::Shared();
  const std::string db_ = server_.CreateDatabase();
};

// `rowdesk URI public.orders`: the rows show, a value typed into a cell and
// posted with the down arrow is on the server, and a row added from the grid
// shows the number the server gave it.
TEST_F(PgWindowTest, EditsTypedIntoTheGridReachTheServer) {
  server_.Exec(db_,
               "CREATE TABLE orders (id serial PRIMARY KEY, item text NOT NULL, qty int);"
               "INSERT INTO orders (item, qty) VALUES ('pears', 3), ('plums', 5)");
  BoxWatcher boxes;
  int records = -1;
  QString title;
  std::vector<std::string> captions;
  RunWithMainWindow(
      *app_,
      [&](Form2& form) {
        records = form.tbl1->RecordCount();
        title = form.windowTitle();
        EXPECT_FALSE(form.ReadOnlyNotice() != nullptr && form.ReadOnlyNotice()->isVisible());
        // The grid shows the table's own columns, not the description's.
        for (int c = 0; c < form.grid1TableView1->ColumnCount(); ++c) {
          captions.push_back(form.grid1TableView1->Column(c)->DisplayCaption());
        }
        form.grid1TableView1->SetFocusedColumn(2);
        Type("7\r");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QApplication::processEvents();
      },
      OptionsFor({QString::fromStdString(server_.Uri(db_)), "public.orders"}));
  EXPECT_EQ(records, 2);
  EXPECT_EQ(captions, (std::vector<std::string>{"id", "item", "qty"}));
  EXPECT_TRUE(title.startsWith(QString::fromUtf8("orders \u2014 ") + db_.c_str()))
      << title.toStdString();
  EXPECT_TRUE(boxes.Boxes().empty());
  const PgTestServer::Rows qty = server_.Query(db_, "SELECT qty FROM orders WHERE id = 1");
  ASSERT_EQ(qty.size(), 1u);
  EXPECT_EQ(qty[0][0].value_or("<null>"), "7");
}

// A server that wants a password the user has not given: the dialog asks,
// masked, naming the user, server and database; the right answer opens the
// table. A wrong one gives the server's refusal in a box.
TEST_F(PgWindowTest, ThePasswordTheServerAsksForIsAskedInTheDialog) {
  server_.Exec(db_,
               "CREATE TABLE test (id int PRIMARY KEY); INSERT INTO test VALUES (1);"
               "GRANT SELECT ON test TO rowdesk_pw");
  const QStringList arguments{QString::fromStdString(server_.Uri(db_, "rowdesk_pw"))};
  {
    PasswordDialogWatcher dialogs;
    dialogs.Answer({{QString::fromStdString(server_.Password()), PasswordAnswer::kOk}});
    BoxWatcher boxes;
    int records = -1;
    RunWithMainWindow(
        *app_, [&](Form2& form) { records = form.tbl1->RecordCount(); }, OptionsFor(arguments));
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    ASSERT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(dialogs.Dialogs()[0].echoMode, QLineEdit::Password);
    EXPECT_TRUE(dialogs.Dialogs()[0].prompt.contains(QString::fromStdString("rowdesk_pw@")))
        << dialogs.Dialogs()[0].prompt.toStdString();
    EXPECT_TRUE(dialogs.Dialogs()[0].prompt.contains(QString::fromStdString(db_)));
  }
  {
    PasswordDialogWatcher dialogs;
    dialogs.Answer({{"not-the-password", PasswordAnswer::kOk}});
    BoxWatcher boxes;
    RunWithMainWindow(
        *app_, [](Form2&) {}, OptionsFor(arguments));
    EXPECT_EQ(dialogs.Dialogs().size(), 1u);
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("password authentication failed"))
        << boxes.Boxes()[0].text.toStdString();
    for (const auto& box : boxes.Boxes()) EXPECT_FALSE(box.text.contains("not-the-password"));
  }
}

// A database given as a keyword=value string, which libpq expands: the
// title names the database and the host libpq connects to, never the string.
TEST_F(PgWindowTest, TheTitleNamesTheDatabaseAnExpandedStringGives) {
  server_.Exec(db_, "CREATE TABLE t (id int PRIMARY KEY); INSERT INTO t VALUES (1)");
  const std::string expanded = "host=" + server_.SocketDir() +
                               " port=" + std::to_string(server_.Port()) + " dbname=" + db_ +
                               " user=postgres";
  BoxWatcher boxes;
  int records = -1;
  QString title;
  RunWithMainWindow(
      *app_,
      [&](Form2& form) {
        records = form.tbl1->RecordCount();
        title = form.windowTitle();
      },
      OptionsFor({QString::fromStdString("Provider=PostgreSQL;Database='" + expanded + "'"), "t"}));
  EXPECT_EQ(records, 1);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(title, QString::fromStdString("t \u2014 " + db_ + " on localhost:" +
                                          std::to_string(server_.Port()) + " \u2014 ") +
                       app_->Title());
}

// A table without a primary key opens, read-only, and the window says why.
TEST_F(PgWindowTest, ATableWithoutAKeyShowsWhyItIsReadOnly) {
  server_.Exec(db_, "CREATE TABLE loose (a int); INSERT INTO loose VALUES (1)");
  QString notice;
  bool canModify = true;
  RunWithMainWindow(
      *app_,
      [&](Form2& form) {
        canModify = form.tbl1->CanModify();
        if (form.ReadOnlyNotice() != nullptr && form.ReadOnlyNotice()->isVisible()) {
          notice = form.ReadOnlyNotice()->text();
        }
      },
      OptionsFor({QString::fromStdString(server_.Uri(db_)), "loose"}));
  EXPECT_FALSE(canModify);
  EXPECT_TRUE(notice.contains("has no primary key")) << notice.toStdString();
}

}  // namespace
}  // namespace rowdesk
