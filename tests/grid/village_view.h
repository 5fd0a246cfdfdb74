// VillageView: a grid view (C locale) with the four village columns, ID,
// 村名, 期初 and 期末, over an in-memory data set, linked and open.
#pragma once

#include <QLocale>

#include <memory>
#include <vector>

#include "data/data_source.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "tests/grid/memory_dataset.h"

namespace rowdesk::testing {

struct VillageView {
  std::unique_ptr<LiveMemoryDataSet> data;
  DataSource source;
  std::vector<std::unique_ptr<GridColumn>> columns;
  GridTableView view;

  explicit VillageView(std::unique_ptr<LiveMemoryDataSet> rows, bool modifiable = false)
      : data(std::move(rows)) {
    data->SetModifiable(modifiable);
    view.SetLocale(QLocale::c());
    for (const char* name : {"ID", "村名", "期初", "期末"}) {
      columns.push_back(std::make_unique<GridColumn>());
      columns.back()->SetFieldName(name);
      view.AddColumn(columns.back().get());
    }
    source.SetDataSet(data.get());
    view.DataController().SetDataSource(&source);
    data->Open();
  }
  GridDataController& controller() { return view.DataController(); }
};

}  // namespace rowdesk::testing
