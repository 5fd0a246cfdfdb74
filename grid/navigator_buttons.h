// The navigator bar's buttons: the sixteen standard buttons in their fixed
// order, each with its settings (Enabled, Visible, Hint, ImageIndex), the
// standard hint texts, and the rule that says when a button may be used.
// Plain C++: the bar's widget (GridNavigator) draws what these say.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "grid/grid_options.h"

namespace rowdesk {

// The standard buttons, left to right. A hidden button takes no room.
enum class NavigatorButtonKind {
  nbFirst,
  nbPriorPage,
  nbPrior,
  nbNext,
  nbNextPage,
  nbLast,
  nbInsert,
  nbAppend,
  nbDelete,
  nbEdit,
  nbPost,
  nbCancel,
  nbRefresh,
  nbSaveBookmark,
  nbGotoBookmark,
  nbFilter,
};

inline constexpr std::size_t kNavigatorButtonCount = 16;

// The button at a position of the standard order (0 .. kNavigatorButtonCount-1).
constexpr NavigatorButtonKind NavigatorButtonAt(std::size_t index) {
  return static_cast<NavigatorButtonKind>(index);
}
constexpr std::size_t IndexOf(NavigatorButtonKind kind) { return static_cast<std::size_t>(kind); }

// The name a button has in the form description ("First", "PriorPage", ...).
std::string_view NavigatorButtonName(NavigatorButtonKind kind);
// The hint a button shows when its own Hint is empty ("First record", ...).
std::string_view StandardNavigatorHint(NavigatorButtonKind kind);
// The text a hint window shows for a hint: the part before the first "|".
std::string ShownHintText(std::string_view hint);

// One button's own settings.
struct NavigatorButton {
  bool enabled = true;
  bool visible = true;
  std::string hint;     // empty: the standard hint
  int imageIndex = -1;  // -1: the built-in glyph
};

// The bar's button set. Every button but Append is shown by default.
class GridNavigatorButtons {
 public:
  GridNavigatorButtons();

  NavigatorButton& Button(NavigatorButtonKind kind) { return buttons_[IndexOf(kind)]; }
  const NavigatorButton& Button(NavigatorButtonKind kind) const { return buttons_[IndexOf(kind)]; }
  // The text a button's hint window shows: its own hint, or the standard
  // one, up to the first "|". Empty: the button shows no hint.
  std::string HintText(NavigatorButtonKind kind) const;
  // The navigator's own delete confirmation (off: the view confirms).
  bool confirmDelete = false;

 private:
  std::array<NavigatorButton, kNavigatorButtonCount> buttons_;
};

// The navigator bar's settings; the bar itself draws under the rows.
struct GridNavigatorSettings {
  bool visible = false;
  GridNavigatorButtons buttons;
};

// The facts about the grid and its data that decide which buttons are usable.
struct NavigatorFacts {
  bool controlEnabled = true;  // the grid control is enabled
  bool dataActive = false;     // the view is linked to an open table
  bool hasPriorRow = false;    // a row exists before the focused row
  bool hasNextRow = false;     // a row exists after the focused row
  bool hasRows = false;        // the grid shows at least one row
  bool columnFocused = false;
  bool canModify = false;  // the open table can be modified
  bool editing = false;    // the table edits or inserts a record
  bool bookmarkSet = false;
  GridOptionsData options;
};

// Whether a button's standard rule lets it be used now (its own Enabled
// setting aside).
bool NavigatorRuleHolds(NavigatorButtonKind kind, const NavigatorFacts& facts);

// Whether a button can be used now: its own Enabled setting and its rule.
inline bool NavigatorButtonUsable(const GridNavigatorButtons& buttons, NavigatorButtonKind kind,
                                  const NavigatorFacts& facts) {
  return buttons.Button(kind).enabled && NavigatorRuleHolds(kind, facts);
}

}  // namespace rowdesk
