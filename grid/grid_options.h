// The settings of a grid table view, grouped as the form description names
// them (OptionsView.Indicator, OptionsBehavior.NavigatorHints, ...), with the
// values a view starts with.
#pragma once

namespace rowdesk {

enum class GridLines { glNone, glHorizontal, glVertical, glBoth };
enum class ScrollBars { ssNone, ssHorizontal, ssVertical, ssBoth };

struct GridOptionsView {
  bool header = true;       // a row of column headers above the rows
  bool groupByBox = true;   // the group-by box above the headers
  bool indicator = false;   // the indicator column left of the rows
  int indicatorWidth = 12;  // pixels at 96 dots per inch
  bool footer = false;
  GridLines gridLines = GridLines::glBoth;
  bool columnAutoWidth = false;
  ScrollBars scrollBars = ScrollBars::ssBoth;
  bool cellAutoHeight = false;
  bool cellEndEllipsis = false;
  bool headerAutoHeight = false;
  int dataRowHeight = 0;  // 0: follows the font
  int headerHeight = 0;   // 0: follows the font
  bool focusRect = true;
};

struct GridOptionsSelection {
  bool cellSelect = true;  // one cell of the focused row has the focus
  bool multiSelect = false;
  bool cellMultiSelect = false;
  bool invertSelect = true;
  bool hideSelection = false;
};

struct GridOptionsBehavior {
  bool incSearch = false;
  bool columnHeaderHints = true;
  bool cellHints = false;
  bool navigatorHints = false;
  bool immediateEditor = true;  // a click on a cell opens its editor at once
};

// What the user may do with the records through the view.
struct GridOptionsData {
  bool editing = true;               // cells can be edited
  bool inserting = true;             // new records can be inserted
  bool deleting = true;              // records can be deleted
  bool appending = false;            // new records can be added after the last one
  bool deletingConfirmation = true;  // deleting asks first
  bool cancelOnExit = true;          // an unchanged new record goes when the grid loses the focus
};

}  // namespace rowdesk
