// The rowdesk executable on a table of the tests' PostgreSQL server: what is
// left of a password in its memory while the window shows the rows, and
// whether a core file could carry it away.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/rowdesk_process.h"
#include "tests/support/pg_test_server.h"

namespace rowdesk {
namespace {

using testing::PgTestServer;

// How often each of `needles` occurs in the writable memory of process
// `pid` (/proc/PID/maps and /proc/PID/mem); nullopt, with the reason in
// `why`, when this process may not read it.
std::optional<std::vector<int>> CountInWritableMemory(qint64 pid,
                                                      const std::vector<std::string>& needles,
                                                      std::string& why) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const int mem = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) {
    why = "cannot open " + proc + "/mem: " + std::strerror(errno);
    return std::nullopt;
  }
  std::ifstream maps(proc + "/maps");
  std::vector<int> counts(needles.size(), 0);
  std::size_t longest = 0;
  for (const std::string& needle : needles) longest = std::max(longest, needle.size());
  constexpr std::size_t kStep = 1 << 20;
  std::vector<char> buffer(kStep + longest);
  bool readAny = false;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, permissions;
    fields >> range >> permissions;
    if (permissions.size() < 2 || permissions[0] != 'r' || permissions[1] != 'w') continue;
    const std::size_t dash = range.find('-');
    const unsigned long long begin = std::stoull(range.substr(0, dash), nullptr, 16);
    const unsigned long long end = std::stoull(range.substr(dash + 1), nullptr, 16);
    // A mapping of a terabyte or more is AddressSanitizer's shadow, which
    // holds whether bytes may be used, never the bytes themselves (and
    // reading all of it would take minutes).
    if (end - begin >= (1ULL << 40)) continue;
    // Read in steps that overlap by a needle's length, so that none is
    // missed across a step and none is counted twice.
    std::size_t carried = 0;
    for (unsigned long long at = begin; at < end;) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<unsigned long long>(kStep, end - at));
      const ssize_t got = ::pread(mem, buffer.data() + carried, want, static_cast<off_t>(at));
      if (got <= 0) {
        if (got < 0 && (errno == EPERM || errno == EACCES)) {
          why = "cannot read " + proc + "/mem: " + std::strerror(errno);
          ::close(mem);
          return std::nullopt;
        }
        break;  // a mapping that went away, or a page that cannot be read
      }
      readAny = true;
      const std::size_t size = carried + static_cast<std::size_t>(got);
      const std::string_view text(buffer.data(), size);
      for (std::size_t n = 0; n < needles.size(); ++n) {
        for (std::size_t found = text.find(needles[n]); found != std::string_view::npos;
             found = text.find(needles[n], found + 1)) {
          // Those wholly inside the carried bytes were counted last step.
          if (found + needles[n].size() > carried) ++counts[n];
        }
      }
      carried = std::min(longest - 1, size);
      std::memmove(buffer.data(), buffer.data() + size - carried, carried);
      at += static_cast<unsigned long long>(got);
    }
  }
  ::close(mem);
  if (!readAny) {
    why = "nothing of " + proc + "/mem could be read";
    return std::nullopt;
  }
  return counts;
}

// `text` as UTF-16 in this machine's byte order, as a QString holds it.
std::string Utf16Bytes(const std::string& text) {
  const QString wide = QString::fromUtf8(text);
  return std::string(reinterpret_cast<const char*>(wide.utf16()),
                     static_cast<std::size_t>(wide.size()) * sizeof(char16_t));
}

// The files whose names start with "core" in `dir`: the core files the
// kernel wrote there.
QStringList CoreFiles(const QString& dir) {
  return QDir(dir).entryList({QStringLiteral("core*")}, QDir::Files);
}

// Lets a child write a core file (as large as the hard limit allows).
void AllowCoreFiles() {
  rlimit limit{};
  if (getrlimit(RLIMIT_CORE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_CORE, &limit);
  }
}

// Whether this machine writes a core file into the working folder of a
// process that allows one and ends by SIGQUIT (a core pattern that pipes
// cores to a program or another folder does not).
bool CoresAreWrittenHere(const QString& dir) {
  QProcess sleeper;
  sleeper.setWorkingDirectory(dir);
  sleeper.setChildProcessModifier(AllowCoreFiles);
  sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
  if (!sleeper.waitForStarted()) return false;
  ::kill(static_cast<pid_t>(sleeper.processId()), SIGQUIT);
  sleeper.waitForFinished();
  const bool written = !CoreFiles(dir).isEmpty();
  for (const QString& core : CoreFiles(dir)) QFile::remove(QDir(dir).filePath(core));
  return written;
}

