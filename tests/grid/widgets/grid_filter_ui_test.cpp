// Filtering through the grid widget by real mouse and key events
// (offscreen): the header filter buttons and their drop-down, the filter box
// under the rows (clear, switch off and on, recent filters, "Customize..."),
// the custom condition and filter builder dialogs opened from them, and the
// empty text when the filter leaves no row.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

#include "grid/filter_operators.h"
#include "grid/widgets/custom_filter_dialog.h"
#include "grid/widgets/filter_box.h"
#include "grid/widgets/filter_builder_dialog.h"
#include "grid/widgets/filter_popup.h"
#include "tests/grid/widgets/arranging_grid.h"

namespace rowdesk {
namespace {

using testing::ArrangingGrid;
using Ids = std::vector<std::int64_t>;

constexpr int kId = 0;
constexpr int kName = 1;
constexpr int kOpening = 2;

struct FilteringGrid : ArrangingGrid {
  using ArrangingGrid::ArrangingGrid;

  // Clicks a column's filter button; returns the drop-down it opened.
  FilterPopup* OpenPopup(int column) {
    const QRect button = grid->FilterButtonRect(column);
    EXPECT_FALSE(button.isEmpty());
    Click(button.center());
    FilterPopup* popup = grid->OpenFilterPopup();
    EXPECT_NE(popup, nullptr);
    if (popup != nullptr) {
      EXPECT_TRUE(popup->isVisible());
    }
    return popup;
  }
  static int RowCount(const FilterPopup& popup) { return popup.List()->model()->rowCount(); }
  static QModelIndex Index(const FilterPopup& popup, int row) {
    return popup.List()->model()->index(row, 0);
  }
  // The text a row of the drop-down shows.
  static QString Text(const FilterPopup& popup, int row) {
    return Index(popup, row).data(Qt::DisplayRole).toString();
  }
  // The check state a row shows; none for a row without a check box.
  static QVariant CheckState(const FilterPopup& popup, int row) {
    return Index(popup, row).data(Qt::CheckStateRole);
  }
  static QStringList Texts(const FilterPopup& popup) {
    QStringList texts;
    for (int row = 0; row < RowCount(popup); ++row) texts.push_back(Text(popup, row));
    return texts;
  }
  // Clicks an entry of the drop-down on its text.
  static void ClickEntry(FilterPopup& popup, const char* text) {
    QListView* list = popup.List();
    const int row = popup.RowOfText(QString::fromUtf8(text));
    ASSERT_GE(row, 0) << text;
    list->scrollTo(Index(popup, row));
    const QRect rect = list->visualRect(Index(popup, row));
    ASSERT_TRUE(list->viewport()->rect().contains(rect.center())) << text;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.right() - 10, rect.center().y()));
    Settle();
  }
  // Clicks a value's check box in the drop-down.
  static void ClickCheckBox(FilterPopup& popup, const char* text) {
    QListView* list = popup.List();
    const int row = popup.RowOfText(QString::fromUtf8(text));
    ASSERT_GE(row, 0) << text;
    list->scrollTo(Index(popup, row));
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualRect(Index(popup, row));
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = Text(popup, row);
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    Settle();
  }
  static void PopupKey(FilterPopup& popup, Qt::Key key) {
    QTest::keyClick(popup.List(), key);
    Settle();
  }
  FilterBox* Box() const { return grid->GetFilterBox(); }
  bool BoxShown() const { return Box() != nullptr && Box()->isVisible(); }
};

