// FindControls: runs a grid's find bar. It shows the bar (Ctrl+F) with the
// input focus in its line and hides it again (Escape, the close button),
// the focus going back to the grid; it searches the rows with a RowFinder
// as the user types (from the focused cell on, the focused cell included)
// and on F3 / Enter (the next match) and Shift+F3 / Shift+Enter (the
// previous one), and moves the focus to each match as any move of the focus
// does: through GridDataController::SetFocusedRow, which settles a pending
// change first, so that a refused post is reported as usual and the focus
// stays. A match inside a collapsed group expands the groups holding it.
// Finding never changes the filter, the sort or the grouping.
//
// A search runs in steps of about kStepTime on the bar's timer, the bar
// saying "Searching..." while it runs, so that a search through millions of
// rows leaves the window responsive; new typing starts it again. The match
// found last is kept for the rows painter, which marks the matched text.
#pragma once

#include <QString>
#include <optional>

#include "grid/row_finder.h"

class QKeyEvent;
class QWidget;

namespace rowdesk {

class FindBar;
class GridCommands;
class GridTableView;

// The part of a cell's shown text that the find bar's text matched.
struct FoundText {
  int start = 0;
  int length = 0;
};

class FindControls {
 public:
  // How long one step of a search runs before input is handled again.
  static constexpr int kStepTime = 15;  // ms

  // `grid`: the grid widget, the bar's parent, which takes the focus back.
  FindControls(GridCommands& commands, QWidget& grid) : commands_(commands), widget_(grid) {}
  // The bar goes with the controls, while the grid it belongs to still stands.
  ~FindControls();
  FindControls(const FindControls&) = delete;
  FindControls& operator=(const FindControls&) = delete;

  // The bar: null until first shown.
  FindBar* Bar() const { return bar_; }
  bool Shown() const;
  // The height the bar takes under the rows (0 while it is hidden).
  int BarHeight() const;
  // Puts the bar at `top` of the grid, across `left`..`left + width`.
  void PlaceBar(int left, int top, int width);

  // Shows the bar, its text selected and the focus in its line.
  void Show();
  // Hides the bar and stops a running search; the focus goes back to the grid.
  void Close();
  // Finds the next match in `direction` from the focused cell (the focused
  // cell tested last); with no text to find, shows the bar instead.
  void Find(RowFinder::Direction direction);
  // A key the grid received: Ctrl+F, F3 and Shift+F3 are the find controls'
  // (true once carried out).
  bool Key(QKeyEvent* event);
  // The rows were replaced or arranged again: a running search starts again
  // from the focused cell.
  void RowsChanged();
  // The matched part of a cell's shown text, while the bar is shown and the
  // cell is the match found last and still shows the text; nullopt otherwise.
  std::optional<FoundText> MatchIn(int row, int column) const;
  // Whether a search is running (steps are due).
  bool Searching() const;

 private:
  void textEdited(const QString& text);
  // Starts a search from the focused cell and lets its steps run.
  void start(RowFinder::Direction direction, bool fromItself);
  // One step of the running search; at its end, the note and the focus.
  void step();
  // Moves the focus to the match found (errors propagate, the focus staying).
  void focusMatch();

  GridCommands& commands_;
  QWidget& widget_;
  FindBar* bar_ = nullptr;  // a child of the grid, made when first shown
  RowFinder finder_;
  const GridTableView* searchedView_ = nullptr;
  bool fromItself_ = false;
  // The match found last: its cell and the text it matched; row -1: none.
  int matchRow_ = -1;
  int matchColumn_ = -1;
  QString matchText_;
};

}  // namespace rowdesk
