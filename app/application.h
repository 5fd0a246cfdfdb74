// Application: the one application object of a run. It owns the windows it
// creates, runs the message loop, and is the one place where exceptions are
// reported to the user.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

#include "app/component_registry.h"
#include "app/form_reader.h"
#include "app/lock_wait_box.h"
#include "data/password_request.h"

namespace rowdesk {

class Form;
class LoadPump;

// How CreateForm builds a window besides its description.
struct FormBuildOptions {
  // The component classes; null means the application's standard classes.
  const ComponentRegistry* registry = nullptr;
  // Assigned after the description is read, before the load notifications.
  std::vector<PropertyOverride> overrides;
  // Answers a connection's request for a database password during the load
  // notifications; when empty, nobody is asked and the open fails.
  PasswordRequest requestPassword;
};

// The hint settings of the run (the navigator's hints use them).
struct HintSettings {
  bool showHint = true;
  int hintPause = 500;       // ms before a hint appears
  int hintShortPause = 0;    // ms before the next hint while one is showing
  int hintHidePause = 2500;  // ms a hint stays up
};

class Application : public QApplication {
  Q_OBJECT

 public:
  // Creates the application object: derives Title from the executable's file
  // name and sets the hint values. Windows are built later by CreateForm.
  Application(int& argc, char** argv);
  // Destroys the windows that are left, last created first.
  ~Application() override;

  // The application object of the run, or null before it exists.
  static Application* Instance();

  // The caption of the application error box, derived once from the
  // executable's file name.
  const QString& Title() const { return title_; }
  // The executable's file name without directory.
  QString ExecutableName() const;
  const HintSettings& Hints() const { return hints_; }
  bool ShowHint() const { return hints_.showHint; }
  int HintPause() const { return hints_.hintPause; }
  int HintShortPause() const { return hints_.hintShortPause; }
  int HintHidePause() const { return hints_.hintHidePause; }
  // The component classes that descriptions may name.
  const ComponentRegistry& Registry() const { return registry_; }
  // Whether a write to a database waits for another program's lock now;
  // the program's events run meanwhile, but nothing may close a window.
  bool WriteWaiting() const { return lockWait_->Active(); }

  // Builds `form` from its description: `reference` refers to it from the
  // start and is set back to null when building fails. Failures of the
  // connection's and the table's opens are reported through HandleException
  // and building goes on; any other failure destroys the window with the
  // components created so far and propagates. The first window built becomes
  // MainForm.
  Form& CreateForm(std::unique_ptr<Form> form, Form*& reference,
                   const FormBuildOptions& options = {});
  Form* MainForm() const { return mainForm_; }

  // Shows MainForm and runs the message loop until Terminate; returns at
  // once without a main window or when Terminate came first.
  void Run();
  // Asks the run to end: the message loop (and any modal loop inside it)
  // ends; the windows stay until Shutdown.
  void Terminate();
  // The desktop session is ending (logout, SIGTERM, SIGHUP): the main window
  // keeps what it can of unsaved work without asking, then the run ends.
  void EndSession();
  bool Terminated() const { return terminated_; }
  // Destroys the windows the application owns, last created first. After it
  // the application holds no window and no terminate request.
  void Shutdown();

  // Reports the exception being handled (call it inside a catch block): an
  // Abort shows nothing; an object that is not one of the system's
  // exceptions gets the last-chance box, and the run goes on; any other
  // exception gets the application error box.
  void HandleException(QObject* sender);
  // The application error box: the exception's message with its full stop,
  // captioned Title, with an OK button and the stop icon, modal to the whole
  // program and owned by the active window. Returns when it is closed, with
  // the active window and focus as before.
  void ShowException(const std::exception& error);
  // The last-chance box "Application Error" for `error`: no owner, modal to
  // the whole program.
  void ShowLastChanceError(std::exception_ptr error);

  // Delivers every event inside the guard: an exception that escapes a
  // handler goes to HandleException with the receiver as sender, and the
  // event counts as handled.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QString title_;
  HintSettings hints_;
  ComponentRegistry registry_;
  // Shown while a write waits for another program's lock; every connection
  // of a window built here tells it. Declared before forms_, so it outlives them.
  std::unique_ptr<LockWaitBox> lockWait_;
  // Reads the rest of every table of a window built here, a step at a time
  // on the message loop; it too outlives the forms.
  std::unique_ptr<LoadPump> loadPump_;
  std::vector<std::unique_ptr<Form>> forms_;  // creation order
  Form* mainForm_ = nullptr;
  bool terminated_ = false;
};

}  // namespace rowdesk
