// The start-up sequence run in-process on the real window description, the
// data layer and the SQLite provider: what is shown, in which order the
// components load, what an error at start-up does, and how the run ends.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/application.h"
#include "app/command_line.h"
#include "app/form2.h"
#include "app/table_chooser_dialog.h"
#include "data/connection.h"
#include "data/data_source.h"
#include "data/exception.h"
#include "data/table.h"
#include "grid/grid_column.h"
#include "grid/grid_level.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid.h"
#include "grid/widgets/grid_navigator.h"
#include "tests/data/mdb_password_support.h"
#include "tests/data/mdb_test_support.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/box_watcher.h"
#include "tests/support/password_dialog_watcher.h"
#include "tools/sample_data.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::PasswordAnswer;
using testing::PasswordDialogWatcher;
using Log = std::vector<std::string>;

// What the script saw of the main window while it was up.
struct Sight {
  bool shown = false;
  bool active = false;
  QWidget* focus = nullptr;
};

// Runs RunRowdesk; once the main window is visible and active (and no box is
// up), runs `script` with it and then closes it as the user would. Gives up
// (and ends the run) after ten seconds.
int RunAndClose(Application& app, const StartOptions& options,
                const std::function<void(Form2&)>& script, Sight* sight = nullptr) {
  QTimer poll;
  poll.setInterval(10);
  QElapsedTimer clock;
  clock.start();
  bool activated = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    Form* form = app.MainForm();
    if (clock.elapsed() > 10000) {
      poll.stop();
      ADD_FAILURE() << "the main window did not become active";
      app.Terminate();
      return;
    }
    if (form == nullptr || !form->isVisible() || QApplication::activeModalWidget() != nullptr) {
      return;
    }
    if (!form->isActiveWindow()) {
      if (!activated) form->activateWindow();
      activated = true;
      return;
    }
    poll.stop();
    if (sight != nullptr) {
      sight->shown = true;
      sight->active = true;
      sight->focus = QApplication::focusWidget();
    }
    auto* form2 = dynamic_cast<Form2*>(form);
    if (form2 != nullptr && script) script(*form2);
    form->close();
  });
  poll.start();
  return RunRowdesk(app, options);
}

// Reads the rest of a table that is read in steps.
void ReadToTheEnd(Table& table) {
  while (table.Loading()) {
    table.LoadMore(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
  }
}

// A database file with a table, but not the table "test".
void CreateDatabaseWithoutTest(const QString& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE other (x INTEGER)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = Application::Instance();
    ASSERT_NE(app_, nullptr);
    ASSERT_TRUE(dir_.isValid());
    previousDir_ = QDir::currentPath();
    // The description names "db1.sqlite" in the current directory.
    QDir::setCurrent(dir_.path());
    CreateSampleDatabase(Path("db1.sqlite").toStdString());
  }
  void TearDown() override { QDir::setCurrent(previousDir_); }

  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  static std::string SqliteAt(const QString& path) {
    return "Provider=SQLite;Data Source=" + path.toStdString();
  }

  Application* app_ = nullptr;
  QTemporaryDir dir_;
  QString previousDir_;
};

