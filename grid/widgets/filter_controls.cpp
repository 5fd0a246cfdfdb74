#include "grid/widgets/filter_controls.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <algorithm>

#include "grid/filter_condition.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/custom_filter_dialog.h"
#include "grid/widgets/filter_box.h"
#include "grid/widgets/filter_builder_dialog.h"
#include "grid/widgets/filter_popup.h"
#include "grid/widgets/grid.h"
#include "grid/widgets/modal_boxes.h"

namespace rowdesk {

void FilterControls::ShowPopup(int column) {
  GridTableView* view = grid_.shownView();
  const GridColumn* target = view != nullptr ? view->Column(column) : nullptr;
  if (target == nullptr || !target->Options().filtering) return;
  if (filterPopup_ != nullptr) filterPopup_->close();
  GridDataController& controller = view->DataController();
  if (!controller.ValueListReady(column)) {
    // The values of many records are read in the background first; the
    // drop-down opens when they are there, unless the grid is gone by then
    // or its columns have changed.
    GridColumn* waiting = view->Column(column);
    QPointer<Grid> grid(&grid_);
    controller.PrepareValueList(column, [this, grid, waiting] {
      if (grid.isNull()) return;
      GridTableView* shown = grid_.shownView();
      const int index = shown != nullptr ? shown->IndexOfColumn(waiting) : -1;
      if (index >= 0 && shown->DataController().ValueListReady(index)) ShowPopup(index);
    });
    return;
  }
  auto* popup = new FilterPopup(*view, column, &grid_);
  filterPopup_ = popup;
  // The drop-down stands for the column object: indexes may move while it is open.
  GridColumn* columnObject = view->Column(column);
  popup->chosen = [this, columnObject](const FilterPopup::Choice& choice) {
    GridTableView* shown = grid_.shownView();
    const int index = shown != nullptr ? shown->IndexOfColumn(columnObject) : -1;
    if (index < 0) return;
    switch (choice.kind) {
      case FilterPopup::Choice::Kind::All:
        grid_.arrange([&](GridTableView& v) { v.ClearColumnFilter(index); });
        break;
      case FilterPopup::Choice::Kind::Custom:
        ShowCustomFilter(index);
        break;
      case FilterPopup::Choice::Kind::Blanks:
      case FilterPopup::Choice::Kind::NonBlanks: {
        FilterGroup condition;
        FilterItem item;
        item.column = index;
        item.op = choice.kind == FilterPopup::Choice::Kind::Blanks ? FilterOperator::Blank
                                                                   : FilterOperator::NonBlank;
        condition.items.push_back(item);
        grid_.arrange([&](GridTableView& v) { v.SetColumnFilter(index, condition); });
        break;
      }
      case FilterPopup::Choice::Kind::Recent:
        grid_.arrange([&](GridTableView& v) { v.SetColumnFilter(index, choice.recent); });
        break;
      case FilterPopup::Choice::Kind::Values:
        if (choice.values.empty()) {
          grid_.arrange([&](GridTableView& v) { v.ClearColumnFilter(index); });
        } else {
          grid_.arrange([&](GridTableView& v) { v.SetColumnFilterValues(index, choice.values); });
        }
        break;
    }
  };
  // Under the header, from its left edge.
  const QRect header = grid_.HeaderRect(column);
  const int left = header.isEmpty() ? 0 : std::max(header.left(), 0);
  const int top = header.isEmpty() ? grid_.dataTop() : header.bottom() + 1;
  popup->Popup(grid_.viewport()->mapToGlobal(QPoint(left, top)), std::max(header.width(), 160));
}

FilterPopup* FilterControls::OpenPopup() const {
  return filterPopup_ != nullptr && filterPopup_->isVisible() ? filterPopup_.data() : nullptr;
}

void FilterControls::ShowCustomFilter(int column) {
  GridTableView* view = grid_.shownView();
  if (view == nullptr || view->Column(column) == nullptr) return;
  GridColumn* columnObject = view->Column(column);
  CustomFilterDialog dialog(*view, column, view->Filter(), &grid_);
  if (grid_.boxes_->RunDialog(dialog) != QDialog::Accepted) return;
  // The dialog ran its own event loop: find the view and the column again.
  view = grid_.shownView();
  const int index = view != nullptr ? view->IndexOfColumn(columnObject) : -1;
  if (index < 0) return;
  const FilterGroup result = dialog.Result();
  grid_.arrange([&](GridTableView& v) { v.SetColumnFilter(index, result); });
}

void FilterControls::ShowBuilder() {
  GridTableView* view = grid_.shownView();
  if (view == nullptr) return;
  FilterBuilderDialog dialog(*view, view->Filter(), &grid_);
  if (grid_.boxes_->RunDialog(dialog) != QDialog::Accepted) return;
  const FilterGroup result = dialog.Result();
  grid_.arrange([&](GridTableView& v) { v.SetFilter(result); });
}

void FilterControls::UpdateBox() {
  // The view the grid is subscribed to (never one going away).
  const GridTableView* view = grid_.shownView_;
  const bool show = view != nullptr && view->FilterSet();
  if (show) {
    if (filterBox_ == nullptr) {
      filterBox_ = new FilterBox(&grid_);
      filterBox_->hide();
      filterBox_->clearRequested = [this] {
        grid_.arrange([](GridTableView& v) { v.ClearFilter(); });
      };
      filterBox_->enabledChanged = [this](bool enabled) {
        grid_.arrange([enabled](GridTableView& v) { v.SetFilterEnabled(enabled); });
      };
      filterBox_->recentChosen = [this](int index) {
        grid_.arrange([index](GridTableView& v) {
          const auto recent = v.RecentFilters();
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
  if (show == shown) return;
  // The rows give up the box's height while it shows.
  filterBox_->setVisible(show);
  grid_.placeBottomBars();
  grid_.updateLayout();
}

int FilterControls::BoxHeight() const {
  return filterBox_ == nullptr || filterBox_->isHidden() ? 0 : filterBox_->PreferredHeight();
}

void FilterControls::PlaceBox() {
  if (filterBox_ == nullptr || filterBox_->isHidden()) return;
  const QRect area = grid_.viewport()->geometry();
  filterBox_->setGeometry(area.left(), area.bottom() + 1, area.width(),
                          filterBox_->PreferredHeight());
}

void FilterControls::HideBox() {
  if (filterBox_ != nullptr && !filterBox_->isHidden()) {
    filterBox_->hide();
    grid_.placeBottomBars();
  }
}

}  // namespace rowdesk
