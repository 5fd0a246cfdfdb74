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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/application.h"
#include "app/command_line.h"
#include "app/form2.h"
#include "data/connection.h"
#include "data/data_source.h"
#include "data/exception.h"
#include "data/table.h"
#include "grid/grid.h"
#include "grid/grid_column.h"
#include "grid/grid_level.h"
#include "grid/grid_navigator.h"
#include "grid/grid_table_view.h"
#include "tests/data/mdb_test_support.h"
#include "tests/support/box_watcher.h"
#include "tools/sample_data.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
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

// `rowdesk FILE` with an .mdb file: the file's header picks its provider, the
// connection opens, and the missing table `test` is the one error shown.
TEST_F(StartupTest, AnMdbFileOnTheCommandLineOpensThroughItsOwnProvider) {
  if (!testing::HaveMdbFixtures()) GTEST_SKIP() << "no sample .mdb files";
  BoxWatcher boxes;
  StartOptions options;
  options.connectionString =
      ConnectionStringForFile(QString::fromStdString(testing::MdbFixture("nwind.mdb")));
  bool connected = false;
  EXPECT_EQ(RunAndClose(*app_, options, [&](Form2& form) { connected = form.con1->Connected(); }),
            0);
  EXPECT_TRUE(connected);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_TRUE(boxes.Boxes()[0].text.contains(QStringLiteral("there is no such table")))
      << boxes.Boxes()[0].text.toStdString();
}

}  // namespace
}  // namespace rowdesk
