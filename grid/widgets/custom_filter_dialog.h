// CustomFilterDialog: the dialog behind a column's "(Custom...)" filter
// choice. It shows "Show rows where:" with the column's caption, and two
// conditions on that column (an operator and a value typed in the column's
// own editor), the second optional, joined by AND or OR. OK reads both
// conditions; a value that does not read is reported in the dialog, which
// stays open. The dialog only reads the view: the caller applies Result().
//
// Child widgets, by objectName: "columnCaption" (a label), "condition1" and
// "condition2" (each holding an "operator" combo box and, inside it, the
// value editor named "value"), "andButton" and "orButton", "errorLabel",
// "okButton" and "cancelButton".
#pragma once

#include <QDialog>
#include <optional>

#include "grid/filter_condition.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace rowdesk {

class FilterValueBox;
class GridTableView;

class CustomFilterDialog : public QDialog {
 public:
  static constexpr const char* kCaption = "Custom Filter";
  static constexpr const char* kShowRowsWhere = "Show rows where:";
  static constexpr const char* kSingleCharacterHint = "Use _ to represent any single character";
  static constexpr const char* kSeriesHint = "Use % to represent any series of characters";

  // A dialog for the condition on `column` of `view`, filled from `current`
  // (the view's whole row filter) where it holds a condition on that column
  // that the dialog can show (ColumnCondition); otherwise it starts with
  // "equals" and an empty value, and no second condition. The view and its
  // fields must outlive the dialog.
  CustomFilterDialog(const GridTableView& view, int column, const FilterGroup& current,
                     QWidget* parent = nullptr);
  // The same, filled from the view's own row filter (view.Filter()).
  CustomFilterDialog(const GridTableView& view, int column, QWidget* parent = nullptr);
  ~CustomFilterDialog() override;

  int FilterColumn() const { return column_; }
  // After the dialog was accepted: a group of the column's one or two items,
  // joined as chosen (a single item keeps the chosen join too). Empty
  // before.
  const FilterGroup& Result() const { return result_; }

  // Reads both conditions; when one does not read (a value of the wrong
  // type, a missing value), shows why in the dialog, marks and focuses its
  // editor and stays open.
  void accept() override;

 private:
  struct Row {
    QComboBox* op = nullptr;
    FilterValueBox* value = nullptr;
  };
  Row MakeRow(QWidget* holder, bool optional);
  // The operator chosen in a row; nullopt for the second row's empty choice.
  std::optional<FilterOperator> ChosenOperator(const Row& row) const;
  void ChooseOperator(Row& row, std::optional<FilterOperator> op);
  // Gives a row's value box the editor its operator needs.
  void ConfigureValue(Row& row);
  void ShowError(const QString& text);

  const GridTableView& view_;
  int column_;
  Row rows_[2];
  QRadioButton* andButton_ = nullptr;
  QRadioButton* orButton_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  FilterGroup result_;
};

}  // namespace rowdesk
