// A table read from an .mdb file in the grid: its rows show, and, since the
// file is read-only, a typed key is refused with the reason and changes
// nothing, and neither the navigator nor the context menu offers a change
// of records.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/table.h"
#include "grid/widgets/grid_context_menu.h"
#include "grid/widgets/grid_navigator.h"
#include "tests/data/mdb_test_support.h"
#include "tests/grid/widgets/grid_fixture.h"
#include "tests/grid/widgets/guarded_application.h"
#include "tests/support/box_watcher.h"

namespace rowdesk {
namespace {

using enum NavigatorButtonKind;

struct ShippersGrid {
  Connection connection;
  Table* table = nullptr;
  std::unique_ptr<testing::GridFixture> fixture;
  QWidget window;

  ShippersGrid() {
    testing::GuardedApplication::Instance().ClearErrors();
    connection.SetConnectionString("Provider=MDB;Data Source=" + testing::MdbFixture("nwind.mdb"));
    auto shippers = std::make_unique<Table>();
    table = shippers.get();
    table->SetConnection(&connection);
    table->SetTableName("Shippers");
    fixture = std::make_unique<testing::GridFixture>(
        std::move(shippers), std::vector<std::string>{"ShipperID", "CompanyName", "Phone"});
    fixture->grid->setParent(&window);
    fixture->grid->setGeometry(0, 0, 600, 400);
    window.resize(620, 420);
    connection.Open();
    table->Open();
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    fixture->grid->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }
  ~ShippersGrid() { fixture->grid->setParent(nullptr); }
};

TEST(GridReadOnlyFile, RowsShowAndNothingCanBeChanged) {
  if (!testing::HaveMdbFixtures()) GTEST_SKIP() << "no sample .mdb files";
  ShippersGrid g;
  GridTableView& view = g.fixture->view;
  ASSERT_EQ(g.fixture->controller().RowCount(), 3);
  EXPECT_EQ(view.CellText(0, 1), "Speedy Express");

  // Typing into a cell is refused, once, with the reason: no editor opens,
  // the table stays in browse, the value as read.
  view.SetFocusedColumn(1);
  {
    testing::BoxWatcher boxes;
    QTest::keyClick(g.fixture->grid.get(), Qt::Key_C, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
  }
  EXPECT_EQ(testing::GuardedApplication::Instance().ErrorsReported(),
            std::vector<std::string>{
                "Cannot modify a read-only dataset.\nThe Access file 'nwind.mdb' is open for "
                "reading only: rowdesk never changes Access files"});
  testing::GuardedApplication::Instance().ClearErrors();
  EXPECT_EQ(g.fixture->grid->Editor(), nullptr);
  EXPECT_EQ(g.table->State(), DataSetState::dsBrowse);
  EXPECT_EQ(view.CellText(0, 1), "Speedy Express");

  // The navigator moves and refreshes, and changes nothing.
  GridNavigator* bar = g.fixture->grid->Navigator();
  ASSERT_NE(bar, nullptr);
  for (NavigatorButtonKind kind : {nbInsert, nbDelete, nbEdit, nbPost, nbCancel}) {
    EXPECT_FALSE(bar->ButtonEnabled(kind)) << NavigatorButtonName(kind);
  }
  for (const GridContextMenu::Entry& entry : g.fixture->grid->ContextMenu().Entries()) {
    const bool change = entry.name == "insert" || entry.name == "delete" || entry.name == "edit" ||
                        entry.name == "post" || entry.name == "cancel";
    if (change) {
      EXPECT_FALSE(entry.enabled()) << entry.name.toStdString();
    }
  }
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->ButtonRect(nbLast).center());
  EXPECT_EQ(g.fixture->controller().FocusedRow(), 2);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->ButtonRect(nbRefresh).center());
  QApplication::processEvents();
  EXPECT_EQ(g.fixture->controller().RowCount(), 3);
  EXPECT_TRUE(testing::GuardedApplication::Instance().ErrorsReported().empty());
}

}  // namespace
}  // namespace rowdesk
