// The program's own timers keep the pauses they are given: the navigator's
// repeat (400 ms, then every 100 ms) never fires early.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

#include "grid/timer_source.h"

namespace rowdesk {
namespace {

TEST(MessageLoopTimers, FireNoEarlierThanAsked) {
  QElapsedTimer clock;
  std::vector<qint64> fired;
  std::unique_ptr<Timer> timer;
  timer = MessageLoopTimers().MakeTimer([&] {
    fired.push_back(clock.elapsed());
    if (fired.size() == 1) timer->Start(100);
    if (fired.size() == 6) timer->Stop();
  });
  clock.start();
  timer->Start(400);
  while (timer->Active() && clock.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  ASSERT_EQ(fired.size(), 6U);
  // No firing comes before its time: the first at 400 ms, the repeats every
  // 100 ms after the first was handled, where they were started (a repeat
  // that came late does not push the later ones back, so they are measured
  // from that start, never from a late repeat). A timer of 5 % accuracy
  // fires up to 20 ms early at 400 ms.
  EXPECT_GE(fired[0], 399);
  for (std::size_t i = 1; i < fired.size(); ++i) {
    EXPECT_GE(fired[i] - fired[0], static_cast<qint64>(i) * 100 - 1) << i;
  }
}

}  // namespace
}  // namespace rowdesk
