#include "app/frame_cap.h"

#include <gtest/gtest.h>

#include "app/message_loop.h"
#include "platform/headless/headless_platform.h"
#include "saver_fixture.h"

namespace gd {
namespace {

TEST(FrameCap, FramesAreDueOnePeriodApartAndALateOneRestartsTheCount) {
  FrameCap none;
  EXPECT_FALSE(none.Limited());
  none.FrameDrawn(1);
  EXPECT_EQ(none.Remaining(1), 0);

  FrameCap cap(20);  // every 0.05 s
  EXPECT_EQ(cap.Remaining(0), 0);
  cap.FrameDrawn(1.0);
  EXPECT_NEAR(cap.Remaining(1.01), 0.04, 1e-9);
  EXPECT_EQ(cap.Remaining(1.05), 0);
  cap.FrameDrawn(1.052);  // a little late: the next stays on the grid
  EXPECT_NEAR(cap.Remaining(1.052), 0.048, 1e-9);
  cap.FrameDrawn(1.5);  // far behind: counted again from now, no burst of frames
  EXPECT_NEAR(cap.Remaining(1.5), 0.05, 1e-9);
}

// Only a cap equal to the display's refresh is left to the swap interval, where the driver
// takes one: 30 on a 60 Hz display is kept by waiting.
TEST(FrameCap, TheSwapIntervalKeepsOnlyACapEqualToTheRefresh) {
  struct : WindowEvents {
    void OnResize(int, int, int) override {}
  } events;
  const struct {
    double cap, refresh;
    bool swap_control;
    bool waits;  // the loop waits between frames
    int swap_interval;
  } cases[] = {
      {60, 60, true, false, 1}, {60, 59.94, true, false, 1}, {30, 60, true, true, 0},
      {120, 60, true, true, 0}, {60, 75, true, true, 0},     {60, 60, false, true, 0},
      {60, 0, true, true, 0},   {0, 60, true, false, 0},
  };
  for (const auto& c : cases) {
    HeadlessPlatform platform;
    platform.refresh_rate = c.refresh;
    platform.swap_control = c.swap_control;
    const std::unique_ptr<Window> window = platform.CreateWindow({}, events);
    const FrameCap cap = ChooseFrameCap(c.cap, window.get());
    EXPECT_EQ(cap.Limited(), c.waits)
        << c.cap << " fps at " << c.refresh << " Hz " << c.swap_control;
    EXPECT_EQ(platform.last_window->swap_interval, c.swap_interval)
        << c.cap << " fps at " << c.refresh << " Hz " << c.swap_control;
  }
}

// The loop on the headless clock, each 1 ms sleep costing 4 ms more as drawing would: the
// number of frames in 2 s, and the time spent waiting for messages (not spinning).
struct LoopCase {
  std::uint32_t max_frame_rate;
  int min_frames, max_frames;
};

TEST(MessageLoop, FrameCapWaitsForMessagesBetweenFrames) {
  const LoopCase cases[] = {{0, 350, 420}, {30, 58, 61}, {60, 118, 121}, {1000, 350, 420}};
  for (const LoopCase& c : cases) {
    test::Saver saver;
    saver.Start();
    saver.form.SaverSettings.MaxFrameRate = c.max_frame_rate;
    saver.platform.frame_cost = 0.004;
    int frames = 0;
    saver.form.GLCadencer1.OnManagerProgress = [&](double, double) { ++frames; };
    TTimer stop(saver.form.timers, 2000, true, [&] { saver.platform.Quit(); });
    RunMessageLoop(saver.form);
    EXPECT_GE(frames, c.min_frames) << c.max_frame_rate;
    EXPECT_LE(frames, c.max_frames) << c.max_frame_rate;
  }
}

}  // namespace
}  // namespace gd
