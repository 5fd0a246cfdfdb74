// The grid's context menu through real events on the offscreen platform: a
// right click on a row, the Menu key and Shift+F10 open it, and its entries
// are chosen with their access keys; the navigator's commands with the
// navigator's enabled rules, Delete with its confirmation, the filter
// builder, and the export to a CSV file read back, cancelled from its
// progress dialog, or refused with the error box.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>

#include <sys/resource.h>

#include "grid/widgets/filter_builder_dialog.h"
#include "grid/widgets/find_bar.h"
#include "grid/widgets/grid_context_menu.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/grid/widgets/editing_grid.h"
#include "tests/support/box_watcher.h"
#include "tests/support/csv_reader.h"

namespace rowdesk {
namespace {

using testing::BoxWatcher;
using testing::EditingGrid;
using testing::ModifiableVillages;
using Lines = std::vector<std::vector<std::string>>;

// Answers the next context menus: records the entries each offered enabled
// (by name, in order), then presses the given key on it, one key a menu.
class MenuWatcher {
 public:
  MenuWatcher() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  void Press(std::initializer_list<int> keys) {
    for (const int key : keys) keys_.push_back({key});
  }
  // Presses all of `keys` on the next menu.
  void PressInOneMenu(std::initializer_list<int> keys) { keys_.emplace_back(keys); }
  // The enabled entries of each menu seen, space-separated.
  const std::vector<std::string>& Menus() const { return menus_; }

 private:
  void Poll() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !menu->isVisible() || menu == answered_) return;
    answered_ = menu;
    std::string enabled;
    for (const QAction* action : menu->actions()) {
      if (action->isSeparator() || !action->isEnabled()) continue;
      if (!enabled.empty()) enabled += ' ';
      enabled += action->objectName().toStdString();
    }
    menus_.push_back(enabled);
    if (keys_.empty()) {
      QTest::keyClick(menu, Qt::Key_Escape);
      return;
    }
    const std::vector<int> keys = keys_.front();
    keys_.erase(keys_.begin());
    for (const int key : keys) QTest::keyClick(menu, static_cast<Qt::Key>(key));
  }

  QTimer timer_;
  QPointer<QMenu> answered_;
  std::vector<std::vector<int>> keys_;  // the keys for each next menu
  std::vector<std::string> menus_;
};

struct MenuGrid : EditingGrid {
  MenuWatcher menus;

  explicit MenuGrid(std::unique_ptr<testing::LiveMemoryDataSet> data = ModifiableVillages())
      : EditingGrid(std::move(data)) {}

  // A right click at a point of the grid's viewport, through the window
  // system as the user's click comes (which is what makes the context menu
  // event), the menu answered with `key`.
  void RightClickAt(const QPoint& viewportPoint, int key) {
    menus.Press({key});
    const QPoint inWindow = grid->viewport()->mapTo(&window, viewportPoint);
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, Qt::NoModifier, inWindow);
    AfterInput();
  }
  // A right click on a cell, the menu answered with `key`.
  void RightClick(int row, int column, int key) {
    const QRect cell = grid->CellRect(row, column);
    ASSERT_FALSE(cell.isEmpty());
    RightClickAt(cell.center(), key);
  }
  // A right click on a row's indicator, the menu answered with `key`.
  void RightClickIndicator(int row, int key) {
    RightClickAt(grid->IndicatorRect(row).center(), key);
  }
  // The Menu key (or Shift+F10), the menu answered with `key`.
  void MenuKey(int key, bool shiftF10 = false) {
    menus.Press({key});
    if (shiftF10) {
      Key(Qt::Key_F10, Qt::ShiftModifier);
    } else {
      Key(Qt::Key_Menu);
    }
  }
  std::string LastMenu() const {
    return menus.Menus().empty() ? std::string() : menus.Menus().back();
  }
};