TEST(GridFilterDropDown, ListsAllCustomBlanksAndTheDistinctValues) {
  FilteringGrid g;
  FilterPopup* popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->FilterColumn(), kName);
  const QStringList texts = FilteringGrid::Texts(*popup);
  ASSERT_GE(texts.size(), 9);
  EXPECT_EQ(texts.mid(0, 4), (QStringList{"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)"}));
  // The values follow a separator, each once, as the cells show them.
  QStringList values = texts.mid(5);
  EXPECT_EQ(values.size(), 5);
  for (const char* name : {"张家村", "李庄", "王屯", "赵村", "钱村"}) {
    EXPECT_EQ(values.count(QString::fromUtf8(name)), 1) << name;
  }
  for (int row = 0; row < 5; ++row) EXPECT_FALSE(FilteringGrid::CheckState(*popup, row).isValid());
  for (int row = 5; row < FilteringGrid::RowCount(*popup); ++row) {
    EXPECT_EQ(FilteringGrid::CheckState(*popup, row), QVariant(Qt::Unchecked));
  }
  FilteringGrid::PopupKey(*popup, Qt::Key_Escape);
  EXPECT_EQ(g.grid->OpenFilterPopup(), nullptr);
  EXPECT_FALSE(g.view.FilterSet());

  // A column without blanks offers no "(Blanks)"; its values are sorted.
  popup = g.OpenPopup(kOpening);
  ASSERT_NE(popup, nullptr);
  const QStringList amounts = FilteringGrid::Texts(*popup);
  EXPECT_FALSE(amounts.contains("(Blanks)"));
  EXPECT_FALSE(amounts.contains("(NonBlanks)"));
  EXPECT_EQ(amounts.size(), 2 + 1 + 8);  // 8 distinct amounts
  EXPECT_EQ(popup->CheckedValues().size(), 0u);
  // A short list shows every entry whole, without scrolling.
  const QRect last = popup->List()->visualRect(FilteringGrid::Index(*popup, 10));
  EXPECT_TRUE(popup->List()->viewport()->rect().contains(last)) << last.y();
  EXPECT_EQ(popup->List()->verticalScrollBar()->maximum(), 0);
  FilteringGrid::PopupKey(*popup, Qt::Key_Escape);
}

// 100,000 villages named 村00000 to 村49999, each name twice: ID n + 1 and
// n + 50,001 are named 村n.
std::unique_ptr<testing::LiveMemoryDataSet> ManyNamedVillages() {
  constexpr std::int64_t kNames = 50000;
  std::vector<std::vector<Value>> rows;
  rows.reserve(2 * kNames);
  for (std::int64_t i = 0; i < 2 * kNames; ++i) {
    std::vector<Value> row = testing::GeneratedRow(i);
    const std::string number = std::to_string(i % kNames);
    row[kName] = Value{"村" + std::string(5 - number.size(), '0') + number};
    rows.push_back(std::move(row));
  }
  return std::make_unique<testing::LiveMemoryDataSet>(testing::VillageColumns(), std::move(rows));
}

