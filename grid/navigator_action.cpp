/*
 * Reads a grid view's state into NavigatorFacts for the enabled rules, and carries out a navigator
 * button. Moves, post, cancel, refresh and bookmarks go straight to the view's data controller,
 * while inserting, appending, deleting, the editor and the filter builder are asked of
 * NavigatorCommands. RunNavigatorAction fetches the shown view on each call, so it always works on
 * the view shown at that moment.
 */
#include "grid/navigator_action.h"

#include "data/dataset.h"
#include "grid/grid_data_controller.h"
#include "grid/grid_table_view.h"

namespace rowdesk {

NavigatorFacts NavigatorFactsOf(const GridTableView* view, bool controlEnabled) {
  NavigatorFacts facts;
  facts.controlEnabled = controlEnabled;
  // With no view only controlEnabled is set; dataActive stays false, so NavigatorRuleHolds allows
  // only Filter.
  if (view == nullptr) return facts;
  const GridDataController& controller = view->DataController();
  facts.dataActive = controller.Active();
  facts.hasPriorRow = controller.HasPriorRow();
  facts.hasNextRow = controller.HasNextRow();
  facts.hasRows = controller.RowCount() > 0;
  facts.columnFocused = view->FocusedColumn() >= 0;
  facts.canModify = controller.CanModify();
  facts.editing = controller.Editing();
  facts.bookmarkSet = controller.BookmarkSet();
  facts.options = view->OptionsData();
  return facts;
}

bool NavigatorDeleteAsks(const GridTableView& view) {
  // Either setting being on is enough; with both on, the single DeleteRecord call still asks only
  // once.
  return view.OptionsData().deletingConfirmation || view.Navigator().buttons.confirmDelete;
}

void RunNavigatorAction(NavigatorButtonKind kind, NavigatorCommands& commands) {
  using enum NavigatorButtonKind;
  // Filter is settled before the view is fetched, so it works with no view shown, and it skips the
  // Repaint at the end.
  if (kind == nbFilter) {
    commands.ShowFilterBuilder();
    return;
  }
  GridTableView* view = commands.ShownView();
  // With no view shown, nothing runs and nothing is repainted.
  if (view == nullptr) return;
  GridDataController& controller = view->DataController();
  switch (kind) {
    case nbFirst:
      controller.GotoFirst();
      break;
    case nbPriorPage:
      controller.GotoPriorPage();
      break;
    case nbPrior:
      controller.GotoPrior();
      break;
    case nbNext:
      controller.GotoNext();
      break;
    case nbNextPage:
      controller.GotoNextPage();
      break;
    case nbLast:
      controller.GotoLast();
      break;
    case nbInsert:
      commands.InsertRecord();
      break;
    case nbAppend:
      commands.AppendRecord();
      break;
    case nbDelete:
      commands.DeleteRecord(NavigatorDeleteAsks(*view));
      break;
    case nbEdit:
      // The record is put into edit mode first, so the editor opens on a record that is already
      // being edited.
      controller.EditFocused();
      commands.OpenEditor();
      break;
    case nbPost:
      controller.PostEdit();
      break;
    case nbCancel:
      controller.CancelEdit();
      break;
    case nbRefresh:
      if (DataSet* dataSet = controller.GetDataSet(); dataSet != nullptr) {
        // The open editor's value belongs to the pending change, which the
        // table settles before reading its rows again.
        controller.EndEdit();
        dataSet->Refresh();
      }
      break;
    case nbSaveBookmark:
      controller.SaveBookmark();
      break;
    case nbGotoBookmark:
      controller.GotoBookmark();
      break;
    case nbFilter:
      break;
  }
  commands.Repaint();
}

}  // namespace rowdesk
