/*
 * Connects the grid's filter widgets to the current view and turns each choice made in them into
 * one GridCommands::Arrange call. ShowPopup opens a column's drop-down, first waiting for the
 * background value list when it is not ready. ShowCustomFilter and ShowBuilder run modal dialogs
 * through ModalBoxes and apply what they return. UpdateBox, PlaceBox and HideBox manage the filter
 * box under the rows. Across any asynchronous or modal step a column is held by its object and
 * turned back into an index with IndexOfColumn, which gives -1 once the column is gone.
 */
#include "grid/widgets/filter_controls.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "grid/filter_condition.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/custom_filter_dialog.h"
#include "grid/widgets/filter_box.h"
#include "grid/widgets/filter_builder_dialog.h"
#include "grid/widgets/filter_popup.h"
#include "grid/widgets/grid_commands.h"
#include "grid/widgets/header_strip.h"
#include "grid/widgets/modal_boxes.h"

namespace rowdesk {

void FilterControls::ShowPopup(int column) {
  GridTableView* view = commands_.CurrentView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr || !target->Options().filtering) return;
  // Only one drop-down is open at a time; filterPopup_ is a QPointer, so it reads null once an
  // earlier drop-down has deleted itself on close.
  if (filterPopup_ != nullptr) filterPopup_->close();
  GridDataController& controller = view->DataController();
  if (!controller.ValueListReady(column)) {
    // The values of many records are read in the background first; the
    // drop-down opens when they are there, unless the grid is gone by then
    // or its columns have changed.
    GridColumn* waiting = view->Column(column);
    QPointer<QWidget> grid(&widget_);
    // The callback reopens the drop-down only if the grid still exists, the column is still found
    // and its value list is ready at the new index; otherwise it does nothing.
    controller.PrepareValueList(column, [this, grid, waiting] {
      if (grid.isNull()) return;
      GridTableView* shown = commands_.CurrentView();
      const int index = shown != nullptr ? shown->IndexOfColumn(waiting) : -1;
      if (index >= 0 && shown->DataController().ValueListReady(index)) ShowPopup(index);
    });
    return;
  }
  auto* popup = new FilterPopup(*view, column, &widget_);
  filterPopup_ = popup;
  // The drop-down stands for the column object: indexes may move while it is open.
  GridColumn* columnObject = view->Column(column);
  popup->chosen = [this, columnObject](const FilterPopup::Choice& choice) {
    GridTableView* shown = commands_.CurrentView();
    const int index = shown != nullptr ? shown->IndexOfColumn(columnObject) : -1;
    if (index < 0) return;
    switch (choice.kind) {
      case FilterPopup::Choice::Kind::All:
        commands_.Arrange([&](GridTableView& v) { v.ClearColumnFilter(index); });
        break;
      case FilterPopup::Choice::Kind::Custom:
        ShowCustomFilter(index);
        break;
      case FilterPopup::Choice::Kind::Blanks:
      case FilterPopup::Choice::Kind::NonBlanks: {
        FilterGroup condition;
        FilterItem item;
        item.column = index;
        // Blanks and NonBlanks each become a one-condition group that replaces the column's
        // filter.
        item.op = choice.kind == FilterPopup::Choice::Kind::Blanks ? FilterOperator::Blank
                                                                   : FilterOperator::NonBlank;
        condition.items.push_back(item);
        commands_.Arrange([&](GridTableView& v) { v.SetColumnFilter(index, condition); });
        break;
      }
      case FilterPopup::Choice::Kind::Recent:
        commands_.Arrange([&](GridTableView& v) { v.SetColumnFilter(index, choice.recent); });
        break;
      case FilterPopup::Choice::Kind::Values:
        // Unchecking every value clears the column's filter instead of setting an empty value
        // list.
        if (choice.values.empty()) {
          commands_.Arrange([&](GridTableView& v) { v.ClearColumnFilter(index); });
        } else {
          commands_.Arrange(
              [&](GridTableView& v) { v.SetColumnFilterValues(index, choice.values); });
        }
        break;
    }
  };
  // Under the header, from its left edge.
  const QRect header = headers_.HeaderRect(column);
  // An empty header rect puts the drop-down at the left edge, at the top of the data; a header
  // partly scrolled off to the left is clamped to x 0. The drop-down is never narrower than 160
  // pixels.
  const int left = header.isEmpty() ? 0 : std::max(header.left(), 0);
  const int top = header.isEmpty() ? commands_.Geometry().DataTop() : header.bottom() + 1;
  popup->Popup(viewport_.mapToGlobal(QPoint(left, top)), std::max(header.width(), 160));
}

