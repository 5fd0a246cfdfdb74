// FilterBuilderDialog: the "Filter builder", a modal dialog that shows a
// view's whole row filter as a tree of groups and conditions and lets the
// user change it. Each group has its join (AND or OR) and holds its
// conditions, then its nested groups; each condition is a column of the
// view (by caption), an operator and a value typed in that column's own
// editor. Groups can take new conditions and new nested groups; conditions
// and nested groups can be removed. Under the tree the dialog shows the
// filter as the filter box will write it. OK reads every value; a value
// that does not read is reported in the dialog, which stays open. The
// dialog only reads the view: the caller applies Result() on acceptance and
// does nothing on Cancel.
//
// Child widgets, by objectName: the root group "rootGroup" and each nested
// group "group" (a frame); in each group, as its direct children, the "join"
// combo box, the buttons "addCondition", "addGroup" and (nested groups only)
// "removeGroup", and the holders "conditions" (its condition rows, named
// "condition", in order) and "groups" (its nested groups, in order); in each
// condition row the combo boxes "column" and "operator", the value editor
// "value" and the button "removeCondition". Under the tree: "filterText",
// "errorLabel", "okButton" and "cancelButton".
#pragma once

#include <QDialog>
#include <QString>

#include "grid/filter_condition.h"

class QLabel;
class QScrollArea;

namespace rowdesk {

class GridTableView;

class FilterBuilderDialog : public QDialog {
 public:
  static constexpr const char* kCaption = "Filter builder";

  // A dialog showing `current` (the view's row filter; an empty filter shows
  // an empty root group joined by AND) over the columns of `view`. The view
  // and its fields must outlive the dialog.
  FilterBuilderDialog(const GridTableView& view, const FilterGroup& current,
                      QWidget* parent = nullptr);
  // The same, showing the view's own row filter (view.Filter()).
  explicit FilterBuilderDialog(const GridTableView& view, QWidget* parent = nullptr);
  ~FilterBuilderDialog() override;

  // After the dialog was accepted: the filter the tree shows, nested groups
  // left empty dropped (an empty tree gives an empty filter). Before, the
  // filter the dialog was opened with.
  const FilterGroup& Result() const { return result_; }
  // The text under the tree: the filter as the tree shows it now, with the
  // text typed for a value that does not read yet.
  QString ShownFilterText() const;

  // Reads the whole tree; when a value does not read (of the wrong type,
  // missing), shows why under the tree ("column: reason"), marks, shows and
  // focuses its editor, and stays open.
  void accept() override;

 private:
  class ConditionRow;
  class GroupFrame;

  // Brings the text under the tree up to date.
  void Changed();

  const GridTableView& view_;
  GroupFrame* root_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* filterText_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  FilterGroup result_;
};

}  // namespace rowdesk
