// The custom filter dialog of one column: what it offers, the group it builds
// from the user's choices, values that do not read, and the condition it
// shows from the view's filter. Driven by key and mouse events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "grid/filter_operators.h"
#include "grid/widgets/custom_filter_dialog.h"
#include "tests/grid/widgets/filter_dialog_fixture.h"

namespace rowdesk {
namespace {

using namespace rowdesk::testing;

class CustomFilterDialogTest : public ::testing::Test {
 protected:
  // Resets the dialog inside the destructor body, before any member is destroyed, and then flushes
  // deferred deletions, so objects queued for later deletion are freed while the view in v_ is
  // still alive.
  ~CustomFilterDialogTest() override {
    dialog_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Builds a new dialog over the fixture's view for one column, prefilled from current, which is
  // an empty group by default. Assigning to dialog_ destroys the previous dialog, so a reference
  // returned by an earlier Open must not be used after the next call.
  CustomFilterDialog& Open(int column, const FilterGroup& current = {}) {
    dialog_ = std::make_unique<CustomFilterDialog>(v_.view, column, current);
    dialog_->show();
    return *dialog_;
  }
  // Row 1 means the child named "condition1", and any other row means "condition2". Inside it, the
  // combo box named "operator" is looked up.
  QComboBox* Operator(int row) {
    return Child<QComboBox>(Child<QWidget>(dialog_.get(), row == 1 ? "condition1" : "condition2"),
                            "operator");
  }
  // Resolves the row the same way as Operator, then returns the child named "value" as a plain
  // widget, so the tests only check whether it is enabled and what text it holds.
  QWidget* ValueEditor(int row) {
    return Child<QWidget>(Child<QWidget>(dialog_.get(), row == 1 ? "condition1" : "condition2"),
                          "value");
  }
  void ClickOk() { Click(Child<QPushButton>(dialog_.get(), "okButton")); }
  // Returns an empty string while the label is hidden, so "" stands for no error even if the label
  // still holds text from an earlier refusal.
  QString ErrorText() {
    auto* label = Child<QLabel>(dialog_.get(), "errorLabel");
    return label->isVisible() ? label->text() : QString();
  }

  // Declared before dialog_, so it is destroyed after the dialog, which holds a reference to its
  // view.
  VillageView v_;
  std::unique_ptr<CustomFilterDialog> dialog_;
};

TEST_F(CustomFilterDialogTest, ShowsTheColumnAndOffersTheOperatorsInOrder) {
  CustomFilterDialog& dialog = Open(kOpening);
  EXPECT_EQ(dialog.windowTitle(), "Custom Filter");
  EXPECT_EQ(Child<QLabel>(&dialog, "columnCaption")->text(), "期初");
  bool showsWhere = false;
  // The prompt is found by its text among all labels rather than by object name.
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    showsWhere = showsWhere || label->text() == "Show rows where:";
  }
  EXPECT_TRUE(showsWhere);