TEST(GridFilterDropDown, ListsFiftyThousandValuesAndChoosingOneFilters) {
  FilteringGrid g(ManyNamedVillages());
  FilterPopup* popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  const QStringList texts = FilteringGrid::Texts(*popup);
  ASSERT_EQ(texts.size(), 2 + 1 + 50000);
  EXPECT_EQ(texts.mid(0, 3), (QStringList{"(All)", "(Custom...)", QString()}));
  // Every name once, in order, each with an empty check box.
  for (int n = 0; n < 50000; ++n) {
    const QString name = QStringLiteral("村%1").arg(n, 5, 10, QLatin1Char('0'));
    ASSERT_EQ(texts[3 + n], name) << n;
  }
  EXPECT_EQ(FilteringGrid::CheckState(*popup, 3), QVariant(Qt::Unchecked));
  EXPECT_EQ(FilteringGrid::CheckState(*popup, 50002), QVariant(Qt::Unchecked));

  // The drop-down shows 16 whole rows of one height and scrolls to the rest.
  QListView* list = popup->List();
  const int rowHeight = list->visualRect(FilteringGrid::Index(*popup, 0)).height();
  EXPECT_GT(rowHeight, 0);
  EXPECT_EQ(list->viewport()->height(), 16 * rowHeight);
  EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
  list->scrollTo(FilteringGrid::Index(*popup, 50002));
  EXPECT_EQ(list->visualRect(FilteringGrid::Index(*popup, 50002)).height(), rowHeight);

  // A click on a name far down keeps the two villages of that name.
  FilteringGrid::ClickEntry(*popup, "村31415");
  EXPECT_EQ(g.grid->OpenFilterPopup(), nullptr);
  EXPECT_EQ(g.Ids(), (Ids{31416, 81416}));

  // Opened again, the name is checked; End and Enter choose the last name.
  popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->CheckedValues(), (std::vector<Value>{Value{std::string("村31415")}}));
  // The recent condition now stands before the values.
  const int chosenRow = popup->RowOfText(QStringLiteral("村31415"));
  ASSERT_GT(chosenRow, 3 + 31415);
  EXPECT_EQ(FilteringGrid::CheckState(*popup, chosenRow), QVariant(Qt::Checked));
  EXPECT_EQ(FilteringGrid::CheckState(*popup, chosenRow - 1), QVariant(Qt::Unchecked));
  EXPECT_EQ(FilteringGrid::CheckState(*popup, chosenRow + 1), QVariant(Qt::Unchecked));
  FilteringGrid::PopupKey(*popup, Qt::Key_End);
  ASSERT_EQ(popup->List()->currentIndex().data().toString(), QStringLiteral("村49999"));
  // Space adds the last name to the one kept, and the drop-down stays.
  FilteringGrid::PopupKey(*popup, Qt::Key_Space);
  ASSERT_EQ(g.grid->OpenFilterPopup(), popup);
  EXPECT_EQ(g.Ids(), (Ids{31416, 50000, 81416, 100000}));
  FilteringGrid::PopupKey(*popup, Qt::Key_Return);
  EXPECT_EQ(g.grid->OpenFilterPopup(), nullptr);
  EXPECT_EQ(g.Ids(), (Ids{50000, 100000}));
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridFilterDropDown, ChoosingAValueShowsTheFilterBoxWithItsTextAndCustomize) {
  FilteringGrid g;
  EXPECT_FALSE(g.BoxShown());
  const int fullHeight = g.viewport()->height();
  const QRect button = g.grid->FilterButtonRect(kName);
  const QImage plain = g.Render().copy(button);

  FilterPopup* popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  FilteringGrid::ClickEntry(*popup, "李庄");
  EXPECT_EQ(g.grid->OpenFilterPopup(), nullptr);
  EXPECT_EQ(g.Ids(), (Ids{3, 5, 4}));
  ASSERT_TRUE(g.view.FilterSet());

  // The box shows at the bottom, under the rows, which give up its height.
  ASSERT_TRUE(g.BoxShown());
  FilterBox& box = *g.Box();
  EXPECT_EQ(box.CustomizeButton()->text(), QStringLiteral("Customize..."));
  EXPECT_TRUE(box.CustomizeButton()->isVisible());
  const QString text = QString::fromStdString(g.view.FilterText());
  EXPECT_TRUE(text.contains(QStringLiteral("村名")));
  EXPECT_TRUE(text.contains(QStringLiteral("李庄")));
  EXPECT_EQ(box.FilterText(), text);
  EXPECT_EQ(box.TextLabel()->text(), text);
  EXPECT_TRUE(box.EnabledBox()->isChecked());
  EXPECT_EQ(box.geometry().top(), g.viewport()->geometry().bottom() + 1);
  EXPECT_EQ(box.width(), g.viewport()->width());
  EXPECT_EQ(g.viewport()->height(), fullHeight - box.height());
  // "Customize..." stands at the right end, after the text.
  EXPECT_GT(box.CustomizeButton()->geometry().right(), box.width() - 12);
  EXPECT_GT(box.CustomizeButton()->geometry().left(), box.TextLabel()->geometry().right());
  // The column's filter button is drawn otherwise while it filters.
  EXPECT_NE(g.Render().copy(button), plain);
  EXPECT_TRUE(g.Errors().empty());
}

