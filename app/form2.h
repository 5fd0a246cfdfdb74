// Form2: rowdesk's main window. Everything it holds comes from its form
// description (form2.form); the class only names the components.
#pragma once

#include "app/form.h"
#include "data/data_link.h"

class QLabel;

namespace rowdesk {

class Connection;
class DataSource;
class Grid;
class GridColumn;
class GridLevel;
class GridTableView;
class Table;

class Form2 : public Form, private DataLink {
  Q_OBJECT

 public:
  Form2();
  // Stops listening to ds1 before the window's components go.
  ~Form2() override;
  std::string_view ClassName() const override { return "Form2"; }

  // Listens to ds1 from here on, before the table opens, so that the
  // read-only notice follows every open and close of tbl1.
  void Loaded(const LoadContext& context) override;

  // The line along the bottom of the window that says, while tbl1 is open
  // and its rows cannot be changed, "Read-only: " and why (or "Read-only"
  // alone when no reason is known). A text wider than the window wraps
  // between words onto more lines, and the grid gives up their height.
  // Hidden otherwise: the grid then fills the client area as the
  // description lays it out. It never blocks and takes no focus.
  QLabel* ReadOnlyNotice() const { return readOnlyNotice_; }

  static constexpr const char* kSaveChangesText = "Save changes to the current record?";

  // A record being edited or inserted that holds entered values (a field
  // assigned, or text in the open cell editor not yet written) is not
  // dropped silently: the user is asked "Save changes to the current
  // record?" with Yes (post it; a refused post shows the error and keeps the
  // window open), No (drop it) and Cancel (keep the window open). A record
  // with nothing assigned, new or edited, is dropped without asking.
  bool CanClose() override;
  // Posts a pending change that holds entered values, as leaving its row
  // would; a refused post is reported on the standard error output and the
  // change is dropped, since the session will not wait.
  void SessionEnding() override;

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

 private:
  void DataEventReceived(DataEvent event, std::int64_t info, Field* field) override;
  void DataSourceDestroyed(DataSource* source) override;
  // Shows or hides the read-only notice for tbl1 as it is now.
  void UpdateReadOnlyNotice();

  QLabel* readOnlyNotice_ = nullptr;
  DataSource* listenedTo_ = nullptr;  // ds1 once Loaded listens to it
};

}  // namespace rowdesk