TEST_F(StartupTest, ShowsTheTableInTheMainWindowAndEndsWithZero) {
  BoxWatcher boxes;
  Sight sight;
  bool checked = false;
  const int code = RunAndClose(
      *app_, StartOptions{},
      [&](Form2& form) {
        checked = true;
        EXPECT_EQ(form.windowTitle(), "Form2");
        EXPECT_EQ(form.Name(), "form2");
        EXPECT_EQ(form.size(), QSize(624, 441));
        ASSERT_NE(form.grid1, nullptr);
        EXPECT_EQ(form.grid1->parentWidget(), &form);
        EXPECT_EQ(form.grid1->geometry(), QRect(0, 0, 624, 441));
        ASSERT_NE(form.con1, nullptr);
        EXPECT_TRUE(form.con1->Connected());
        ASSERT_NE(form.tbl1, nullptr);
        EXPECT_EQ(form.tbl1->State(), DataSetState::dsBrowse);
        EXPECT_EQ(form.tbl1->RecordCount(), static_cast<int>(FixedSampleRecords().size()));
        EXPECT_EQ(form.ds1->GetDataSet(), form.tbl1);
        EXPECT_EQ(form.tbl1->GetConnection(), form.con1);
        ASSERT_NE(form.grid1Level1, nullptr);
        EXPECT_EQ(form.grid1Level1->GridView(), form.grid1TableView1);
        ASSERT_NE(form.grid1TableView1, nullptr);
        EXPECT_EQ(form.grid1TableView1->DataController().GetDataSource(), form.ds1);
        EXPECT_EQ(form.grid1TableView1->DataController().RecordCount(),
                  static_cast<int>(FixedSampleRecords().size()));
        EXPECT_EQ(form.grid1TableView1->ColumnCount(), 4);
        EXPECT_NE(form.grid1TableView1ID, nullptr);
        EXPECT_NE(form.grid1TableView1Column, nullptr);
        EXPECT_NE(form.grid1TableView1Column1, nullptr);
        EXPECT_NE(form.grid1TableView1Column2, nullptr);
        // The navigator bar: fifteen buttons (no Append), hints that stay
        // up for the run's hint hide pause.
        GridNavigator* bar = form.grid1->Navigator();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(bar->ButtonRect(NavigatorButtonKind::nbAppend).isEmpty());
        EXPECT_EQ(bar->width(), 15 * GridNavigator::kButtonWidth);
        EXPECT_EQ(bar->HintHidePause(), app_->HintHidePause());
        EXPECT_TRUE(bar->ButtonEnabled(NavigatorButtonKind::nbNext));
        EXPECT_FALSE(bar->ButtonEnabled(NavigatorButtonKind::nbPrior));
        // The window's font: 12 pixels, "Segoe UI" where it is installed.
        EXPECT_EQ(QFontInfo(form.font()).pixelSize(), 12);
        if (QFontDatabase::hasFamily("Segoe UI")) {
          EXPECT_EQ(form.font().family(), "Segoe UI");
        } else {
          EXPECT_EQ(form.font().family(),
                    QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        }
        // The window stays up until the run ends: closing only asks for that.
        form.close();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(app_->Terminated());
      },
      &sight);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(sight.shown);
  // The run is over: the window and its components are gone.
  EXPECT_EQ(app_->MainForm(), nullptr);
  EXPECT_FALSE(app_->Terminated());
}

TEST_F(StartupTest, TheKeyboardFocusIsInTheGridWhenTheWindowFirstBecomesActive) {
  BoxWatcher boxes;
  bool inGrid = false;
  RunAndClose(*app_, StartOptions{}, [&](Form2& form) {
    QWidget* focus = QApplication::focusWidget();
    inGrid = focus != nullptr && (focus == form.grid1 || form.grid1->isAncestorOf(focus));
  });
  EXPECT_TRUE(inGrid);
}

TEST_F(StartupTest, AMissingDatabaseGivesTwoBoxesThenTheWindowWithAnEmptyGrid) {
  BoxWatcher boxes;
  StartOptions options;
  options.connectionString = SqliteAt(Path("missing.sqlite"));
  bool shown = false;
  const int code = RunAndClose(*app_, options, [&](Form2& form) {
    shown = true;
    EXPECT_FALSE(form.con1->Connected());
    EXPECT_EQ(form.tbl1->State(), DataSetState::dsInactive);
    EXPECT_EQ(form.grid1TableView1->DataController().RecordCount(), 0);
    // Of the navigator's buttons only Filter can be used.
    GridNavigator* bar = form.grid1->Navigator();
    ASSERT_NE(bar, nullptr);
    for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
      const NavigatorButtonKind kind = NavigatorButtonAt(i);
      EXPECT_EQ(bar->ButtonEnabled(kind), kind == NavigatorButtonKind::nbFilter)
          << NavigatorButtonName(kind);
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(shown);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  for (const testing::BoxRecord& box : boxes.Boxes()) {
    EXPECT_EQ(box.title, app_->Title());
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Both come before the window is visible, and they have no owner window.
    EXPECT_FALSE(box.otherWindowVisible);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_TRUE(box.text.contains("missing.sqlite")) << box.text.toStdString();
  }
  EXPECT_EQ(boxes.Boxes()[0].text, boxes.Boxes()[1].text);
  EXPECT_FALSE(QFile::exists(Path("missing.sqlite")));
}

TEST_F(StartupTest, ADatabaseWithoutTheTableGivesOneBoxAndKeepsTheConnection) {
  CreateDatabaseWithoutTest(Path("other.sqlite"));
  BoxWatcher boxes;
  StartOptions options;
  options.connectionString = SqliteAt(Path("other.sqlite"));
  options.tableName = "test";
  bool shown = false;
  const int code = RunAndClose(*app_, options, [&](Form2& form) {
    shown = true;
    EXPECT_TRUE(form.con1->Connected());
    EXPECT_EQ(form.tbl1->State(), DataSetState::dsInactive);
    EXPECT_EQ(form.grid1TableView1->DataController().RecordCount(), 0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(shown);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].title, app_->Title());
  EXPECT_FALSE(boxes.Boxes()[0].otherWindowVisible);
}

TEST_F(StartupTest, AnUnknownProviderFailsLikeAnyOpen) {
  BoxWatcher boxes;
  StartOptions options;
  options.connectionString =
      "Provider=NoSuchEngine;Data Source=" + Path("db1.sqlite").toStdString();
  bool shown = false;
  const int code = RunAndClose(*app_, options, [&](Form2& form) {
    shown = true;
    EXPECT_FALSE(form.con1->Connected());
    EXPECT_EQ(form.tbl1->State(), DataSetState::dsInactive);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(shown);
  // The connection's open fails, and the table's second try fails the same way.
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].title, app_->Title());
}

// A database on a server: the title names the table, the database and its
// host, and neither it nor a box shows the password. (The server cannot be
// reached here: the socket folder does not exist, and the open fails.)
TEST_F(StartupTest, TheTitleNamesAServerDatabaseAndNeverItsPassword) {
  BoxWatcher boxes;
  StartOptions options;
  options.connectionString = "Provider=PostgreSQL;Host=" + Path("no-socket").toStdString() +
                             ";Port=6543;Database=shop;User ID=alice;Password=Sesame";
  options.tableName = "public.orders";
  QString title;
  EXPECT_EQ(RunAndClose(*app_, options, [&](Form2& form) { title = form.windowTitle(); }), 0);
  EXPECT_EQ(title, "public.orders \u2014 shop on localhost:6543 \u2014 " + app_->Title());
  EXPECT_FALSE(boxes.Boxes().empty()) << "the open fails";
  for (const testing::BoxRecord& box : boxes.Boxes()) {
    EXPECT_FALSE(box.text.contains("Sesame")) << box.text.toStdString();
  }
}

// A URI with a mistyped scheme is taken for a file, and a URI given as the
// table is looked for as one: the boxes that say they are not found, and
// the title, show them without their password.
TEST_F(StartupTest, AMistypedUriIsShownWithoutItsPassword) {
  struct Case {
    QStringList arguments;
    const char* title;  // before " — <application title>"
    const char* shown;  // what the boxes show of the URI
  };
  const Case cases[] = {
      {{"postgresq://alice:Sesame@h/shop"}, "test \u2014 shop", "postgresq:/alice@h/shop"},
      {{"db1.sqlite", "postgresql://alice:Sesame@h/x"},
       "postgresql://alice@h/x \u2014 db1.sqlite",
       "postgresql://alice@h/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const CommandLine line = ParseCommandLine(QStringList{"rowdesk"} + c.arguments);
    ASSERT_EQ(line.action, CommandLine::Action::kRun) << line.text.toStdString();
    StartOptions options;
    options.connectionString = line.connectionString;
    options.tableName = line.tableName;
    BoxWatcher boxes;
    QString title;
    EXPECT_EQ(RunAndClose(*app_, options, [&](Form2& form) { title = form.windowTitle(); }), 0);
    EXPECT_EQ(title, QString::fromUtf8(c.title) + " \u2014 " + app_->Title());
    ASSERT_FALSE(boxes.Boxes().empty()) << "the open fails";
    for (const testing::BoxRecord& box : boxes.Boxes()) {
      EXPECT_TRUE(box.text.contains(c.shown)) << box.text.toStdString();
      EXPECT_FALSE(box.text.contains("Sesame")) << box.text.toStdString();
    }
  }
}

TEST_F(StartupTest, AFileThatIsNoDatabaseFailsAtTheConnection) {
  {
    QFile file(Path("notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("These are notes, not a database.\n").repeated(200));
  }
  BoxWatcher boxes;
  StartOptions options;
  options.connectionString = SqliteAt(Path("notes.txt"));
  bool shown = false;
  const int code = RunAndClose(*app_, options, [&](Form2& form) {
    shown = true;
    EXPECT_FALSE(form.con1->Connected());
    EXPECT_EQ(form.tbl1->State(), DataSetState::dsInactive);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(boxes.Boxes().size(), 2u);
}

// A main window whose description does not exist.
class Form9 : public Form {
 public:
  std::string_view ClassName() const override { return "Form9"; }
};

TEST_F(StartupTest, AMissingDescriptionEndsWithTheLastChanceBoxAndCodeOne) {
  BoxWatcher boxes;
  StartOptions options;
  options.makeMainForm = [] { return std::make_unique<Form9>(); };
  bool shown = false;
  const int code = RunAndClose(*app_, options, [&](Form2&) { shown = true; });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(shown);
  EXPECT_EQ(app_->MainForm(), nullptr);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const testing::BoxRecord& box = boxes.Boxes()[0];
  EXPECT_EQ(box.title, "Application Error");
  EXPECT_TRUE(box.text.startsWith("Exception ResourceNotFound in module rowdesk_app_tests at "))
      << box.text.toStdString();
  EXPECT_TRUE(box.text.endsWith(".\r\nResource Form9 not found.\r\n")) << box.text.toStdString();
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_FALSE(box.otherWindowVisible);
}

// Components that log their load notification (with what they see of the
// connection and the table then) and their destruction.
struct StartLog {
  Log events;
  Connection* con1 = nullptr;
  Table* tbl1 = nullptr;

  std::string State() const {
    std::string state;
    state += con1 != nullptr && con1->Connected() ? " con1:open" : " con1:closed";
    state += tbl1 != nullptr && tbl1->Active() ? " tbl1:open" : " tbl1:closed";
    return state;
  }
};

template <class Base>
class Logged : public Base {
 public:
  explicit Logged(StartLog& log) : log_(log) {}
  ~Logged() override { log_.events.push_back("destroy " + this->Name()); }
  void Loaded(const LoadContext& context) override {
    if (auto* connection = dynamic_cast<Connection*>(static_cast<Component*>(this))) {
      log_.con1 = connection;
    }
    if (auto* table = dynamic_cast<Table*>(static_cast<Component*>(this))) log_.tbl1 = table;
    log_.events.push_back("load " + this->Name() + log_.State());
    Base::Loaded(context);
  }

 private:
  StartLog& log_;
};

class LoggedForm2 : public Form2 {
 public:
  explicit LoggedForm2(StartLog& log) : log_(log) {}
  void Loaded(const LoadContext& context) override {
    log_.events.push_back("load " + Name());
    Form2::Loaded(context);
  }

 private:
  StartLog& log_;
};

// A grid level whose load notification fails (it is no open of the data).
class BrokenLevel : public GridLevel {
 public:
  explicit BrokenLevel(StartLog& log) : log_(log) {}
  ~BrokenLevel() override { log_.events.push_back("destroy " + Name()); }
  void Loaded(const LoadContext&) override { throw DatabaseError("grid1Level1: broken level"); }

 private:
  StartLog& log_;
};

ComponentRegistry LoggedRegistry(StartLog& log) {
  ComponentRegistry registry;
  registry.Register("Grid", [&log] { return std::make_unique<Logged<Grid>>(log); });
  registry.Register("GridTableView",
                    [&log] { return std::make_unique<Logged<GridTableView>>(log); });
  registry.Register("GridColumn", [&log] { return std::make_unique<Logged<GridColumn>>(log); });
  registry.Register("GridLevel", [&log] { return std::make_unique<Logged<GridLevel>>(log); });
  registry.Register("DataSource", [&log] { return std::make_unique<Logged<DataSource>>(log); });
  registry.Register("Connection", [&log] { return std::make_unique<Logged<Connection>>(log); });
  registry.Register("Table", [&log] { return std::make_unique<Logged<Table>>(log); });
  return registry;
}

TEST_F(StartupTest, ComponentsLoadInListOrderAndGoInReverseWithTheGridFirst) {
  BoxWatcher boxes;
  StartLog log;
  const ComponentRegistry registry = LoggedRegistry(log);
  StartOptions options;
  options.registry = &registry;
  options.makeMainForm = [&log] { return std::make_unique<LoggedForm2>(log); };
  const int code = RunAndClose(*app_, options, [&](Form2&) { log.events.push_back("shown"); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(log.events, (Log{
                            "load form2",
                            // Every grid component loads before the connection and the table open.
                            "load grid1TableView1ID con1:closed tbl1:closed",
                            "load grid1TableView1Column con1:closed tbl1:closed",
                            "load grid1TableView1Column1 con1:closed tbl1:closed",
                            "load grid1TableView1Column2 con1:closed tbl1:closed",
                            "load grid1TableView1 con1:closed tbl1:closed",
                            "load grid1Level1 con1:closed tbl1:closed",
                            "load grid1 con1:closed tbl1:closed",
                            "load ds1 con1:closed tbl1:closed",
                            // The connection opens in its own notification, before the table's.
                            "load con1 con1:closed tbl1:closed",
                            "load tbl1 con1:open tbl1:closed",
                            "shown",
                            // The grid goes first, then the rest, last created first: the table
                            // closes before the connection.
                            "destroy grid1",
                            "destroy tbl1",
                            "destroy con1",
                            "destroy ds1",
                            "destroy grid1Level1",
                            "destroy grid1TableView1Column2",
                            "destroy grid1TableView1Column1",
                            "destroy grid1TableView1Column",
                            "destroy grid1TableView1ID",
                            "destroy grid1TableView1",
                        }));
}

TEST_F(StartupTest, AnyOtherFailureWhileBuildingDestroysTheWindowAndEndsWithOne) {
  BoxWatcher boxes;
  StartLog log;
  ComponentRegistry registry = LoggedRegistry(log);
  registry.Register("GridLevel", [&log] { return std::make_unique<BrokenLevel>(log); });
  StartOptions options;
  options.registry = &registry;
  bool shown = false;
  const int code = RunAndClose(*app_, options, [&](Form2&) { shown = true; });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(shown);
  EXPECT_EQ(app_->MainForm(), nullptr);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].title, "Application Error");
  EXPECT_TRUE(boxes.Boxes()[0].text.startsWith("Exception DatabaseError in module "));
  EXPECT_TRUE(boxes.Boxes()[0].text.endsWith("\r\ngrid1Level1: broken level.\r\n"));
  EXPECT_FALSE(boxes.Boxes()[0].otherWindowVisible);
  // Nothing opened, and every component created went with the window.
  int destroyed = 0;
  for (const std::string& event : log.events) {
    if (event.rfind("destroy ", 0) == 0) ++destroyed;
  }
  EXPECT_EQ(destroyed, 10);
}

TEST_F(StartupTest, AConnectionStringGivenAtStartReplacesTheDescriptions) {
  QDir(dir_.path()).mkdir("elsewhere");
  CreateSampleDatabase(Path("elsewhere/data.sqlite").toStdString(), 5);
  QFile::remove(Path("db1.sqlite"));
  BoxWatcher boxes;
  StartOptions options;
  options.connectionString = SqliteAt(Path("elsewhere/data.sqlite"));
  int records = -1;
  EXPECT_EQ(RunAndClose(*app_, options, [&](Form2& form) { records = form.tbl1->RecordCount(); }),
            0);
  EXPECT_EQ(records, 5);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// `rowdesk FILE TABLE` on a database without a table `test`: the table given
// opens in the window, with no box; an .mdb file's table too.
TEST_F(StartupTest, ATableGivenAtStartOpensInPlaceOfTest) {
  testing::RunSql(Path("shop.sqlite").toStdString(),
                  "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT);"
                  "INSERT INTO customers (name) VALUES ('Ada'), ('Grace');");
  BoxWatcher boxes;
  StartOptions options;
  options.connectionString = ConnectionStringForFile(Path("shop.sqlite"));
  options.tableName = "customers";
  int records = -1;
  std::string second;
  EXPECT_EQ(RunAndClose(*app_, options,
                        [&](Form2& form) {
                          records = form.tbl1->RecordCount();
                          form.tbl1->Next();
                          second = form.tbl1->FieldByName("name")->DisplayText();
                        }),
            0);
  EXPECT_EQ(records, 2);
  EXPECT_EQ(second, "Grace");
  EXPECT_TRUE(boxes.Boxes().empty());

  if (!testing::HaveMdbFixtures()) return;
  options.connectionString =
      ConnectionStringForFile(QString::fromStdString(testing::MdbFixture("nwind.mdb")));
  options.tableName = "Order Details";
  EXPECT_EQ(RunAndClose(*app_, options,
                        [&](Form2& form) {
                          ReadToTheEnd(*form.tbl1);
                          records = form.tbl1->RecordCount();
                        }),
            0);
  EXPECT_EQ(records, 2155);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// `rowdesk FILE test` with an .mdb file: the file's header picks its
// provider, the connection opens, and the missing table `test` is the one
// error shown.
TEST_F(StartupTest, AnMdbFileOnTheCommandLineOpensThroughItsOwnProvider) {
  if (!testing::HaveMdbFixtures()) GTEST_SKIP() << "no sample .mdb files";
  BoxWatcher boxes;
  StartOptions options;
  options.connectionString =
      ConnectionStringForFile(QString::fromStdString(testing::MdbFixture("nwind.mdb")));
  options.tableName = "test";
  bool connected = false;
  EXPECT_EQ(RunAndClose(*app_, options, [&](Form2& form) { connected = form.con1->Connected(); }),
            0);
  EXPECT_TRUE(connected);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_TRUE(boxes.Boxes()[0].text.contains(QStringLiteral("there is no such table")))
      << boxes.Boxes()[0].text.toStdString();
}

// Finds the table chooser while the start-up waits in it, notes what it
// shows and answers it with real key events: `keys` typed into its find box
// (Enter accepts, Escape cancels).
class ChooserWatcher {
 public:
  struct Sight {
    QString title;
    QString prompt;
    QStringList items;       // every entry, in order
    QStringList shownItems;  // the entries left shown once the keys were typed
    QString selected;        // the entry selected then
    bool findBoxHasFocus = false;
    bool otherWindowVisible = false;
  };

  explicit ChooserWatcher(std::function<void(TableChooserDialog&)> answer)
      : answer_(std::move(answer)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  const std::vector<Sight>& Seen() const { return seen_; }

 private:
  void Poll() {
    auto* dialog = qobject_cast<TableChooserDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible() || dialog == answered_) return;
    answered_ = dialog;
    Sight sight;
    sight.title = dialog->windowTitle();
    sight.prompt = dialog->Prompt()->text();
    sight.findBoxHasFocus = dialog->focusWidget() == dialog->FindBox();
    for (int i = 0; i < dialog->List()->count(); ++i) {
      sight.items << dialog->List()->item(i)->text();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      sight.otherWindowVisible =
          sight.otherWindowVisible || (window != dialog && window->isVisible());
    }
    seen_.push_back(sight);
    QTimer::singleShot(0, dialog, [this, dialog] { answer_(*dialog); });
  }

  std::function<void(TableChooserDialog&)> answer_;
  QTimer timer_;
  QPointer<TableChooserDialog> answered_;
  std::vector<Sight> seen_;
};

// Types `keys` into the chooser's find box, then presses `finish`.
std::function<void(TableChooserDialog&)> TypeIntoChooser(QString keys, Qt::Key finish,
                                                         QStringList* shown = nullptr,
                                                         QString* selected = nullptr) {
  return [=](TableChooserDialog& dialog) {
    QTest::keyClicks(dialog.FindBox(), keys);
    if (shown != nullptr) {
      for (int i = 0; i < dialog.List()->count(); ++i) {
        if (!dialog.List()->item(i)->isHidden()) *shown << dialog.List()->item(i)->text();
      }
    }
    if (selected != nullptr && !dialog.List()->selectedItems().isEmpty()) {
      *selected = dialog.List()->selectedItems().front()->text();
    }
    QTest::keyClick(dialog.FindBox(), finish);
  };
}

// `rowdesk FILE` on a database without a table "test": the window does not
// open on a missing table; the file's tables and views are offered, typing
// finds one, Enter opens it, and the title names the table and the file.
TEST_F(StartupTest, ADatabaseWithoutTestOffersItsTablesToChoose) {
  testing::RunSql(Path("shop.sqlite").toStdString(),
                  "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT);"
                  "CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT);"
                  "INSERT INTO orders (item) VALUES ('tea'), ('cake'), ('jam');"
                  "CREATE VIEW big_orders AS SELECT * FROM orders WHERE id > 1;");
  BoxWatcher boxes;
  QStringList shown;
  QString selected;
  auto chooser =
      std::make_unique<ChooserWatcher>(TypeIntoChooser("ORD", Qt::Key_Return, &shown, &selected));
  StartOptions options;
  options.connectionString = ConnectionStringForFile(Path("shop.sqlite"));
  int records = -1;
  QString title;
  EXPECT_EQ(RunAndClose(*app_, options,
                        [&](Form2& form) {
                          records = form.tbl1->RecordCount();
                          title = form.windowTitle();
                        }),
            0);
  ASSERT_EQ(chooser->Seen().size(), 1u);
  const ChooserWatcher::Sight& sight = chooser->Seen()[0];
  EXPECT_EQ(sight.title, app_->Title());
  EXPECT_EQ(sight.prompt, "Choose the table or view to open in shop.sqlite");
  EXPECT_EQ(sight.items, QStringList({"big_orders (view)", "customers", "orders"}));
  EXPECT_TRUE(sight.findBoxHasFocus);
  EXPECT_FALSE(sight.otherWindowVisible);
  // Both names hold the text; the one that starts with it is chosen.
  EXPECT_EQ(shown, QStringList({"big_orders (view)", "orders"}));
  EXPECT_EQ(selected, "orders");
  EXPECT_EQ(records, 3);
  EXPECT_EQ(title, QString("orders \u2014 shop.sqlite \u2014 %1").arg(app_->Title()));
  EXPECT_TRUE(boxes.Boxes().empty());

  // The first watcher goes, so that it answers no later chooser.
  chooser.reset();

  // Up and Down move through the names shown; a view opens as well.
  ChooserWatcher byArrows([](TableChooserDialog& dialog) {
    QTest::keyClick(dialog.FindBox(), Qt::Key_Down);
    QTest::keyClick(dialog.FindBox(), Qt::Key_Down);
    QTest::keyClick(dialog.FindBox(), Qt::Key_Up);
    QTest::keyClick(dialog.FindBox(), Qt::Key_Up);
    QTest::keyClick(dialog.FindBox(), Qt::Key_Return);
  });
  EXPECT_EQ(RunAndClose(*app_, options,
                        [&](Form2& form) {
                          records = form.tbl1->RecordCount();
                          title = form.windowTitle();
                        }),
            0);
  EXPECT_EQ(records, 2);
  EXPECT_TRUE(title.startsWith("big_orders \u2014 shop.sqlite")) << title.toStdString();
  EXPECT_TRUE(boxes.Boxes().empty());
}

// The title shows a table's name as the database knows it: its own
// spelling, without the quotes it was opened by. A name that is not UTF-8
// is listed with its odd bytes visible and opens all the same; a name that
// would turn the text around it is kept to itself.
TEST_F(StartupTest, TheTitleShowsTheNameAsTheDatabaseKnowsIt) {
  const std::string shop = Path("shop.sqlite").toStdString();
  testing::RunSql(shop,
                  "CREATE TABLE \"odd \"\"quoted\"\" name's table\" (a); "
                  "INSERT INTO \"odd \"\"quoted\"\" name's table\" VALUES (1);"
                  "CREATE TABLE Orders (a); INSERT INTO Orders VALUES (1), (2);"
                  "CREATE TABLE \"t\xff\" (a); INSERT INTO \"t\xff\" VALUES (1), (2), (3);"
                  "CREATE TABLE \"x\u202Egnp.exe\" (a);");
  struct Case {
    std::string given;
    QString shown;
    int records;
  };
  const Case cases[] = {
      {"\"odd \"\"quoted\"\" name's table\"", "odd \"quoted\" name's table", 1},
      {"main.\"odd \"\"quoted\"\" name's table\"", "odd \"quoted\" name's table", 1},
      {"ORDERS", "Orders", 2},
      {"t\xff", "t\\xFF", 3},
      {"x\u202Egnp.exe", "\u2068x\u202Egnp.exe\u2069", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    BoxWatcher boxes;
    StartOptions options;
    options.connectionString = ConnectionStringForFile(Path("shop.sqlite"));
    options.tableName = c.given;
    int records = -1;
    QString title;
    EXPECT_EQ(RunAndClose(*app_, options,
                          [&](Form2& form) {
                            records = form.tbl1->RecordCount();
                            title = form.windowTitle();
                          }),
              0);
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(title, c.shown + QString(" \u2014 shop.sqlite \u2014 ") + app_->Title());
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

// The chooser lists a name that is not UTF-8 with its odd byte visible, finds
// it by what it shows, and opens the very table the listing named.
TEST_F(StartupTest, TheChooserOpensATableWhoseNameIsNotUtf8) {
  const std::string mixed = Path("mixed.sqlite").toStdString();
  testing::RunSql(mixed,
                  "CREATE TABLE \"t\xff\" (a); INSERT INTO \"t\xff\" VALUES (1), (2), (3);"
                  "CREATE TABLE \"t\xfe\" (a); CREATE TABLE \"\u05e9\u05dc\u05d5\u05dd\" (a);");
  BoxWatcher boxes;
  QString selected;
  ChooserWatcher chooser(TypeIntoChooser("t\\xFF", Qt::Key_Return, nullptr, &selected));
  StartOptions options;
  options.connectionString = ConnectionStringForFile(Path("mixed.sqlite"));
  int records = -1;
  QString title;
  EXPECT_EQ(RunAndClose(*app_, options,
                        [&](Form2& form) {
                          records = form.tbl1->RecordCount();
                          title = form.windowTitle();
                        }),
            0);
  ASSERT_EQ(chooser.Seen().size(), 1u);
  EXPECT_EQ(chooser.Seen()[0].items,
            QStringList({"t\\xFE", "t\\xFF", "\u2068\u05e9\u05dc\u05d5\u05dd\u2069"}));
  EXPECT_EQ(selected, "t\\xFF");
  EXPECT_EQ(records, 3);
  EXPECT_EQ(title, QString("t\\xFF \u2014 mixed.sqlite \u2014 ") + app_->Title());
  EXPECT_TRUE(boxes.Boxes().empty());
}

// Escape in the chooser opens nothing: the run ends at once with code 0,
// without a window or a box, and the file is left as it was.
TEST_F(StartupTest, CancellingTheTableChooserEndsTheRun) {
  testing::RunSql(Path("shop.sqlite").toStdString(), "CREATE TABLE a (x); CREATE TABLE b (y);");
  const QByteArray before = [&] {
    QFile file(Path("shop.sqlite"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  BoxWatcher boxes;
  ChooserWatcher chooser(TypeIntoChooser("", Qt::Key_Escape));
  StartOptions options;
  options.connectionString = ConnectionStringForFile(Path("shop.sqlite"));
  EXPECT_EQ(RunRowdesk(*app_, options), 0);
  EXPECT_EQ(chooser.Seen().size(), 1u);
  EXPECT_EQ(app_->MainForm(), nullptr);
  EXPECT_TRUE(boxes.Boxes().empty());
  QFile after(Path("shop.sqlite"));
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
}

// No choice to make: a table "test" in any case, or the only table, opens
// without the chooser; a file without tables opens the table "test" and says
// it is missing, as a database named on the command line always did.
TEST_F(StartupTest, TheTableOpensUnaskedWhenThereIsNoChoice) {
  struct Case {
    const char* sql;
    const char* table;  // the table opened; empty: none
    int boxes;
  };
  const Case cases[] = {
      {"CREATE TABLE Test (a); CREATE TABLE other (b); INSERT INTO Test VALUES (1);", "Test", 0},
      {"CREATE TABLE only_one (a); INSERT INTO only_one VALUES (1);", "only_one", 0},
      {"CREATE VIEW v AS SELECT 1 AS a;", "v", 0},
      {"PRAGMA user_version = 1;", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    QFile::remove(Path("unasked.sqlite"));
    testing::RunSql(Path("unasked.sqlite").toStdString(), c.sql);
    BoxWatcher boxes;
    ChooserWatcher chooser(TypeIntoChooser("", Qt::Key_Escape));
    StartOptions options;
    options.connectionString = ConnectionStringForFile(Path("unasked.sqlite"));
    bool active = false;
    int records = -1;
    QString title;
    EXPECT_EQ(RunAndClose(*app_, options,
                          [&](Form2& form) {
                            active = form.tbl1->Active();
                            records = form.tbl1->RecordCount();
                            title = form.windowTitle();
                          }),
              0);
    EXPECT_TRUE(chooser.Seen().empty());
    EXPECT_EQ(static_cast<int>(boxes.Boxes().size()), c.boxes);
    EXPECT_EQ(active, *c.table != '\0');
    if (active) {
      EXPECT_EQ(records, 1);
      EXPECT_TRUE(title.startsWith(QString("%1 \u2014 unasked.sqlite").arg(c.table)))
          << title.toStdString();
    }
  }
}

// An .mdb file without a table "test": its tables are listed through the
// reader and the one chosen loads.
TEST_F(StartupTest, AnMdbFileOffersItsTablesToChoose) {
  if (!testing::HaveMdbFixtures()) GTEST_SKIP() << "no sample .mdb files";
  BoxWatcher boxes;
  ChooserWatcher chooser(TypeIntoChooser("order d", Qt::Key_Return));
  StartOptions options;
  options.connectionString =
      ConnectionStringForFile(QString::fromStdString(testing::MdbFixture("nwind.mdb")));
  int records = -1;
  EXPECT_EQ(RunAndClose(*app_, options,
                        [&](Form2& form) {
                          ReadToTheEnd(*form.tbl1);
                          records = form.tbl1->RecordCount();
                        }),
            0);
  ASSERT_EQ(chooser.Seen().size(), 1u);
  EXPECT_TRUE(chooser.Seen()[0].items.contains("Order Details"));
  EXPECT_TRUE(chooser.Seen()[0].items.contains("Customers"));
  EXPECT_EQ(records, 2155);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// A database file with a password, opened at start-up with the table "test",
// which the sample files do not have: an open that succeeds still shows one
// box (the table's).
class ProtectedStartupTest : public StartupTest {
 protected:
  static constexpr const char* kSecret = "Sesame-42";

  void SetUp() override {
    StartupTest::SetUp();
    if (!testing::HaveMdbFixtures()) GTEST_SKIP() << "no sample .mdb files";
    QFile sample(QString::fromStdString(testing::MdbFixture("DateTestDatabase.mdb")));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    const std::string locked =
        testing::WithMdbPassword(std::string(bytes.constData(), bytes.size()), u"Sesame-42");
    QFile copy(Path("locked.mdb"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(locked.data(), static_cast<qint64>(locked.size()));
  }

  std::string LockedFile() const { return ConnectionStringForFile(Path("locked.mdb")); }

  // What a run showed and left.
  struct Outcome {
    int code = -1;
    bool shown = false;
    bool connected = false;
    bool tableActive = false;
    std::string connectionString;
    std::vector<testing::BoxRecord> boxes;
    std::vector<testing::PasswordDialogRecord> dialogs;
  };

  Outcome Run(StartOptions options, std::initializer_list<PasswordAnswer> answers = {}) {
    if (!options.tableName) options.tableName = "test";
    BoxWatcher boxes;
    PasswordDialogWatcher dialogs;
    dialogs.Answer(answers);
    Outcome outcome;
    outcome.code = RunAndClose(*app_, options, [&](Form2& form) {
      outcome.shown = true;
      outcome.connected = form.con1->Connected();
      outcome.connectionString = form.con1->ConnectionString();
      outcome.tableActive = form.tbl1->Active();
    });
    outcome.boxes = boxes.Boxes();
    outcome.dialogs = dialogs.Dialogs();
    return outcome;
  }

  // The run opened the file: the one box is the missing table's.
  static void ExpectOpened(const Outcome& outcome) {
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.shown);
    EXPECT_TRUE(outcome.connected);
    EXPECT_FALSE(outcome.tableActive);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_TRUE(outcome.boxes[0].text.contains("there is no such table"))
        << outcome.boxes[0].text.toStdString();
  }

  // The run refused the file: the connection's open and the table's second
  // try fail with the same error, and the window shows an empty grid.
  static void ExpectRefused(const Outcome& outcome) {
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.shown);
    EXPECT_FALSE(outcome.connected);
    EXPECT_FALSE(outcome.tableActive);
    ASSERT_EQ(outcome.boxes.size(), 2u);
    for (const testing::BoxRecord& box : outcome.boxes) {
      EXPECT_TRUE(box.text.startsWith("Not a valid password for file '")) << box.text.toStdString();
      EXPECT_TRUE(box.text.endsWith("locked.mdb'")) << box.text.toStdString();
    }
  }

  // Nothing the run shows or keeps holds `typed`.
  static void ExpectNowhere(const Outcome& outcome, const QString& typed) {
    if (typed.isEmpty()) return;
    for (const testing::BoxRecord& box : outcome.boxes) {
      EXPECT_FALSE(box.text.contains(typed)) << box.text.toStdString();
    }
    for (const testing::PasswordDialogRecord& dialog : outcome.dialogs) {
      EXPECT_FALSE(dialog.shownWhileTyped.contains(typed));
      EXPECT_FALSE(dialog.prompt.contains(typed));
    }
    EXPECT_EQ(outcome.connectionString.find(typed.toStdString()), std::string::npos)
        << outcome.connectionString;
  }
};

// Without a password from anywhere, the dialog asks once, before the window
// is shown, and its answer decides the open.
TEST_F(ProtectedStartupTest, TheDialogAsksOnceAndItsAnswerDecidesTheOpen) {
  struct Case {
    const char* name;
    PasswordAnswer answer;
    bool opens;
  };
  const Case cases[] = {
      {"right, OK", {"Sesame-42", PasswordAnswer::kOk}, true},
      {"right, Enter", {"Sesame-42", PasswordAnswer::kEnter}, true},
      {"wrong case, OK", {"sesame-42", PasswordAnswer::kOk}, false},
      {"too short, OK", {"Sesame-4", PasswordAnswer::kOk}, false},
      {"nothing, OK", {"", PasswordAnswer::kOk}, false},
      {"nothing, Cancel", {"", PasswordAnswer::kCancel}, false},
      {"right, then Cancel", {"Sesame-42", PasswordAnswer::kCancel}, false},
      {"right, then Escape", {"Sesame-42", PasswordAnswer::kEscape}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartOptions options;
    options.connectionString = LockedFile();
    const Outcome outcome = Run(options, {c.answer});
    ASSERT_EQ(outcome.dialogs.size(), 1u);
    const testing::PasswordDialogRecord& dialog = outcome.dialogs[0];
    EXPECT_EQ(dialog.title, app_->Title());
    EXPECT_TRUE(dialog.prompt.contains("\"locked.mdb\"")) << dialog.prompt.toStdString();
    EXPECT_EQ(dialog.echoMode, QLineEdit::Password);
    EXPECT_EQ(dialog.modality, Qt::ApplicationModal);
    EXPECT_TRUE(dialog.editHasFocus);
    EXPECT_FALSE(dialog.otherWindowVisible);
    EXPECT_EQ(dialog.shownWhileTyped.size(), c.answer.typed.size());
    if (c.opens) {
      ExpectOpened(outcome);
    } else {
      ExpectRefused(outcome);
    }
    ExpectNowhere(outcome, c.answer.typed);
    ExpectNowhere(outcome, kSecret);
  }
}

// Without a table given, the tables are listed first: the password dialog
// still asks once, and the answer that listed the tables opens the file's
// only table. A wrong answer lists nothing and is refused as before.
TEST_F(ProtectedStartupTest, TheTablesAreListedWithThePasswordAskedOnce) {
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "right" : "wrong");
    BoxWatcher boxes;
    PasswordDialogWatcher dialogs;
    dialogs.Answer({{right ? "Sesame-42" : "Sesame-43", PasswordAnswer::kOk},
                    {"Sesame-42", PasswordAnswer::kOk}});
    StartOptions options;
    options.connectionString = LockedFile();
    bool active = false;
    QString title;
    EXPECT_EQ(RunAndClose(*app_, options,
                          [&](Form2& form) {
                            active = form.tbl1->Active();
                            title = form.windowTitle();
                          }),
              0);
    EXPECT_EQ(dialogs.Dialogs().size(), 1u);
    EXPECT_EQ(active, right);
    if (right) {
      EXPECT_TRUE(boxes.Boxes().empty());
      EXPECT_TRUE(title.startsWith("DateTest \u2014 locked.mdb")) << title.toStdString();
    } else {
      ASSERT_FALSE(boxes.Boxes().empty());
      EXPECT_TRUE(boxes.Boxes()[0].text.startsWith("Not a valid password for file '"));
    }
    for (const testing::BoxRecord& box : boxes.Boxes()) {
      EXPECT_FALSE(box.text.contains("Sesame")) << box.text.toStdString();
    }
    EXPECT_FALSE(title.contains("Sesame"));
  }
}

// A password read for a script is handed to the connection: no dialog,
// whether it is right or not, and the run wipes it once the window is built.
TEST_F(ProtectedStartupTest, APasswordGivenForAScriptIsUsedWithoutTheDialog) {
  for (const char* given : {"Sesame-42", "Sesame-43", ""}) {
    SCOPED_TRACE(given);
    StartOptions options;
    options.connectionString = LockedFile();
    options.password = std::make_shared<Secret>(given);
    const Outcome outcome = Run(options);
    EXPECT_TRUE(outcome.dialogs.empty());
    if (std::string_view(given) == kSecret) {
      ExpectOpened(outcome);
    } else {
      ExpectRefused(outcome);
    }
    EXPECT_TRUE(options.password->Empty());
    ExpectNowhere(outcome, QString::fromUtf8(given));
    ExpectNowhere(outcome, kSecret);
  }
}

// The dialog asks only for a file that has a password and is given none: a
// password key in the connection string (even an empty one) is the answer,
// and a file without a password, or of another engine, never asks.
TEST_F(ProtectedStartupTest, NoDialogWhenTheConnectionStringAnswersOrNoPasswordIsNeeded) {
  const std::string locked = "Provider=MDB;Data Source=" + Path("locked.mdb").toStdString();
  struct Case {
    std::string connectionString;
    bool opens;
  };
  const Case cases[] = {
      {locked + ";Password=Sesame-42", true},
      {locked + ";PWD=Sesame-42", true},
      {locked + ";Password=Wrong-one", false},
      {locked + ";PWD=", false},
      {ConnectionStringForFile(QString::fromStdString(testing::MdbFixture("nwind.mdb"))), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionString);
    StartOptions options;
    options.connectionString = c.connectionString;
    const Outcome outcome = Run(options, {{"Sesame-42", PasswordAnswer::kOk}});
    EXPECT_TRUE(outcome.dialogs.empty());
    if (c.opens) {
      ExpectOpened(outcome);
    } else {
      ExpectRefused(outcome);
    }
    // The boxes never show a password. (The connection string keeps one
    // that it gave itself until an open succeeds.)
    for (const testing::BoxRecord& box : outcome.boxes) {
      EXPECT_FALSE(box.text.contains(kSecret)) << box.text.toStdString();
      EXPECT_FALSE(box.text.contains("Wrong-one")) << box.text.toStdString();
    }
    if (c.opens) ExpectNowhere(outcome, kSecret);
  }
  // An SQLite database never asks either.
  const Outcome sqlite = Run(StartOptions{}, {{"Sesame-42", PasswordAnswer::kOk}});
  EXPECT_TRUE(sqlite.dialogs.empty());
  EXPECT_TRUE(sqlite.boxes.empty());
  EXPECT_TRUE(sqlite.connected);
  EXPECT_TRUE(sqlite.tableActive);
}

}  // namespace
}  // namespace rowdesk
