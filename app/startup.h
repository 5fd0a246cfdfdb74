// The start-up sequence of rowdesk: build the main window, run, shut down.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/component_registry.h"

namespace rowdesk {

class Application;
class Form;

struct StartOptions {
  // Creates the main window; without it, a Form2.
  std::function<std::unique_ptr<Form>()> makeMainForm;
  // Replaces con1's ConnectionString of the description when set.
  std::optional<std::string> connectionString;
  // The component classes; null means the application's standard classes.
  const ComponentRegistry* registry = nullptr;
};

// Runs the start-up sequence on `app`: builds the main window from its
// description (the connection and the table open while it is built; their
// failures are reported in the application error box), shows it and runs
// the message loop until the run ends, then destroys the window and its
// components. Returns the exit code: 0 after a normal run, 1 when the window
// could not be built, after the last-chance box.
int RunRowdesk(Application& app, const StartOptions& options);

}  // namespace rowdesk
