// Running the reader process (rowdesk-mdb-reader) and collecting what it
// writes, with limits: a process that stays silent too long is ended, and so
// is one that writes more than it may; the system ends one that takes more
// memory or processor time than it may. Nothing here knows the stream's
// content (see data/mdb/mdb_wire.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace rowdesk::mdb {

struct ReaderRun {
  std::string output;    // everything it wrote to standard output (RunReader)
  bool started = false;  // false: the program could not be started
  int startError = 0;    // errno of the failed start
  bool exited = false;   // it ended by itself with exitCode
  int exitCode = 0;
  int signal = 0;         // it was ended by this signal (a crash, the system, or our kill)
  bool timedOut = false;  // silent for longer than the limit: we ended it
  bool tooLarge = false;  // wrote more than the limit: we ended it
};

struct ReaderLimits {
  // Longest time spent waiting for output without any coming before the
  // process is ended. Time in which no one waits for it (its output not
  // being read) does not count.
  std::chrono::milliseconds silence{20000};
  // Most bytes of output accepted.
  std::size_t maxOutput = std::size_t{1} << 34;
  // The most memory (address space) and processor time the process may
  // take; the system ends it beyond them. 0: no limit of ours.
  std::size_t maxMemory = 0;
  std::chrono::seconds maxCpu{0};
};

// One run of the reader, read as its output arrives. It starts `program`
// with `arguments` (not counting the program itself), standard input and
// error on /dev/null and an environment holding only ROWDESK_PARENT_PID (our
// process id, with which the reader makes sure it ends when we do). No
// descriptor of this process leaks into it. A process that breaks a limit
// is killed (SIGKILL) and reaped; so is one still running when the object
// goes. Never throws for the child's failures: Run() says how it went.
class ReaderProcess {
 public:
  ReaderProcess(const std::string& program, const std::vector<std::string>& arguments,
                const ReaderLimits& limits);
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  enum class Got {
    kData,     // bytes were appended
    kNothing,  // the deadline came first
    kEnded,    // the process has ended (or could not start): see Run()
  };
  // Appends what the process writes to `out`, waiting for it at most until
  // `deadline`.
  Got Read(std::string& out, std::chrono::steady_clock::time_point deadline);

  // How it went; final once Read has returned kEnded. Its output is not
  // kept here.
  const ReaderRun& Run() const { return run_; }

 private:
  Got End(bool kill);

  ReaderLimits limits_;
  ReaderRun run_;
  pid_t pid_ = -1;
  int output_ = -1;
  bool running_ = false;
  std::size_t received_ = 0;
  std::chrono::steady_clock::duration silent_{};  // spent waiting since the last bytes
};

// Runs the reader to its end and collects its whole output in run.output.
ReaderRun RunReader(const std::string& program, const std::vector<std::string>& arguments,
                    const ReaderLimits& limits);

// Where the reader program is: beside the running executable, then in
// ../libexec/rowdesk/ from it, then where this build put it. Empty when none
// of these exists.
std::string FindReaderProgram();

}  // namespace rowdesk::mdb