TEST(GridContextMenu, OpensFromARightClickTheMenuKeyAndShiftF10AndNavigates) {
  MenuGrid g;
  g.RightClick(3, 1, Qt::Key_N);
  ASSERT_EQ(g.menus.Menus().size(), 1u);
  // The right click focused its row first; Next went on from there.
  EXPECT_EQ(g.Focused(), 4);
  EXPECT_EQ(g.dataSet->RecNo(), 4);
  EXPECT_EQ(g.view.FocusedColumn(), 1);
  EXPECT_EQ(g.LastMenu(),
            "copy find first prior next last insert delete edit refresh saveBookmark filterBuilder "
            "exportCsv");

  g.MenuKey(Qt::Key_L);
  EXPECT_EQ(g.Focused(), 9);
  // On the last row the rules disable Next and Last, as on the bar.
  g.MenuKey(Qt::Key_S, true);
  EXPECT_EQ(
      g.LastMenu(),
      "copy find first prior insert delete edit refresh saveBookmark filterBuilder exportCsv");
  g.MenuKey(Qt::Key_F, true);
  EXPECT_EQ(g.Focused(), 0);
  g.MenuKey(Qt::Key_G);
  EXPECT_EQ(g.Focused(), 9) << "Goto Bookmark went back to the bookmarked record";
  EXPECT_NE(g.LastMenu().find("gotoBookmark"), std::string::npos);
  g.MenuKey(Qt::Key_P);
  EXPECT_EQ(g.Focused(), 8);

  // Escape closes the menu and changes nothing.
  g.MenuKey(Qt::Key_Escape);
  EXPECT_EQ(g.Focused(), 8);
  EXPECT_EQ(g.menus.Menus().size(), 7u);
  EXPECT_TRUE(g.Errors().empty());
}

// Copy copies what Ctrl+C copies: the focused cell alone, or the selected
// rows under a header line.
TEST(GridContextMenu, CopyCopiesTheFocusedCellOrTheSelectedRows) {
  MenuGrid g;
  QGuiApplication::clipboard()->clear();
  g.RightClick(2, 1, Qt::Key_C);
  const QString cell = QGuiApplication::clipboard()->text();
  EXPECT_FALSE(cell.isEmpty());
  EXPECT_FALSE(cell.contains(u'\n'));
  EXPECT_EQ(cell.toStdString(), ToText(g.view.DataController().RowValue(2, 1)));

  QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    g.grid->IndicatorRect(4).center());
  g.AfterInput();
  g.RightClickIndicator(4, Qt::Key_C);
  const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
  // A header, rows 2 to 4, and the empty text after the last line end.
  ASSERT_EQ(lines.size(), 5) << QGuiApplication::clipboard()->text().toStdString();
  EXPECT_TRUE(lines[4].isEmpty());
  EXPECT_TRUE(g.Errors().empty());
}

// Find opens the find bar with the input focus in its line.
TEST(GridContextMenu, FindOpensTheFindBar) {
  MenuGrid g;
  // Copy is first, Find second.
  g.menus.PressInOneMenu({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
  g.Key(Qt::Key_Menu);
  ASSERT_NE(g.grid->GetFindBar(), nullptr);
  EXPECT_TRUE(g.grid->GetFindBar()->isVisible());
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridContextMenu, EditPostAndCancelFollowTheEditCycle) {
  MenuGrid g;
  g.view.SetFocusedColumn(2);
  g.MenuKey(Qt::Key_E);
  EXPECT_EQ(g.State(), DataSetState::dsEdit);
  ASSERT_NE(g.Editor(), nullptr);
  g.Key(Qt::Key_A, Qt::ControlModifier);
  g.Type("77");
  // While editing: Post and Cancel are offered. A right click beside the
  // editor, on the row's indicator, keeps the row and its change.
  g.RightClickIndicator(0, Qt::Key_O);
  EXPECT_NE(g.LastMenu().find("post cancel"), std::string::npos) << g.LastMenu();
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(ToText(g.TableValue(0, 2)), "77.0000");

  g.MenuKey(Qt::Key_I);
  EXPECT_EQ(g.State(), DataSetState::dsInsert);
  EXPECT_EQ(g.Rows(), 11);
  g.RightClickIndicator(g.controller().NewRow(), Qt::Key_A);
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.Rows(), 10);
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridContextMenu, DeleteAsksAsTheNavigatorsDeleteDoes) {
  MenuGrid g;
  {
    BoxWatcher boxes;
    boxes.Answer({QMessageBox::Cancel});
    g.RightClick(2, 1, Qt::Key_D);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].title, "Confirm");
    EXPECT_EQ(boxes.Boxes()[0].text, "Delete record?");
    EXPECT_EQ(g.Rows(), 10);
  }
  {
    BoxWatcher boxes;
    boxes.Answer({QMessageBox::Ok});
    g.MenuKey(Qt::Key_D);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(g.Rows(), 9);
    EXPECT_EQ(g.IdOfRow(2), 4);
  }
}

