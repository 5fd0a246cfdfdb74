// Grid: the widget that shows a grid's view — the group-by box, the column
// headers with their sort marks and filter buttons, the indicator column,
// the rows in view (data rows and group rows) and, while a row filter is
// set, the filter box under the rows — and turns keys and clicks into moves
// of the view's focus, into the edit cycle, and into the view's sorting,
// grouping, filtering, moving and sizing of columns. It hosts at most one
// cell editor, over the focused cell, and shows the delete confirmation box,
// the column filter drop-down and the filter dialogs. What to show, where
// the focus goes and what a key or a click means for the rows is decided by
// GridTableView and its GridDataController; this class only lays out, draws
// and forwards input. Painting reads the rows in view only, so its cost does
// not grow with the number of rows.
//
// Mouse use of the headers: a click (press and release over the same
// header, away from its filter button and its sizing edge) sorts; a press
// that moves a few pixels drags the header (into the group-by box to group,
// within the header row to move the column, a grouped header out of the box
// to ungroup); a press on a header's right edge sizes the column; a click on
// the filter button opens the column's filter drop-down.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/component.h"
#include "grid/filter_condition.h"
#include "grid/grid_column.h"
#include "grid/grid_data_controller.h"
#include "grid/grid_level.h"
#include "grid/widgets/cell_editor.h"

class QDialog;

namespace rowdesk {

class FilterBox;
class FilterPopup;
class GridNavigator;
class GridTableView;
enum class IndicatorKind;
enum class KeyAction;

class Grid : public QAbstractScrollArea,
             public Component,
             private GridDataController::Observer,
             private GridLevel::Host,
             private GridDataController::EditorHost {
  Q_OBJECT

 public:
  // Makes the cell editor of a kind for a field (CreateCellEditor by default).
  using EditorFactory =
      std::function<std::unique_ptr<CellEditor>(EditorKind, const Field&, const QLocale&)>;
  static constexpr const char* kConfirmCaption = "Confirm";
  static constexpr const char* kDeleteRecordText = "Delete record?";
  // Runs a modal dialog that the grid opens (the custom filter of a column,
  // the filter builder) and returns its result code (QDialog::Accepted or
  // Rejected). The default runs QDialog::exec.
  using DialogRunner = std::function<int(QDialog&)>;
  // How far from a header's right edge (in pixels, either side) a press sizes the column.
  static constexpr int kSizingEdge = 3;

  explicit Grid(QWidget* parent = nullptr);
  ~Grid() override;
  std::string_view ClassName() const override { return "Grid"; }

  // The view the grid shows: its first level's view; without levels, the
  // first view attached to it; null when there is none.
  GridTableView* ActiveView() const;
  // The view the grid shows and listens to now (null while there is none or
  // it is going away).
  GridTableView* ShownView() const { return shownView_; }
  const std::vector<GridLevel*>& Levels() const { return levels_; }
  // The Align setting as read (alClient, ...); the window lays the grid out.
  const std::string& Align() const { return align_; }
  int TabOrder() const { return tabOrder_; }

  // --- Layout, in viewport coordinates ---
  int RowHeight() const;
  int HeaderHeight() const;
  int GroupByBoxHeight() const;
  int IndicatorWidth() const;
  // The width of "0" in the cell font, from which default column widths follow.
  int ZeroCharWidth() const;
  // A column's width in pixels (0 for an invisible or unknown column; a
  // grouped column keeps its width while it is out of the header row).
  int ColumnWidth(int column) const;
  QRect GroupByBoxRect() const;
  // A column's header in the header row; empty when it is not there (an
  // invisible or grouped column).
  QRect HeaderRect(int column) const;
  // The area under the headers where the rows (or the empty text) show.
  QRect DataAreaRect() const;
  // A row's indicator cell, or an empty rect when the row is not in view.
  QRect IndicatorRect(int row) const;
  // A cell's rectangle, or an empty rect when its row is not in view or its
  // column is not in the header row.
  QRect CellRect(int row, int column) const;
  // The row (or column) at a point of the data area, or -1.
  int RowAt(const QPoint& point) const;
  int ColumnAt(const QPoint& point) const;
  // The first pixel column of the cells shown at the left edge (horizontal scroll).
  int HorizontalOffset() const { return horizontalOffset_; }
  // A grouped column's header in the group-by box; empty when it is not grouped.
  QRect GroupByBoxHeaderRect(int column) const;
  // The filter button in a column's header; empty when the header is not
  // shown or the column may not be filtered.
  QRect FilterButtonRect(int column) const;
  // The expand/collapse button of a group row in view; empty for other rows.
  QRect GroupButtonRect(int row) const;
  // The text a group row shows: "<caption> : <value> (<n> records)".
  QString GroupRowText(int row) const;

  // --- Sorting, grouping and filtering ---
  // Opens the filter drop-down of a column, as its filter button does.
  void ShowFilterPopup(int column);
  // The open filter drop-down, or null.
  FilterPopup* OpenFilterPopup() const;
  // Opens the filter builder on the view's row filter and applies the
  // filter built when the dialog is accepted ("Customize..." of the filter box).
  void ShowFilterBuilder();
  // The filter box: null until a filter was first set; shown while the view
  // has a row filter.
  FilterBox* GetFilterBox() const { return filterBox_; }
  // The column whose header is being dragged, or -1.
  int DraggedColumn() const;
  void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }

