#include "app/startup.h"

#include "app/application.h"
#include "app/form.h"
#include "app/form2.h"
#include "app/password_dialog.h"

namespace rowdesk {

int RunRowdesk(Application& app, const StartOptions& options) {
  // The main window's reference: set while it is built, null if that fails.
  Form* form2 = nullptr;
  try {
    FormBuildOptions build;
    build.registry = options.registry;
    if (options.connectionString) {
      build.overrides.push_back({"con1", "ConnectionString", *options.connectionString});
    }
    if (options.tableName) build.overrides.push_back({"tbl1", "TableName", *options.tableName});
    build.requestPassword = [&options](const std::string& file) -> std::optional<Secret> {
      // A password given for a script is handed over (and so leaves the
      // options); the dialog never replaces it.
      if (options.password) return std::move(*options.password);
      return AskPasswordInDialog(file);
    };
    std::unique_ptr<Form> window =
        options.makeMainForm ? options.makeMainForm() : std::make_unique<Form2>();
    app.CreateForm(std::move(window), form2, build);
    if (options.password) options.password->Wipe();
  } catch (...) {
    if (options.password) options.password->Wipe();
    app.ShowLastChanceError(std::current_exception());
    app.Shutdown();
    return 1;
  }
  app.Run();
  app.Shutdown();
  return 0;
}

}  // namespace rowdesk
