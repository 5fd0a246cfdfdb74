/*
 * Builds the clipboard text. With no selection it is the focused cell alone, quoted by CopyField.
 * Otherwise it is a header of visible column captions, then one tab-separated line per selected
 * row. The row count is checked before anything is built, and the byte limit after each line.
 */
#include "grid/copy_text.h"

#include "data/value.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"

namespace rowdesk {

std::string CopyField(std::string_view text) {
  // Text with no tab, line break or quote is returned as it is. a"b becomes "a""b".
  if (text.find_first_of("\t\n\r\"") == std::string_view::npos) return std::string(text);
  std::string quoted;
  // The reserve covers only the two enclosing quotes; each doubled quote grows the string further.
  quoted.reserve(text.size() + 2);
  quoted += '"';
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::vector<int> CopiedColumns(const GridTableView& view) {
  std::vector<int> columns;
  for (int column = 0; column < view.ColumnCount(); ++column) {
    if (view.Column(column)->Visible()) columns.push_back(column);
  }
  return columns;
}

CopiedText CopyText(const GridTableView& view, const CopyLimits& limits) {
  CopiedText result;
  const GridDataController& controller = view.DataController();
  const std::vector<int> columns = CopiedColumns(view);
  if (columns.empty()) return result;

  if (controller.Selection().Empty()) {
    const int row = controller.FocusedRow();
    const int column = view.FocusedColumn();
    // With no focused row or column, or on a group row, the outcome stays Nothing.
    if (row < 0 || column < 0 || controller.KindOfRow(row) == RowKind::Group) return result;
    result.text = CopyField(ToText(controller.RowValue(row, column)));
    result.rows = 1;
    result.outcome = result.text.size() > limits.bytes ? CopiedText::Outcome::TooLarge
                                                       : CopiedText::Outcome::Copied;
    // A single cell over the limit is cleared, so a TooLarge result never carries text.
    if (result.outcome == CopiedText::Outcome::TooLarge) result.text.clear();
    return result;
  }

  // The selected records bound the rows: more than the limit is refused
  // before any row is looked at.
  const std::size_t selected = controller.Selection().Count();
  if (selected > limits.rows) {
    result.outcome = CopiedText::Outcome::TooManyRows;
    // Here `rows` reports how many records are selected, since no row was copied.
    result.rows = selected;
    return result;
  }
  std::string& text = result.text;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) text += '\t';
    text += CopyField(view.Column(columns[i])->DisplayCaption());
  }
  text += '\n';
  for (const int row : controller.SelectedRows()) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) text += '\t';
      text += CopyField(ToText(controller.RowValue(row, columns[i])));
    }
    text += '\n';
    ++result.rows;
    // The size is checked after each whole line, so the text may pass the limit by one line before
    // it is dropped. shrink_to_fit then frees that memory.
    if (text.size() > limits.bytes) {
      result.outcome = CopiedText::Outcome::TooLarge;
      text.clear();
      text.shrink_to_fit();
      return result;
    }
  }
  result.outcome = CopiedText::Outcome::Copied;
  return result;
}

}  // namespace rowdesk