FilterPopup* FilterControls::OpenPopup() const {
  return filterPopup_ != nullptr && filterPopup_->isVisible() ? filterPopup_.data() : nullptr;
}

void FilterControls::ShowCustomFilter(int column) {
  GridTableView* view = commands_.CurrentView();
  if (view == nullptr || view->Column(column) == nullptr) return;
  GridColumn* columnObject = view->Column(column);
  CustomFilterDialog dialog(*view, column, view->Filter(), &widget_);
  if (boxes_.RunDialog(dialog) != QDialog::Accepted) return;
  // The dialog ran its own event loop: find the view and the column again.
  view = commands_.CurrentView();
  // The view may have been replaced or the column removed while the dialog ran; index -1 then
  // drops the result.
  const int index = view != nullptr ? view->IndexOfColumn(columnObject) : -1;
  if (index < 0) return;
  const FilterGroup result = dialog.Result();
  commands_.Arrange([&](GridTableView& v) { v.SetColumnFilter(index, result); });
}

void FilterControls::ShowBuilder() {
  GridTableView* view = commands_.CurrentView();
  if (view == nullptr) return;
  FilterBuilderDialog dialog(*view, view->Filter(), &widget_);
  if (boxes_.RunDialog(dialog) != QDialog::Accepted) return;
  const FilterGroup result = dialog.Result();
  commands_.Arrange([&](GridTableView& v) { v.SetFilter(result); });
}

void FilterControls::UpdateBox() {
  // The view the grid is subscribed to (never one going away).
  const GridTableView* view = commands_.ShownView();
  // The box is wanted only while the shown view has a filter set.
  const bool show = view != nullptr && view->FilterSet();
  if (show) {
    if (filterBox_ == nullptr) {
      // The callbacks are installed once, when the box is made. Each reaches the view only through
      // Arrange when it fires, so no view is captured.
      filterBox_ = new FilterBox(&widget_);
      filterBox_->hide();
      filterBox_->clearRequested = [this] {
        commands_.Arrange([](GridTableView& v) { v.ClearFilter(); });
      };
      filterBox_->enabledChanged = [this](bool enabled) {
        commands_.Arrange([enabled](GridTableView& v) { v.SetFilterEnabled(enabled); });
      };
      filterBox_->recentChosen = [this](int index) {
        commands_.Arrange([index](GridTableView& v) {
          const auto recent = v.RecentFilters();
          // The index comes from the list the box was filled with, so it is checked against the
          // recent filters as they are when the choice is made.
          if (index >= 0 && index < static_cast<int>(recent.size())) {
            v.SetFilter(recent[static_cast<std::size_t>(index)]);
          }
        });
      };
      filterBox_->customizeRequested = [this] { ShowBuilder(); };
    }
    QStringList recent;
    for (const FilterGroup& filter : view->RecentFilters()) {
      recent.push_back(QString::fromStdString(view->FilterText(filter)));
    }
    filterBox_->Show(QString::fromStdString(view->FilterText()), view->FilterEnabled(), recent);
  }
  const bool shown = filterBox_ != nullptr && !filterBox_->isHidden();
  // The box is filled on every call, but the bottom bars are placed again and the layout redone
  // only when its visibility flips.
  if (show == shown) return;
  // The rows give up the box's height while it shows.
  filterBox_->setVisible(show);
  commands_.PlaceBottomBars();
  commands_.UpdateLayout();
}

int FilterControls::BoxHeight() const {
  return filterBox_ == nullptr || filterBox_->isHidden() ? 0 : filterBox_->PreferredHeight();
}

void FilterControls::PlaceBox() {
  if (filterBox_ == nullptr || filterBox_->isHidden()) return;
  const QRect area = viewport_.geometry();
  // The box sits right under the viewport's bottom edge, as wide as the viewport and as tall as it
  // asks.
  filterBox_->setGeometry(area.left(), area.bottom() + 1, area.width(),
                          filterBox_->PreferredHeight());
}

void FilterControls::HideBox() {
  if (filterBox_ != nullptr && !filterBox_->isHidden()) {
    // Unlike UpdateBox, this places the bottom bars again but does not call UpdateLayout.
    filterBox_->hide();
    commands_.PlaceBottomBars();
  }
}

}  // namespace rowdesk
