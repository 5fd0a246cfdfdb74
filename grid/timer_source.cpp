#include "grid/timer_source.h"

#include <QTimer>

namespace rowdesk {

namespace {

class LoopTimer final : public Timer {
 public:
  explicit LoopTimer(std::function<void()> fired) {
    // The repeat and hint pauses are stated to the millisecond; a coarse
    // timer may be off by 5 % of its interval.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [fired = std::move(fired)] { fired(); });
  }
  void Start(int intervalMs) override { timer_.start(intervalMs); }
  void Stop() override { timer_.stop(); }
  bool Active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

class LoopTimers final : public TimerSource {
 public:
  std::unique_ptr<Timer> MakeTimer(std::function<void()> fired) override {
    return std::make_unique<LoopTimer>(std::move(fired));
  }
};

}  // namespace

TimerSource& MessageLoopTimers() {
  // Stateless: it only makes timers, so one shared instance is enough.
  static LoopTimers timers;
  return timers;
}

}  // namespace rowdesk
