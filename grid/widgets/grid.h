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
// to ungroup); a press on a header's right edge sizes the column, a double
// click there fits it to its contents; a click on the filter button opens
// the column's filter drop-down.
//
// The work is shared among the grid's parts, each in its own file:
// GroupByBox, HeaderStrip and RowsPainter lay out and paint the group-by
// box, the header row and the rows; HeaderPressTracker follows a press on a
// header to its release; RowsInput turns keys and clicks on the rows into
// calls on the view; CellEditorHost runs the cell editor's life and the
// focus rules; FilterControls runs the filter drop-down, the filter dialogs
// and the filter box; ModalBoxes runs the modal boxes; GridContextMenu is
// the context menu of the rows; FindControls runs the find bar (Ctrl+F,
// F3); ColumnFitter fits a column's width to its contents. The grid owns
// them, keeps the view it shows, the measures and the scroll state, and
// forwards Qt's events to its parts. A part is handed what it needs when it
// is made: the grid's commands (GridCommands, which the grid implements and
// which gives the geometry as a value, GridGeometry), the grid's widgets to
// draw on and to parent its windows to, and the other parts it works with.
#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/component.h"
#include "grid/filter_condition.h"
#include "grid/grid_column.h"
#include "grid/grid_data_controller.h"
#include "grid/grid_level.h"
#include "grid/widgets/cell_editor.h"
#include "grid/widgets/find_controls.h"
#include "grid/widgets/grid_commands.h"
#include "grid/widgets/grid_look.h"

class QDialog;
class QTimer;