  const QStringList captions = {"equals",          "does not equal",
                                "is less than",    "is less than or equal to",
                                "is greater than", "is greater than or equal to",
                                "is like",         "is not like",
                                "is blank",        "is not blank"};
  QStringList first, second;
  for (int i = 0; i < Operator(1)->count(); ++i) first << Operator(1)->itemText(i);
  for (int i = 0; i < Operator(2)->count(); ++i) second << Operator(2)->itemText(i);
  EXPECT_EQ(first, captions);
  // The second list matches the first with an empty entry put in front, and that empty entry means
  // there is no second condition.
  EXPECT_EQ(second, QStringList{""} + captions);
  EXPECT_EQ(Operator(1)->currentText(), "equals");
  EXPECT_EQ(Operator(2)->currentText(), "");
  EXPECT_TRUE(ValueEditor(1)->isEnabled());
  // The second editor stays disabled while the second operator is the empty entry.
  EXPECT_FALSE(ValueEditor(2)->isEnabled());  // no second condition yet
  EXPECT_TRUE(Child<QRadioButton>(&dialog, "andButton")->isChecked());
}

struct OperatorCase {
  int column;
  const char* op;
  // For the blank operators the test checks that the editor is disabled instead of typing into it.
  const char* typed;  // nullptr: the editor is disabled, nothing typed
  FilterItem expected;
};

// Each case opens a fresh dialog, chooses an operator for the first row only and expects a
// one-item group. Int, Amount or Text in the expected item follows the column's type, except for
// like patterns, which stay text.
TEST_F(CustomFilterDialogTest, BuildsTheConditionOfEachOperator) {
  const OperatorCase cases[] = {
      {kId, "equals", "3", Item(kId, FilterOperator::Equal, Int(3))},
      {kId, "does not equal", "-7", Item(kId, FilterOperator::NotEqual, Int(-7))},
      {kOpening, "is less than", "1000", Item(kOpening, FilterOperator::Less, Amount("1000"))},
      {kOpening, "is less than or equal to", "99.5",
       Item(kOpening, FilterOperator::LessOrEqual, Amount("99.5"))},
      {kId, "is greater than", "2", Item(kId, FilterOperator::Greater, Int(2))},
      {kClosing, "is greater than or equal to", "0.25",
       Item(kClosing, FilterOperator::GreaterOrEqual, Amount("0.25"))},
      {kName, "equals", "张家村", Item(kName, FilterOperator::Equal, Text("张家村"))},
      {kName, "is like", "张%", Item(kName, FilterOperator::Like, Text("张%"))},
      // A pattern is text even for a number column; it is not read as a number.
      {kOpening, "is like", "1_5%", Item(kOpening, FilterOperator::Like, Text("1_5%"))},
      {kName, "is not like", "_家村", Item(kName, FilterOperator::NotLike, Text("_家村"))},
      {kName, "is blank", nullptr, Item(kName, FilterOperator::Blank)},
      {kClosing, "is not blank", nullptr, Item(kClosing, FilterOperator::NonBlank)},
  };
  for (const OperatorCase& c : cases) {
    // Labels any failure with the operator and the typed text, for example "is like 1_5%", so a
    // failing case can be identified inside the loop.
    SCOPED_TRACE(std::string(c.op) + " " + (c.typed ? c.typed : ""));
    CustomFilterDialog& dialog = Open(c.column);
    Choose(Operator(1), c.op);
    if (c.typed != nullptr) {
      EXPECT_TRUE(ValueEditor(1)->isEnabled());
      TypeInto(ValueEditor(1), c.typed);
    } else {
      EXPECT_FALSE(ValueEditor(1)->isEnabled());
    }
    ClickOk();
    EXPECT_EQ(ErrorText(), "");
    // Stops the test on refusal, since Result is not meaningful for a dialog that did not accept.
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // Even a single condition comes back wrapped in an And group.
    EXPECT_EQ(dialog.Result(), Group(FilterJoin::And, {c.expected}));
  }
}

TEST_F(CustomFilterDialogTest, JoinsTwoConditionsByTheChosenWord) {
  Open(kOpening);
  Choose(Operator(1), "is greater than or equal to");
  TypeInto(ValueEditor(1), "1000");
  Choose(Operator(2), "is blank");
  EXPECT_FALSE(ValueEditor(2)->isEnabled());
  // Chooses Or explicitly; the default checked button is And.
  Click(Child<QRadioButton>(dialog_.get(), "orButton"));
  ClickOk();
  ASSERT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(dialog_->Result(),
            Group(FilterJoin::Or, {Item(kOpening, FilterOperator::GreaterOrEqual, Amount("1000")),
                                   Item(kOpening, FilterOperator::Blank)}));

  Open(kId);
  // No operator is chosen for row 1, so the default "equals" applies, giving Equal with Int(1).
  TypeInto(ValueEditor(1), "1");
  Choose(Operator(2), "is less than");
  TypeInto(ValueEditor(2), "5");
  // Clicking Or and then And shows that the button clicked last decides the join.
  Click(Child<QRadioButton>(dialog_.get(), "orButton"));
  Click(Child<QRadioButton>(dialog_.get(), "andButton"));
  ClickOk();
  ASSERT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(dialog_->Result(), Group(FilterJoin::And, {Item(kId, FilterOperator::Equal, Int(1)),
                                                       Item(kId, FilterOperator::Less, Int(5))}));
}

// A value left in a disabled second row is ignored instead of being read.
TEST_F(CustomFilterDialogTest, LeavesOutTheSecondConditionWithoutAnOperator) {
  Open(kName);
  TypeInto(ValueEditor(1), "李家村");
  // A value typed for the second condition, then its operator taken back:
  // the value is not read, even when it would not read.
  Choose(Operator(2), "equals");
  TypeInto(ValueEditor(2), "王家村");
  Choose(Operator(2), "");
  EXPECT_FALSE(ValueEditor(2)->isEnabled());
  ClickOk();
  ASSERT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(dialog_->Result(),
            Group(FilterJoin::And, {Item(kName, FilterOperator::Equal, Text("李家村"))}));
}

// Walks one dialog through a value that does not parse, then an empty value, then a valid one. On
// each refusal the dialog stays open, shows the message and keeps Result empty.
TEST_F(CustomFilterDialogTest, ReportsAValueThatDoesNotReadAndStaysOpen) {
  CustomFilterDialog& dialog = Open(kId);
  Choose(Operator(2), "is greater than");
  TypeInto(ValueEditor(1), "7");
  TypeInto(ValueEditor(2), "abc");
  ClickOk();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ErrorText(), "'abc' is not a valid integer value");
  EXPECT_TRUE(dialog.Result().Empty());
  // Focus moves to the editor that holds the bad value, here row 2, and not row 1, which reads as
  // 7.
  EXPECT_EQ(dialog.focusWidget(), ValueEditor(2));

