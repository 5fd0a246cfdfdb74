#include "app/export_csv.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <exception>

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/provider.h"
#include "data/recordset.h"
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

// Whether `outPath` names the database file of the connection string itself:
// writing there would replace the database.
bool IsTheDatabase(const ConnectionString& connection, const std::string& outPath) {
  const std::optional<std::string> source = connection.Get("Data Source");
  if (!source) return false;
  struct stat database {};
  struct stat out {};
  return ::stat(source->c_str(), &database) == 0 && ::stat(outPath.c_str(), &out) == 0 &&
         database.st_dev == out.st_dev && database.st_ino == out.st_ino;
}

}  // namespace

int ExportCsv(const std::string& connectionString, const std::string& tableName,
              const std::string& outPath, std::optional<Secret> password, std::FILE* err) {
  const InterruptWatch interrupts;
  try {
    const ConnectionString connection = ConnectionString::Parse(connectionString);
    if (IsTheDatabase(connection, outPath)) {
      if (password) password->Wipe();
      std::fprintf(err, "rowdesk: %s is the database itself; the export needs another file\n",
                   WithoutUriPasswords(outPath).c_str());
      return kExportFailed;
    }
    const PasswordRequest fromOptions = [&password](const std::string&) -> std::optional<Secret> {
      if (!password) return std::nullopt;
      std::optional<Secret> given = std::move(password);
      password.reset();
      return given;
    };
    const auto provider = OpenProvider(connection, fromOptions);
    if (password) password->Wipe();
    // The first rows at once and the rest as the file is written.
    provider->SetReadInSteps(std::chrono::milliseconds(0));
    const std::unique_ptr<Recordset> rows = provider->OpenTable(tableName);
    const bool written = ExportRecordsetToCsv(
        *rows, outPath, [&interrupts](double) { return !interrupts.Arrived(); });
    if (!written) {
      std::fputs("rowdesk: the export was interrupted; no file was written\n", err);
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
