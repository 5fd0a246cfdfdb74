/*
 * Runs BuildArrangedRows over the input on a jthread that the constructor starts. That thread
 * keeps either the rows or the exception it caught, sets ended_, and then calls the ended callback
 * unless a stop was asked for. TakeRows then gives the rows to the owner, or rethrows the error.
 */
#include "grid/arrange_job.h"

#include <cassert>
#include <utility>

namespace rowdesk {

ArrangeJob::ArrangeJob(ArrangeInput input, std::function<void()> ended)
    : input_(std::move(input)),
      endedCall_(std::move(ended)),
      started_(std::chrono::steady_clock::now()),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

ArrangeJob::~ArrangeJob() { Stop(); }

void ArrangeJob::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void ArrangeJob::Run(const std::stop_token& stop) {
  try {
    rows_ = BuildArrangedRows(input_, stop);
  } catch (...) {
    error_ = std::current_exception();
  }
  // This release store makes rows_ and error_ visible to an owner that has seen ended_ set through
  // the acquire load in Ended().
  ended_.store(true, std::memory_order_release);
  if (!stop.stop_requested() && endedCall_) endedCall_();
}

ArrangedRows ArrangeJob::TakeRows() {
  assert(Ended() && !taken_);
  taken_ = true;
  if (error_ != nullptr) std::rethrow_exception(error_);
  return std::move(rows_);
}

}  // namespace rowdesk
