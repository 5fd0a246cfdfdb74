// MoveInList: moves one element of a list to another index, as a column
// moves among the view's columns.
#pragma once

#include <algorithm>

namespace rowdesk {

// Moves the element at `from` to index `to`, the elements between shifting
// by one; does nothing when either index is outside the list or both are
// the same.
template <class List>
void MoveInList(List& list, int from, int to) {
  const int count = static_cast<int>(list.size());
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  auto first = list.begin();
  if (from < to) {
    std::rotate(first + from, first + from + 1, first + to + 1);
  } else {
    std::rotate(first + to, first + from, first + from + 1);
  }
}

}  // namespace rowdesk
