/*
 * Runs the grid's find bar and a RowFinder so that searching never blocks the window. The bar is
 * made on the first Show() and wired to this object: typing goes to textEdited(), next and
 * previous go to Find(), close goes to Close(), and each timer tick goes to step(). start() seeds
 * the finder from the current view's focused row and column and starts the bar's timer. step()
 * runs the finder in slices until it reaches an outcome, then focusMatch() moves the grid's focus.
 * The last match (matchRow_, matchColumn_, matchText_, where -1 means none) is what MatchIn()
 * reports to the painter. searchedView_ ties a running search to the view it started in.
 */
#include "grid/widgets/find_controls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>

#include "grid/grid_data_controller.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/cell_editor.h"
#include "grid/widgets/find_bar.h"
#include "grid/widgets/grid_commands.h"

namespace rowdesk {

namespace {

// Cells tested between two looks at the clock.
constexpr int kCellsPerLook = 1024;

}  // namespace

// Runs inside Grid's member destruction, which comes before the QWidget base deletes its children,
// so the bar is deleted here exactly once. A bar that was never shown leaves bar_ null, and
// deleting null does nothing.
FindControls::~FindControls() { delete bar_; }

bool FindControls::Shown() const { return bar_ != nullptr && !bar_->isHidden(); }

// Grid::placeBottomBars adds this to the viewport's bottom margin, so a hidden or never-made bar
// takes no room.
int FindControls::BarHeight() const { return Shown() ? bar_->PreferredHeight() : 0; }

void FindControls::PlaceBar(int left, int top, int width) {
  // Only a shown bar is moved. Its height always comes from the bar itself, so the width is the
  // only size the caller controls.
  if (Shown()) bar_->setGeometry(left, top, width, bar_->PreferredHeight());
}

bool FindControls::Searching() const { return finder_.State() == RowFinder::Outcome::Searching; }

void FindControls::Show() {
  // The callbacks capture this. They live in the bar, which the destructor deletes, so they go
  // away together with this object.
  if (bar_ == nullptr) {
    bar_ = new FindBar(&widget_);
    // Hidden at once so that the first show takes the same path as every later one: note cleared,
    // margins and rows in view recomputed.
    bar_->hide();
    bar_->textEdited = [this](const QString& text) { textEdited(text); };
    bar_->nextRequested = [this] { Find(RowFinder::Direction::Forward); };
    bar_->previousRequested = [this] { Find(RowFinder::Direction::Backward); };
    bar_->closeRequested = [this] { Close(); };
    bar_->stepDue = [this] { step(); };
  }
  if (bar_->isHidden()) {
    bar_->ShowNote(QString(), false);
    bar_->show();
    // The bar takes room below the viewport, so the bottom margins are set again and then the rows
    // that fit are counted again.
    commands_.PlaceBottomBars();
    commands_.UpdateLayout();
  }
  // Runs on every call, so Ctrl+F on an open bar moves the focus back into its line with the old
  // text selected, ready to be typed over.
  bar_->TextEdit()->setFocus(Qt::ShortcutFocusReason);
  bar_->TextEdit()->selectAll();
}

void FindControls::Close() {
  if (!Shown()) return;
  finder_.Stop();
  bar_->StopSteps();
  // Checked before hide(), because hiding moves the focus out of the bar and the check would then
  // always fail.
  const bool hadFocus = bar_->isAncestorOf(QApplication::focusWidget());
  bar_->hide();
  // Clearing the match stops MatchIn from marking a cell; the Repaint at the end removes the old
  // mark.
  matchRow_ = matchColumn_ = -1;
  commands_.PlaceBottomBars();
  commands_.UpdateLayout();
  // The focus is handed back only when the bar held it, and an open cell editor is preferred over
  // the grid itself.
  if (hadFocus) {
    if (CellEditor* editor = commands_.Editor()) {
      editor->FocusWidget()->setFocus(Qt::OtherFocusReason);
    } else {
      widget_.setFocus(Qt::OtherFocusReason);
    }
  }
  commands_.Repaint();
}

void FindControls::Find(RowFinder::Direction direction) {
  // F3 with a closed bar, or with an empty line, opens the bar instead of searching for nothing.
  if (!Shown() || bar_->Text().isEmpty()) {
    Show();
    return;
  }
  // fromItself is false here, while typing passes true; that is the only difference between the
  // two kinds of start.
  start(direction, false);
}

bool FindControls::Key(QKeyEvent* event) {
  if (event->matches(QKeySequence::Find)) {
    Show();
    return true;
  }
  // Keypad and Meta bits are masked off. Shift+F3 searches backward; Ctrl+F3 or Alt+F3 returns
  // false and reaches the rest of the grid.
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (event->key() == Qt::Key_F3 && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
    Find(modifiers.testFlag(Qt::ShiftModifier) ? RowFinder::Direction::Backward
                                               : RowFinder::Direction::Forward);
    return true;
  }
  return false;
}

void FindControls::RowsChanged() {
  // Rows found before may stand elsewhere now.
  matchRow_ = matchColumn_ = -1;
  // Restarts with the direction and fromItself flag of the search that was running, from whatever
  // cell is focused now.
  if (Searching()) start(finder_.GetDirection(), fromItself_);
}

void FindControls::textEdited(const QString& text) {
  // Emptying the line cancels the search and clears the note and the mark, rather than searching
  // for an empty string.
  if (text.isEmpty()) {
    finder_.Stop();
    bar_->StopSteps();
    bar_->ShowNote(QString(), false);
    matchRow_ = matchColumn_ = -1;
    commands_.Repaint();
    return;
  }
  // Each edit restarts forward with fromItself true, so the cell already focused is tested against
  // the new text too.
  start(RowFinder::Direction::Forward, true);
}

void FindControls::start(RowFinder::Direction direction, bool fromItself) {
  const GridTableView* view = commands_.CurrentView();
  // Without a view or a bar, nothing starts and Searching() keeps its earlier state.
  if (view == nullptr || bar_ == nullptr) return;
  const GridDataController& controller = view->DataController();
  // A member of -1 marks a row of its own; focusMatch reads a member of zero or more as a record
  // inside a collapsed group.
  finder_.Start(*view, bar_->Text(),
                RowFinder::Place{controller.FocusedRow(), -1, view->FocusedColumn()}, direction,
                fromItself);
  // Recorded so that step() can drop the search once the grid shows another view.
  searchedView_ = view;
  fromItself_ = fromItself;
  // Every step runs from the bar's timer, typing included: the keys are
  // handled at once and the search follows on the message loop.
  bar_->StartSteps();
}

void FindControls::step() {
  if (bar_ == nullptr) return;
  if (commands_.CurrentView() != searchedView_ || !Searching()) {
    // The view went away or changed: the search is of no use now.
    if (Searching()) finder_.Stop();
    bar_->StopSteps();
    return;
  }
  QElapsedTimer clock;
  clock.start();
  RowFinder::Outcome outcome = RowFinder::Outcome::Searching;
  // The clock is read only once per kCellsPerLook cells, so one call can overrun kStepTime by the
  // time of one slice.
  while (outcome == RowFinder::Outcome::Searching && clock.elapsed() < kStepTime) {
    outcome = finder_.Step(kCellsPerLook);
  }
  if (outcome == RowFinder::Outcome::Searching) {
    // The note is set only when it differs, so a long search does not reset the label on every
    // tick.
    if (bar_->Note() != QLatin1String(FindBar::kSearchingText)) {
      bar_->ShowNote(QString::fromUtf8(FindBar::kSearchingText), false);
    }
    return;  // the timer brings the next step
  }
  // A final outcome stops the timer before the note and the focus change.
  bar_->StopSteps();
  if (outcome == RowFinder::Outcome::NotFound) {
    bar_->ShowNote(QString::fromUtf8(FindBar::kNotFoundText), true);
    matchRow_ = matchColumn_ = -1;
    commands_.Repaint();
    return;
  }
  // Any outcome other than Found or NotFound leaves the timer stopped and the note unchanged.
  if (outcome != RowFinder::Outcome::Found) return;
  QString note;
  if (finder_.Wrapped()) {
    note = QString::fromUtf8(finder_.GetDirection() == RowFinder::Direction::Forward
                                 ? FindBar::kWrappedForwardText
                                 : FindBar::kWrappedBackwardText);
  }
  // With no wrap the note is empty, which clears the searching text.
  bar_->ShowNote(note, false);
  focusMatch();
}

void FindControls::focusMatch() {
  GridTableView* view = commands_.CurrentView();
  if (view == nullptr) return;
  GridDataController& controller = view->DataController();
  // The match, its record and the text are all read before the focus is touched.
  const RowFinder::Place place = finder_.Match();
  const int record = finder_.MatchRecord();
  const QString text = finder_.Text();
  // The old mark goes first. If the focus move below throws, no stale mark from the earlier match
  // is left on screen.
  matchRow_ = matchColumn_ = -1;
  commands_.Repaint();
  int row = place.row;
  // A group row's own value: the row takes the focus, the column stays.
  const bool groupRow = place.member < 0 && controller.KindOfRow(row) == RowKind::Group;
  if (place.member >= 0) {
    // Inside a collapsed group: its groups open to show the record.
    row = controller.RevealRecord(record);
    commands_.UpdateScrollBars();
    if (row < 0) return;
  }
  // As any move of the focus: a pending change is settled first, and when
  // that fails the error propagates and the focus stays.
  if (row != controller.FocusedRow()) controller.SetFocusedRow(row);
  if (!groupRow && place.column != view->FocusedColumn()) {
    // Changing the column needs any open editor accepted first, since an editor belongs to one
    // column.
    commands_.AcceptEditor();
    view->SetFocusedColumn(place.column);
  }
  // The row is read back from the controller, so the mark follows the focus that was actually
  // reached.
  matchRow_ = controller.FocusedRow();
  // For a group row the focus column is left alone, but the mark still goes to the matched column.
  matchColumn_ = groupRow ? place.column : view->FocusedColumn();
  matchText_ = text;
  // Row first, then scroll bars, then column, then the editor: each step uses the scroll state the
  // one before it set.
  controller.MakeFocusedRowVisible();
  commands_.UpdateScrollBars();
  commands_.MakeFocusedColumnVisible();
  commands_.PlaceEditor();
  commands_.Repaint();
}

std::optional<FoundText> FindControls::MatchIn(int row, int column) const {
  // All checks are made on every paint, so closing the bar or finding another cell drops the mark
  // with no further bookkeeping.
  if (row != matchRow_ || column != matchColumn_ || row < 0 || !Shown()) return std::nullopt;
  const GridTableView* view = commands_.Geometry().View();
  if (view == nullptr) return std::nullopt;
  const QString shown = RowFinder::ShownText(*view, RowFinder::Place{row, -1, column});
  // The position is found again in the text shown now. If the cell no longer holds the text,
  // nothing is marked. For example, if IndexIn finds the text at 6 and it is 2 long, the result is
  // {6, 2}.
  const qsizetype at = RowFinder::IndexIn(shown, matchText_);
  if (at < 0) return std::nullopt;
  return FoundText{static_cast<int>(at), static_cast<int>(matchText_.size())};
}

}  // namespace rowdesk
