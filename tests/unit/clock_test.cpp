/*
 * Tests the cadencer, which turns clock time into capped animation steps, and the timer queue,
 * which fires callbacks when their interval has passed. Both read time through a function, so the
 * tests move a plain number and then call Advance or FireDue; nothing happens between those calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/timer.h"
#include "scene/cadencer.h"

namespace gd {
namespace {

// The returned function holds a pointer to this object, so the clock must outlive the cadencer or
// queue that uses it.
struct Clock {
  double now = 0;
  std::function<double()> fn() {
    return [this] { return now; };
  }
};

TEST(Cadencer, CapsTheStepAndContinuesAfterAPause) {
  Clock clock;
  clock.now = 3.0;  // the clock starts at about 0 when the window is made
  TGLCadencer cadencer(clock.fn());
  std::vector<std::pair<double, double>> steps;
  cadencer.OnProgress = [&](double dt, double t) { steps.emplace_back(dt, t); };

  cadencer.Advance();  // disabled: nothing
  EXPECT_TRUE(steps.empty());
  cadencer.SetEnabled(true);
  clock.now += 0.02;
  cadencer.Advance();
  clock.now += 0.2;  // a slow frame
  cadencer.Advance();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_NEAR(steps[0].first, 0.02, 1e-12);
  EXPECT_NEAR(steps[0].second, 0.02, 1e-12);
  // The step of 0.2 s is cut to 0.05, and the cadencer's own time grows by the cut step: 0.02 +
  // 0.05 = 0.07.
  EXPECT_NEAR(steps[1].first, 0.05, 1e-12);
  EXPECT_NEAR(steps[1].second, 0.07, 1e-12);

  cadencer.SetEnabled(false);
  clock.now += 10;  // paused for 10 s
  cadencer.SetEnabled(true);
  clock.now += 0.01;
  cadencer.Advance();
  // The 10 s pause leaves no trace; only the 0.01 after it is added to 0.07.
  EXPECT_NEAR(steps.back().second, 0.08, 1e-9);
  EXPECT_NEAR(cadencer.CurrentTime(), 0.08, 1e-9);
}

TEST(Cadencer, ProgressesSceneManagerAndOwnerInOrder) {
  Clock clock;
  TGLCadencer cadencer(clock.fn());
  std::vector<char> order;
  cadencer.OnSceneProgress = [&](double, double) { order.push_back('s'); };
  cadencer.OnManagerProgress = [&](double, double) { order.push_back('m'); };
  cadencer.OnProgress = [&](double, double) { order.push_back('p'); };
  cadencer.SetEnabled(true);
  cadencer.Advance();  // dt = 0: the scene does not progress
  clock.now = 0.01;
  cadencer.Advance();
  // The first call, with no time passed, gives "mp"; the second gives "smp".
  EXPECT_EQ(std::string(order.begin(), order.end()), "mpsmp");
}

TEST(Timers, FireEveryIntervalAndRestartWhenEnabled) {
  Clock clock;
  TimerQueue queue(clock.fn());
  int ticks = 0, shots = 0;
  TTimer every(queue, 1000, true, [&] { ++ticks; });
  TTimer once(queue, 100, false, nullptr);
  // Set after construction because the callback refers to the timer itself, which it turns off to
  // fire just once.
  once.OnTimer = [&] {
    once.SetEnabled(false);
    ++shots;
  };

  clock.now = 0.9;
  queue.FireDue();
  EXPECT_EQ(ticks, 0);
  every.SetEnabled(false);
  every.SetEnabled(true);  // a fresh interval from 0.9
  clock.now = 1.5;
  queue.FireDue();
  EXPECT_EQ(ticks, 0);
  clock.now = 5.0;  // late: fires once, does not catch up
  queue.FireDue();
  queue.FireDue();
  EXPECT_EQ(ticks, 1);

  once.SetEnabled(true);
  EXPECT_NEAR(*queue.TimeToNext(), 0.1, 1e-9);
  clock.now = 5.2;
  queue.FireDue();
  clock.now = 6.0;
  queue.FireDue();
  EXPECT_EQ(shots, 1);
  EXPECT_FALSE(once.Enabled());
}

}  // namespace
}  // namespace gd
