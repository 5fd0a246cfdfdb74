// Grid: the widget that shows a grid's view — the group-by box, the column
// headers, the indicator column and the rows in view — and turns keys and
// clicks into moves of the view's focus and into the edit cycle. It hosts at
// most one cell editor, over the focused cell, and shows the delete
// confirmation box. What to show, where the focus goes and what a key means
// is decided by GridTableView and its GridDataController; this class only
// lays out, draws and forwards input. Painting reads the rows in view only,
// so its cost does not grow with the number of rows.
#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/component.h"
#include "grid/cell_editor.h"
#include "grid/grid_data_controller.h"

namespace rowdesk {

class GridLevel;
class GridTableView;
enum class IndicatorKind;
enum class KeyAction;

class Grid : public QAbstractScrollArea,
             public Component,
             private GridDataController::Observer,
             private GridDataController::EditorHost {
  Q_OBJECT

 public:
  // Makes the cell editor of a kind for a field (CreateCellEditor by default).
  using EditorFactory =
      std::function<std::unique_ptr<CellEditor>(EditorKind, const Field&, const QLocale&)>;
  static constexpr const char* kConfirmCaption = "Confirm";
  static constexpr const char* kDeleteRecordText = "Delete record?";

  explicit Grid(QWidget* parent = nullptr);
  ~Grid() override;
  std::string_view ClassName() const override { return "Grid"; }

  // The view the grid shows: its first level's view; without levels, the
  // first view attached to it; null when there is none.
  GridTableView* ActiveView() const;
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
  // A column's width in pixels (0 for an invisible or unknown column).
  int ColumnWidth(int column) const;
  QRect GroupByBoxRect() const;
  QRect HeaderRect(int column) const;
  // The area under the headers where the rows (or the empty text) show.
  QRect DataAreaRect() const;
  // A row's indicator cell, or an empty rect when the row is not in view.
  QRect IndicatorRect(int row) const;
  // A cell's rectangle, or an empty rect when its row is not in view.
  QRect CellRect(int row, int column) const;
  // The row (or column) at a point of the data area, or -1.
  int RowAt(const QPoint& point) const;
  int ColumnAt(const QPoint& point) const;
  // The first pixel column of the cells shown at the left edge (horizontal scroll).
  int HorizontalOffset() const { return horizontalOffset_; }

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
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  friend class GridLevel;
  // A level now shows another view (or none).
  void LevelChanged(GridLevel* level);
  // A level's view is being destroyed; nothing of it may be touched now.
  void LevelViewDestroyed(GridLevel* level);
  void LevelDestroyed(GridLevel* level);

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

  void paintGroupByBox(QPainter& painter, const GridTableView& view);
  void paintHeader(QPainter& painter, const GridTableView& view);
  void paintRows(QPainter& painter, const GridTableView& view);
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
  int boxesOpen_ = 0;  // confirmation boxes the grid is showing
};

}  // namespace rowdesk
