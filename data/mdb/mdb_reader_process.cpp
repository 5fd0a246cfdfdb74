#include "data/mdb/mdb_reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
  void Release() { fd_ = -1; }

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

// Reads how a process ended from its wait status.
void NoteStatus(int status, ReaderRun& run) {
  if (WIFEXITED(status)) {
    run.exited = true;
    run.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
}

}  // namespace

ReaderProcess::ReaderProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const ReaderLimits& limits)
    : limits_(limits) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    run_.startError = errno;
    return;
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

  const int spawned =
      posix_spawn(&pid_, program.c_str(), actions.Get(), nullptr, argv.data(), environment);
  writeEnd.Reset();
  if (spawned != 0) {
    run_.startError = spawned;
    return;
  }
  run_.started = true;
  running_ = true;
  // Its limits, set before it has finished starting. A failure leaves only
  // the silence and output limits, which still end it.
  if (limits.maxMemory != 0) {
    const rlimit memory{limits.maxMemory, limits.maxMemory};
    prlimit(pid_, RLIMIT_AS, &memory, nullptr);
  }
  if (limits.maxCpu.count() != 0) {
    const auto seconds = static_cast<rlim_t>(limits.maxCpu.count());
    const rlimit cpu{seconds, seconds + 1};
    prlimit(pid_, RLIMIT_CPU, &cpu, nullptr);
  }
  output_ = readEnd.Get();
  readEnd.Release();
}

ReaderProcess::~ReaderProcess() {
  if (running_) End(true);
}

ReaderProcess::Got ReaderProcess::Read(std::string& out,
                                       std::chrono::steady_clock::time_point deadline) {
  if (!running_) return Got::kEnded;
  using Clock = std::chrono::steady_clock;
  for (;;) {
    const Clock::time_point now = Clock::now();
    const Clock::duration silenceLeft = limits_.silence - silent_;
    if (silenceLeft <= Clock::duration::zero()) {
      run_.timedOut = true;
      return End(true);
    }
    const Clock::duration wait = std::clamp(deadline - now, Clock::duration::zero(), silenceLeft);
    // poll counts whole milliseconds: round up, so that it waits at all.
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait);
    pollfd waiting{output_, POLLIN, 0};
    const int ready = poll(&waiting, 1, static_cast<int>(waitMs.count()));
    if (ready < 0 && errno != EINTR) {
      run_.timedOut = true;  // cannot wait any more: treat as silence
      return End(true);
    }
    if (ready <= 0) {
      silent_ += Clock::now() - now;
      if (Clock::now() >= deadline && silent_ < limits_.silence) return Got::kNothing;
      continue;
    }
    char buffer[1 << 16];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return End(false);
    }
    if (got == 0) return End(false);  // it closed its output: it has ended or is ending
    received_ += static_cast<std::size_t>(got);
    if (received_ > limits_.maxOutput) {
      run_.tooLarge = true;
      return End(true);
    }
    silent_ = {};
    out.append(buffer, static_cast<std::size_t>(got));
    return Got::kData;
  }
}

ReaderProcess::Got ReaderProcess::End(bool kill) {
  running_ = false;
  if (output_ >= 0) close(output_);
  output_ = -1;
  int status = 0;
  if (!kill) {
    // It closed its output; it must now end within the silence limit.
    const auto deadline = std::chrono::steady_clock::now() + limits_.silence;
    for (;;) {
      const pid_t ended = waitpid(pid_, &status, WNOHANG);
      if (ended == pid_) {
        NoteStatus(status, run_);
        return Got::kEnded;
      }
      if (ended < 0 && errno != EINTR) return Got::kEnded;  // not ours to wait for any more
      if (std::chrono::steady_clock::now() >= deadline) {
        run_.timedOut = true;
        break;
      }
      usleep(1000);
    }
  }
  ::kill(pid_, SIGKILL);
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  run_.exited = false;
  run_.signal = SIGKILL;
  return Got::kEnded;
}

ReaderRun RunReader(const std::string& program, const std::vector<std::string>& arguments,
                    const ReaderLimits& limits) {
  ReaderProcess process(program, arguments, limits);
  std::string output;
  while (process.Read(output, std::chrono::steady_clock::time_point::max()) !=
         ReaderProcess::Got::kEnded) {
  }
  ReaderRun run = process.Run();
  run.output = std::move(output);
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
