// LockWaitBox: the program's answer while a write waits for another program
// to release the database. The window keeps repainting from the first
// moment; after a short while a modal box says what the write waits for and
// offers to stop waiting. Stopped, the write fails with the engine's
// "database is locked", which reaches the error box, and the record keeps
// the values entered.
#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <chrono>
#include <utility>

#include "data/lock_wait.h"

namespace rowdesk {

class LockWaitBox final : public LockWait {
 public:
  static constexpr const char* kWaitingText =
      "Waiting for another program to release the database...";
  static constexpr const char* kStopText = "Stop waiting";
  // How long a write waits before the box shows: most locks are released
  // sooner, and a box that flashes up only distracts.
  static constexpr std::chrono::milliseconds kShowAfter{300};

  // `title`: the caption of the box (the program's).
  explicit LockWaitBox(QString title) : title_(std::move(title)) {}
  ~LockWaitBox();
  LockWaitBox(const LockWaitBox&) = delete;
  LockWaitBox& operator=(const LockWaitBox&) = delete;

  bool Waiting(std::chrono::milliseconds waited) noexcept override;
  void WaitOver() noexcept override;

  // Whether a write is waiting now (the window's events run meanwhile).
  bool Active() const { return active_; }
  // Ends the current wait as the Stop button does.
  void Stop() { stopped_ = true; }

 private:
  void show();

  QString title_;
  QPointer<QProgressDialog> box_;
  bool stopped_ = false;
  bool active_ = false;
};

}  // namespace rowdesk
