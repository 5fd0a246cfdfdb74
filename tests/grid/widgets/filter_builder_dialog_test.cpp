// The filter builder dialog: a view's whole filter shown as a tree and given
// back unchanged, conditions and nested groups added and removed, a column
// change that brings that column's editor, values that do not read, Cancel,
// and the filter text under the tree. Driven by key and mouse events.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "grid/widgets/filter_builder_dialog.h"
#include "tests/grid/widgets/filter_dialog_fixture.h"

namespace rowdesk {
namespace {

using namespace rowdesk::testing;

// A group frame's own conditions and nested groups, in the order shown.
QList<QWidget*> ConditionsOf(QWidget* group) {
  // Both searches are direct-only, so a group's list holds its own condition rows and never those
  // of a nested group inside it.
  auto* holder = group->findChild<QWidget*>("conditions", Qt::FindDirectChildrenOnly);
  return holder->findChildren<QWidget*>("condition", Qt::FindDirectChildrenOnly);
}
// Only the frames directly under this group's "groups" holder are returned, so index 0 is the
// first nested group of this frame and not a group nested deeper.
QList<QFrame*> GroupsOf(QWidget* group) {
  auto* holder = group->findChild<QWidget*>("groups", Qt::FindDirectChildrenOnly);
  return holder->findChildren<QFrame*>("group", Qt::FindDirectChildrenOnly);
}
// The direct-only search is what keeps a group frame's "join" combo apart from the "join" combos
// of the groups nested in it.
QComboBox* Combo(QWidget* row, const char* name) {
  return Child<QComboBox>(row, name, Qt::FindDirectChildrenOnly);
}
// Direct-only for the same reason: the root's addCondition or removeGroup button is not confused
// with a nested group's button of the same name.
QPushButton* Button(QWidget* owner, const char* name) {
  return Child<QPushButton>(owner, name, Qt::FindDirectChildrenOnly);
}
// Unlike the other finders, this one searches the whole row recursively for the widget named
// "value".
QWidget* ValueOf(QWidget* row) { return Child<QWidget>(row, "value"); }

// Sets a condition row by keys: its column, its operator and, when given,
// its value.
void SetCondition(QWidget* row, const char* column, const char* op, const char* typed = nullptr) {
  // The column goes first: a column change can replace the value editor and the operator list, so
  // the operator and the typed value are set afterwards, on the row's current widgets.
  Choose(Combo(row, "column"), column);
  Choose(Combo(row, "operator"), op);
  if (typed != nullptr) TypeInto(ValueOf(row), typed);
}

// Each test opens one dialog over the fixture's village view and drives it with real key and mouse
// events.
class FilterBuilderDialogTest : public ::testing::Test {
 protected:
  // Flushing deferred deletions here runs any pending deleteLater of removed rows and groups while
  // v_ is still alive, because members are destroyed only after this body.
  ~FilterBuilderDialogTest() override {
    dialog_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The dialog is shown, not run with exec(), so a test keeps driving it after a refused OK. Any
  // earlier dialog in dialog_ is destroyed.
  FilterBuilderDialog& Open(const FilterGroup& current) {
    dialog_ = std::make_unique<FilterBuilderDialog>(v_.view, current);
    dialog_->show();
    return *dialog_;
  }
  // Recursive search, because the root frame sits somewhere inside the dialog's layout.
  QWidget* Root() { return Child<QFrame>(dialog_.get(), "rootGroup"); }
  void ClickOk() { Click(Child<QPushButton>(dialog_.get(), "okButton")); }
  // A hidden label counts as no error, so text left over from an earlier refusal does not show up
  // here.
  QString ErrorText() {
    auto* label = Child<QLabel>(dialog_.get(), "errorLabel");
    return label->isVisible() ? label->text() : QString();
  }
  // The view writes the filter with its own column names and value formats, which is what the
  // dialog's filter text is compared against.
  std::string TextOf(const FilterGroup& filter) { return v_.view.FilterText(filter); }

  // Declared before dialog_, so it is destroyed after the dialog that refers to its view.
  VillageView v_;
  std::unique_ptr<FilterBuilderDialog> dialog_;
};

// A filter with every kind of condition, a nested OR group and a value list.
FilterGroup NestedFilter() {
  // The root ANDs two conditions and two nested groups: an OR group of three conditions and an AND
  // group holding one value list, whose second value is Null.
  return Group(FilterJoin::And,
               {Item(kName, FilterOperator::Equal, Text("张家村")),
                Item(kOpening, FilterOperator::Greater, Amount("1000"))},
               {Group(FilterJoin::Or, {Item(kId, FilterOperator::Less, Int(3)),
                                       Item(kClosing, FilterOperator::Blank),
                                       Item(kName, FilterOperator::Like, Text("李%"))}),
                Group(FilterJoin::And, {ListItem(kName, {Text("张家村"), Value{}})})});
}

TEST_F(FilterBuilderDialogTest, ShowsTheFilterAsATreeAndGivesItBackUnchanged) {
  const FilterGroup filter = NestedFilter();
  FilterBuilderDialog& dialog = Open(filter);
  EXPECT_EQ(dialog.windowTitle(), "Filter builder");

  QWidget* root = Root();
  EXPECT_EQ(Combo(root, "join")->currentText(), "AND");
  // Only nested groups have a removeGroup button; the root group cannot be removed.
  EXPECT_EQ(root->findChild<QPushButton*>("removeGroup", Qt::FindDirectChildrenOnly), nullptr);
  const QList<QWidget*> rows = ConditionsOf(root);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(Combo(rows[0], "column")->currentText(), "村名");
  EXPECT_EQ(Combo(rows[0], "operator")->currentText(), "equals");
  EXPECT_EQ(testing::TextOf(ValueOf(rows[0])), "张家村");
  EXPECT_EQ(Combo(rows[1], "column")->currentText(), "期初");
  EXPECT_EQ(Combo(rows[1], "operator")->currentText(), "is greater than");
  // The amount 1000 is written with two decimals in the view's C locale.
  EXPECT_EQ(testing::TextOf(ValueOf(rows[1])), "1000.00");

  const QList<QFrame*> groups = GroupsOf(root);
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(Combo(groups[0], "join")->currentText(), "OR");
  const QList<QWidget*> inner = ConditionsOf(groups[0]);
  ASSERT_EQ(inner.size(), 3);
  EXPECT_EQ(Combo(inner[1], "column")->currentText(), "期末");
  EXPECT_EQ(Combo(inner[1], "operator")->currentText(), "is blank");
  // An operator that takes no value leaves the value editor disabled.
  EXPECT_FALSE(ValueOf(inner[1])->isEnabled());
  EXPECT_EQ(Combo(inner[2], "operator")->currentText(), "is like");
  EXPECT_EQ(testing::TextOf(ValueOf(inner[2])), "李%");
  const QList<QWidget*> listed = ConditionsOf(groups[1]);
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(Combo(listed[0], "operator")->currentText(), "is one of");
  // The Null in the value list is shown as "(Blanks)".
  EXPECT_EQ(testing::TextOf(ValueOf(listed[0])), "张家村, (Blanks)");

  // The root's own conditions come first and each nested group follows in parentheses, all joined
  // by the root's AND.
  const std::string expectedText =
      "村名 = 张家村 AND 期初 > 1000.00 AND (ID < 3 OR 期末 IS BLANK OR 村名 LIKE 李%) AND "
      "村名 IN (张家村, (Blanks))";
  EXPECT_EQ(TextOf(filter), expectedText);
  EXPECT_EQ(dialog.ShownFilterText().toStdString(), expectedText);

  ClickOk();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  // With nothing changed, OK gives back a filter equal to the one the dialog was opened with.
  EXPECT_EQ(dialog.Result(), filter);
}

TEST_F(FilterBuilderDialogTest, BuildsAConditionAndANestedOrGroup) {
  FilterBuilderDialog& dialog = Open(FilterGroup{});
  QWidget* root = Root();
  EXPECT_TRUE(ConditionsOf(root).empty());
  EXPECT_EQ(dialog.ShownFilterText(), "");

  // An empty filter opens with no rows, so the first condition has to be added.
  Click(Button(root, "addCondition"));
  ASSERT_EQ(ConditionsOf(root).size(), 1);
  SetCondition(ConditionsOf(root)[0], "村名", "equals", "张家村");

  Click(Button(root, "addGroup"));
  ASSERT_EQ(GroupsOf(root).size(), 1);
  QFrame* group = GroupsOf(root)[0];
  Choose(Combo(group, "join"), "OR");
  ASSERT_EQ(ConditionsOf(group).size(), 1);  // a new group comes with a condition
  // The typed 1000 is read as an amount, which is why the shown text below writes 1000.00.
  SetCondition(ConditionsOf(group)[0], "期初", "is greater than", "1000");
  Click(Button(group, "addCondition"));
  ASSERT_EQ(ConditionsOf(group).size(), 2);
  SetCondition(ConditionsOf(group)[1], "ID", "is less than", "3");

  const FilterGroup expected =
      Group(FilterJoin::And, {Item(kName, FilterOperator::Equal, Text("张家村"))},
            {Group(FilterJoin::Or, {Item(kOpening, FilterOperator::Greater, Amount("1000")),
                                    Item(kId, FilterOperator::Less, Int(3))})});
  EXPECT_EQ(dialog.ShownFilterText(), "村名 = 张家村 AND (期初 > 1000.00 OR ID < 3)");
  ClickOk();
  EXPECT_EQ(ErrorText(), "");
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Result(), expected);
  // The dialog's own text and the view's text of the result agree.
  EXPECT_EQ(TextOf(dialog.Result()), dialog.ShownFilterText().toStdString());
}

TEST_F(FilterBuilderDialogTest, RemovesConditionsAndGroups) {
  FilterBuilderDialog& dialog = Open(NestedFilter());
  QWidget* root = Root();
  // The QPointer turns null once the widget is deleted, which is checked after the deferred
  // deletions are flushed.
  QPointer<QWidget> removedRow = ConditionsOf(root)[0];
  Click(Button(ConditionsOf(root)[0], "removeCondition"));
  ASSERT_EQ(ConditionsOf(root).size(), 1);
  EXPECT_EQ(Combo(ConditionsOf(root)[0], "column")->currentText(), "期初");

  Click(Button(ConditionsOf(GroupsOf(root)[0])[1], "removeCondition"));  // 期末 IS BLANK
  // The group at index 1 is the one holding the value list.
  Click(Button(GroupsOf(root)[1], "removeGroup"));
  ASSERT_EQ(GroupsOf(root).size(), 1);
  // Only 期初 is left among the root's conditions, and the OR group keeps its other two conditions.
  EXPECT_EQ(dialog.ShownFilterText(), "期初 > 1000.00 AND (ID < 3 OR 村名 LIKE 李%)");

  // The removed widgets go once their click has been handled.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(removedRow.isNull());

  ClickOk();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Result(),
            Group(FilterJoin::And, {Item(kOpening, FilterOperator::Greater, Amount("1000"))},
                  {Group(FilterJoin::Or, {Item(kId, FilterOperator::Less, Int(3)),
                                          Item(kName, FilterOperator::Like, Text("李%"))})}));
}

TEST_F(FilterBuilderDialogTest, RemovingEverythingGivesAnEmptyFilter) {
  FilterBuilderDialog& dialog = Open(NestedFilter());
  QWidget* root = Root();
  while (!ConditionsOf(root).empty()) Click(Button(ConditionsOf(root)[0], "removeCondition"));
  // A nested group emptied of its conditions is left out of the filter.
  while (!ConditionsOf(GroupsOf(root)[0]).empty()) {
    // Index 0 is looked up afresh on each pass, because every click shrinks the list.
    Click(Button(ConditionsOf(GroupsOf(root)[0])[0], "removeCondition"));
  }
  // The OR group is kept as an empty frame, which is why one group is still listed below.
  Click(Button(GroupsOf(root)[1], "removeGroup"));
  EXPECT_EQ(GroupsOf(root).size(), 1);
  EXPECT_EQ(dialog.ShownFilterText(), "");
  ClickOk();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  // The result is both Empty() and equal to a default-built filter.
  EXPECT_TRUE(dialog.Result().Empty());
  EXPECT_EQ(dialog.Result(), FilterGroup{});
}

TEST_F(FilterBuilderDialogTest, ChangingTheColumnBringsThatColumnsEditor) {
  FilterBuilderDialog& dialog =
      Open(Group(FilterJoin::And, {Item(kName, FilterOperator::Equal, Text("abc"))}));
  QWidget* row = ConditionsOf(Root())[0];
  // Held by QPointer to check that the column change deletes the text editor.
  QPointer<QWidget> textEditor = ValueOf(row);

  Choose(Combo(row, "column"), "期初");
  // The replaced editor goes by deferred deletion, so those events are sent before the pointer is
  // checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(textEditor.isNull());
  QWidget* amountEditor = ValueOf(row);
  EXPECT_EQ(testing::TextOf(amountEditor), "");  // a text value means nothing here
  // The operator stays "equals", which the amount column offers too.
  EXPECT_EQ(Combo(row, "operator")->currentText(), "equals");

  // The amount column's editor reads amounts and refuses text.
  TypeInto(amountEditor, "abc");
  // OK with a value that does not read leaves the dialog open and not accepted, reports the column
  // and the text, and puts the focus on that editor.
  ClickOk();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ErrorText(), "期初: 'abc' is not a valid BCD value");
  EXPECT_EQ(dialog.focusWidget(), amountEditor);
  // The shown text writes the raw typed text even though the value does not read.
  EXPECT_EQ(dialog.ShownFilterText(), "期初 = abc");

