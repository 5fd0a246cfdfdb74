// Form2: rowdesk's main window. Everything it holds comes from its form
// description (form2.form); the class only names the components.
#pragma once

#include "app/form.h"

namespace rowdesk {

class Connection;
class DataSource;
class Grid;
class GridColumn;
class GridLevel;
class GridTableView;
class Table;

class Form2 : public Form {
  Q_OBJECT

 public:
  Form2();
  std::string_view ClassName() const override { return "Form2"; }

  // Each refers to its component once the description has created it; the
  // window owns them all.
  Grid* grid1 = nullptr;
  GridTableView* grid1TableView1 = nullptr;
  GridColumn* grid1TableView1ID = nullptr;
  GridColumn* grid1TableView1Column = nullptr;
  GridColumn* grid1TableView1Column1 = nullptr;
  GridColumn* grid1TableView1Column2 = nullptr;
  GridLevel* grid1Level1 = nullptr;
  DataSource* ds1 = nullptr;
  Connection* con1 = nullptr;
  Table* tbl1 = nullptr;
};

}  // namespace rowdesk
