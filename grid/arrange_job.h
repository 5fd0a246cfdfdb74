// ArrangeJob: arranges a view's records on a thread of its own
// (BuildArrangedRows over an ArrangeInput), so that the message loop goes on
// painting and taking input while a large table is sorted, grouped or
// filtered. The job reads only its input: the table's value columns and the
// known ranks, shared and never changed while it runs, which its owner
// guarantees by stopping the job (Stop) before the table changes a value.
// The owner takes the rows on its own thread once the job tells it that it
// has ended.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

#include "grid/row_arrangement.h"

namespace rowdesk {

class ArrangeJob {
 public:
  // Starts the work at once. `ended` is called on the job's thread when the
  // work has ended (made its rows, failed or stopped); it must do no more
  // than tell the owner's thread, and it is never called after Stop or the
  // destructor has returned.
  ArrangeJob(ArrangeInput input, std::function<void()> ended);
  // Stops the work and waits for its thread.
  ~ArrangeJob();
  ArrangeJob(const ArrangeJob&) = delete;
  ArrangeJob& operator=(const ArrangeJob&) = delete;

  // Asks the work to stop (it stops within a few thousand records' work) and
  // waits until its thread has ended; from then on nothing reads the input.
  void Stop();
  // Whether the work has ended; its rows may be taken then.
  bool Ended() const { return ended_.load(std::memory_order_acquire); }
  // The rows made. Only once Ended(), and only once; rethrows an error of
  // the work (ArrangingStopped when it was stopped).
  ArrangedRows TakeRows();
  // When the job started.
  std::chrono::steady_clock::time_point Started() const { return started_; }

 private:
  void Run(const std::stop_token& stop);

  ArrangeInput input_;
  std::function<void()> endedCall_;
  // Written by the job's thread before ended_ is set; read by the owner
  // only after it has seen ended_ set (or joined the thread).
  ArrangedRows rows_;
  std::exception_ptr error_;
  std::atomic<bool> ended_{false};
  std::chrono::steady_clock::time_point started_;
  bool taken_ = false;   // TakeRows was called
  std::jthread thread_;  // last: the thread starts once the rest is made
};

}  // namespace rowdesk
