// FilterPopup: the drop-down that a column header's filter button opens. It
// lists, in this order: "(All)", "(Custom...)", then "(Blanks)" and
// "(NonBlanks)" when the column has blank values, then the column's recently
// used filters (by their text, after a separator), then the column's
// distinct values as display text, each with a check box (after a
// separator). The check boxes show which values the column's filter keeps.
//
// Choosing works by mouse and by keys:
//  - a click on an entry's text, or Enter on the current entry, chooses it
//    and closes the drop-down;
//  - a click on a value's check box, or Space on a value, adds the value to
//    the values kept (or takes it away) and leaves the drop-down open;
//  - Escape, or a click outside, closes it without a choice.
// The drop-down decides nothing itself: every choice goes to `chosen`,
// whose owner applies it to the view. It is a popup window that deletes
// itself when it closes.
//
// The list is a view over the drop-down's own entries (one per row, through
// a small list model): no object per row, rows of one height, and a value's
// text made when its row is first shown, so that a column of tens of
// thousands of distinct values opens at once.
#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

#include "data/value.h"
#include "grid/filter_condition.h"
#include "grid/grid_table_view.h"

class QListView;
class QModelIndex;

namespace rowdesk {

class FilterPopup : public QFrame {
  Q_OBJECT

 public:
  static constexpr const char* kAllText = "(All)";
  static constexpr const char* kCustomText = "(Custom...)";
  static constexpr const char* kBlanksText = "(Blanks)";
  static constexpr const char* kNonBlanksText = "(NonBlanks)";

  // What the user chose.
  struct Choice {
    enum class Kind {
      All,        // remove the column's filter
      Custom,     // open the custom condition dialog
      Blanks,     // keep the rows whose value is blank
      NonBlanks,  // keep the rows whose value is not blank
      Recent,     // apply `recent`, a recently used filter of the column
      Values,     // keep the rows holding one of `values` (empty: none chosen)
    };
    Kind kind = Kind::All;
    FilterGroup recent;
    std::vector<Value> values;
  };

  // The drop-down of `column` of `view`, filled from the view now. The view
  // must outlive the drop-down.
  FilterPopup(const GridTableView& view, int column, QWidget* parent = nullptr);
  ~FilterPopup() override;

  int FilterColumn() const { return column_; }
  // The list, for keys and clicks. Its model's rows are the entries: the
  // display text, and the check state of the values.
  QListView* List() const { return list_; }
  // The row of the entry whose text is `text`, or -1.
  int RowOfText(const QString& text) const;
  // The values whose check boxes are checked, in list order.
  std::vector<Value> CheckedValues() const;

  // Opens the drop-down with its top left corner at `globalTopLeft` (moved
  // up or left to stay on the screen), at least `minWidth` wide.
  void Popup(const QPoint& globalTopLeft, int minWidth);

  // Called with each choice. Choices other than a check box change close
  // the drop-down before the call.
  std::function<void(const Choice&)> chosen;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class EntryKind { All, Custom, Blanks, NonBlanks, Recent, Value, Separator };
  struct Entry {
    EntryKind kind;
    int index;             // into recent_ or valueList_.records
    mutable QString text;  // as the row shows it; empty for a separator
    bool checked;          // a value's check box
    // Whether `text` is made: a value's is made when first shown or read.
    mutable bool textMade = true;
  };
  class EntryModel;
  class EntryDelegate;

  void addEntry(QString text, EntryKind kind, int index, bool checked = false);
  // An entry's text, made now for a value that was not shown yet.
  const QString& textOf(const Entry& entry) const;
  // The value of value entry `index`.
  Value valueOf(int index) const;
  void addSeparator();
  const Entry* entryOf(const QModelIndex& index) const;
  // An entry was chosen (clicked or Enter): closes and reports it.
  void choose(const QModelIndex& index);
  // A value's check box changed through the user: reports the checked values.
  void checkChanged();

  int column_;
  QListView* list_ = nullptr;
  EntryModel* model_ = nullptr;        // the list's model, a child of the drop-down
  EntryDelegate* delegate_ = nullptr;  // draws the list's rows, a child of the list
  // One per list row, filled before the model is made and never resized
  // afterwards; only the `checked` marks change, through the model.
  std::vector<Entry> entries_;
  std::vector<FilterGroup> recent_;
  // The column's values, read where the table keeps them.
  GridTableView::FilterValueList valueList_;
  // Set when a click toggled a check box: the click that follows is no choice.
  bool toggledByClick_ = false;
};

}  // namespace rowdesk
