#include "data/sqlite/sqlite_busy_wait.h"

#include <sqlite3.h>

#include <algorithm>
#include <thread>

#include "data/lock_wait.h"

namespace rowdesk::sqlite {

namespace {
// How long one sleep between tries lasts: short, so that a LockWait is asked
// often enough to keep a window answering.
constexpr std::chrono::milliseconds kStep{10};
}  // namespace

void BusyWait::Install(sqlite3* db) { sqlite3_busy_handler(db, &BusyWait::Handle, this); }

int BusyWait::Handle(void* self, int count) { return static_cast<BusyWait*>(self)->handle(count); }

int BusyWait::handle(int count) {
  using std::chrono::milliseconds;
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) start_ = now;  // a new wait
  const milliseconds waited = std::chrono::duration_cast<milliseconds>(now - start_);
  if (waited.count() >= timeoutMs_) return 0;
  if (inWrite_ && lockWait_ != nullptr) {
    reported_ = true;
    if (!lockWait_->Waiting(waited)) return 0;
  }
  std::this_thread::sleep_for(std::min(kStep, milliseconds(timeoutMs_) - waited));
  return 1;
}

void BusyWait::endWrite() {
  inWrite_ = false;
  if (reported_ && lockWait_ != nullptr) lockWait_->WaitOver();
  reported_ = false;
}

}  // namespace rowdesk::sqlite
