// The measures and colours the grid's parts share when they draw, so that
// the header row, the group-by box and the rows line up and match.
#pragma once

#include <QColor>

namespace rowdesk {

inline constexpr int kGridCellPadding = 2;  // pixels between a cell's border and its text
inline constexpr int kGroupRowIndent = 16;  // pixels a group row moves right per level
inline constexpr int kSortMarkWidth = 9;    // the room a header gives its sort mark
// How far from a header's right edge (in pixels, either side) a press sizes the column.
inline constexpr int kHeaderSizingEdge = 3;

inline QColor GridLineColor() { return QColor(0xD4, 0xD4, 0xD4); }
inline QColor HeaderLineColor() { return QColor(0xA0, 0xA0, 0xA0); }
// The find bar's match: the cell, and the matched text within it.
inline QColor FoundCellColor() { return QColor(0xFF, 0xF4, 0xB8); }
inline QColor FoundTextColor() { return QColor(0xFF, 0xB0, 0x30); }

}  // namespace rowdesk
