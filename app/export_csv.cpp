#include "app/export_csv.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <exception>

#include "app/list_tables.h"
#include "data/connection_string.h"
#include "data/exception.h"
#include "data/provider.h"
#include "data/recordset.h"
#include "data/secret.h"
#include "grid/csv_export.h"

namespace rowdesk {

namespace {

// While it lives, SIGINT, SIGTERM and SIGHUP wait in the calling thread
// instead of ending the process, so that an interrupted export can remove
// its temporary file; Arrived tells whether one came. It restores the mask
// as it was, the signals that came having been taken.
class InterruptWatch {
 public:
  InterruptWatch() {
    sigemptyset(&watched_);
    sigaddset(&watched_, SIGINT);
    sigaddset(&watched_, SIGTERM);
    sigaddset(&watched_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &watched_, &before_);
  }
  ~InterruptWatch() {
    const timespec none{0, 0};
    while (sigtimedwait(&watched_, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  bool Arrived() const {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
           sigismember(&pending, SIGHUP) == 1;
  }

 private:
  sigset_t watched_;
  sigset_t before_;
};

// Whether the bytes go straight to `outPath` (standard output, a device or
// a pipe, through links), so that an interrupted export leaves what it
// wrote there.
bool WritesInPlace(const std::string& outPath) {
  if (outPath == kStandardOutput) return true;
  struct stat out {};
  return ::stat(outPath.c_str(), &out) == 0 &&
         (S_ISCHR(out.st_mode) || S_ISBLK(out.st_mode) || S_ISFIFO(out.st_mode));
}

// While it lives, a reader that goes away (a closed pipe) makes writes fail
// with EPIPE instead of ending the process, so the export says what
// happened.
class BrokenPipeAsError {
 public:
  BrokenPipeAsError() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &before_);
  }
  ~BrokenPipeAsError() { sigaction(SIGPIPE, &before_, nullptr); }
  BrokenPipeAsError(const BrokenPipeAsError&) = delete;
  BrokenPipeAsError& operator=(const BrokenPipeAsError&) = delete;

 private:
  struct sigaction before_ {};
};

}  // namespace

int ExportCsv(const std::string& connectionString, const std::string& tableName,
              const std::string& outPath, std::optional<Secret> password, std::FILE* err) {
  const InterruptWatch interrupts;
  const BrokenPipeAsError brokenPipe;
  try {
    const ConnectionString connection = ConnectionString::Parse(connectionString);
    const auto provider = OpenForScript(connection, password);
    // The first rows at once and the rest as the file is written.
    provider->SetReadInSteps(std::chrono::milliseconds(0));
    const std::vector<DatabaseFile> databaseFiles = provider->Files();
    if (const DatabaseFile* own =
            outPath == kStandardOutput ? nullptr : DatabaseFileAt(databaseFiles, outPath)) {
      std::fprintf(err, "rowdesk: %s is %s; the export needs another file\n",
                   WithoutUriPasswords(outPath).c_str(), own->role.c_str());
      return kExportFailed;
    }
    const std::unique_ptr<Recordset> rows = provider->OpenTable(tableName);
    const bool written = ExportRecordsetToCsv(
        *rows, outPath, [&interrupts](double) { return !interrupts.Arrived(); }, databaseFiles);
    if (!written) {
      std::fputs(WritesInPlace(outPath)
                     ? "rowdesk: the export was interrupted\n"
                     : "rowdesk: the export was interrupted; no file was written\n",
                 err);
      return kExportInterrupted;
    }
    return 0;
  } catch (const Exception& e) {
    if (password) password->Wipe();
    std::fprintf(err, "rowdesk: %s\n", e.Message().c_str());
    return kExportFailed;
  }
}

}  // namespace rowdesk