// In a narrow grid the filter box cuts its text between words (or between
// ideographs) with "…", its buttons keeping their room, and its hint is the
// whole filter.
TEST(GridFilterBox, ANarrowBoxCutsTheFilterTextAndHintsTheWhole) {
  FilteringGrid g;
  FilterPopup* popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  FilteringGrid::ClickEntry(*popup, "李庄");
  ASSERT_TRUE(g.BoxShown());
  FilterBox& box = *g.Box();
  const QString whole = QString::fromStdString(g.view.FilterText());
  EXPECT_EQ(box.TextLabel()->text(), whole);

  g.grid->resize(200, 441);
  ArrangingGrid::Settle();
  const QString shown = box.TextLabel()->text();
  ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
  EXPECT_LE(box.TextLabel()->fontMetrics().horizontalAdvance(shown), box.TextLabel()->width());
  EXPECT_EQ(box.TextLabel()->toolTip(), whole);
  EXPECT_TRUE(box.CustomizeButton()->isVisible());
  EXPECT_LE(box.CustomizeButton()->geometry().right(), box.contentsRect().right());
}

TEST(GridFilterDropDown, CheckBoxesKeepSeveralValuesAndTheDropDownStaysOpen) {
  FilteringGrid g;
  FilterPopup* popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  FilteringGrid::ClickCheckBox(*popup, "张家村");
  ASSERT_EQ(g.grid->OpenFilterPopup(), popup);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(g.Ids(), (Ids{7, 1, 2, 10}));
  FilteringGrid::ClickCheckBox(*popup, "王屯");
  EXPECT_EQ(g.Ids(), (Ids{7, 11, 1, 12, 2, 10}));
  EXPECT_TRUE(g.BoxShown());

  // Space on a value reached by keys adds it, and again takes it away.
  FilteringGrid::PopupKey(*popup, Qt::Key_End);
  FilteringGrid::PopupKey(*popup, Qt::Key_Up);
  ASSERT_EQ(popup->List()->currentIndex().data().toString(), QStringLiteral("赵村"));
  FilteringGrid::PopupKey(*popup, Qt::Key_Space);
  EXPECT_EQ(g.Ids(), (Ids{7, 11, 1, 12, 2, 8, 10}));
  FilteringGrid::PopupKey(*popup, Qt::Key_Space);
  EXPECT_EQ(g.Ids(), (Ids{7, 11, 1, 12, 2, 10}));
  ASSERT_EQ(g.grid->OpenFilterPopup(), popup);
  FilteringGrid::PopupKey(*popup, Qt::Key_Escape);
  EXPECT_EQ(g.grid->OpenFilterPopup(), nullptr);
  EXPECT_EQ(g.Ids(), (Ids{7, 11, 1, 12, 2, 10}));

  // Opened again, the drop-down shows the kept values checked.
  popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  const std::vector<Value> checked = popup->CheckedValues();
  EXPECT_EQ(checked.size(), 2u);
  EXPECT_NE(std::find(checked.begin(), checked.end(), Value{std::string("张家村")}), checked.end());
  EXPECT_NE(std::find(checked.begin(), checked.end(), Value{std::string("王屯")}), checked.end());

  // "(All)", chosen by keys, removes the column's filter and the box.
  popup->List()->setFocus();
  FilteringGrid::PopupKey(*popup, Qt::Key_Home);
  ASSERT_EQ(popup->List()->currentIndex().row(), 0);
  FilteringGrid::PopupKey(*popup, Qt::Key_Return);
  EXPECT_EQ(g.grid->OpenFilterPopup(), nullptr);
  EXPECT_FALSE(g.view.FilterSet());
  EXPECT_FALSE(g.BoxShown());
  EXPECT_EQ(g.controller().RowCount(), 12);
}

