// GridLevel: one level of a grid, naming the view the grid shows at that
// level. A level refers to its view; it never owns it.
#pragma once

#include <string_view>

#include "data/component.h"
#include "grid/grid_data_controller.h"

namespace rowdesk {

class Grid;
class GridTableView;

class GridLevel : public Component, private GridDataController::Observer {
 public:
  GridLevel() = default;
  ~GridLevel() override;
  std::string_view ClassName() const override { return "GridLevel"; }

  // The view shown at this level, or null (also once that view is destroyed).
  GridTableView* GridView() const { return view_; }
  void SetGridView(GridTableView* view);
  // The grid the level belongs to (set when the grid attaches it).
  rowdesk::Grid* Grid() const { return grid_; }

  void SetProperty(std::string_view property, const PropertyValue& value) override;
  void SetReference(std::string_view property, Component* target) override;

 private:
  friend class rowdesk::Grid;
  void SetGrid(rowdesk::Grid* grid) { grid_ = grid; }

  void RowsChanged() override {}
  void FocusChanged() override {}
  void ContentChanged() override {}
  void ControllerDestroyed(GridDataController* controller) override;

  GridTableView* view_ = nullptr;
  GridDataController* viewController_ = nullptr;  // view_'s, kept to unsubscribe
  rowdesk::Grid* grid_ = nullptr;
};

}  // namespace rowdesk