  // TypeInto selects all first, so "12.5" replaces "abc" rather than adding to it.
  TypeInto(amountEditor, "12.5");
  ClickOk();
  EXPECT_EQ(ErrorText(), "");
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Result(),
            Group(FilterJoin::And, {Item(kOpening, FilterOperator::Equal, Amount("12.5"))}));
}

TEST_F(FilterBuilderDialogTest, AValueListGivesWayToEqualsOnAnotherColumn) {
  FilterBuilderDialog& dialog =
      Open(Group(FilterJoin::And, {ListItem(kName, {Text("张家村"), Text("李家村")})}));
  QWidget* row = ConditionsOf(Root())[0];
  // "is one of" is not offered for ID, so the operator falls back to "equals" and the list's text
  // values are dropped.
  Choose(Combo(row, "column"), "ID");
  EXPECT_EQ(Combo(row, "operator")->currentText(), "equals");
  EXPECT_EQ(Combo(row, "operator")->findText("is one of"), -1);
  TypeInto(ValueOf(row), "2");
  ClickOk();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Result(), Group(FilterJoin::And, {Item(kId, FilterOperator::Equal, Int(2))}));
}

TEST_F(FilterBuilderDialogTest, ReportsAMissingValueInANestedGroup) {
  FilterBuilderDialog& dialog = Open(FilterGroup{});
  Click(Button(Root(), "addGroup"));
  QWidget* row = ConditionsOf(GroupsOf(Root())[0])[0];
  // The new group's single condition gets a column but no value, so OK refuses it and names that
  // column.
  Choose(Combo(row, "column"), "期末");
  ClickOk();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(ErrorText(), "期末: Enter a value");
  EXPECT_EQ(dialog.focusWidget(), ValueOf(row));

  // An operator without a value needs none.
  Choose(Combo(row, "operator"), "is not blank");
  EXPECT_FALSE(ValueOf(row)->isEnabled());
  ClickOk();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  // The root keeps no conditions of its own, only the nested group with its one condition.
  EXPECT_EQ(dialog.Result(),
            Group(FilterJoin::And, {},
                  {Group(FilterJoin::And, {Item(kClosing, FilterOperator::NonBlank)})}));
}