TEST(GridContextMenu, ATableThatCannotBeChangedOffersNoInsertDeleteNorEdit) {
  MenuGrid readOnly(ModifiableVillages(10, false));
  readOnly.MenuKey(Qt::Key_Escape);
  EXPECT_EQ(readOnly.LastMenu(),
            "copy find next last refresh saveBookmark filterBuilder exportCsv");
}

TEST(GridContextMenu, FilterBuilderOpensTheFilterBuilder) {
  MenuGrid g;
  int opened = 0;
  g.grid->SetDialogRunner([&](QDialog& dialog) {
    EXPECT_NE(dynamic_cast<FilterBuilderDialog*>(&dialog), nullptr);
    ++opened;
    return int(QDialog::Rejected);
  });
  g.MenuKey(Qt::Key_T);
  EXPECT_EQ(opened, 1);
}

// The headers and the group-by box have no context menu of the rows.
TEST(GridContextMenu, ARightClickOnAHeaderOpensNoMenu) {
  MenuGrid g;
  g.RightClickAt(g.grid->HeaderRect(1).center(), Qt::Key_Escape);
  QTest::qWait(30);
  EXPECT_TRUE(g.menus.Menus().empty());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  // The rows area below the last row has it.
  g.RightClickAt(g.grid->DataAreaRect().bottomLeft() + QPoint(40, -3), Qt::Key_Escape);
  EXPECT_EQ(g.menus.Menus().size(), 1u);
}

// Answers the file dialog of the export with `path` (or cancels it when
// empty) and remembers the name it suggested.
struct FileAnswer {
  explicit FileAnswer(QString target) : path(std::move(target)) {}
  QString path;
  QString suggested;
  int asked = 0;
  Grid::DialogRunner Runner() {
    return [this](QDialog& dialog) {
      auto* files = dynamic_cast<QFileDialog*>(&dialog);
      EXPECT_NE(files, nullptr);
      if (files == nullptr) return int(QDialog::Rejected);
      ++asked;
      EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
      suggested = files->selectedFiles().value(0);
      if (path.isEmpty()) return int(QDialog::Rejected);
      files->selectFile(path);
      return int(QDialog::Accepted);
    };
  }
};

