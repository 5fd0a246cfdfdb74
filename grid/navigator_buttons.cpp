/*
 * Holds the navigator's button names and hints, and decides for each button whether its rule lets
 * it be used, judged from a NavigatorFacts snapshot. Names and hints are looked up by the button's
 * position in the enum. HintText prefers a button's own hint over the standard one before cutting
 * it at the first '|'.
 */
#include "grid/navigator_buttons.h"

namespace rowdesk {

namespace {

struct ButtonText {
  std::string_view name;
  std::string_view hint;
};

// Rows are indexed by IndexOf(kind), so they must stay in the enum's order.
constexpr std::array<ButtonText, kNavigatorButtonCount> kButtonTexts{{
    {"First", "First record"},
    {"PriorPage", "Prior page"},
    {"Prior", "Prior record"},
    {"Next", "Next record"},
    {"NextPage", "Next page"},
    {"Last", "Last record"},
    {"Insert", "Insert record"},
    {"Append", "Append record"},
    {"Delete", "Delete record"},
    {"Edit", "Edit record"},
    {"Post", "Post edit"},
    {"Cancel", "Cancel edit"},
    {"Refresh", "Refresh data"},
    {"SaveBookmark", "Save Bookmark"},
    {"GotoBookmark", "Goto Bookmark"},
    {"Filter", "Filter data"},
}};

}  // namespace

std::string_view NavigatorButtonName(NavigatorButtonKind kind) {
  return kButtonTexts[IndexOf(kind)].name;
}

std::string_view StandardNavigatorHint(NavigatorButtonKind kind) {
  return kButtonTexts[IndexOf(kind)].hint;
}

std::string ShownHintText(std::string_view hint) {
  // find gives npos when there is no '|', and substr(0, npos) keeps the whole hint; "Next|Moves
  // on" shows "Next".
  return std::string(hint.substr(0, hint.find('|')));
}

GridNavigatorButtons::GridNavigatorButtons() {
  Button(NavigatorButtonKind::nbAppend).visible = false;
}

std::string GridNavigatorButtons::HintText(NavigatorButtonKind kind) const {
  const std::string& own = Button(kind).hint;
  // An own hint that starts with '|', such as "|x", yields an empty text, so that button shows no
  // hint.
  return ShownHintText(own.empty() ? StandardNavigatorHint(kind) : std::string_view(own));
}

bool NavigatorRuleHolds(NavigatorButtonKind kind, const NavigatorFacts& facts) {
  using enum NavigatorButtonKind;
  // A disabled control disables every button, Filter included; Filter is the only button that
  // needs no open table.
  if (!facts.controlEnabled) return false;
  if (kind == nbFilter) return true;
  if (!facts.dataActive) return false;
  const GridOptionsData& options = facts.options;
  switch (kind) {
    case nbFirst:
    case nbPriorPage:
    case nbPrior:
      return facts.hasPriorRow;
    case nbNext:
    case nbNextPage:
    case nbLast:
      return facts.hasNextRow;
    case nbInsert:
      return options.inserting && facts.canModify;
    case nbAppend:
      return options.appending && facts.canModify;
    case nbDelete:
      return options.deleting && facts.canModify && facts.hasRows;
    case nbEdit:
      // Edit is refused while the table is already editing, which is when Post and Cancel become
      // usable.
      return facts.columnFocused && options.editing && facts.canModify && !facts.editing;
    case nbPost:
    case nbCancel:
      return facts.editing;
    case nbRefresh:
    case nbSaveBookmark:
      return true;
    case nbGotoBookmark:
      return facts.bookmarkSet;
    case nbFilter:
      return true;
  }
  return false;
}

}  // namespace rowdesk