TEST_F(FilterBuilderDialogTest, PatternsAreTextTypedInAPlainLine) {
  FilterBuilderDialog& dialog = Open(FilterGroup{});
  Click(Button(Root(), "addCondition"));
  QWidget* row = ConditionsOf(Root())[0];
  Choose(Combo(row, "column"), "期初");
  TypeInto(ValueOf(row), "12");
  // The typed text stays when the operator turns to a pattern.
  Choose(Combo(row, "operator"), "is not like");
  // After the switch, the amount editor's text "12" is still there, now read as a pattern.
  EXPECT_EQ(testing::TextOf(ValueOf(row)), "12");
  // Text such as "1_%" is accepted here, since a pattern is plain text even on an amount column.
  TypeInto(ValueOf(row), "1_%");
  ClickOk();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Result(),
            Group(FilterJoin::And, {Item(kOpening, FilterOperator::NotLike, Text("1_%"))}));
  EXPECT_EQ(TextOf(dialog.Result()), "期初 NOT LIKE 1_%");
}

TEST_F(FilterBuilderDialogTest, CancelGivesNothingBack) {
  const FilterGroup filter = NestedFilter();
  FilterBuilderDialog& dialog = Open(filter);
  Click(Button(ConditionsOf(Root())[0], "removeCondition"));
  Click(Button(Root(), "addCondition"));
  Click(Child<QPushButton>(&dialog, "cancelButton"));
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
  // Edits made before Cancel do not reach Result, which still equals the filter given to the
  // dialog.
  EXPECT_EQ(dialog.Result(), filter);
}