TEST(GridFilterDropDown, BlanksNonBlanksAndTheColumnsRecentFilters) {
  FilteringGrid g;
  FilterPopup* popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  // "(Blanks)" is the third entry: two steps down from "(All)".
  FilteringGrid::PopupKey(*popup, Qt::Key_Down);
  FilteringGrid::PopupKey(*popup, Qt::Key_Down);
  FilteringGrid::PopupKey(*popup, Qt::Key_Return);
  EXPECT_EQ(g.Ids(), (Ids{9}));
  const QString blanks = QString::fromStdString(g.view.FilterText());

  popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  FilteringGrid::ClickEntry(*popup, "(NonBlanks)");
  EXPECT_EQ(g.controller().RowCount(), 11);
  EXPECT_EQ(g.Box()->FilterText(), QString::fromStdString(g.view.FilterText()));

  popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  FilteringGrid::ClickEntry(*popup, "钱村");
  EXPECT_EQ(g.Ids(), (Ids{6}));

  // The recent conditions of the column follow "(NonBlanks)" by their text,
  // newest first; choosing one applies it again.
  popup = g.OpenPopup(kName);
  ASSERT_NE(popup, nullptr);
  const QStringList texts = FilteringGrid::Texts(*popup);
  const int blanksRow = popup->RowOfText(blanks);
  ASSERT_GT(blanksRow, 3) << blanks.toStdString();
  EXPECT_EQ(texts[4], QString());  // the separator
  FilteringGrid::ClickEntry(*popup, blanks.toUtf8().constData());
  EXPECT_EQ(g.Ids(), (Ids{9}));
}

TEST(GridFilterBox, TheClearButtonRemovesTheFilterAndHidesTheBox) {
  FilteringGrid g;
  const int fullHeight = g.viewport()->height();
  const int rowsInView = g.controller().RowsInView();
  FilteringGrid::ClickEntry(*g.OpenPopup(kName), "张家村");
  ASSERT_TRUE(g.BoxShown());
  EXPECT_LT(g.controller().RowsInView(), rowsInView + 1);
  QTest::mouseClick(g.Box()->ClearButton(), Qt::LeftButton);
  ArrangingGrid::Settle();
  EXPECT_FALSE(g.view.FilterSet());
  EXPECT_FALSE(g.BoxShown());
  EXPECT_EQ(g.viewport()->height(), fullHeight);
  EXPECT_EQ(g.controller().RowsInView(), rowsInView);
  EXPECT_EQ(g.Ids().size(), 12u);
}

TEST(GridFilterBox, TheCheckBoxSwitchesTheFilterOffAndOnWithoutLosingIt) {
  FilteringGrid g;
  FilteringGrid::ClickEntry(*g.OpenPopup(kName), "李庄");
  ASSERT_TRUE(g.BoxShown());
  const std::string text = g.view.FilterText();
  QCheckBox* enabled = g.Box()->EnabledBox();
  QTest::mouseClick(enabled, Qt::LeftButton, Qt::NoModifier, enabled->rect().center());
  ArrangingGrid::Settle();
  EXPECT_FALSE(g.view.FilterEnabled());
  EXPECT_EQ(g.controller().RowCount(), 12);
  EXPECT_TRUE(g.BoxShown());
  EXPECT_FALSE(enabled->isChecked());
  EXPECT_EQ(g.view.FilterText(), text);
  EXPECT_EQ(g.Box()->FilterText(), QString::fromStdString(text));

  QTest::mouseClick(enabled, Qt::LeftButton, Qt::NoModifier, enabled->rect().center());
  ArrangingGrid::Settle();
  EXPECT_TRUE(g.view.FilterEnabled());
  EXPECT_TRUE(enabled->isChecked());
  EXPECT_EQ(g.Ids(), (Ids{3, 5, 4}));
}