// A rowdesk process that is ended (killed, if need be) when the test ends.
class RowdeskRun {
 public:
  RowdeskRun(const QStringList& arguments, const QString& workingDir) {
    QProcessEnvironment env = testing::RowdeskEnvironment(true);
    // AddressSanitizer turns core files off unless told not to; the program
    // itself decides here.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":disable_coredump=0");
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(workingDir);
    process_.setChildProcessModifier(AllowCoreFiles);
    process_.start(ROWDESK_BINARY, arguments);
  }
  ~RowdeskRun() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
  }
  QProcess& Process() { return process_; }

 private:
  QProcess process_;
};

// `rowdesk --password-stdin URI TABLE` as rowdesk_pw, whose password the
// server always asks for: once the rows have been read, rowdesk's memory
// holds its one copy of the password, and libpq's, as it keeps one for each
// open connection that signed in with SCRAM (the state of the exchange,
// which no call of libpq reaches and which it frees only with the
// connection). Nothing else: no copy in parameters, in the start-up's
// keeping for the window, in libpq's connection options (overwritten once
// connected) nor in text of Qt's. And the process is not dumpable while it
// holds the password: SIGQUIT, with core files allowed, leaves no core.
TEST(PgProcessTest, APasswordIsKeptOnceAndNeverReachesACoreFile) {
  PgTestServer& server = PgTestServer::Shared();
  const std::string db = server.CreateDatabase();
  server.Exec(db,
              "CREATE TABLE orders (id int PRIMARY KEY, item text);"
              "INSERT INTO orders VALUES (1, 'pears'), (2, 'plums');"
              "GRANT SELECT ON orders TO rowdesk_pw");
  const std::string password = server.Password();
  ASSERT_GE(password.size(), 16u) << "the password must be distinctive";

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  RowdeskRun run(
      {"--password-stdin", QString::fromStdString(server.Uri(db, "rowdesk_pw")), "orders"},
      dir.path());
  QProcess& rowdesk = run.Process();
  ASSERT_TRUE(rowdesk.waitForStarted());
  rowdesk.write(QByteArray::fromStdString(password + "\n"));
  ASSERT_TRUE(rowdesk.waitForBytesWritten(5000));
  rowdesk.closeWriteChannel();

  // The rows have been read once the reading connection's COPY is done.
  const std::string copyDone =
      "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + db +
      "' AND usename = 'rowdesk_pw' AND state = 'idle' AND query LIKE 'COPY%'";
  QElapsedTimer clock;
  clock.start();
  while (server.Query(db, copyDone)[0][0].value_or("0") == "0") {
    ASSERT_EQ(rowdesk.state(), QProcess::Running) << rowdesk.readAllStandardError().toStdString();
    ASSERT_LT(clock.elapsed(), 20000) << "rowdesk did not read the rows";
    QThread::msleep(50);
  }
  const int connections =
      std::stoi(server
                    .Query(db, "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + db +
                                   "' AND usename = 'rowdesk_pw'")[0][0]
                    .value_or("0"));
  ASSERT_GE(connections, 1);

  // The start-up lets go of its copies once the window is built: the count
  // is given a few seconds to come down to what stays.
  const int mostCopies = 1 + connections;
  std::vector<int> counts;
  clock.restart();
  do {
    QThread::msleep(100);
    std::string why;
    std::optional<std::vector<int>> found =
        CountInWritableMemory(rowdesk.processId(), {password, Utf16Bytes(password)}, why);
    if (!found) GTEST_SKIP() << "rowdesk's memory cannot be read here (" << why << ")";
    counts = *found;
  } while ((counts[0] > mostCopies || counts[1] > 0) && clock.elapsed() < 5000);
  EXPECT_LE(counts[0], mostCopies) << "copies of the password in rowdesk's memory, with "
                                   << connections << " connection(s) open";
  EXPECT_EQ(counts[1], 0) << "copies of the password as UTF-16 text";
  ASSERT_EQ(rowdesk.state(), QProcess::Running);

  if (!CoresAreWrittenHere(dir.path())) {
    GTEST_SKIP() << "this machine writes no core file into a process's folder (see "
                    "/proc/sys/kernel/core_pattern), so the core cannot be looked for";
  }
  ::kill(static_cast<pid_t>(rowdesk.processId()), SIGQUIT);
  ASSERT_TRUE(rowdesk.waitForFinished(20000));
  EXPECT_EQ(rowdesk.exitStatus(), QProcess::CrashExit);
  EXPECT_TRUE(CoreFiles(dir.path()).isEmpty())
      << "a core file was written: " << CoreFiles(dir.path()).join(' ').toStdString();
}

}  // namespace
}  // namespace rowdesk