  // --- Navigator ---
  // The navigator bar, shown at the bottom-left beside the horizontal scroll
  // bar while the view's Navigator.Visible is on; null until first shown.
  GridNavigator* Navigator() const { return navigator_; }
  // How long a navigator hint stays up, in ms (the application's hint hide pause).
  void SetHintHidePause(int ms);
  int HintHidePause() const { return hintHidePause_; }

  // --- Editing ---
  // The open cell editor, or null; the column it edits, or -1.
  CellEditor* Editor() const { return editor_.get(); }
  int EditorColumn() const { return editorColumn_; }
  // Opens the cell editor in the focused cell when the view allows it,
  // handing it `firstKey` as its first input when given. Returns whether an
  // editor is open afterwards.
  bool ShowEditor(QKeyEvent* firstKey = nullptr);
  // The Insert key and the navigator's Insert: when the view may insert,
  // starts a new record (the pending change settled first) and takes the
  // input focus. Errors of the settling propagate.
  void InsertRecord();
  // The Delete keys and the navigator's Delete: when the view may delete,
  // asks with the delete confirmation box ("Confirm", "Delete record?", OK
  // and Cancel) and, after OK only, deletes the focused record. Returns
  // whether it deleted.
  bool DeleteRecord();
  // The same, asking first only when `askFirst` (the navigator's Delete
  // asks by its own rule, and never twice).
  bool DeleteRecord(bool askFirst);
  // The navigator's Append: as InsertRecord, with the new record after the
  // last one, when the view may append.
  void AppendRecord();
  // Replaces how the grid makes its cell editors.
  void SetEditorFactory(EditorFactory factory) { editorFactory_ = std::move(factory); }

  void SetProperty(std::string_view property, const PropertyValue& value) override;
  void AttachChild(Component* child) override;
  void Loaded(const LoadContext& context) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // GridLevel::Host
  void LevelChanged(GridLevel* level) override;
  void LevelViewDestroyed(GridLevel* level) override;
  void LevelDestroyed(GridLevel* level) override;

  void RowsChanged() override;
  void FocusChanged() override;
  void ContentChanged() override;
  void ControllerDestroyed(GridDataController* controller) override;

  // EditorHost: the edit cycle writes and closes the editor through these.
  void AcceptEditor() override;
  void DiscardEditor() override;

  // Writes the open editor's changed value into its field; on an error marks
  // the editor and rethrows.
  void writeEditorValue();
  // Closes the open editor without writing; the grid keeps the input focus
  // if the editor had it.
  void closeEditor();
  // Puts the open editor over its cell (below the rows when the cell is out of view).
  void placeEditor();
  // Closes an open editor whose row is no longer the focused row.
  void closeEditorOffRow();
  // A key offered by the open editor; true when the grid consumed it.
  bool editorKey(QKeyEvent* event);
  // Carries out a key's action; false for keys that are not the grid's.
  bool runKeyAction(KeyAction action, QKeyEvent* event);
  bool confirmDelete();
  // The grid or its editor lost the input focus: when it went outside the
  // grid (not into the editor or a box the grid shows), the editor closes
  // with its value written and an unchanged new record is dropped.
  void focusLeaving(Qt::FocusReason reason);

  // Subscribes to the view to show when it has changed; returns it.
  GridTableView* shownView();
  void updateLayout();
  void updateScrollBars();
  void makeFocusedColumnVisible();
  // Left edge of a column in content coordinates (0 = first pixel after the
  // indicator), or -1 for an invisible or unknown column.
  int columnContentLeft(int column) const;
  int contentWidth() const;
  int dataTop() const;