TEST(GridFilterBox, FilteringOutEveryRowShowsTheEmptyTextAndKeepsTheBox) {
  FilteringGrid g;
  FilteringGrid::ClickEntry(*g.OpenPopup(kName), "李庄");
  // The greatest amount, 2500, the last value: no 李庄 holds it.
  FilterPopup* popup = g.OpenPopup(kOpening);
  ASSERT_NE(popup, nullptr);
  FilteringGrid::PopupKey(*popup, Qt::Key_End);
  FilteringGrid::PopupKey(*popup, Qt::Key_Return);
  EXPECT_EQ(g.controller().RowCount(), 0);
  EXPECT_EQ(g.controller().FocusedRow(), -1);
  ASSERT_TRUE(g.BoxShown());
  const QString text = g.Box()->FilterText();
  EXPECT_TRUE(text.contains(QStringLiteral("村名")));
  EXPECT_TRUE(text.contains(QStringLiteral("期初")));
  EXPECT_TRUE(g.Box()->CustomizeButton()->isVisible());

  // "<No data to display>" at the top of the data area, nothing below it.
  const QImage image = g.Render();
  const QRect data = g.grid->DataAreaRect();
  const int line = g.grid->fontMetrics().height();
  EXPECT_TRUE(
      ArrangingGrid::HasMarks(image, QRect(data.left(), data.top(), data.width(), 2 * line)));
  EXPECT_FALSE(ArrangingGrid::HasMarks(
      image, QRect(data.left(), data.top() + 3 * line, data.width(), data.height() - 3 * line)));
  // Keys and clicks on the empty data area do nothing and raise nothing.
  g.Key(Qt::Key_Down);
  g.Key(Qt::Key_End, Qt::ControlModifier);
  g.Click(data.center());
  EXPECT_EQ(g.controller().FocusedRow(), -1);
  EXPECT_TRUE(g.Errors().empty());
}

TEST(GridFilterBox, TheRecentFiltersDropDownAppliesTheOneChosen) {
  FilteringGrid g;
  FilteringGrid::ClickEntry(*g.OpenPopup(kName), "李庄");
  FilteringGrid::ClickEntry(*g.OpenPopup(kName), "王屯");
  FilteringGrid::ClickEntry(*g.OpenPopup(kName), "钱村");
  const std::vector<FilterGroup> recent = g.view.RecentFilters();
  ASSERT_GE(recent.size(), 3u);
  EXPECT_LE(recent.size(), 10u);
  QToolButton* button = g.Box()->RecentButton();
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  ArrangingGrid::Settle();
  QMenu* menu = g.Box()->RecentMenu();
  ASSERT_TRUE(menu->isVisible());
  ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(recent.size()));
  // Down from the newest to the one before it, and Enter.
  QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
  ArrangingGrid::Settle();
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(g.view.Filter(), recent[1]);
  EXPECT_EQ(g.Ids(), (Ids{11, 12}));
}

// Runs the grid's dialogs as given, recording each one.
struct DialogScript {
  std::vector<QString> captions;
  std::function<int(QDialog&)> answer;

  Grid::DialogRunner Runner() {
    return [this](QDialog& dialog) {
      captions.push_back(dialog.windowTitle());
      return answer(dialog);
    };
  }
};

// Shows a dialog and clicks one of its buttons by its object name.
int ClickDialogButton(QDialog& dialog, const char* name) {
  dialog.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* button = dialog.findChild<QAbstractButton*>(QString::fromUtf8(name));
  EXPECT_NE(button, nullptr) << name;
  if (button != nullptr)
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
  ArrangingGrid::Settle();
  return dialog.result();
}

