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
  if (!view.ColumnShowsText(place.column)) return {};
  if (place.member >= 0) {
    const int record = view.DataController().GroupRecordOfRow(place.row, place.member);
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

int RowFinder::membersOf(int row) const {
  const GridDataController& controller = view_->DataController();
  if (controller.KindOfRow(row) == RowKind::Data) return 1;
  return controller.RowExpanded(row) ? 0 : controller.GroupRecordCountOfRow(row);
}

bool RowFinder::isCell(const Cursor& at) const {
  const GridDataController& controller = view_->DataController();
  if (at.row < 0 || at.row >= controller.RowCount()) return false;
  if (at.columnIndex < 0 || at.columnIndex >= static_cast<int>(columns_.size())) return false;
  if (controller.KindOfRow(at.row) == RowKind::Data) return at.member == -1;
  return at.member >= 0 && at.member < membersOf(at.row);
}

bool RowFinder::enterRow(Cursor& at, int row, bool forward, bool& crossed) const {
  const int rows = view_->DataController().RowCount();
  if (rows == 0 || columns_.empty()) return false;
  // Expanded group rows are passed over; every row is looked at at most once.
  for (int seen = 0; seen <= rows; ++seen) {
    if (row >= rows) {
      row = 0;
      crossed = true;
    } else if (row < 0) {
      row = rows - 1;
      crossed = true;
    }
    const int members = membersOf(row);
    if (members > 0) {
      at.row = row;
      if (view_->DataController().KindOfRow(row) == RowKind::Data) {
        at.member = -1;
      } else {
        at.member = forward ? 0 : members - 1;
      }
      at.columnIndex = forward ? 0 : static_cast<int>(columns_.size()) - 1;
      return true;
    }
    row += forward ? 1 : -1;
  }
  return false;
}

bool RowFinder::next(Cursor& at, bool forward, bool& crossed) const {
  const int columnCount = static_cast<int>(columns_.size());
  if (forward) {
    if (at.columnIndex + 1 < columnCount) {
      ++at.columnIndex;
      return true;
    }
    if (at.member >= 0 && at.member + 1 < membersOf(at.row)) {
      ++at.member;
      at.columnIndex = 0;
      return true;
    }
    return enterRow(at, at.row + 1, true, crossed);
  }
  if (at.columnIndex > 0) {
    --at.columnIndex;
    return true;
  }
  if (at.member > 0) {
    --at.member;
    at.columnIndex = columnCount - 1;
    return true;
  }
  return enterRow(at, at.row - 1, false, crossed);
}

bool RowFinder::matches(const Cursor& at) const {
  const std::size_t index = static_cast<std::size_t>(at.columnIndex);
  if (!showsText_[index]) return false;
  const Place place{at.row, at.member, columns_[index]};
  return IndexIn(ShownText(*view_, place), text_) >= 0;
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
  if (start.row >= 0 && start.row < rows && controller.KindOfRow(start.row) == RowKind::Data) {
    start.member = -1;
  }
  if (!isCell(start)) {
    // Not a cell: the search starts at the first cell at or after the place.
    fromItself = true;
    bool crossed = false;  // the first cell lies round the end (it counts as gone round)
    if (start.row >= 0 && start.row < rows && membersOf(start.row) > 0) {
      const int members = membersOf(start.row);
      if (controller.KindOfRow(start.row) == RowKind::Data) {
        start.member = -1;
      } else if (start.member < 0 || start.member >= members) {
        start.member = forward ? 0 : members - 1;
      }
      if (start.columnIndex < 0)
        start.columnIndex = forward ? 0 : static_cast<int>(columns_.size()) - 1;
    } else {
      const int row = start.row >= 0 && start.row < rows ? start.row + (forward ? 1 : -1)
                                                         : (forward ? 0 : rows - 1);
      if (!enterRow(start, row, forward, crossed)) return;
    }
    crossed_ = crossed;
    rounds_ = crossed ? 1 : 0;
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
      match_ = Place{at_.row, at_.member, columns_[static_cast<std::size_t>(at_.columnIndex)]};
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
