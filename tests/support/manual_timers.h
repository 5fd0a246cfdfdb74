// ManualTimers: timers on a clock that the test moves by hand, so that
// timing (a repeat after 400 ms, a hint hidden after 2,500 ms) is tested
// without sleeping and without depending on the machine's speed.
//
//   rowdesk::testing::ManualTimers timers;
//   navigator->SetTimerSource(timers);
//   timers.Advance(400);   // fires every timer that falls due, in time order
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "grid/timer_source.h"

namespace rowdesk::testing {

class ManualTimers final : public TimerSource {
 public:
  std::unique_ptr<Timer> MakeTimer(std::function<void()> fired) override {
    auto entry = std::make_shared<Entry>();
    entry->fired = std::move(fired);
    entries_.push_back(entry);
    return std::make_unique<ManualTimer>(*this, entry);
  }

  // Moves the clock on by `ms`, firing each timer as often as it falls due,
  // earliest first (a timer that a firing starts or stops is followed).
  void Advance(std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    while (true) {
      std::shared_ptr<Entry> next;
      for (const std::weak_ptr<Entry>& weak : entries_) {
        std::shared_ptr<Entry> entry = weak.lock();
        if (entry && entry->active && entry->due <= end && (!next || entry->due < next->due)) {
          next = entry;
        }
      }
      if (!next) break;
      now_ = next->due;
      next->due = now_ + std::max(next->interval, std::int64_t{1});
      next->fired();
    }
    now_ = end;
    std::erase_if(entries_, [](const std::weak_ptr<Entry>& weak) { return weak.expired(); });
  }
  std::int64_t Now() const { return now_; }
  // How many timers are running now.
  int Running() const {
    int count = 0;
    for (const std::weak_ptr<Entry>& weak : entries_) {
      if (auto entry = weak.lock(); entry && entry->active) ++count;
    }
    return count;
  }

 private:
  struct Entry {
    bool active = false;
    std::int64_t interval = 0;
    std::int64_t due = 0;
    std::function<void()> fired;
  };

  class ManualTimer final : public Timer {
   public:
    ManualTimer(ManualTimers& clock, std::shared_ptr<Entry> entry)
        : clock_(clock), entry_(std::move(entry)) {}
    void Start(int intervalMs) override {
      entry_->active = true;
      entry_->interval = intervalMs;
      entry_->due = clock_.now_ + intervalMs;
    }
    void Stop() override { entry_->active = false; }
    bool Active() const override { return entry_->active; }

   private:
    ManualTimers& clock_;
    std::shared_ptr<Entry> entry_;
  };

  std::int64_t now_ = 0;
  std::vector<std::weak_ptr<Entry>> entries_;
};

}  // namespace rowdesk::testing