  // The columns of the header row, in order (the view's HeaderColumns).
  std::vector<int> headerColumns() const;
  // Whether a point lies in the header row.
  bool inHeaderRow(const QPoint& point) const;
  // The column whose header's right edge is within kSizingEdge of a point
  // of the header row and which may be sized, or -1.
  int sizingColumnAt(const QPoint& point) const;
  // The grouped column whose header in the group-by box holds a point, or -1.
  int boxColumnAt(const QPoint& point) const;
  int boxHeaderWidth(int column) const;
  // Whether the focused row is a group row.
  bool focusedGroupRow() const;

  // Where a dragged header would go if dropped at a point.
  enum class DropKind { None, HeaderRow, GroupByBox, Outside };
  struct DropTarget {
    DropKind kind = DropKind::None;
    // HeaderRow: the header column before which it goes, or -1 for the end;
    // GroupByBox: the grouping position.
    int position = -1;
    int markX = 0;  // where the insertion mark stands
  };
  DropTarget dropTargetAt(const QPoint& point) const;
  // Carries out the drop of a dragged header (of the header row, or of the
  // group-by box when fromBox).
  void dropHeader(const DropTarget& target, int column, bool fromBox);
  // Moves the column at view index `from` before the column at `before`
  // (-1: after the last column of the header row).
  void moveColumnBefore(int from, int before);
  // A header click: sorts by the column as the modifiers say.
  void headerClicked(int column, Qt::KeyboardModifiers modifiers, bool inGroupByBox);
  // Runs a change of the view's arrangement (sort, grouping, filter, column
  // order): an open editor is closed with its value written first, and
  // afterwards the layout, the filter box and the focused row's place in
  // view are brought up to date.
  void arrange(const std::function<void(GridTableView&)>& change);
  void showCustomFilter(int column);
  int runDialog(QDialog& dialog);
  // Shows or hides the filter box as the view's filter says, and fills it.
  void updateFilterBox();
  void placeFilterBox();
  // Shows or hides the navigator bar as the shown view says; makes it when
  // first needed.
  void updateNavigator();
  // Brings the navigator's enabled states up to date.
  void refreshNavigator();
  // Expands or collapses the focused group row.
  void expandFocusedGroup(bool expand);

  void paintGroupByBox(QPainter& painter, const GridTableView& view);
  void paintHeader(QPainter& painter, const GridTableView& view);
  // One header (in the header row or the group-by box) at `rect`.
  void paintHeaderCell(QPainter& painter, const GridTableView& view, int column, const QRect& rect,
                       bool withFilterButton);
  void paintSortMark(QPainter& painter, const QRect& rect, SortOrder order);
  void paintFilterButton(QPainter& painter, const QRect& rect, bool active);
  void paintRows(QPainter& painter, const GridTableView& view);
  void paintGroupRow(QPainter& painter, const GridTableView& view, int row, bool focused);
  void paintDrag(QPainter& painter, const GridTableView& view);
  void paintIndicatorMark(QPainter& painter, const QRect& rect, IndicatorKind kind);

  struct AttachedView {
    GridTableView* view;
    GridDataController* controller;
  };
  std::vector<AttachedView> views_;
  std::vector<GridLevel*> levels_;
  GridTableView* shownView_ = nullptr;
  GridDataController* shownController_ = nullptr;
  int horizontalOffset_ = 0;
  bool syncingScrollBars_ = false;
  std::string align_;
  int tabOrder_ = -1;

  // The open cell editor, the column it edits and the row it was opened on.
  // Invariant: editor_ is null or its widget is a child of viewport() and
  // editorRow_ is the controller's focused row.
  std::unique_ptr<CellEditor> editor_;
  int editorColumn_ = -1;
  int editorRow_ = -1;
  EditorFactory editorFactory_;
  // The cell a plain left press focused, opened on release over it; -1 none.
  int pressedRow_ = -1;
  int pressedColumn_ = -1;
  int boxesOpen_ = 0;  // confirmation boxes and dialogs the grid is showing

  // A left press on a header, a header in the group-by box, a sizing edge or
  // a filter button, followed until the button is released.
  enum class PressKind { None, Header, BoxHeader, Sizing, FilterButton };
  struct HeaderPress {
    PressKind kind = PressKind::None;
    int column = -1;
    QPoint origin;  // where the press was
    QPoint at;      // where the mouse is now
    int startWidth = 0;
    bool dragging = false;
    Qt::KeyboardModifiers modifiers;
  };
  HeaderPress headerPress_;
  DropTarget dropTarget_;

  QPointer<FilterPopup> filterPopup_;
  FilterBox* filterBox_ = nullptr;      // a child of the grid, made when first needed
  GridNavigator* navigator_ = nullptr;  // beside the horizontal scroll bar, made when first needed
  int hintHidePause_ = 2500;
  DialogRunner dialogRunner_;
};

}  // namespace rowdesk
