// BusyWait: how one SQLite handle waits for another program that holds the
// file locked. Any statement waits up to the timeout; inside a write (a
// WriteScope) each wait is also told to the LockWait, if one is set, which
// may stop it early.
#pragma once

#include <chrono>

struct sqlite3;

namespace rowdesk {

class LockWait;

namespace sqlite {

class BusyWait {
 public:
  explicit BusyWait(int timeoutMs) : timeoutMs_(timeoutMs) {}
  BusyWait(const BusyWait&) = delete;
  BusyWait& operator=(const BusyWait&) = delete;

  // Makes this the busy handler of db; it must live as long as db is open.
  void Install(sqlite3* db);
  void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
  void SetLockWait(LockWait* lockWait) { lockWait_ = lockWait; }

  // A write in progress: waits while it lives are reported to the LockWait,
  // and when it ends a reported wait is over.
  class WriteScope {
   public:
    explicit WriteScope(BusyWait& owner) : owner_(owner) { owner_.inWrite_ = true; }
    ~WriteScope() { owner_.endWrite(); }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

   private:
    BusyWait& owner_;
  };

 private:
  // SQLite's busy handler: returns nonzero to try again after a short sleep.
  static int Handle(void* self, int count);
  int handle(int count);
  void endWrite();

  int timeoutMs_;
  LockWait* lockWait_ = nullptr;
  bool inWrite_ = false;
  bool reported_ = false;  // the LockWait was told of the current wait
  std::chrono::steady_clock::time_point start_;
};

}  // namespace sqlite
}  // namespace rowdesk
