// RowFinder: looks through a view's rows for the next cell whose shown text
// (GridTableView::CellText, what the rows painter draws) contains a text,
// ignoring case. The cells are taken in view order: row after row, and
// within a row the header row's columns left to right; check-box columns,
// which show a box and no text, are passed over. A group row has one cell:
// its value as the row shows it (GridTableView::GroupValueText), found as a
// place in its grouping column. A collapsed group row also stands for the
// records it hides: after its value their cells are searched in arranged
// order as if they had rows there, so that a match inside a collapsed group
// is found where the user would meet it once the group is expanded (the
// values of grouped columns nested inside it are not among those cells).
//
// The search goes round: past the last cell it goes on from the first (or,
// backward, past the first from the last) and ends where it started, every
// cell tested at most once. It runs in steps of a bounded number of cells
// (Step), so that the caller can keep a window responsive over millions of
// rows. The rows must stay as they are from Start to the end of the search;
// a caller whose rows change starts again. Plain logic: no widgets.
#pragma once

#include <QString>
#include <vector>

namespace rowdesk {

class GridTableView;

class RowFinder {
 public:
  enum class Direction { Forward, Backward };
  enum class Outcome { Idle, Searching, Found, NotFound };

  // One cell among those searched: a row; on a collapsed group row the index
  // of one of the records it stands for (`member`, 0 to its record count - 1;
  // -1 for the row itself); a view column (a group row's own cell: its
  // grouping column).
  struct Place {
    int row = -1;
    int member = -1;
    int column = -1;
    bool operator==(const Place&) const = default;
  };

  // Starts a search for `text` over `view`'s rows as they are now, from
  // `from` in `direction`: `from` itself is the first cell tested when
  // `fromItself` (typing refines the match it stands on), else the last
  // (the next match, the search coming round to it). Without a focused row
  // the search starts at the first cell (the last, backward); on a data row
  // outside the header row's columns at the row's first (last) cell; on a
  // group row at the row's own cell. Empty text leaves the finder Idle.
  // `view` must outlive the search.
  void Start(const GridTableView& view, const QString& text, Place from, Direction direction,
             bool fromItself);
  // Tests at most `cellBudget` more cells (at least one) and says where the
  // search stands: Searching while cells remain, Found or NotFound once it
  // has ended. After the end it does nothing more and says the same.
  Outcome Step(int cellBudget);
  // Forgets the search (Idle).
  void Stop() { outcome_ = Outcome::Idle; }

  Outcome State() const { return outcome_; }
  const QString& Text() const { return text_; }
  Direction GetDirection() const { return direction_; }
  // The cell found (Found only).
  Place Match() const { return match_; }
  // The stored record of the cell found: a collapsed group's member, or the
  // record of a data row (-1 for a group row's own cell and for the new row
  // of a record being inserted).
  int MatchRecord() const;
  // Whether the cell found lies past the end of the rows (before their start,
  // searching backward): the search went round to reach it.
  bool Wrapped() const { return matchWrapped_; }
  // How many cells have been tested since Start.
  long long CellsTested() const { return tested_; }

  // Where `text` first stands in `shown`, ignoring case, or -1 (also for
  // empty text): the one rule by which cells match.
  static qsizetype IndexIn(const QString& shown, const QString& text);
  // The text a place shows (empty in a check-box column).
  static QString ShownText(const GridTableView& view, const Place& place);

 private:
  // A cell position by the column's index in the header row.
  struct Cursor {
    int row = -1;
    int member = -1;
    int columnIndex = 0;
    bool operator==(const Cursor&) const = default;
  };
  // The cell after `at` in the search direction (`forward`), going round;
  // `crossed` is set when it went round. False when there is no cell at all.
  bool next(Cursor& at, bool forward, bool& crossed) const;
  // The first cell of row `row` or of a later row (earlier, backward), going
  // round; false when there is no cell at all.
  bool enterRow(Cursor& at, int row, bool forward, bool& crossed) const;
  // How many records a collapsed group row stands for; 0 for other rows.
  int membersOf(int row) const;
  bool isGroupRow(int row) const;
  Place placeOf(const Cursor& at) const;
  bool isCell(const Cursor& at) const;
  bool matches(const Cursor& at) const;

  const GridTableView* view_ = nullptr;
  QString text_;
  Direction direction_ = Direction::Forward;
  std::vector<int> columns_;     // the header row's columns, in view order
  std::vector<bool> showsText_;  // per entry of columns_: whether its cells show text
  Cursor at_;                    // the next cell to test
  Cursor last_;                  // the last cell to test
  bool crossed_ = false;         // whether `at_` lies past the end (gone round)
  int rounds_ = 0;               // how many times the search went round
  Outcome outcome_ = Outcome::Idle;
  Place match_;
  bool matchWrapped_ = false;
  long long tested_ = 0;
};

}  // namespace rowdesk
