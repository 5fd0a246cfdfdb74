// What the filter dialogs' tests share: an open view over the village
// columns (ID integer, 村名 text, 期初 and 期末 amounts) in the C locale, and
// ways to drive a dialog's widgets with real key and mouse events.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "grid/filter_condition.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "tests/grid/memory_dataset.h"
#include "tests/support/qt_printers.h"

namespace rowdesk {

// Filters in failure messages as text over column numbers, values as
// written in C: "[c2 > 1000.5 OR c2 IS BLANK]".
inline std::string DescribeFilter(const FilterGroup& group) {
  FilterTextStyle style;
  style.columnName = [](int column) { return std::string(1, 'c').append(std::to_string(column)); };
  style.valueText = [](int, const Value& value) {
    return IsNull(value) ? std::string("NULL") : ToText(value);
  };
  std::string text(1, '[');
  return text.append(group.join == FilterJoin::Or ? "OR: " : "AND: ")
      .append(FilterText(group, style))
      .append("]");
}
inline void PrintTo(const FilterGroup& group, std::ostream* out) { *out << DescribeFilter(group); }
inline void PrintTo(const FilterItem& item, std::ostream* out) {
  FilterGroup group;
  group.items.push_back(item);
  *out << DescribeFilter(group);
}

}  // namespace rowdesk

namespace rowdesk::testing {

// Column indexes of the village view.
constexpr int kId = 0;
constexpr int kName = 1;
constexpr int kOpening = 2;
constexpr int kClosing = 3;

struct VillageView {
  std::unique_ptr<MemoryDataSet> data;
  DataSource source;
  std::vector<std::unique_ptr<GridColumn>> columns;
  GridTableView view;

  VillageView() {
    data = std::make_unique<MemoryDataSet>(VillageColumns(),
                                           std::vector<std::vector<Value>>{
                                               VillageRow(1, "张家村", "1250.0000", "90.5000"),
                                               VillageRow(2, "李家村", "800.0000", "1200.0000"),
                                           });
    source.SetDataSet(data.get());
    for (const ColumnInfo& info : VillageColumns()) {
      columns.push_back(std::make_unique<GridColumn>());
      columns.back()->SetFieldName(info.name);
      view.AttachChild(columns.back().get());
    }
    view.SetReference("DataController.DataSource", &source);
    view.SetLocale(QLocale::c());
    data->Open();
  }
};

inline Value Amount(const char* text) { return Value{*Decimal::Parse(text)}; }
inline Value Text(const char* text) { return Value{std::string(text)}; }
inline Value Int(std::int64_t number) { return Value{number}; }

inline FilterItem Item(int column, FilterOperator op, Value value = {}) {
  FilterItem item;
  item.column = column;
  item.op = op;
  item.value = std::move(value);
  return item;
}

inline FilterItem ListItem(int column, std::vector<Value> values) {
  FilterItem item;
  item.column = column;
  item.op = FilterOperator::InList;
  item.values = std::move(values);
  return item;
}

inline FilterGroup Group(FilterJoin join, std::vector<FilterItem> items,
                         std::vector<FilterGroup> groups = {}) {
  FilterGroup group;
  group.join = join;
  group.items = std::move(items);
  group.groups = std::move(groups);
  return group;
}

// A named child that must exist; fails the test when it does not.
template <class T>
T* Child(const QObject* parent, const char* name,
         Qt::FindChildOptions options = Qt::FindChildrenRecursively) {
  T* found = parent->findChild<T*>(QString::fromUtf8(name), options);
  EXPECT_NE(found, nullptr) << "no child " << name;
  return found;
}

// Chooses the item with `text` in a combo box by keys: Home, then Down.
inline void Choose(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  ASSERT_GE(index, 0) << "no item " << text.toStdString();
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
  ASSERT_EQ(combo->currentIndex(), index);
}
inline void Choose(QComboBox* combo, const char* text) { Choose(combo, QString::fromUtf8(text)); }

// Replaces the text of a value editor by typing: Ctrl+A, then the keys.
inline void TypeInto(QWidget* editor, const char* text) {
  auto* line = qobject_cast<QLineEdit*>(editor);
  ASSERT_NE(line, nullptr) << "the value editor is no line edit";
  QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
  const QString typed = QString::fromUtf8(text);
  if (typed.isEmpty()) {
    QTest::keyClick(line, Qt::Key_Delete);
  } else {
    // One key event a character, of any script (keyClicks types Latin-1).
    for (const QChar c : typed) {
      QTest::sendKeyEvent(QTest::Click, line, Qt::Key(0), QString(c), Qt::NoModifier);
    }
  }
  ASSERT_EQ(line->text(), typed);
}

inline QString TextOf(QWidget* editor) {
  auto* line = qobject_cast<QLineEdit*>(editor);
  return line != nullptr ? line->text() : QString();
}

inline void Click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace rowdesk::testing
