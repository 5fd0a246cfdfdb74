// ArrangingGrid: the window's grid shown on its own over a small village
// table whose IDs are out of order, whose village names repeat (one is
// Null) and whose amounts repeat, with helpers that click and drag headers
// and read the rows back — for the tests of sorting, grouping, filtering,
// moving and sizing through the mouse and the keys.
#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/field.h"
#include "tests/grid/widgets/grid_fixture.h"
#include "tests/grid/widgets/guarded_application.h"

namespace rowdesk::testing {

// Twelve villages in table order; IDs out of order. 村名 repeats (张家村 4
// times, 李庄 3, 王屯 2, 赵村 1, 钱村 1) and is Null once; 期初 repeats.
inline std::vector<std::vector<Value>> MixedVillageRows() {
  std::vector<std::vector<Value>> rows = {
      VillageRow(7, "张家村", "1500", "10"),  VillageRow(3, "李庄", "800", "20"),
      VillageRow(11, "王屯", "1200", "30"),   VillageRow(1, "张家村", "300", "40"),
      VillageRow(9, "", "2000", "50"),        VillageRow(5, "李庄", "1500", "60"),
      VillageRow(12, "王屯", "900", "70"),    VillageRow(2, "张家村", "2500", "80"),
      VillageRow(8, "赵村", "800", "90"),     VillageRow(4, "李庄", "1200", "100"),
      VillageRow(10, "张家村", "300", "110"), VillageRow(6, "钱村", "700", "120"),
  };
  rows[4][1] = Value{};  // a village without a name
  return rows;
}

inline std::unique_ptr<LiveMemoryDataSet> MixedVillages() {
  return std::make_unique<LiveMemoryDataSet>(VillageColumns(), MixedVillageRows());
}

struct ArrangingGrid : GridFixture {
  explicit ArrangingGrid(std::unique_ptr<DataSet> data = MixedVillages())
      : GridFixture(std::move(data)) {
    GuardedApplication::Instance().ClearErrors();
    dataSet->Open();
    grid->resize(624, 441);
    grid->show();
    grid->activateWindow();
    grid->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  }

  QWidget* viewport() const { return grid->viewport(); }

  // A point on a column's header away from its filter button and its edges.
  QPoint HeaderPoint(int column) const {
    const QRect header = grid->HeaderRect(column);
    EXPECT_FALSE(header.isEmpty()) << "column " << column << " has no header";
    return QPoint(header.left() + std::min(8, header.width() / 4), header.center().y());
  }
  void ClickHeader(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, HeaderPoint(column));
    Settle();
  }
  void Click(const QPoint& point, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, point);
    Settle();
  }
  void ClickCell(int row, int column) {
    const QRect cell = grid->CellRect(row, column);
    EXPECT_FALSE(cell.isEmpty()) << "row " << row << " column " << column << " is not in view";
    Click(cell.center());
  }
  // Presses at `from`, moves to `to` in a few steps and releases there, as
  // a user drags.
  void Drag(const QPoint& from, const QPoint& to) {
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step) {
      QTest::mouseMove(viewport(), from + (to - from) * step / kSteps);
    }
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, to);
    Settle();
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(grid.get(), static_cast<Qt::Key>(key), modifiers);
    Settle();
  }
  // Runs the message loop until rows arranged in the background show; fails
  // (instead of hanging) after twenty seconds.
  void WaitForArranging() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (controller().Arranging() && std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_FALSE(controller().Arranging()) << "the rows were not arranged within twenty seconds";
    Settle();
  }
  static void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The IDs of the data rows, top to bottom (group rows left out).
  std::vector<std::int64_t> Ids() {
    std::vector<std::int64_t> ids;
    for (int row = 0; row < controller().RowCount(); ++row) {
      if (controller().KindOfRow(row) != RowKind::Data) continue;
      const Value value = controller().RowValue(row, view.IndexOfColumn(columns[0].get()));
      ids.push_back(std::get<std::int64_t>(value));
    }
    return ids;
  }
  // The captions of the header row, left to right.
  std::vector<std::string> HeaderCaptions() const {
    std::vector<std::string> captions;
    for (const int column : view.HeaderColumns()) {
      captions.push_back(view.Column(column)->DisplayCaption());
    }
    return captions;
  }
  // The ID of the table's current record.
  std::int64_t TableId() const {
    return std::get<std::int64_t>(dataSet->FieldByName("ID")->GetValue());
  }
  QImage Render() {
    QImage image(viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    viewport()->render(&image);
    return image;
  }
  // Whether any pixel of `rect` differs from its top left pixel.
  static bool HasMarks(const QImage& image, const QRect& rect) {
    const QRect clipped = rect.intersected(image.rect());
    if (clipped.isEmpty()) return false;
    const QRgb base = image.pixel(clipped.topLeft());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
      for (int x = clipped.left(); x <= clipped.right(); ++x) {
        if (image.pixel(x, y) != base) return true;
      }
    }
    return false;
  }
  const std::vector<std::string>& Errors() const {
    return GuardedApplication::Instance().ErrorsReported();
  }
};

}  // namespace rowdesk::testing