  // Nothing typed where a value is needed.
  TypeInto(ValueEditor(2), "");
  ClickOk();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(ErrorText(), "Enter a value");

  TypeInto(ValueEditor(2), "4");
  ClickOk();
  EXPECT_EQ(ErrorText(), "");
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Result(), Group(FilterJoin::And, {Item(kId, FilterOperator::Equal, Int(7)),
                                                     Item(kId, FilterOperator::Greater, Int(4))}));
}

// Return pressed inside the value editor accepts the dialog like OK does. Escape rejects it and
// leaves Result empty even though "2" was typed.
TEST_F(CustomFilterDialogTest, EnterAcceptsAndEscapeCancels) {
  CustomFilterDialog& dialog = Open(kId);
  TypeInto(ValueEditor(1), "2");
  QTest::keyClick(ValueEditor(1), Qt::Key_Return);
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Result(), Group(FilterJoin::And, {Item(kId, FilterOperator::Equal, Int(2))}));

  CustomFilterDialog& again = Open(kId);
  TypeInto(ValueEditor(1), "2");
  QTest::keyClick(ValueEditor(1), Qt::Key_Escape);
  EXPECT_EQ(again.result(), QDialog::Rejected);
  EXPECT_FALSE(again.isVisible());
  EXPECT_TRUE(again.Result().Empty());
}

// What the dialog of `column` shows for the view's filter `current`: nullopt
// when it starts afresh ("equals", nothing typed, no second condition).
struct PrefillCase {
  // Used only as the trace label for the case.
  const char* name;
  FilterGroup current;
  int column;
  // nullopt means the dialog starts afresh, as described above the struct.
  std::optional<FilterGroup> shown;
};

// Each case checks ColumnCondition directly and then what the dialog built from the same filter
// shows. A condition for the column is found when it appears as the whole filter, as a nested
// group, or as up to two items among others under And. Nothing is shown for a value list, a mix
// with other columns under Or, or three or more conditions.
TEST_F(CustomFilterDialogTest, ShowsTheColumnsConditionFromTheViewsFilter) {
  const FilterItem nameIs = Item(kName, FilterOperator::Equal, Text("张家村"));
  const FilterGroup openingRange =
      Group(FilterJoin::Or, {Item(kOpening, FilterOperator::Less, Amount("10")),
                             Item(kOpening, FilterOperator::NonBlank)});
  const PrefillCase cases[] = {
      {"the whole filter, OR", openingRange, kOpening, openingRange},
      {"one item", Group(FilterJoin::And, {nameIs}), kName, Group(FilterJoin::And, {nameIs})},
      {"a pattern", Group(FilterJoin::And, {Item(kName, FilterOperator::NotLike, Text("%村"))}),
       kName, Group(FilterJoin::And, {Item(kName, FilterOperator::NotLike, Text("%村"))})},
      {"the column's group beside another column", Group(FilterJoin::And, {nameIs}, {openingRange}),
       kOpening, openingRange},
      {"the other column's item beside a group", Group(FilterJoin::And, {nameIs}, {openingRange}),
       kName, Group(FilterJoin::And, {nameIs})},
      {"two items among others under AND",
       Group(FilterJoin::And, {Item(kId, FilterOperator::Greater, Int(1)), nameIs,
                               Item(kId, FilterOperator::Less, Int(9))}),
       kId,
       Group(FilterJoin::And, {Item(kId, FilterOperator::Greater, Int(1)),
                               Item(kId, FilterOperator::Less, Int(9))})},
      {"a group around the column's group", Group(FilterJoin::And, {}, {openingRange}), kOpening,
       openingRange},
      {"not on the column", Group(FilterJoin::And, {nameIs}), kOpening, std::nullopt},
      {"a value list", Group(FilterJoin::And, {ListItem(kName, {Text("张家村"), Text("李家村")})}),
       kName, std::nullopt},
      {"mixed with another column under OR",
       Group(FilterJoin::Or, {nameIs, Item(kId, FilterOperator::Equal, Int(1))}), kName,
       std::nullopt},
      {"three conditions",
       Group(FilterJoin::And,
             {Item(kId, FilterOperator::Greater, Int(1)), Item(kId, FilterOperator::Less, Int(9)),
              Item(kId, FilterOperator::NotEqual, Int(4))}),
       kId, std::nullopt},
  };
  for (const PrefillCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ColumnCondition(c.current, c.column), c.shown);
    CustomFilterDialog& dialog = Open(c.column, c.current);
    // In a fresh dialog the first value is empty, so OK is refused with "Enter a value", just as
    // with a hand-opened dialog.
    if (!c.shown) {
      EXPECT_EQ(Operator(1)->currentText(), "equals");
      EXPECT_EQ(TextOf(ValueEditor(1)), "");
      EXPECT_EQ(Operator(2)->currentText(), "");
      ClickOk();  // nothing typed: refused
      EXPECT_EQ(ErrorText(), "Enter a value");
      continue;
    }
    // FilterOperatorCaption maps an operator to the same text the combo box lists, so the shown
    // item's operator can be compared as a caption.
    EXPECT_EQ(Operator(1)->currentText(), FilterOperatorCaption(c.shown->items[0].op));
    EXPECT_EQ(Operator(2)->currentText(),
              c.shown->items.size() > 1 ? FilterOperatorCaption(c.shown->items[1].op) : "");
    EXPECT_EQ(Child<QRadioButton>(&dialog, "orButton")->isChecked(),
              c.shown->join == FilterJoin::Or);
    // Clicking OK without any change must give back exactly the shown group, so prefilling and
    // reading form a round trip.
    ClickOk();  // unchanged: the same condition
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Result(), *c.shown);
  }
}

