// FilterValueBox: where a filter dialog's condition row takes its value. It
// holds one editor at a time, chosen by the column and by what the
// operator takes (FilterValueKind):
//  - Typed: the column's own cell editor (CreateCellEditor with the view's
//    default editor kind for the bound field), which reads the text as a
//    value of the field's type; a plain line edit giving text for a column
//    without a field;
//  - Pattern: a plain line edit whose text is the pattern;
//  - List: a read-only line edit listing the values of a value-list
//    condition, which are kept as they came;
//  - None: the editor of the last kind stays, disabled, and gives no value.
// The current editor's widget is named "value" (its objectName), so tests
// and the dialogs find it.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "data/value.h"
#include "grid/filter_operators.h"

class QLineEdit;

namespace rowdesk {

class CellEditor;
class GridTableView;

class FilterValueBox : public QWidget {
 public:
  // A box for `view`'s columns; Configure gives it its first editor. The
  // view must outlive the box, and the view's fields its editors.
  explicit FilterValueBox(const GridTableView& view, QWidget* parent = nullptr);
  ~FilterValueBox() override;

  // Makes the box take values of `column` as `kind` says. The editor is made
  // anew when the column or the shape of the editor changes (a typed editor,
  // a pattern line, a value list); the shown value is then forgotten, except
  // that the text of a line-edit editor carries over into a line edit (so a
  // text typed before choosing "is like" stays). None keeps the editor and
  // disables it.
  void Configure(int column, FilterValueKind kind);
  int ConfiguredColumn() const { return column_; }
  FilterValueKind Kind() const { return kind_; }

  // Shows a condition's value (Typed, Pattern) or values (List) in the
  // current editor; afterwards the box counts as unchanged.
  void SetValue(const Value& value);
  void SetValues(const std::vector<Value>& values);

  // The value entered: the value SetValue showed while the editor is
  // unchanged (so an untouched condition keeps its value exactly), else the
  // editor's content read as a value of the column's type, or the pattern as
  // text; Null for None. Raises ConvertError with the editor's text for
  // content that is not such a value, and "Enter a value" (or "Enter a
  // pattern") when nothing is entered.
  Value EditValue() const;
  // The values of a List condition.
  const std::vector<Value>& Values() const { return values_; }
  // The content as the user typed it, for showing a value that does not
  // read (empty when the editor is no text editor).
  QString TypedText() const;

  // The current editor's widget and the widget that takes the focus.
  QWidget* Editor() const { return editor_; }
  QWidget* FocusWidget() const;
  // Marks the editor as holding a value that does not read.
  void SetErrorMark(bool error);

  // Called after each change of the content or of the editor.
  std::function<void()> changed;

 private:
  enum class Shape { None, CellEditor, Line, List };

  Shape ShapeFor(int column, FilterValueKind kind) const;
  // Replaces the editor with a new one of `shape` for `column`.
  void Rebuild(int column, Shape shape);
  // Reports changes of the editor's text and check boxes to `changed`.
  void WatchContent(QWidget* widget);
  void NotifyChanged();

  const GridTableView& view_;
  int column_ = -1;
  FilterValueKind kind_ = FilterValueKind::Typed;
  Shape shape_ = Shape::None;
  std::unique_ptr<CellEditor> cellEditor_;  // Shape::CellEditor
  QLineEdit* line_ = nullptr;               // Shape::Line and Shape::List
  QWidget* editor_ = nullptr;               // the current editor's widget
  // What SetValue showed, while the editor is unchanged since.
  bool shown_ = false;
  Value shownValue_;
  QString shownText_;
  std::vector<Value> values_;
};

}  // namespace rowdesk
