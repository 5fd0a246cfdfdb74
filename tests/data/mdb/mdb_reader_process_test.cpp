// The reader process under its limits: it ends with the process that
// started it, however that one ends, and the system ends it when it takes
// more processor time or memory than it may.
#include "data/mdb/mdb_reader_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "data/mdb/mdb_provider.h"
#include "data/mdb/mdb_recordset.h"
#include "tests/data/mdb_test_support.h"
#include "tests/data/sqlite_test_support.h"
#include "tests/support/error_of.h"

extern char** environ;

namespace rowdesk {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::WriteBytes;

// The processes whose parent is `parent`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the command may hold spaces and parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) children.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return children;
}

// Whether the process is gone, or dead and only waiting to be reaped.
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  std::istringstream rest(line.substr(line.rfind(')') + 1));
  char state = 0;
  rest >> state;
  return state == 'Z' || state == 'X';
}

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(MdbReaderProcessTest, TheReaderEndsWhenTheProcessThatStartedItIsKilled) {
  const std::string reader = mdb::FindReaderProgram();
  ASSERT_FALSE(reader.empty());
  TempDir dir;
  // Opening a pipe with no writer blocks: the reader waits there, as it
  // would inside a damaged file.
  const std::string fifo = dir.File("blocks.mdb");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A shell stands for rowdesk: the reader is its child, and it is killed.
  const std::string script =
      testing::ShellWord(reader) + " " + testing::ShellWord(fifo) + " t & wait";
  const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
  pid_t shell = 0;
  ASSERT_EQ(
      posix_spawn(&shell, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  pid_t child = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<pid_t> children = ChildrenOf(shell);
        if (children.empty()) return false;
        child = children.front();
        return true;
      },
      10s));
  // Give it time to reach the blocking open.
  std::this_thread::sleep_for(200ms);
  ASSERT_FALSE(Ended(child));

  kill(shell, SIGKILL);
  int status = 0;
  waitpid(shell, &status, 0);
  EXPECT_TRUE(WaitFor([&] { return Ended(child); }, 5s)) << "the reader outlived its parent";
  if (!Ended(child)) kill(child, SIGKILL);
}

TEST(MdbReaderProcessTest, TheSystemEndsAReaderOverItsLimits) {
  TempDir dir;
  const std::string spin = dir.File("spin.sh");
  WriteBytes(spin, "#!/bin/sh\nwhile :; do :; done\n");
  const std::string grow = dir.File("grow.sh");
  WriteBytes(grow, "#!/bin/sh\nx=$(head -c 300000000 /dev/zero | tr '\\000' a)\necho done\n");
  for (const std::string& script : {spin, grow}) {
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  mdb::ReaderLimits cpu;
  cpu.maxCpu = 1s;
  const auto start = std::chrono::steady_clock::now();
  const mdb::ReaderRun spun = mdb::RunReader(spin, {}, cpu);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_FALSE(spun.timedOut);
  EXPECT_TRUE(spun.signal == SIGXCPU || spun.signal == SIGKILL) << spun.signal;

  mdb::ReaderLimits memory;
  memory.maxMemory = std::size_t{64} << 20;
  const mdb::ReaderRun grown = mdb::RunReader(grow, {}, memory);
  EXPECT_FALSE(grown.timedOut);
  EXPECT_EQ(grown.output.find("done"), std::string::npos);
  EXPECT_FALSE(grown.exited && grown.exitCode == 0);
}

// A reader that got stuck in a file costs the full wait once; the next
// table of the same file waits a shorter time.
TEST(MdbReaderProcessTest, AfterAStuckReaderTheNextTableWaitsLess) {
  if (!testing::HaveMdbFixtures()) GTEST_SKIP() << "no sample files";
  TempDir dir;
  const std::string hang = dir.File("hang.sh");
  WriteBytes(hang, "#!/bin/sh\nexec sleep 60\n");
  std::filesystem::permissions(hang, std::filesystem::perms::owner_all);
  MdbConnection connection(testing::MdbFixture("DateTestDatabase.mdb"));
  connection.SetReaderProgram(hang);

  auto timed = [&] {
    const auto start = std::chrono::steady_clock::now();
    const std::string error = testing::ErrorOf([&] { connection.OpenTable("DateTest"); });
    EXPECT_NE(error.find("the reader stopped answering"), std::string::npos) << error;
    return std::chrono::steady_clock::now() - start;
  };
  const auto first = timed();
  const auto second = timed();
  EXPECT_GE(first, mdb::kSilence);
  EXPECT_GE(second, mdb::kSilenceAfterStuck);
  EXPECT_LT(second, mdb::kSilence);
}

}  // namespace
}  // namespace rowdesk
