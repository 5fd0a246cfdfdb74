// Sorting, grouping, moving and sizing columns through real mouse and key
// events on the grid widget (offscreen): header clicks with and without
// Shift and Ctrl, dragging headers into and out of the group-by box and
// along the header row, expanding and collapsing group rows, and dragging a
// header's right edge.
#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>
#include <QToolTip>

#include "tests/grid/widgets/arranging_grid.h"
#include "tests/support/box_watcher.h"

namespace rowdesk {
namespace {

using testing::ArrangingGrid;
using Ids = std::vector<std::int64_t>;
using Captions = std::vector<std::string>;

constexpr int kId = 0;
constexpr int kName = 1;     // 村名, "column 2" of the window
constexpr int kOpening = 2;  // 期初

// The table's order of the IDs in MixedVillageRows.
const Ids kTableOrder = {7, 3, 11, 1, 9, 5, 12, 2, 8, 4, 10, 6};

// The place of a column's sort mark: just left of its filter button.
QRect SortMarkArea(const Grid& grid, int column) {
  const QRect header = grid.HeaderRect(column);
  const QRect button = grid.FilterButtonRect(column);
  return QRect(button.left() - 12, header.top() + 2, 11, header.height() - 4);
}

TEST(GridSorting, ThreeClicksOnIdSortUpDownUpAndCtrlClickRestoresTheTablesOrder) {
  ArrangingGrid g;
  ASSERT_EQ(g.Ids(), kTableOrder);
  EXPECT_FALSE(ArrangingGrid::HasMarks(g.Render(), SortMarkArea(*g.grid, kId)));

  g.ClickHeader(kId);
  EXPECT_EQ(g.Ids(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(g.view.Column(kId)->SortOrder(), SortOrder::soAscending);
  const QImage ascending = g.Render();
  EXPECT_TRUE(ArrangingGrid::HasMarks(ascending, SortMarkArea(*g.grid, kId)));

  g.ClickHeader(kId);
  EXPECT_EQ(g.Ids(), (Ids{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(g.view.Column(kId)->SortOrder(), SortOrder::soDescending);
  // The mark turns over.
  const QImage descending = g.Render();
  const QRect mark = SortMarkArea(*g.grid, kId);
  EXPECT_NE(ascending.copy(mark), descending.copy(mark));

  g.ClickHeader(kId);
  EXPECT_EQ(g.Ids(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(g.view.Column(kId)->SortOrder(), SortOrder::soAscending);

  g.ClickHeader(kId, Qt::ControlModifier);
  EXPECT_EQ(g.Ids(), kTableOrder);
  EXPECT_EQ(g.view.Column(kId)->SortOrder(), SortOrder::soNone);
  EXPECT_TRUE(g.view.SortedColumns().empty());
  EXPECT_FALSE(ArrangingGrid::HasMarks(g.Render(), SortMarkArea(*g.grid, kId)));
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridSorting, ShiftClicksSortBySeveralColumnsInClickOrder) {
  ArrangingGrid g;
  g.ClickHeader(kName);
  g.ClickHeader(kOpening, Qt::ShiftModifier);
  EXPECT_EQ(g.view.SortedColumns(), (std::vector<int>{kName, kOpening}));
  // Null first; then by name, and by 期初 inside a name (ties in table order).
  EXPECT_EQ(g.Ids(), (Ids{9, 1, 10, 7, 2, 3, 4, 5, 12, 11, 8, 6}));

  // Shift+click again turns the second key over and keeps the first.
  g.ClickHeader(kOpening, Qt::ShiftModifier);
  EXPECT_EQ(g.view.Column(kName)->SortOrder(), SortOrder::soAscending);
  EXPECT_EQ(g.view.Column(kOpening)->SortOrder(), SortOrder::soDescending);
  EXPECT_EQ(g.Ids(), (Ids{9, 2, 7, 1, 10, 5, 4, 3, 11, 12, 8, 6}));

  // Ctrl+click takes one column out and keeps the other.
  g.ClickHeader(kName, Qt::ControlModifier);
  EXPECT_EQ(g.view.SortedColumns(), (std::vector<int>{kOpening}));
  EXPECT_EQ(g.Ids(), (Ids{2, 9, 7, 5, 11, 4, 12, 3, 8, 6, 1, 10}));

  // A plain click starts over with that column alone.
  g.ClickHeader(kName, Qt::ShiftModifier);
  g.ClickHeader(kId);
  EXPECT_EQ(g.view.SortedColumns(), (std::vector<int>{kId}));
  EXPECT_EQ(g.view.Column(kName)->SortOrder(), SortOrder::soNone);
  EXPECT_EQ(g.view.Column(kOpening)->SortOrder(), SortOrder::soNone);
}

TEST(GridSorting, ClicksOnTheFilterButtonOrTheSizingEdgeDoNotSort) {
  ArrangingGrid g;
  g.Click(g.grid->FilterButtonRect(kId).center());
  ArrangingGrid::Settle();
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  ArrangingGrid::Settle();
  const QRect header = g.grid->HeaderRect(kId);
  g.Click(QPoint(header.right(), header.center().y()));
  EXPECT_TRUE(g.view.SortedColumns().empty());
  EXPECT_EQ(g.Ids(), kTableOrder);
}

TEST(GridSorting, TheFocusedRecordStaysFocusedAndInViewAfterSorting) {
  ArrangingGrid g(testing::VillageDataSet(300));
  g.Key(Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(g.controller().FocusedRow(), 299);
  ASSERT_EQ(g.TableId(), 300);

  g.ClickHeader(kId);
  g.ClickHeader(kId);  // descending: ID 300 is now the first row
  EXPECT_EQ(g.controller().FocusedRow(), 0);
  EXPECT_EQ(g.controller().TopRow(), 0);
  EXPECT_EQ(g.TableId(), 300);

  // A record in the middle moves far away when sorted by 期末, and is still in view.
  g.ClickCell(5, 0);
  const std::int64_t focused = g.TableId();
  const int record = g.controller().FocusedRecord();
  g.ClickHeader(3);
  EXPECT_EQ(g.controller().FocusedRecord(), record);
  EXPECT_EQ(g.TableId(), focused);
  const int row = g.controller().FocusedRow();
  EXPECT_NE(row, 5);
  EXPECT_GE(row, g.controller().TopRow());
  EXPECT_LE(row, g.controller().BottomRowInView());
  EXPECT_FALSE(g.grid->CellRect(row, 0).isEmpty());
}

TEST(GridSorting, FocusingARowAfterSortingMovesTheTableToExactlyThatRecord) {
  ArrangingGrid g;
  g.ClickHeader(kOpening);
  g.ClickHeader(kOpening);  // descending 期初, ties in table order
  const Ids ids = g.Ids();
  ASSERT_EQ(ids, (Ids{2, 9, 7, 5, 11, 4, 12, 3, 8, 6, 1, 10}));
  for (const int row : {3, 7, 0, 11}) {
    g.ClickCell(row, kName);
    EXPECT_EQ(g.controller().FocusedRow(), row);
    EXPECT_EQ(g.TableId(), ids[static_cast<std::size_t>(row)]) << "row " << row;
    EXPECT_EQ(g.dataSet->RecNo(), g.controller().RecordOfRow(row));
  }
  g.Key(Qt::Key_Up);
  EXPECT_EQ(g.TableId(), ids[10]);
}

TEST(GridGrouping, DraggingColumnTwoIntoTheBoxGroupsAndDraggingItOutUngroups) {
  ArrangingGrid g;
  const QRect box = g.grid->GroupByBoxRect();
  // While nothing is grouped the box shows its text.
  const QRect textArea(box.left() + 10, box.top() + 2, box.width() / 2, box.height() - 4);
  EXPECT_TRUE(ArrangingGrid::HasMarks(g.Render(), textArea));

  g.Drag(g.HeaderPoint(kName), box.center());
  EXPECT_EQ(g.view.GroupedColumns(), (std::vector<int>{kName}));
  EXPECT_EQ(g.HeaderCaptions(), (Captions{"ID", "期初", "期末"}));
  EXPECT_TRUE(g.grid->HeaderRect(kName).isEmpty());
  const QRect grouped = g.grid->GroupByBoxHeaderRect(kName);
  ASSERT_FALSE(grouped.isEmpty());
  EXPECT_TRUE(box.contains(grouped));
  // The box shows the grouped header and no text beside it.
  const QImage image = g.Render();
  EXPECT_TRUE(ArrangingGrid::HasMarks(image, grouped.adjusted(1, 1, -1, -1)));
  EXPECT_FALSE(
      ArrangingGrid::HasMarks(image, QRect(grouped.right() + 4, box.top() + 1,
                                           box.right() - grouped.right() - 5, box.height() - 2)));

  // One group row per name (Null first) with its records under it.
  ASSERT_EQ(g.controller().RowCount(), 6 + 12);
  EXPECT_EQ(g.controller().KindOfRow(0), RowKind::Group);
  EXPECT_EQ(g.controller().KindOfRow(1), RowKind::Data);
  EXPECT_TRUE(g.grid->GroupRowText(0).endsWith(QStringLiteral("(1 record)")));
  EXPECT_EQ(g.grid->GroupRowText(2), QStringLiteral("村名 : 张家村 (4 records)"));
  EXPECT_EQ(g.Ids(), (Ids{9, 7, 1, 2, 10, 3, 5, 4, 11, 12, 8, 6}));

  // Dragged back into the header row, before 期初.
  g.Drag(grouped.center(), g.HeaderPoint(kOpening));
  EXPECT_TRUE(g.view.GroupedColumns().empty());
  EXPECT_EQ(g.HeaderCaptions(), (Captions{"ID", "村名", "期初", "期末"}));
  EXPECT_EQ(g.controller().RowCount(), 12);
  EXPECT_TRUE(ArrangingGrid::HasMarks(g.Render(), textArea));

  // Dragged anywhere outside the box, the grouping ends too.
  g.Drag(g.HeaderPoint(kName), box.center());
  ASSERT_EQ(g.view.GroupedColumns(), (std::vector<int>{kName}));
  g.Drag(g.grid->GroupByBoxHeaderRect(kName).center(), g.grid->DataAreaRect().center());
  EXPECT_TRUE(g.view.GroupedColumns().empty());
  EXPECT_EQ(g.HeaderCaptions(), (Captions{"ID", "村名", "期初", "期末"}));
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridGrouping, NestedGroupsFollowTheBoxOrderAndABoxHeaderClickTurnsItsGroupsOver) {
  ArrangingGrid g;
  const QRect box = g.grid->GroupByBoxRect();
  g.Drag(g.HeaderPoint(kName), box.center());
  // 期初 goes right of 村名: the inner level.
  const QRect name = g.grid->GroupByBoxHeaderRect(kName);
  g.Drag(g.HeaderPoint(kOpening), QPoint(name.right() + 30, name.center().y()));
  EXPECT_EQ(g.view.GroupedColumns(), (std::vector<int>{kName, kOpening}));
  EXPECT_EQ(g.HeaderCaptions(), (Captions{"ID", "期末"}));
  EXPECT_EQ(g.controller().GroupLevelOfRow(0), 0);
  EXPECT_EQ(g.controller().GroupLevelOfRow(1), 1);
  // The inner group row stands further right.
  EXPECT_GT(g.grid->GroupButtonRect(1).left(), g.grid->GroupButtonRect(0).left());

  // Dragged to the front of the box, 期初 becomes the outer level.
  const QRect opening = g.grid->GroupByBoxHeaderRect(kOpening);
  g.Drag(opening.center(), QPoint(box.left() + 2, name.center().y()));
  EXPECT_EQ(g.view.GroupedColumns(), (std::vector<int>{kOpening, kName}));
  EXPECT_EQ(g.controller().GroupColumnOfRow(0), kOpening);
  EXPECT_LT(g.grid->GroupByBoxHeaderRect(kOpening).left(),
            g.grid->GroupByBoxHeaderRect(kName).left());

  // A click on a header in the box turns its groups' order over.
  const QString first = g.view.GroupValueText(0);
  g.Click(g.grid->GroupByBoxHeaderRect(kOpening).center());
  EXPECT_EQ(g.view.Column(kOpening)->SortOrder(), SortOrder::soDescending);
  EXPECT_EQ(g.view.GroupedColumns(), (std::vector<int>{kOpening, kName}));
  EXPECT_NE(g.view.GroupValueText(0), first);
  EXPECT_EQ(g.controller().GroupValueOfRow(0), Value{*Decimal::Parse("2500")});
}

// The row of the group row whose value is `name`, or -1.
int GroupRowOf(ArrangingGrid& g, const std::string& name) {
  for (int row = 0; row < g.controller().RowCount(); ++row) {
    if (g.controller().KindOfRow(row) == RowKind::Group &&
        g.controller().GroupValueOfRow(row) == Value{name}) {
      return row;
    }
  }
  return -1;
}

TEST(GridGrouping, GroupRowsCollapseAndExpandByTheirButtonAndByKeys) {
  ArrangingGrid g;
  g.Drag(g.HeaderPoint(kName), g.grid->GroupByBoxRect().center());
  const int row = GroupRowOf(g, "张家村");
  ASSERT_GE(row, 0);
  const int all = g.controller().RowCount();

  g.Click(g.grid->GroupButtonRect(row).center());
  EXPECT_FALSE(g.controller().RowExpanded(row));
  EXPECT_EQ(g.controller().RowCount(), all - 4);
  g.Click(g.grid->GroupButtonRect(row).center());
  EXPECT_TRUE(g.controller().RowExpanded(row));
  EXPECT_EQ(g.controller().RowCount(), all);

  // Focused by a click beside its button, the group row takes the keys.
  g.Click(
      QPoint(g.grid->GroupButtonRect(row).right() + 40, g.grid->GroupButtonRect(row).center().y()));
  ASSERT_EQ(g.controller().FocusedRow(), row);
  EXPECT_TRUE(g.controller().RowExpanded(row));
  struct Step {
    int key;
    bool expanded;
  };
  const Step steps[] = {{Qt::Key_Left, false},   {Qt::Key_Left, false},  {Qt::Key_Right, true},
                        {Qt::Key_Right, true},   {Qt::Key_Minus, false}, {Qt::Key_Plus, true},
                        {Qt::Key_Return, false}, {Qt::Key_Return, true}};
  for (const Step& step : steps) {
    g.Key(step.key);
    EXPECT_EQ(g.controller().FocusedRow(), row) << "key " << step.key;
    EXPECT_EQ(g.controller().RowExpanded(row), step.expanded) << "key " << step.key;
    EXPECT_EQ(g.controller().RowCount(), step.expanded ? all : all - 4) << "key " << step.key;
  }

  // On a data row Left and Right move between the columns, and nothing folds.
  g.Key(Qt::Key_Down);
  ASSERT_EQ(g.controller().KindOfRow(g.controller().FocusedRow()), RowKind::Data);
  const int column = g.view.FocusedColumn();
  g.Key(Qt::Key_Right);
  EXPECT_NE(g.view.FocusedColumn(), column);
  g.Key(Qt::Key_Left);
  EXPECT_EQ(g.view.FocusedColumn(), column);
  EXPECT_EQ(g.controller().RowCount(), all);
}

TEST(GridGrouping, AGroupRowOpensNoEditorAndIgnoresInsertAndDelete) {
  auto data = testing::MixedVillages();
  data->SetModifiable(true);
  ArrangingGrid g(std::move(data));
  testing::BoxWatcher boxes;
  g.Drag(g.HeaderPoint(kName), g.grid->GroupByBoxRect().center());
  const int row = GroupRowOf(g, "李庄");
  ASSERT_GE(row, 0);
  g.Click(
      QPoint(g.grid->GroupButtonRect(row).right() + 40, g.grid->GroupButtonRect(row).center().y()));
  ASSERT_EQ(g.controller().FocusedRow(), row);
  const int rows = g.controller().RowCount();

  g.Key(Qt::Key_F2);
  QTest::keyClicks(g.grid.get(), "x");
  ArrangingGrid::Settle();
  EXPECT_EQ(g.grid->Editor(), nullptr);
  g.Key(Qt::Key_Insert);
  g.Key(Qt::Key_Delete);
  g.Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(g.grid->Editor(), nullptr);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(g.dataSet->State(), DataSetState::dsBrowse);
  EXPECT_EQ(g.controller().RowCount(), rows);
  EXPECT_EQ(g.controller().RecordCount(), 12);
  EXPECT_TRUE(g.Errors().empty());

  // A data row of the group still edits.
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_Right);
  g.Key(Qt::Key_F2);
  EXPECT_NE(g.grid->Editor(), nullptr);
}

TEST(GridColumns, DraggingAHeaderAlongTheHeaderRowMovesItsColumn) {
  ArrangingGrid g;
  // ID goes after 期初: dropped over the right half of its header.
  const QRect opening = g.grid->HeaderRect(kOpening);
  g.Drag(g.HeaderPoint(kId), QPoint(opening.right() - 6, opening.center().y()));
  EXPECT_EQ(g.HeaderCaptions(), (Captions{"村名", "期初", "ID", "期末"}));
  // The cells follow their columns.
  const int id = g.view.IndexOfColumn(g.columns[0].get());
  EXPECT_EQ(id, 2);
  EXPECT_EQ(g.view.CellText(0, id), QStringLiteral("7"));
  EXPECT_EQ(g.view.CellText(0, 0), QStringLiteral("张家村"));
  EXPECT_EQ(g.grid->HeaderRect(id).left(), g.grid->HeaderRect(1).right() + 1);

  // 期末 goes first: dropped over the left half of the first header.
  const QRect first = g.grid->HeaderRect(0);
  g.Drag(g.HeaderPoint(3), QPoint(first.left() + 3, first.center().y()));
  EXPECT_EQ(g.HeaderCaptions(), (Captions{"期末", "村名", "期初", "ID"}));

  // Dropped outside the header row and the box, a header stays where it is.
  g.Drag(g.HeaderPoint(0), g.grid->DataAreaRect().center());
  EXPECT_EQ(g.HeaderCaptions(), (Captions{"期末", "村名", "期初", "ID"}));
  // Escape during a drag drops nothing.
  QTest::mousePress(g.viewport(), Qt::LeftButton, Qt::NoModifier, g.HeaderPoint(0));
  QTest::mouseMove(g.viewport(), g.HeaderPoint(0) + QPoint(40, 0));
  QTest::mouseMove(g.viewport(), g.HeaderPoint(3));
  EXPECT_EQ(g.grid->DraggedColumn(), 0);
  g.Key(Qt::Key_Escape);
  EXPECT_EQ(g.grid->DraggedColumn(), -1);
  QTest::mouseRelease(g.viewport(), Qt::LeftButton, Qt::NoModifier, g.HeaderPoint(3));
  ArrangingGrid::Settle();
  EXPECT_EQ(g.HeaderCaptions(), (Captions{"期末", "村名", "期初", "ID"}));
  EXPECT_TRUE(g.view.SortedColumns().empty());
  // A short wobble is a click, not a drag.
  const QPoint point = g.HeaderPoint(1);
  g.Drag(point, point + QPoint(1, 0));
  EXPECT_EQ(g.HeaderCaptions(), (Captions{"期末", "村名", "期初", "ID"}));
  EXPECT_EQ(g.view.SortedColumns(), (std::vector<int>{1}));
}

TEST(GridColumns, DraggingAHeadersRightEdgeSizesTheColumnNeverBelowItsMinWidth) {
  ArrangingGrid g;
  const QRect header = g.grid->HeaderRect(kId);
  const int width = g.grid->ColumnWidth(kId);
  const QPoint edge(header.left() + header.width(), header.center().y());

  QTest::mouseMove(g.viewport(), edge - QPoint(1, 0));
  EXPECT_EQ(g.viewport()->cursor().shape(), Qt::SplitHCursor);
  QTest::mouseMove(g.viewport(), header.center());
  EXPECT_NE(g.viewport()->cursor().shape(), Qt::SplitHCursor);

  g.Drag(edge - QPoint(1, 0), edge + QPoint(29, 0));
  EXPECT_EQ(g.grid->ColumnWidth(kId), width + 30);
  EXPECT_EQ(g.grid->HeaderRect(kName).left(), header.left() + width + 30);
  EXPECT_EQ(g.grid->CellRect(0, kName).left(), header.left() + width + 30);
  EXPECT_TRUE(g.view.SortedColumns().empty());  // sizing is no click

  // Escape during a size puts the width back.
  const QPoint wideEdge(header.left() + width + 30, header.center().y());
  QTest::mousePress(g.viewport(), Qt::LeftButton, Qt::NoModifier, wideEdge);
  QTest::mouseMove(g.viewport(), wideEdge + QPoint(25, 0));
  EXPECT_EQ(g.grid->ColumnWidth(kId), width + 55);  // live
  g.Key(Qt::Key_Escape);
  QTest::mouseRelease(g.viewport(), Qt::LeftButton, Qt::NoModifier, wideEdge + QPoint(25, 0));
  EXPECT_EQ(g.grid->ColumnWidth(kId), width + 30);

  // However far left it goes, the column keeps its MinWidth.
  const QRect wider = g.grid->HeaderRect(kId);
  g.Drag(QPoint(wider.left() + wider.width(), wider.center().y()),
         QPoint(wider.left() - 5, wider.center().y()));
  EXPECT_EQ(g.grid->ColumnWidth(kId), g.view.Column(kId)->MinWidth());
  EXPECT_EQ(g.grid->ColumnWidth(kId), 20);
  EXPECT_TRUE(g.view.SortedColumns().empty());
}

}  // namespace
}  // namespace rowdesk

namespace rowdesk {
namespace {

// In a narrow grid the group-by box's hint text is cut between words, and
// resting the mouse on the box shows it whole; wide enough, it shows whole
// and the box has no hint.
TEST(GridGrouping, ANarrowGroupByBoxShowsItsWholeTextAsAHint) {
  ArrangingGrid g;
  const QString whole = QString::fromUtf8(GridTableView::kGroupByBoxText);
  EXPECT_EQ(g.grid->HintAt(g.grid->GroupByBoxRect().center()), QString());

  g.grid->resize(220, 441);
  ArrangingGrid::Settle();
  const QPoint inBox = g.grid->GroupByBoxRect().center();
  EXPECT_EQ(g.grid->HintAt(inBox), whole);
  QTest::mouseMove(g.viewport(), inBox + QPoint(1, 0));
  QTest::mouseMove(g.viewport(), inBox);
  ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
  EXPECT_EQ(QToolTip::text(), whole);
  QToolTip::hideText();
}

}  // namespace
}  // namespace rowdesk