TEST(GridContextMenu, ExportWritesTheRowsAsShown) {
  MenuGrid g;
  testing::TempDir dir;
  FileAnswer answer(QString::fromStdString(dir.File("rows.csv")));
  g.grid->SetDialogRunner(answer.Runner());
  // Sorted by 期初 descending, the 村名 column hidden.
  g.view.HeaderClicked(2, SortClick::Plain);
  g.view.HeaderClicked(2, SortClick::Plain);
  g.view.Column(1)->SetVisible(false);
  // A pending change is posted before the file is written.
  g.view.SetFocusedColumn(3);
  const std::int64_t edited = g.IdOfRow(g.Focused());
  g.MenuKey(Qt::Key_E);
  g.Key(Qt::Key_A, Qt::ControlModifier);
  g.Type("5");
  ASSERT_EQ(g.State(), DataSetState::dsEdit);

  g.RightClickIndicator(g.Focused(), Qt::Key_X);
  ASSERT_EQ(answer.asked, 1);
  EXPECT_TRUE(answer.suggested.endsWith("/export.csv")) << answer.suggested.toStdString();
  EXPECT_EQ(g.State(), DataSetState::dsBrowse);
  const Lines lines = testing::ShownCsv(testing::ReadBytes(dir.File("rows.csv")));
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"ID", "期初", "期末"}));
  for (int row = 0; row < 10; ++row) {
    const std::int64_t id = g.IdOfRow(row);
    EXPECT_EQ(lines[static_cast<std::size_t>(row) + 1][0], std::to_string(id));
  }
  EXPECT_EQ(lines[1], (std::vector<std::string>{"10", "0.2150", "0.0333"}));
  EXPECT_EQ(lines[10][0], "1");
  for (const auto& line : lines) {
    if (line[0] == std::to_string(edited)) {
      EXPECT_EQ(line[2], "5.0000");
    }
  }
  EXPECT_TRUE(g.Errors().empty());

  // The dialog cancelled: nothing is written.
  answer.path.clear();
  std::filesystem::remove(dir.File("rows.csv"));
  g.MenuKey(Qt::Key_X);
  EXPECT_EQ(answer.asked, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.File("rows.csv")));
}

TEST(GridContextMenu, AnExportThatCannotBeWrittenIsReportedInTheErrorBox) {
  MenuGrid g(ModifiableVillages(60000));
  testing::TempDir dir;
  const std::string target = dir.File("rows.csv");
  testing::WriteBytes(target, "before");
  FileAnswer answer(QString::fromStdString(target));
  g.grid->SetDialogRunner(answer.Runner());
  // A limit on the size of the files this process writes fails the write
  // half-way, as a full disk does.
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit limited = before;
  limited.rlim_cur = 256 * 1024;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  BoxWatcher boxes;
  g.MenuKey(Qt::Key_X);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_EQ(g.Errors().size(), 1u);
  EXPECT_EQ(g.Errors()[0], "Cannot write the file \"" + target + "\": File too large");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(testing::ReadBytes(target), "before");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"rows.csv"});
}

TEST(GridContextMenu, ALongExportShowsItsProgressAndCanBeCancelled) {
  MenuGrid g(ModifiableVillages(60000));
  testing::TempDir dir;
  const std::string target = dir.File("big.csv");
  testing::WriteBytes(target, "before");
  FileAnswer answer(QString::fromStdString(target));
  g.grid->SetDialogRunner(answer.Runner());

  // A short pause: the dialog shows, and its Cancel stops the export.
  g.grid->ContextMenu().SetProgressPause(0);
  int shown = 0;
  QTimer cancel;
  cancel.setInterval(2);
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* progress = qobject_cast<QProgressDialog*>(window);
      if (progress == nullptr || !progress->isVisible()) continue;
      ++shown;
      EXPECT_EQ(progress->labelText(), "Exporting rows...");
      progress->cancel();
    }
  });
  cancel.start();
  g.MenuKey(Qt::Key_X);
  cancel.stop();
  EXPECT_GE(shown, 1);
  EXPECT_EQ(testing::ReadBytes(target), "before");
  EXPECT_TRUE(g.Errors().empty());

  // The default pause: a quick export shows no dialog and writes the file.
  g.grid->ContextMenu().SetProgressPause(GridContextMenu::kDefaultProgressPause);
  shown = 0;
  cancel.start();
  g.MenuKey(Qt::Key_X);
  cancel.stop();
  EXPECT_EQ(shown, 0);
  const Lines lines = testing::ShownCsv(testing::ReadBytes(target));
  ASSERT_EQ(lines.size(), 60001u);
  EXPECT_EQ(lines[60000][0], "60000");
}

}  // namespace
}  // namespace rowdesk
