// The rows whose shown texts decide the width that fits a column: never
// every row of a large table, so that fitting costs the same for ten rows
// and for ten million.
#pragma once

#include <vector>

namespace rowdesk {

// The rows in view (`inView` rows from `firstInView`, cut to the rows
// there are) and at most `spread` rows more spread evenly over all
// `rowCount` rows, the first and the last among them; ascending, each row
// once. Every row when there are no more than `spread` rows.
std::vector<int> ColumnFitRows(int rowCount, int firstInView, int inView, int spread);

}  // namespace rowdesk
