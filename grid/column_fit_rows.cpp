/*
 * Picks the rows sampled when fitting a column's width. These are the rows in view plus up to
 * `spread` rows spread evenly, sorted and with duplicates removed.
 */
#include "grid/column_fit_rows.h"

#include <algorithm>
#include <cstdint>

namespace rowdesk {

std::vector<int> ColumnFitRows(int rowCount, int firstInView, int inView, int spread) {
  std::vector<int> rows;
  if (rowCount <= 0) return rows;
  // A small table returns all its rows, whatever is in view.
  if (rowCount <= spread) {
    rows.resize(static_cast<std::size_t>(rowCount));
    for (int row = 0; row < rowCount; ++row) rows[static_cast<std::size_t>(row)] = row;
    return rows;
  }
  const int first = std::clamp(firstInView, 0, rowCount);
  // With rowCount 100, firstInView 95 and inView 10, the range is rows 95 to 99.
  const int last = std::clamp(first + std::max(inView, 0), first, rowCount);  // exclusive
  for (int row = first; row < last; ++row) rows.push_back(row);
  if (spread == 1) {
    // A spread of 1 adds only row 0, so the formula below never divides by zero.
    rows.push_back(0);
  } else if (spread > 1) {
    // Row i * (rowCount - 1) / (spread - 1): the first, the last and evenly between.
    for (int i = 0; i < spread; ++i) {
      // The product is taken in 64 bits so that it cannot overflow int. With rowCount 1001 and
      // spread 5 this gives rows 0, 250, 500, 750 and 1000.
      rows.push_back(
          static_cast<int>(static_cast<std::int64_t>(i) * (rowCount - 1) / (spread - 1)));
    }
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

}  // namespace rowdesk
