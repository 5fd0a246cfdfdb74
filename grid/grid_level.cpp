/*
 * Keeps a grid level pointed at one table view. It subscribes to that view's data controller so it
 * learns when the view is destroyed, and it reports each change of view, the view's destruction
 * and its own destruction to the host grid.
 */
#include "grid/grid_level.h"

#include "grid/grid_table_view.h"

namespace rowdesk {

GridLevel::~GridLevel() {
  // Unsubscribing first stops the controller from calling back into a destroyed level.
  if (viewController_ != nullptr) viewController_->RemoveObserver(this);
  if (host_ != nullptr) host_->LevelDestroyed(this);
}

void GridLevel::SetGridView(GridTableView* view) {
  if (view == view_) return;
  if (viewController_ != nullptr) viewController_->RemoveObserver(this);
  view_ = view;
  // The controller pointer is kept apart from view_ because unsubscribing must not reach through
  // view_. In ControllerDestroyed the view is already dying and must not be touched.
  viewController_ = view != nullptr ? &view->DataController() : nullptr;
  if (viewController_ != nullptr) viewController_->AddObserver(this);
  if (host_ != nullptr) host_->LevelChanged(this);
}

void GridLevel::ControllerDestroyed(GridDataController* controller) {
  // The view is being destroyed: forget it without touching it.
  if (controller != viewController_) return;
  view_ = nullptr;
  viewController_ = nullptr;
  if (host_ != nullptr) host_->LevelViewDestroyed(this);
}

void GridLevel::SetProperty(std::string_view property, const PropertyValue& value) {
  Component::SetProperty(property, value);
}

void GridLevel::SetReference(std::string_view property, Component* target) {
  if (property != "GridView") {
    Component::SetReference(property, target);
    return;
  }
  // Routing the reference through SetGridView moves the controller subscription along with it and
  // tells the host.
  SetGridView(ReferenceOf<GridTableView>(property, target));
}

}  // namespace rowdesk
