#include "app/startup.h"

#include "app/application.h"
#include "app/form.h"
#include "app/form2.h"
#include "app/form_description.h"
#include "app/form_reader.h"
#include "app/password_dialog.h"
#include "app/server_database.h"
#include "app/shown_text.h"
#include "app/startup_password.h"
#include "app/table_chooser_dialog.h"
#include "data/connection_string.h"
#include "data/dataset.h"
#include "data/exception.h"
#include "data/provider.h"
#include "grid/grid_column.h"
#include "grid/grid_table_view.h"
#include "grid/table_columns.h"

namespace rowdesk {

namespace {

// The main window's table component and the table its description opens.
constexpr const char* kTableComponent = "tbl1";

// The grids of a table of the user's own show that table's fields (see
// grid/table_columns.h); the new columns belong to the window.
void ShowTheColumnsOfItsTable(Form& form) {
  DataSet* table = nullptr;
  std::vector<GridTableView*> views;
  for (const auto& component : form.Components()) {
    if (component->Name() == kTableComponent) table = dynamic_cast<DataSet*>(component.get());
    if (auto* view = dynamic_cast<GridTableView*>(component.get())) views.push_back(view);
  }
  if (table == nullptr || !table->Active()) return;
  const AdoptColumn adopt = [&form](std::unique_ptr<GridColumn> column) -> GridColumn& {
    return static_cast<GridColumn&>(form.Adopt(std::move(column)));
  };
  for (GridTableView* view : views) {
    if (view->DataController().GetDataSet() == table) {
      ShowTheColumnsOfTheTable(*view, *table, adopt);
    }
  }
}

// The name of the window's open table as its database knows it, when the
// table is open and its provider says.
std::optional<std::string> TableNameAsKnown(const Form& form) {
  for (const auto& component : form.Components()) {
    if (component->Name() != kTableComponent) continue;
    const auto* table = dynamic_cast<const DataSet*>(component.get());
    if (table == nullptr || table->GetRecordset() == nullptr) return std::nullopt;
    const std::string& name = table->GetRecordset()->TableName();
    if (name.empty()) return std::nullopt;
    return name;
  }
  return std::nullopt;
}

// The TableName that the window's description gives its table component;
// empty when it gives none.
std::string DescribedTableName(const Form& window) {
  const FormEntry root = ParseFormDescription(FormDescriptionText(window.ClassName()),
                                              std::string(window.ClassName()) + ".form");
  const auto find = [](const FormEntry& entry, const auto& self) -> std::string {
    if (entry.name == kTableComponent) {
      for (const FormProperty& property : entry.properties) {
        if (property.name != "TableName") continue;
        if (const auto* text = std::get_if<std::string>(&property.value)) return *text;
      }
      return {};
    }
    for (const FormEntry& child : entry.children) {
      if (std::string name = self(child, self); !name.empty()) return name;
    }
    return {};
  };
  return find(root, find);
}

// The outcome of choosing the table of a database given without one.
struct TableChoice {
  std::optional<std::string> table;  // the table to open; none: as described
  bool cancelled = false;            // the user chose to open nothing
};

// Lists the database's tables and picks the one to open: the described
// table when the database has it, else its only table or view, else the one
// the user chooses in the table chooser. A database that cannot be listed
// (not a database, no such file, a wrong password) opens as described, and
// the open reports why. A password the listing needs is asked of
// `password`, which keeps the answer for the window's own open.
TableChoice ChooseTable(const std::string& connectionString, const std::string& describedTable,
                        StartupPassword& password) {
  std::vector<TableListing> tables;
  try {
    tables = OpenProvider(ConnectionString::Parse(connectionString), password.ForListing(),
                          OpenMode::ReadOnly)
                 ->ListTables();
  } catch (const Exception&) {
    return {};
  }
  if (tables.empty()) return {};
  if (std::optional<std::string> table = TableToOpenUnasked(tables, describedTable)) {
    return {std::move(table), false};
  }
  const Application* app = Application::Instance();
  const QString title = app != nullptr ? app->Title() : QApplication::applicationName();
  const QString prompt = QObject::tr("Choose the table or view to open in %1")
                             .arg(IsolatedName(DatabaseLabel(connectionString)));
  TableChooserDialog dialog(title, prompt, tables);
  std::optional<std::string> chosen = dialog.Choose();
  if (!chosen) return {std::nullopt, true};
  return {std::move(chosen), false};
}

}  // namespace

int RunRowdesk(Application& app, const StartOptions& options) {
  // The main window's reference: set while it is built, null if that fails.
  Form* form2 = nullptr;
  // The database password, asked for once and wiped once the window is built.
  StartupPassword password(options.password, AskPasswordInDialog);
  try {
    std::unique_ptr<Form> window =
        options.makeMainForm ? options.makeMainForm() : std::make_unique<Form2>();

    FormBuildOptions build;
    build.registry = options.registry;
    std::optional<std::string> tableName = options.tableName;
    if (options.connectionString) {
      build.overrides.push_back({"con1", "ConnectionString", *options.connectionString});
      const std::string described = tableName ? std::string() : DescribedTableName(*window);
      if (!described.empty()) {
        TableChoice choice = ChooseTable(*options.connectionString, described, password);
        if (choice.cancelled) {
          password.Wipe();
          app.Shutdown();
          return 0;
        }
        tableName = std::move(choice.table);
        if (!tableName) tableName = described;
      }
    }
    if (tableName) build.overrides.push_back({kTableComponent, "TableName", *tableName});
    build.requestPassword = password.ForOpen();
    Form& built = app.CreateForm(std::move(window), form2, build);
    password.Wipe();
    // A database of the user's own: the title says which table of which
    // file or server database, so that windows open side by side can be
    // told apart.
    if (options.connectionString && tableName) {
      ShowTheColumnsOfItsTable(built);
      built.setWindowTitle(
          QStringLiteral("%1 \u2014 %2 \u2014 %3")
              .arg(IsolatedName(ShownBytes(
                       WithoutUriPasswords(TableNameAsKnown(built).value_or(*tableName)))),
                   IsolatedName(DatabaseLabel(*options.connectionString)), app.Title()));
    }
  } catch (...) {
    password.Wipe();
    app.ShowLastChanceError(std::current_exception());
    app.Shutdown();
    return 1;
  }
  app.Run();
  app.Shutdown();
  return 0;
}

}  // namespace rowdesk
