// EditingGrid: the window's grid over a modifiable in-memory table, shown in
// a test window beside one other input (so the focus can leave the grid),
// with helpers that press keys where the user's keys would go (the cell
// editor when one has the focus) and click cells.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/dataset.h"
#include "data/field.h"
#include "grid/widgets/cell_editor.h"
#include "tests/grid/widgets/grid_fixture.h"
#include "tests/grid/widgets/guarded_application.h"
#include "tests/support/qt_printers.h"

namespace rowdesk::testing {

// A table with a read-only auto-number ID and one modifiable integer, "Qty".
inline std::vector<ColumnInfo> CountedColumns() {
  return {
      {"ID", FieldType::ftInteger, 0, 0, 0, false, true, false, false},
      {"Qty", FieldType::ftInteger, 0, 0, 0, true, false, false, false},
  };
}

inline std::unique_ptr<LiveMemoryDataSet> CountedDataSet(int rows) {
  std::vector<std::vector<Value>> values;
  for (int i = 0; i < rows; ++i) {
    values.push_back({Value{std::int64_t{i + 1}}, Value{std::int64_t{(i + 1) * 10}}});
  }
  auto data = std::make_unique<LiveMemoryDataSet>(CountedColumns(), std::move(values));
  data->SetModifiable(true);
  return data;
}

// Ten village records (ID 1..10) that can be changed, unless told otherwise.
inline std::unique_ptr<LiveMemoryDataSet> ModifiableVillages(int rows = 10,
                                                             bool modifiable = true) {
  std::unique_ptr<LiveMemoryDataSet> data = VillageDataSet(rows);
  data->SetModifiable(modifiable);
  return data;
}

struct EditingGrid : GridFixture {
  QWidget window;
  QLineEdit* elsewhere = nullptr;  // the window's other input, owned by the window

  // `data` is opened here (a table's connection must be open already).
  explicit EditingGrid(std::unique_ptr<DataSet> data,
                       std::vector<std::string> names = {"ID", "村名", "期初", "期末"})
      : GridFixture(std::move(data), std::move(names)) {
    GuardedApplication::Instance().ClearErrors();
    window.resize(700, 520);
    grid->setParent(&window);
    grid->setGeometry(0, 0, 624, 441);
    elsewhere = new QLineEdit(&window);
    elsewhere->setGeometry(0, 460, 200, 30);
    dataSet->Open();
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }
  ~EditingGrid() {
    // The grid belongs to the fixture, not to the window.
    grid->setParent(nullptr);
  }

  // The in-memory data set, for grids made over one.
  LiveMemoryDataSet& data() { return static_cast<LiveMemoryDataSet&>(*dataSet); }
  MemoryRecordset& recordset() { return *data().OpenMemoryRecordset(); }

  // Where the user's keys go: the focus widget, or the grid without one.
  QWidget* KeyTarget() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus : grid.get();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(KeyTarget(), key, modifiers);
    AfterInput();
  }
  // Types ASCII text, one key at a time, where the keys go.
  void Type(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
      QTest::keyClick(KeyTarget(), *c);
      AfterInput();
    }
  }
  void Click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton) {
    const QRect cell = grid->CellRect(row, column);
    EXPECT_FALSE(cell.isEmpty()) << "row " << row << " column " << column << " is not in view";
    QTest::mouseClick(grid->viewport(), button, modifiers, cell.center());
    AfterInput();
  }
  // Lets closed editors and finished boxes go.
  static void Settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // After a key or click: settled, and the window active again when a box
  // took the activation for a while (the focus comes back with it).
  void AfterInput() {
    Settle();
    if (QApplication::activeWindow() == nullptr) {
      window.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
  }

  CellEditor* Editor() const { return grid->Editor(); }
  // The text in the open editor's input line.
  QString EditorText() const {
    auto* line = Editor() != nullptr ? qobject_cast<QLineEdit*>(Editor()->FocusWidget()) : nullptr;
    return line != nullptr ? line->text() : QString();
  }
  DataSetState State() const { return dataSet->State(); }
  int Rows() { return controller().RowCount(); }
  int Focused() { return controller().FocusedRow(); }
  QString Cell(int row, int column) const { return view.CellText(row, column); }
  // The ID shown on a row (0 for an empty one).
  std::int64_t IdOfRow(int row) {
    const Value value = controller().RowValue(row, 0);
    const auto* id = std::get_if<std::int64_t>(&value);
    return id != nullptr ? *id : 0;
  }
  // The table's own value of a field at a position (what was written).
  Value TableValue(int position, int column) { return recordset().GetValue(position, column); }
  const std::vector<std::string>& Errors() const {
    return GuardedApplication::Instance().ErrorsReported();
  }
};

}  // namespace rowdesk::testing
