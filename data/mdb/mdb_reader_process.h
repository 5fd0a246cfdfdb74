// Running the reader process (rowdesk-mdb-reader) and collecting what it
// writes, with limits: a process that stays silent too long is ended, and so
// is one that writes more than it may. Nothing here knows the stream's
// content (see data/mdb/mdb_wire.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace rowdesk::mdb {

struct ReaderRun {
  std::string output;    // everything it wrote to standard output
  bool started = false;  // false: the program could not be started
  int startError = 0;    // errno of the failed start
  bool exited = false;   // it ended by itself with exitCode
  int exitCode = 0;
  int signal = 0;         // it was ended by this signal (a crash, or our kill)
  bool timedOut = false;  // silent for longer than the limit: we ended it
  bool tooLarge = false;  // wrote more than the limit: we ended it
};

struct ReaderLimits {
  // Longest time without any output before the process is ended.
  std::chrono::milliseconds silence{20000};
  // Most bytes of output accepted.
  std::size_t maxOutput = std::size_t{1} << 34;
  // The most memory (address space) and processor time the process may
  // take; the system ends it beyond them. 0: no limit of ours.
  std::size_t maxMemory = 0;
  std::chrono::seconds maxCpu{0};
};

// Starts `program` with `arguments` (not counting the program itself),
// standard input and error on /dev/null and an environment holding only
// ROWDESK_PARENT_PID (our process id, with which the reader makes sure it
// ends when we do), collects its standard output, and waits for it to end;
// a process that breaks a limit is killed (SIGKILL) and reaped. No
// descriptor of this process leaks into it. Never throws for the child's
// failures; the caller reads ReaderRun.
ReaderRun RunReader(const std::string& program, const std::vector<std::string>& arguments,
                    const ReaderLimits& limits);

// Where the reader program is: beside the running executable, then in
// ../libexec/rowdesk/ from it, then where this build put it. Empty when none
// of these exists.
std::string FindReaderProgram();

}  // namespace rowdesk::mdb