namespace rowdesk {

class CellEditorHost;
class ColumnFitter;
class FindBar;
class FilterBox;
class FilterControls;
class LoadBar;
class FilterPopup;
class GridContextMenu;
class GridNavigator;
class GridTableView;
class GroupByBox;
class HeaderPressTracker;
class HeaderStrip;
class ModalBoxes;
class RowsInput;
class RowsPainter;

class Grid : public QAbstractScrollArea,
             public Component,
             private GridDataController::Observer,
             private GridLevel::Host,
             private GridCommands {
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
  static constexpr int kSizingEdge = kHeaderSizingEdge;

  explicit Grid(QWidget* parent = nullptr);
  ~Grid() override;
  std::string_view ClassName() const override { return "Grid"; }

  // The view the grid shows: its first level's view; without levels, the
  // first view attached to it; null when there is none.
  GridTableView* ActiveView() const;
  // The view the grid shows and listens to now (null while there is none or
  // it is going away).
  GridTableView* ShownView() const override { return shownView_; }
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
  // The text a data row's cell shows in its width, as the rows are painted:
  // a number that does not fit marked as cut ("12345.67…", or "###" when
  // not even its integer part fits); any other text whole (clipped where
  // the cell ends).
  QString ShownCellText(int row, int column) const;
  // The hint shown while the mouse rests on a point of the viewport: over a
  // cell that shows a number cut, its whole text; over the group-by box whose
  // text is cut, that whole text; empty elsewhere.
  QString HintAt(const QPoint& point) const;

  // --- Sorting, grouping and filtering ---
  // Opens the filter drop-down of a column, as its filter button does.
  void ShowFilterPopup(int column) override;
  // The open filter drop-down, or null.
  FilterPopup* OpenFilterPopup() const;
  // Opens the filter builder on the view's row filter and applies the
  // filter built when the dialog is accepted ("Customize..." of the filter box).
  void ShowFilterBuilder() override;
  // The filter box: null until a filter was first set; shown while the view
  // has a row filter.
  FilterBox* GetFilterBox() const;
  // The column whose header is being dragged, or -1.
  int DraggedColumn() const;
  void SetDialogRunner(DialogRunner runner);

  // --- Finding and fitting ---
  // Shows the find bar under the rows, its text selected and the input
  // focus in its line (Ctrl+F).
  void ShowFindBar() override;
  // Finds the next (previous) cell showing the find bar's text from the
  // focused cell on and focuses it (F3, Shift+F3); without a text to find,
  // shows the find bar.
  void FindNext();
  void FindPrevious();
  // Hides the find bar (Escape in it); the focus goes back to the grid.
  void CloseFindBar();
  // The find bar: null until first shown.
  FindBar* GetFindBar() const;
  // The part of a cell's shown text that the rows painter marks as the find
  // bar's match; nullopt for any other cell.
  std::optional<FoundText> FindMatchIn(int row, int column) const override;
  // Sizes a column to fit its caption and its cells' texts, as a double
  // click on its header's sizing edge does (see ColumnFitter).
  void FitColumnWidth(int column);

  // --- Navigator ---
  // The navigator bar, shown at the bottom-left beside the horizontal scroll
  // bar while the view's Navigator.Visible is on; null until first shown.
  GridNavigator* Navigator() const { return navigator_; }
  // How long a navigator hint stays up, in ms (the application's hint hide pause).
  void SetHintHidePause(int ms);
  int HintHidePause() const { return hintHidePause_; }
  // How long rows are arranged in the background before the load bar says
  // so (kArrangingBarPause by default).
  static constexpr int kArrangingBarPause = 500;
  void SetArrangingBarPause(int ms) { arrangingBarPause_ = ms; }
  int ArrangingBarPause() const { return arrangingBarPause_; }

  // --- Context menu ---
  // The rows' context menu (a right click on the rows area, the Menu key,
  // Shift+F10); later commands add their entries to it.
  GridContextMenu& ContextMenu() const { return *contextMenu_; }
  // Opens the context menu at a point of the viewport and runs the entry
  // chosen; errors of the entry propagate.
  void ShowContextMenu(const QPoint& viewportPoint);

  // --- Editing ---
  // The open cell editor, or null; the column it edits, or -1.
  CellEditor* Editor() const override;
  int EditorColumn() const override;
  // Opens the cell editor in the focused cell when the view allows it,
  // handing it `firstKey` as its first input when given. Returns whether an
  // editor is open afterwards.
  bool ShowEditor(QKeyEvent* firstKey = nullptr) override;
  // The Insert key and the navigator's Insert: when the view may insert,
  // starts a new record (the pending change settled first) and takes the
  // input focus. Errors of the settling propagate.
  void InsertRecord() override;
  // The Delete keys and the navigator's Delete: when the view may delete,
  // asks with the delete confirmation box ("Confirm", "Delete record?", OK
  // and Cancel) and, after OK only, deletes the focused record. Returns
  // whether it deleted.
  bool DeleteRecord() override;
  // The same, asking first only when `askFirst` (the navigator's Delete
  // asks by its own rule, and never twice).
  bool DeleteRecord(bool askFirst) override;
  // The navigator's Append: as InsertRecord, with the new record after the
  // last one, when the view may append.
  void AppendRecord() override;
  // Replaces how the grid makes its cell editors.
  void SetEditorFactory(EditorFactory factory);

  // --- Copying (grid_copy.cpp) ---
  static constexpr const char* kCopyCaption = "Copy";
  // Ctrl+C while no cell editor is open, and the commands that copy: puts
  // the selected rows (or, with none selected, the focused cell) on the
  // clipboard as plain tab-separated text (see copy_text.h), with a wait
  // cursor while many rows are written. A copy above the limits is refused
  // with a box ("Copy") that says why, and the clipboard keeps what it had.
  // An open editor's text that has not been written is not part of it.
  // Returns whether the clipboard was set.
  bool CopyToClipboard() override;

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
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  // GridLevel::Host
  void LevelChanged(GridLevel* level) override;
  void LevelViewDestroyed(GridLevel* level) override;
  void LevelDestroyed(GridLevel* level) override;

  void RowsChanged() override;
  void FocusChanged() override;
  void ContentChanged() override;
  void ControllerDestroyed(GridDataController* controller) override;
  void ArrangingChanged() override;

  // GridCommands: what the parts ask of the grid (see grid_commands.h).
  GridGeometry Geometry() const override;
  GridTableView* CurrentView() override { return shownView(); }
  bool FocusedGroupRow() const override;
  void UpdateLayout() override { updateLayout(); }
  void UpdateScrollBars() override { updateScrollBars(); }
  void PlaceBottomBars() override { placeBottomBars(); }
  void MakeFocusedColumnVisible() override { makeFocusedColumnVisible(); }
  void UpdateNavigatorButtons() override;
  void Arrange(const std::function<void(GridTableView&)>& change) override { arrange(change); }
  void AcceptEditor() override;
  void CloseEditor() override;
  void PlaceEditor() override;
  bool OpenEditor() override { return ShowEditor(); }
  void Repaint() override;
  // The grid as its parts see it.
  GridCommands& commands() { return *this; }

  // Subscribes to the view to show when it has changed; returns it.
  GridTableView* shownView();
  void updateLayout();
  void updateScrollBars();
  // The bands under the rows: the filter box, then the load bar, then the
  // find bar, each while it shows; the rows give up their height.
  void placeBottomBars();
  // Shows, updates or hides the load bar for the shown view's table.
  void updateLoadBar();
  void makeFocusedColumnVisible();
  // Where a menu opened from the keyboard goes: under the focused cell (or
  // the focused row's indicator), else the top left of the rows area; in
  // viewport coordinates.
  QPoint focusedCellPoint() const;

  // Runs a change of the view's arrangement (sort, grouping, filter, column
  // order): an open editor is closed with its value written first, and
  // afterwards the layout, the filter box and the focused row's place in
  // view are brought up to date.
  void arrange(const std::function<void(GridTableView&)>& change);
  // Shows or hides the navigator bar as the shown view says; makes it when
  // first needed.
  void updateNavigator();
  // Brings the navigator's enabled states up to date.
  void refreshNavigator();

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

  GridNavigator* navigator_ = nullptr;  // beside the horizontal scroll bar, made when first needed
  int hintHidePause_ = 2500;

  // The parts, made in this order, each after the parts it is handed.
  // Invariant: each is made with the grid, before any event can reach it,
  // and lives as long as it; ~Grid drops the open editor first, while its
  // widget is still the viewport's child.
  std::unique_ptr<GroupByBox> groupByBox_;
  std::unique_ptr<HeaderStrip> headerStrip_;
  std::unique_ptr<RowsPainter> rowsPainter_;
  std::unique_ptr<HeaderPressTracker> headerPress_;
  std::unique_ptr<RowsInput> rowsInput_;
  std::unique_ptr<ModalBoxes> boxes_;
  std::unique_ptr<FilterControls> filters_;
  LoadBar* loadBar_ = nullptr;  // a child, made when first needed
  // Rows arranged in the background show in the load bar once the work has
  // gone on for arrangingBarPause_; the timer (a child) waits for that.
  int arrangingBarPause_ = kArrangingBarPause;
  QTimer* arrangingPause_ = nullptr;
  bool arrangingShown_ = false;
  std::unique_ptr<CellEditorHost> editorHost_;
  std::unique_ptr<GridContextMenu> contextMenu_;
  std::unique_ptr<FindControls> find_;
};

}  // namespace rowdesk
