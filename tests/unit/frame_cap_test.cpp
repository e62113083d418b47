#include "app/frame_cap.h"

#include <gtest/gtest.h>

#include "app/message_loop.h"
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
