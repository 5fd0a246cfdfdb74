#include "grid/row_finder.h"

#include <algorithm>

#include "grid/grid_data_controller.h"
#include "grid/grid_table_view.h"

namespace rowdesk {

qsizetype RowFinder::IndexIn(const QString& shown, const QString& text) {
  if (text.isEmpty()) return -1;
  return shown.indexOf(text, 0, Qt::CaseInsensitive);
}

QString RowFinder::ShownText(const GridTableView& view, const Place& place) {
  const GridDataController& controller = view.DataController();
  if (place.member < 0 && controller.KindOfRow(place.row) == RowKind::Group) {
    // A group row shows its value, in its grouping column's way.
    return place.column == controller.GroupColumnOfRow(place.row) ? view.GroupValueText(place.row)
                                                                  : QString();
  }
  if (!view.ColumnShowsText(place.column)) return {};
  if (place.member >= 0) {
    const int record = controller.GroupRecordOfRow(place.row, place.member);
    return record >= 0 ? view.RecordCellText(record, place.column) : QString();
  }
  return view.CellText(place.row, place.column);
}

int RowFinder::MatchRecord() const {
  if (view_ == nullptr || outcome_ != Outcome::Found) return -1;
  const GridDataController& controller = view_->DataController();
  return match_.member >= 0 ? controller.GroupRecordOfRow(match_.row, match_.member)
                            : controller.RecordOfRow(match_.row);
}

bool RowFinder::isGroupRow(int row) const {
  return view_->DataController().KindOfRow(row) == RowKind::Group;
}

int RowFinder::membersOf(int row) const {
  const GridDataController& controller = view_->DataController();
  if (!isGroupRow(row) || controller.RowExpanded(row)) return 0;
  return controller.GroupRecordCountOfRow(row);
}

bool RowFinder::isCell(const Cursor& at) const {
  const GridDataController& controller = view_->DataController();
  if (at.row < 0 || at.row >= controller.RowCount()) return false;
  const int columnCount = static_cast<int>(columns_.size());
  if (at.member < 0) {
    // The row itself: a data row's cells, or a group row's one value.
    if (at.member != -1 || at.columnIndex < 0) return false;
    return isGroupRow(at.row) ? at.columnIndex == 0 : at.columnIndex < columnCount;
  }
  return at.member < membersOf(at.row) && at.columnIndex >= 0 && at.columnIndex < columnCount;
}

bool RowFinder::enterRow(Cursor& at, int row, bool forward, bool& crossed) const {
  const int rows = view_->DataController().RowCount();
  if (rows == 0 || columns_.empty()) return false;
  if (row >= rows) {
    row = 0;
    crossed = true;
  } else if (row < 0) {
    row = rows - 1;
    crossed = true;
  }
  at.row = row;
  at.member = -1;
  at.columnIndex = 0;
  if (!forward) {
    // The last cell of the row: of a data row its last column; of a
    // collapsed group row its last record's; else the group row's value.
    const int last = static_cast<int>(columns_.size()) - 1;
    if (!isGroupRow(row)) {
      at.columnIndex = last;
    } else if (const int members = membersOf(row); members > 0) {
      at.member = members - 1;
      at.columnIndex = last;
    }
  }
  return true;
}

bool RowFinder::next(Cursor& at, bool forward, bool& crossed) const {
  const int columnCount = static_cast<int>(columns_.size());
  const bool group = isGroupRow(at.row);
  if (forward) {
    if ((!group || at.member >= 0) && at.columnIndex + 1 < columnCount) {
      ++at.columnIndex;
      return true;
    }
    if (group && at.member + 1 < membersOf(at.row)) {
      ++at.member;  // from the group row's value (-1) to its first record, or on
      at.columnIndex = 0;
      return true;
    }
    return enterRow(at, at.row + 1, true, crossed);
  }
  if (at.member >= 0 || !group) {
    if (at.columnIndex > 0) {
      --at.columnIndex;
      return true;
    }
    if (at.member >= 0) {
      // Back to the record before, or to the group row's value.
      --at.member;
      at.columnIndex = at.member >= 0 ? columnCount - 1 : 0;
      return true;
    }
  }
  return enterRow(at, at.row - 1, false, crossed);
}

bool RowFinder::matches(const Cursor& at) const {
  Place place{at.row, at.member, -1};
  if (at.member < 0 && isGroupRow(at.row)) {
    place.column = view_->DataController().GroupColumnOfRow(at.row);
  } else {
    const std::size_t index = static_cast<std::size_t>(at.columnIndex);
    if (!showsText_[index]) return false;
    place.column = columns_[index];
  }
  return IndexIn(ShownText(*view_, place), text_) >= 0;
}

RowFinder::Place RowFinder::placeOf(const Cursor& at) const {
  if (at.member < 0 && isGroupRow(at.row)) {
    return Place{at.row, -1, view_->DataController().GroupColumnOfRow(at.row)};
  }
  return Place{at.row, at.member, columns_[static_cast<std::size_t>(at.columnIndex)]};
}

void RowFinder::Start(const GridTableView& view, const QString& text, Place from,
                      Direction direction, bool fromItself) {
  view_ = &view;
  text_ = text;
  direction_ = direction;
  tested_ = 0;
  rounds_ = 0;
  crossed_ = false;
  matchWrapped_ = false;
  match_ = Place{};
  columns_ = view.HeaderColumns();
  showsText_.clear();
  for (const int column : columns_) showsText_.push_back(view.ColumnShowsText(column));
  if (text_.isEmpty()) {
    outcome_ = Outcome::Idle;
    return;
  }
  outcome_ = Outcome::NotFound;
  const bool forward = direction == Direction::Forward;
  const GridDataController& controller = view.DataController();
  const int rows = controller.RowCount();
  if (rows == 0 || columns_.empty()) return;

  const auto column = std::find(columns_.begin(), columns_.end(), from.column);
  Cursor start{from.row, from.member,
               column != columns_.end() ? static_cast<int>(column - columns_.begin()) : -1};
  if (start.row >= 0 && start.row < rows) {
    if (isGroupRow(start.row)) {
      // On a group row (the focus stands on the row, not on a record of it)
      // the row's own value is the cell.
      if (start.member < 0 || start.member >= membersOf(start.row) || start.columnIndex < 0) {
        start.member = -1;
        start.columnIndex = 0;
      }
    } else {
      start.member = -1;
      if (start.columnIndex < 0) {
        // No column of the header row: the row's cells from the first on.
        start.columnIndex = forward ? 0 : static_cast<int>(columns_.size()) - 1;
        fromItself = true;
      }
    }
  } else {
    // No row: the search starts at the first (last) cell.
    bool crossed = false;
    if (!enterRow(start, forward ? 0 : rows - 1, forward, crossed)) return;
    fromItself = true;
  }
  bool crossed = false;
  if (fromItself) {
    at_ = start;
    last_ = start;
    if (!next(last_, !forward, crossed)) return;
  } else {
    last_ = start;
    at_ = start;
    if (!next(at_, forward, crossed)) return;
    crossed_ = crossed;
    if (crossed_) rounds_ = 1;
  }
  outcome_ = Outcome::Searching;
}

RowFinder::Outcome RowFinder::Step(int cellBudget) {
  if (outcome_ != Outcome::Searching) return outcome_;
  const bool forward = direction_ == Direction::Forward;
  for (int done = 0; done < std::max(cellBudget, 1); ++done) {
    if (!isCell(at_)) {
      // The rows changed under the search: it cannot go on.
      outcome_ = Outcome::NotFound;
      return outcome_;
    }
    ++tested_;
    if (matches(at_)) {
      outcome_ = Outcome::Found;
      match_ = placeOf(at_);
      matchWrapped_ = crossed_;
      return outcome_;
    }
    if (at_ == last_) {
      outcome_ = Outcome::NotFound;
      return outcome_;
    }
    bool crossed = false;
    if (!next(at_, forward, crossed)) {
      outcome_ = Outcome::NotFound;
      return outcome_;
    }
    if (crossed) {
      crossed_ = true;
      // Going round a second time would test cells twice: the end was lost.
      if (++rounds_ > 1) {
        outcome_ = Outcome::NotFound;
        return outcome_;
      }
    }
  }
  return outcome_;
}

}  // namespace rowdesk