// The dialog as "Customize..." opens it: the view's own filter, written as
// the filter box writes it; OK's result applied gives the same filter, and
// Cancel leaves the view's filter as it was.
TEST_F(FilterBuilderDialogTest, WorksOnTheViewsFilter) {
  v_.view.SetFilter(NestedFilter());
  // Built from the view alone, the dialog starts from the view's current filter.
  dialog_ = std::make_unique<FilterBuilderDialog>(v_.view);
  dialog_->show();
  EXPECT_EQ(dialog_->ShownFilterText().toStdString(), v_.view.FilterText());
  ClickOk();
  ASSERT_EQ(dialog_->result(), QDialog::Accepted);
  // The accepted result is applied to the view, and its filter must come out equal to the one set
  // at the start.
  v_.view.SetFilter(dialog_->Result());
  EXPECT_EQ(v_.view.Filter(), NestedFilter());

  // Assigning the new dialog destroys the first one.
  dialog_ = std::make_unique<FilterBuilderDialog>(v_.view);
  dialog_->show();
  Click(Button(GroupsOf(Root())[0], "removeGroup"));
  Choose(Combo(Root(), "join"), "OR");
  Click(Child<QPushButton>(dialog_.get(), "cancelButton"));
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
  // Cancel leaves the view's filter as it was, even after a group was removed and the root's join
  // was changed.
  EXPECT_EQ(v_.view.Filter(), NestedFilter());
}

}  // namespace
}  // namespace rowdesk
