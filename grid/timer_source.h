// Timers for the plain logic of the grid's widgets: the logic asks a
// TimerSource for its timers, so that the widgets run it on the program's
// message-loop timers and tests run it on a clock they move by hand.
#pragma once

#include <functional>
#include <memory>

namespace rowdesk {

// A repeating timer: once started it fires every `intervalMs` until it is
// stopped or started again (which restarts the wait with the new interval).
// It fires only from the message loop (or the test's clock), never inside
// Start or Stop, and never after it was destroyed.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void Start(int intervalMs) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // A new stopped timer that calls `fired` each time it fires.
  virtual std::unique_ptr<Timer> MakeTimer(std::function<void()> fired) = 0;
};

// The timers of the program's message loop (QTimer).
TimerSource& MessageLoopTimers();

}  // namespace rowdesk
