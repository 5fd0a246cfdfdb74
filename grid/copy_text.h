// The text the grid copies to the clipboard: tab-separated text that a
// spreadsheet or a text editor takes as it is.
//
//   - With rows selected: a header line with the captions of the view's
//     visible columns in view order (grouped columns included: their values
//     would otherwise be lost), then one line per selected row in view
//     order. Every line ends with "\n". Selected records without a row now
//     (inside a collapsed group) are left out.
//   - With no row selected: the focused cell's text alone, with no header
//     and no line end, as a spreadsheet copies one cell; nothing on a group
//     row or without a focused column.
//
// A value is written locale-free (ToText: decimals with their stored
// digits, dates and times in ISO 8601, bytes in hex, True/False), whole,
// however long; Null and empty text are both an empty field. A field
// holding a tab, a line feed, a carriage return or a double quote is
// enclosed in double quotes with each quote doubled; the single cell
// follows the same rule, so that every copy reads back the same way.
// The focused row shows the values being entered, and so does its copy.
//
// Copying is refused, with nothing built, above kCopyRowLimit selected rows,
// and stopped, the text dropped, once it passes kCopyByteLimit bytes: a copy
// that size would hold the program up for many seconds and take more memory
// than any paste target can use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rowdesk {

class GridTableView;

inline constexpr std::size_t kCopyRowLimit = 1'000'000;
inline constexpr std::size_t kCopyByteLimit = std::size_t{64} << 20;

struct CopyLimits {
  std::size_t rows = kCopyRowLimit;
  std::size_t bytes = kCopyByteLimit;
};

struct CopiedText {
  enum class Outcome {
    Copied,       // `text` is what to copy
    Nothing,      // nothing to copy (no view, a group row, no columns)
    TooManyRows,  // more rows selected than the limit (`rows` says how many)
    TooLarge,     // the text passed the byte limit
  };
  Outcome outcome = Outcome::Nothing;
  std::string text;
  std::size_t rows = 0;  // the rows copied (or selected, when too many)
};

// One field as it is written: as it is, or quoted as said above.
std::string CopyField(std::string_view text);
// The view columns a copy writes: the visible ones, in view order.
std::vector<int> CopiedColumns(const GridTableView& view);
// What copying the view's selection (or its focused cell) gives.
CopiedText CopyText(const GridTableView& view, const CopyLimits& limits = {});

}  // namespace rowdesk
