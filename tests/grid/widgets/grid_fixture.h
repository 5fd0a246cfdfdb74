// The grid's components wired the way the main window wires them — a grid
// with one level showing one table view of four columns bound through a data
// source to a data set — over an in-memory data set. For tests and benchmarks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/data_source.h"
#include "grid/grid_column.h"
#include "grid/grid_level.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid.h"
#include "tests/grid/memory_dataset.h"

namespace rowdesk::testing {

struct GridFixture {
  // Components in the window's order of creation; members are destroyed in
  // reverse, so the grid goes first, as when the window closes.
  std::unique_ptr<DataSet> dataSet;
  DataSource source;
  GridTableView view;
  std::vector<std::unique_ptr<GridColumn>> columns;
  GridLevel level;
  std::unique_ptr<Grid> grid;

  // The four columns of the window, bound to fieldNames (ID, 村名, 期初, 期末
  // unless given), the second 80 pixels wide. The data set stays closed.
  explicit GridFixture(std::unique_ptr<DataSet> data,
                       std::vector<std::string> fieldNames = {"ID", "村名", "期初", "期末"})
      : dataSet(std::move(data)), grid(std::make_unique<Grid>()) {
    source.SetName("ds1");
    grid->SetName("grid1");
    grid->SetProperty("Left", std::int64_t{0});
    grid->SetProperty("Top", std::int64_t{0});
    grid->SetProperty("Width", std::int64_t{624});
    grid->SetProperty("Height", std::int64_t{441});
    grid->SetProperty("Align", Identifier{"alClient"});
    grid->SetProperty("TabOrder", std::int64_t{0});

    view.SetName("grid1TableView1");
    grid->AttachChild(&view);
    view.SetProperty("OptionsView.Indicator", true);
    view.SetProperty("Navigator.Visible", true);
    view.SetProperty("OptionsBehavior.NavigatorHints", true);
    const char* names[] = {"grid1TableView1ID", "grid1TableView1Column", "grid1TableView1Column1",
                           "grid1TableView1Column2"};
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
      columns.push_back(std::make_unique<GridColumn>());
      GridColumn& column = *columns.back();
      column.SetName(i < 4 ? names[i] : "column" + std::to_string(i));
      view.AttachChild(&column);
      column.SetProperty("DataBinding.FieldName", fieldNames[i]);
      if (i == 1) column.SetProperty("Width", std::int64_t{80});
    }
    level.SetName("grid1Level1");
    grid->AttachChild(&level);

    // References, resolved after reading, then the load notifications.
    view.SetReference("DataController.DataSource", &source);
    level.SetReference("GridView", &view);
    source.SetDataSet(dataSet.get());
    LoadContext context;
    context.handleException = [] {};
    for (auto& column : columns) column->Loaded(context);
    view.Loaded(context);
    level.Loaded(context);
    grid->Loaded(context);
  }

  GridDataController& controller() { return view.DataController(); }
};

}  // namespace rowdesk::testing
