// The start-up sequence of rowdesk: build the main window, run, shut down.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/component_registry.h"
#include "data/secret.h"

namespace rowdesk {

class Application;
class Form;

struct StartOptions {
  // Creates the main window; without it, a Form2.
  std::function<std::unique_ptr<Form>()> makeMainForm;
  // Replaces con1's ConnectionString of the description when set.
  std::optional<std::string> connectionString;
  // Replaces tbl1's TableName of the description when set.
  std::optional<std::string> tableName;
  // The database's password when it was read for a script (--password-file,
  // --password-stdin): handed to the connection if it asks for one, in place
  // of the password dialog, and wiped once the main window is built. Without
  // it, a connection that needs a password asks the user in the dialog.
  std::shared_ptr<Secret> password;
  // The component classes; null means the application's standard classes.
  const ComponentRegistry* registry = nullptr;
};

// Runs the start-up sequence on `app`: builds the main window from its
// description (the connection and the table open while it is built; their
// failures are reported in the application error box; a database password
// the connection needs and does not have is asked for once, see
// StartOptions::password), shows it and runs
// the message loop until the run ends, then destroys the window and its
// components. Returns the exit code: 0 after a normal run, 1 when the window
// could not be built, after the last-chance box.
int RunRowdesk(Application& app, const StartOptions& options);

}  // namespace rowdesk
