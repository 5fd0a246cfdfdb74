// LoadPump: brings the rest of the tables' rows in on the message loop, so
// that the window goes on answering while a large table loads. A table
// whose provider reads on a thread of its own (DataSet::LoadsInBackground)
// is only published: every `publishEvery` the rows read by then join the
// table, a few milliseconds' worth at a time, and the loop never waits for
// the database. Any other table is read
// on the loop a short step at a time: a step reads for `step` at most and
// then lets the loop paint, take input and run other timers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/load_scheduler.h"
#include "grid/timer_source.h"

namespace rowdesk {

class LoadPump final : public LoadScheduler {
 public:
  explicit LoadPump(TimerSource& timers = MessageLoopTimers(),
                    std::chrono::milliseconds step = std::chrono::milliseconds(12),
                    std::chrono::milliseconds publishEvery = std::chrono::milliseconds(8));
  ~LoadPump();
  LoadPump(const LoadPump&) = delete;
  LoadPump& operator=(const LoadPump&) = delete;

  void Schedule(DataSet& dataSet) override;
  void Unschedule(DataSet& dataSet) noexcept override;
  std::chrono::milliseconds FirstRowsTime() const override { return firstRowsTime_; }
  void SetFirstRowsTime(std::chrono::milliseconds time) { firstRowsTime_ = time; }

  // Each step takes in at most this many rows of a table (all that are
  // there by default): for watching rows arrive over many steps.
  void SetMostRowsPerStep(std::size_t rows) { mostRowsPerStep_ = rows; }

  bool Busy() const { return !dataSets_.empty(); }
  // One step for every data set with rows left, as the timer takes it. An
  // error of reading propagates once the data set is forgotten.
  void Step();

 private:
  std::vector<DataSet*> dataSets_;
  // Starts the timer for the data sets scheduled: at once again while one
  // reads on the loop or has rows waiting to join, else at the next
  // publishing.
  void startTimer();

  std::chrono::milliseconds step_;
  std::chrono::milliseconds publishEvery_;
  std::size_t mostRowsPerStep_ = SIZE_MAX;
  std::chrono::milliseconds firstRowsTime_{20};
  std::unique_ptr<Timer> timer_;
};

}  // namespace rowdesk