TEST_F(CustomFilterDialogTest, ShowsAPrefilledValueInTheColumnsEditorAndReadsAChangedOne) {
  const FilterGroup current =
      Group(FilterJoin::And, {Item(kOpening, FilterOperator::Greater, Amount("1000"))});
  CustomFilterDialog& dialog = Open(kOpening, current);
  // A prefilled Amount("1000") is shown with two decimals, as "1000.00".
  EXPECT_EQ(TextOf(ValueEditor(1)), "1000.00");
  TypeInto(ValueEditor(1), "1000.5");
  ClickOk();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  // The typed "1000.5" replaced the prefilled text, and it is read back as Amount("1000.5") rather
  // than being rounded to the displayed format.
  EXPECT_EQ(dialog.Result(),
            Group(FilterJoin::And, {Item(kOpening, FilterOperator::Greater, Amount("1000.5"))}));
}

// The dialog as the column's drop-down opens it: filled from the view's own
// filter, its result put back as the column's part of that filter.
TEST_F(CustomFilterDialogTest, WorksOnTheViewsColumnFilter) {
  const FilterGroup openingRange =
      Group(FilterJoin::Or, {Item(kOpening, FilterOperator::Less, Amount("10")),
                             Item(kOpening, FilterOperator::Greater, Amount("1000"))});
  const FilterGroup nameIs =
      Group(FilterJoin::And, {Item(kName, FilterOperator::NotEqual, Text("李家村"))});
  // Filters on two columns, so the test can check that each column's part is read and written back
  // without touching the other.
  v_.view.SetColumnFilter(kOpening, openingRange);
  v_.view.SetColumnFilter(kName, nameIs);
  // A snapshot of the whole filter, used to prove that writing back an unchanged result alters
  // nothing.
  const FilterGroup before = v_.view.Filter();

  for (int column : {kOpening, kName}) {
    SCOPED_TRACE(column);
    // The column is given without a current group, yet the checks below show the dialog prefilled
    // with that column's part of the view's filter.
    dialog_ = std::make_unique<CustomFilterDialog>(v_.view, column);
    dialog_->show();
    const FilterGroup& shown = column == kOpening ? openingRange : nameIs;
    EXPECT_EQ(Operator(1)->currentText(), FilterOperatorCaption(shown.items[0].op));
    ClickOk();
    ASSERT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(dialog_->Result(), shown);
    // Writing the unchanged result back as the column's filter must leave the whole filter equal
    // to the snapshot.
    v_.view.SetColumnFilter(column, dialog_->Result());
    EXPECT_EQ(v_.view.Filter(), before);
  }

  // A changed condition replaces the column's part, and only that.
  dialog_ = std::make_unique<CustomFilterDialog>(v_.view, kOpening);
  dialog_->show();
  // Clearing the second operator drops the "greater than 1000" condition, leaving only the first
  // row.
  Choose(Operator(2), "");
  TypeInto(ValueEditor(1), "5");
  ClickOk();
  ASSERT_EQ(dialog_->result(), QDialog::Accepted);
  v_.view.SetColumnFilter(kOpening, dialog_->Result());
  // The name part keeps its place, and the opening column's part becomes a single item rendered
  // with two decimals, so 5 is shown as "5.00".
  EXPECT_EQ(v_.view.FilterText(), "村名 <> 李家村 AND 期初 < 5.00");
}

}  // namespace
}  // namespace rowdesk
