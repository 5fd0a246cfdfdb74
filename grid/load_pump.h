// LoadPump: reads the rest of the tables' rows on the message loop, a short
// step at a time, so that the window goes on answering while a large table
// loads: between two steps the loop paints, takes input and runs other
// timers. A step reads for `step` at most and then lets the loop run.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "data/load_scheduler.h"
#include "grid/timer_source.h"

namespace rowdesk {

class LoadPump final : public LoadScheduler {
 public:
  explicit LoadPump(TimerSource& timers = MessageLoopTimers(),
                    std::chrono::milliseconds step = std::chrono::milliseconds(12));
  ~LoadPump();
  LoadPump(const LoadPump&) = delete;
  LoadPump& operator=(const LoadPump&) = delete;

  void Schedule(DataSet& dataSet) override;
  void Unschedule(DataSet& dataSet) noexcept override;
  std::chrono::milliseconds FirstRowsTime() const override { return firstRowsTime_; }
  void SetFirstRowsTime(std::chrono::milliseconds time) { firstRowsTime_ = time; }

  bool Busy() const { return !dataSets_.empty(); }
  // One step for every data set with rows left, as the timer takes it. An
  // error of reading propagates once the data set is forgotten.
  void Step();

 private:
  std::vector<DataSet*> dataSets_;
  std::chrono::milliseconds step_;
  std::chrono::milliseconds firstRowsTime_{20};
  std::unique_ptr<Timer> timer_;
};

}  // namespace rowdesk
