#include "data/mdb/mdb_reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

namespace rowdesk::mdb {

namespace {

constexpr const char* kProgramName = "rowdesk-mdb-reader";

// A descriptor closed when the object goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Waits for the process to end, retrying after signals.
void Reap(pid_t pid, ReaderRun& run) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return;
  }
  if (WIFEXITED(status)) {
    run.exited = true;
    run.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
}

}  // namespace

ReaderRun RunReader(const std::string& program, const std::vector<std::string>& arguments,
                    const ReaderLimits& limits) {
  ReaderRun run;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    run.startError = errno;
    return run;
  }
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);

  // The child's standard output is the pipe (dup2 clears close-on-exec on
  // the copy); everything else of ours is close-on-exec or closed by exec.
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // No environment of ours: libmdb's debugging and character-set settings
  // must not change what it reads.
  std::string parent = "ROWDESK_PARENT_PID=" + std::to_string(getpid());
  char* environment[] = {parent.data(), nullptr};

  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), environment);
  writeEnd.Reset();
  if (spawned != 0) {
    run.startError = spawned;
    return run;
  }
  run.started = true;
  // Its limits, set before it has finished starting. A failure leaves only
  // the silence and output limits, which still end it.
  if (limits.maxMemory != 0) {
    const rlimit memory{limits.maxMemory, limits.maxMemory};
    prlimit(pid, RLIMIT_AS, &memory, nullptr);
  }
  if (limits.maxCpu.count() != 0) {
    const auto seconds = static_cast<rlim_t>(limits.maxCpu.count());
    const rlimit cpu{seconds, seconds + 1};
    prlimit(pid, RLIMIT_CPU, &cpu, nullptr);
  }

  char buffer[1 << 16];
  bool killed = false;
  for (;;) {
    pollfd waiting{readEnd.Get(), POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(limits.silence.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      run.timedOut = true;  // cannot wait any more: treat as silence
    } else if (ready == 0) {
      run.timedOut = true;
    }
    if (run.timedOut) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    const ssize_t got = read(readEnd.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    if (got == 0) break;  // the process closed its output: it has ended or is ending
    if (run.output.size() + static_cast<std::size_t>(got) > limits.maxOutput) {
      run.tooLarge = true;
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  readEnd.Reset();
  if (!killed) {
    // It closed its output; it must now end within the same limit.
    const auto deadline = std::chrono::steady_clock::now() + limits.silence;
    int status = 0;
    for (;;) {
      const pid_t ended = waitpid(pid, &status, WNOHANG);
      if (ended == pid) break;
      if (ended < 0 && errno != EINTR) return run;  // not ours to wait for any more
      if (std::chrono::steady_clock::now() >= deadline) {
        run.timedOut = true;
        kill(pid, SIGKILL);
        killed = true;
        break;
      }
      usleep(1000);
    }
    if (!killed) {
      // Reaped above: read its status from what waitpid gave.
      if (WIFEXITED(status)) {
        run.exited = true;
        run.exitCode = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
      }
      return run;
    }
  }
  Reap(pid, run);
  if (killed) {
    run.exited = false;
    run.signal = SIGKILL;
  }
  return run;
}

std::string FindReaderProgram() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path dir = self.parent_path();
    for (const fs::path& candidate :
         {dir / kProgramName, dir / ".." / "libexec" / "rowdesk" / kProgramName}) {
      if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
#ifdef ROWDESK_MDB_READER_BUILD_PATH
  if (access(ROWDESK_MDB_READER_BUILD_PATH, X_OK) == 0) return ROWDESK_MDB_READER_BUILD_PATH;
#endif
  return {};
}

}  // namespace rowdesk::mdb
