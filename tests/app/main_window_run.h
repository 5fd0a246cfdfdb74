// Runs the program as the tests of its main window need it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app/application.h"
#include "app/form2.h"
#include "app/startup.h"
#include "tools/sample_data.h"

namespace rowdesk::testing {

// Runs the program (with `options`); once its window is up and active (and
// no box is up), runs `script` with it, then ends the run if the script left
// it going. Gives up, and ends the run, after ten seconds. Returns the exit
// code.
inline int RunWithMainWindow(Application& app, const std::function<void(Form2&)>& script,
                             const StartOptions& options = {}) {
  QTimer poll;
  poll.setInterval(10);
  QElapsedTimer clock;
  clock.start();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    Form* form = app.MainForm();
    if (clock.elapsed() > 10000) {
      poll.stop();
      ADD_FAILURE() << "the main window did not become active";
      app.Terminate();
      return;
    }
    if (form == nullptr || !form->isVisible() || QApplication::activeModalWidget() != nullptr) {
      return;
    }
    if (!form->isActiveWindow()) {
      form->activateWindow();
      return;
    }
    poll.stop();
    script(*dynamic_cast<Form2*>(form));
    if (!app.Terminated()) app.Terminate();
  });
  poll.start();
  return RunRowdesk(app, options);
}

// A test that runs the program in a fresh folder of its own, which is the
// current folder and holds the sample database "db1.sqlite", as the main
// window's description expects.
class SampleDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = Application::Instance();
    ASSERT_NE(app_, nullptr);
    ASSERT_TRUE(dir_.isValid());
    previousDir_ = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    CreateSampleDatabase(Path().toStdString());
  }
  void TearDown() override { QDir::setCurrent(previousDir_); }

  QString Path() const { return dir_.filePath("db1.sqlite"); }

  Application* app_ = nullptr;
  QTemporaryDir dir_;
  QString previousDir_;
};

}  // namespace rowdesk::testing
