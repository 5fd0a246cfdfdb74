#include "app/form2.h"

#include "data/connection.h"
#include "data/data_source.h"
#include "data/table.h"
#include "grid/grid.h"
#include "grid/grid_column.h"
#include "grid/grid_level.h"
#include "grid/grid_table_view.h"

namespace rowdesk {

Form2::Form2() {
  DeclareMember("grid1", grid1);
  DeclareMember("grid1TableView1", grid1TableView1);
  DeclareMember("grid1TableView1ID", grid1TableView1ID);
  DeclareMember("grid1TableView1Column", grid1TableView1Column);
  DeclareMember("grid1TableView1Column1", grid1TableView1Column1);
  DeclareMember("grid1TableView1Column2", grid1TableView1Column2);
  DeclareMember("grid1Level1", grid1Level1);
  DeclareMember("ds1", ds1);
  DeclareMember("con1", con1);
  DeclareMember("tbl1", tbl1);
}

}  // namespace rowdesk
