// Running the real rowdesk executable (ROWDESK_BINARY) in the app tests.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>

#ifndef ROWDESK_BINARY
#error "ROWDESK_BINARY must name the rowdesk executable"
#endif

namespace rowdesk::testing {

// The test's environment for rowdesk: with the offscreen display, or with no
// display at all; never a scale factor of the test's own.
inline QProcessEnvironment RowdeskEnvironment(bool withDisplay) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_SCALE_FACTOR");
  if (withDisplay) {
    env.insert("QT_QPA_PLATFORM", "offscreen");
  } else {
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
  }
  return env;
}

// How a run of rowdesk ended and what it printed.
struct Finished {
  int code = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString out;
  QString err;
};

// Runs rowdesk with `arguments` and no display to its end; after `timeoutMs`
// it is killed and the test fails. `beforeExec` runs in the child before the
// program starts (to set limits, say).
inline Finished RunToEnd(const QStringList& arguments, int timeoutMs = 20000,
                         const std::function<void()>& beforeExec = {}) {
  QProcess process;
  process.setProcessEnvironment(RowdeskEnvironment(false));
  if (beforeExec) process.setChildProcessModifier(beforeExec);
  process.start(ROWDESK_BINARY, arguments);
  Finished result;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "rowdesk did not end";
    return result;
  }
  result.code = process.exitCode();
  result.status = process.exitStatus();
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

}  // namespace rowdesk::testing