TEST(GridFilterBox, CustomizeOpensTheFilterBuilderAndAppliesItsResultOnOkOnly) {
  FilteringGrid g;
  DialogScript script;
  g.grid->SetDialogRunner(script.Runner());
  FilteringGrid::ClickEntry(*g.OpenPopup(kName), "李庄");
  const FilterGroup filter = g.view.Filter();

  script.answer = [](QDialog& dialog) { return ClickDialogButton(dialog, "cancelButton"); };
  QTest::mouseClick(g.Box()->CustomizeButton(), Qt::LeftButton);
  ArrangingGrid::Settle();
  ASSERT_EQ(script.captions.size(), 1u);
  EXPECT_EQ(script.captions[0], QStringLiteral("Filter builder"));
  EXPECT_EQ(g.view.Filter(), filter);

  // Its condition removed and OK pressed, the builder leaves no filter.
  script.answer = [](QDialog& dialog) {
    EXPECT_NE(dynamic_cast<FilterBuilderDialog*>(&dialog), nullptr);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* remove = dialog.findChild<QAbstractButton*>(QStringLiteral("removeCondition"));
    EXPECT_NE(remove, nullptr);
    if (remove != nullptr) remove->click();
    return ClickDialogButton(dialog, "okButton");
  };
  QTest::mouseClick(g.Box()->CustomizeButton(), Qt::LeftButton);
  ArrangingGrid::Settle();
  ASSERT_EQ(script.captions.size(), 2u);
  EXPECT_FALSE(g.view.FilterSet());
  EXPECT_FALSE(g.BoxShown());
  EXPECT_EQ(g.controller().RowCount(), 12);
}

TEST(GridFilterDropDown, CustomOpensTheColumnsConditionDialogAndAppliesItsCondition) {
  FilteringGrid g;
  DialogScript script;
  g.grid->SetDialogRunner(script.Runner());
  int column = -1;
  script.answer = [&column](QDialog& dialog) {
    auto* custom = dynamic_cast<CustomFilterDialog*>(&dialog);
    EXPECT_NE(custom, nullptr);
    if (custom == nullptr) return static_cast<int>(QDialog::Rejected);
    column = custom->FilterColumn();
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QWidget* row = dialog.findChild<QWidget*>(QStringLiteral("condition1"));
    EXPECT_NE(row, nullptr);
    if (row == nullptr) return static_cast<int>(QDialog::Rejected);
    auto* op = row->findChild<QComboBox*>(QStringLiteral("operator"));
    EXPECT_NE(op, nullptr);
    if (op == nullptr) return static_cast<int>(QDialog::Rejected);
    op->setCurrentIndex(
        op->findText(QString::fromUtf8(FilterOperatorCaption(FilterOperator::Greater))));
    QWidget* value = row->findChild<QWidget*>(QStringLiteral("value"));
    auto* line = qobject_cast<QLineEdit*>(value);
    if (line == nullptr && value != nullptr) line = value->findChild<QLineEdit*>();
    EXPECT_NE(line, nullptr);
    if (line == nullptr) return static_cast<int>(QDialog::Rejected);
    line->setFocus();
    QTest::keyClicks(line, "1400");
    return ClickDialogButton(dialog, "okButton");
  };
  FilteringGrid::ClickEntry(*g.OpenPopup(kOpening), "(Custom...)");
  ASSERT_EQ(script.captions.size(), 1u);
  EXPECT_EQ(column, kOpening);
  EXPECT_EQ(g.Ids(), (Ids{7, 9, 5, 2}));
  ASSERT_TRUE(g.BoxShown());
  EXPECT_TRUE(g.Box()->FilterText().contains(QStringLiteral("期初 > ")));

  // Cancel leaves the filter as it was.
  const FilterGroup filter = g.view.Filter();
  script.answer = [](QDialog& dialog) { return ClickDialogButton(dialog, "cancelButton"); };
  FilteringGrid::ClickEntry(*g.OpenPopup(kId), "(Custom...)");
  EXPECT_EQ(script.captions.size(), 2u);
  EXPECT_EQ(g.view.Filter(), filter);
}

}  // namespace
}  // namespace rowdesk
