// The rowdesk executable itself: its command line, and the end of a session
// by SIGTERM or SIGHUP, which must run the normal shutdown and exit with 0.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "tools/sample_data.h"

#ifndef ROWDESK_BINARY
#error "ROWDESK_BINARY must name the rowdesk executable"
#endif

namespace rowdesk {
namespace {

QProcessEnvironment Environment(bool withDisplay) {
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

struct Finished {
  int code = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString out;
  QString err;
};

Finished RunToEnd(const QStringList& arguments) {
  QProcess process;
  process.setProcessEnvironment(Environment(false));
  process.start(ROWDESK_BINARY, arguments);
  Finished result;
  if (!process.waitForFinished(20000)) {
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

TEST(ProcessTest, VersionPrintsTheProjectVersionWithoutADisplay) {
  const Finished run = RunToEnd({"--version"});
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "rowdesk " ROWDESK_VERSION "\n");
  EXPECT_EQ(run.out, "rowdesk 1.0.0.0\n");
  EXPECT_EQ(RunToEnd({"-v"}).out, run.out);
}

TEST(ProcessTest, HelpPrintsTheUsageWithoutADisplay) {
  const Finished run = RunToEnd({"--help"});
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.out.startsWith("Usage: rowdesk [options] [database]\n")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("--version"));
  EXPECT_TRUE(run.err.isEmpty());
}

TEST(ProcessTest, AnUnknownOptionIsRefusedWithCodeTwo) {
  QProcess process;
  process.setProcessEnvironment(Environment(true));
  process.start(ROWDESK_BINARY, {"--frobnicate"});
  ASSERT_TRUE(process.waitForFinished(20000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("frobnicate"));
}

// Whether the process `pid` holds the file `path` open.
bool HoldsOpen(qint64 pid, const QString& path) {
  const QString target = QFileInfo(path).canonicalFilePath();
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    if (QFile::symLinkTarget(fds.filePath(fd)) == target) return true;
  }
  return false;
}

class SessionEndTest : public ::testing::TestWithParam<int> {};

TEST_P(SessionEndTest, EndsTheRunNormallyWithCodeZero) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString database = dir.filePath("db1.sqlite");
  CreateSampleDatabase(database.toStdString());

  QProcess process;
  process.setProcessEnvironment(Environment(true));
  if (GetParam() == SIGTERM) {
    // The description's own data source: db1.sqlite in the working directory.
    process.setWorkingDirectory(dir.path());
    process.start(ROWDESK_BINARY, QStringList{});
  } else {
    // The database named on the command line.
    process.setWorkingDirectory(QDir::rootPath());
    process.start(ROWDESK_BINARY, {database});
  }
  ASSERT_TRUE(process.waitForStarted(10000));

  // Once the database is open the window is built; give the loop a moment.
  QElapsedTimer clock;
  clock.start();
  while (!HoldsOpen(process.processId(), database) && clock.elapsed() < 15000) QTest::qWait(20);
  ASSERT_TRUE(HoldsOpen(process.processId(), database)) << "rowdesk never opened its database";
  QTest::qWait(300);
  ASSERT_EQ(process.state(), QProcess::Running);

  ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), GetParam()), 0);
  ASSERT_TRUE(process.waitForFinished(15000)) << "rowdesk did not end";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

}  // namespace
}  // namespace rowdesk
