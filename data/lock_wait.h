// LockWait: what the program does while a write to the database waits for
// another program to release the database's lock. Providers whose engine
// locks the file (SQLite) tell it, every few milliseconds, how long the
// write has waited; it may stop the wait, and the write then fails as when
// the wait runs out ("database is locked"), having written nothing.
#pragma once

#include <chrono>

namespace rowdesk {

class LockWait {
 public:
  // Called again and again while a write waits, on the thread that writes;
  // returns whether to go on waiting. Must not throw, and must not use the
  // database: the write is still in progress.
  virtual bool Waiting(std::chrono::milliseconds waited) noexcept = 0;
  // The wait that Waiting was told of is over: the lock was taken, the wait
  // ran out or was stopped.
  virtual void WaitOver() noexcept = 0;

 protected:
  ~LockWait() = default;
};

}  // namespace rowdesk
