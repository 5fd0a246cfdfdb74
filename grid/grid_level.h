// GridLevel: one level of a grid, naming the view the grid shows at that
// level. A level refers to its view; it never owns it. The grid that holds
// the level hears of its changes through GridLevel::Host.
#pragma once

#include <string_view>

#include "data/component.h"
#include "grid/grid_data_controller.h"

namespace rowdesk {

class GridTableView;

class GridLevel : public Component, private GridDataController::Observer {
 public:
  // The grid that holds a level: told when the level shows another view,
  // when its view is being destroyed (nothing of the view may be touched
  // then) and when the level itself goes.
  class Host {
   public:
    virtual void LevelChanged(GridLevel* level) = 0;
    virtual void LevelViewDestroyed(GridLevel* level) = 0;
    virtual void LevelDestroyed(GridLevel* level) = 0;

   protected:
    ~Host() = default;
  };

  GridLevel() = default;
  ~GridLevel() override;
  std::string_view ClassName() const override { return "GridLevel"; }

  // The view shown at this level, or null (also once that view is destroyed).
  GridTableView* GridView() const { return view_; }
  void SetGridView(GridTableView* view);
  // The grid the level belongs to: set by the grid when it attaches the
  // level, cleared when the grid goes; null for a level of no grid.
  Host* GridHost() const { return host_; }
  void SetGridHost(Host* host) { host_ = host; }

  void SetProperty(std::string_view property, const PropertyValue& value) override;
  void SetReference(std::string_view property, Component* target) override;

 private:
  void RowsChanged() override {}
  void FocusChanged() override {}
  void ContentChanged() override {}
  void ControllerDestroyed(GridDataController* controller) override;

  GridTableView* view_ = nullptr;
  GridDataController* viewController_ = nullptr;  // view_'s, kept to unsubscribe
  Host* host_ = nullptr;
};

}  // namespace rowdesk
