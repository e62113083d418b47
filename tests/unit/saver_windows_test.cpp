// One saver window per monitor, headless: each with its own scene and machines under the
// one clock, closed together, the system's saver flag read and put back once.
#include "app/saver_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/screen_saver.h"
#include "platform/headless/headless_platform.h"
#include "scripted_random.h"

namespace gd {
namespace {

// The two lie side by side, kTall starting at x = 1920 where kWide ends, and their dpi call for
// overlay scales 1 and 2.
constexpr Monitor kWide{0, 0, 1920, 1080, 96, true, 1};
constexpr Monitor kTall{1920, 0, 1080, 1920, 192, false, 2};  // a 4K-class monitor upright

// main()'s start on the headless platform, with two monitors.
class TwoMonitors {
 public:
  // The primary form exists before any window is opened, and the saver is built on it and its
  // timers.
  TwoMonitors() : windows(platform, random), saver(platform, Form(0), Form(0).timers) {
    random.RepeatInt(0);
    Form(0).AttachScreenSaver(&saver);
    platform.monitors = {kWide, kTall};
  }

  // Follows the program's order: the saver takes the decision, the primary form is created, then
  // Open makes the windows. False means either that the saver asked to end or that Open failed.
  bool Start(const ModeDecision& decision) {
    saver.Loaded(decision);
    Form(0).FormCreate();
    if (saver.EndRequested()) return false;
    std::string error;
    return windows.Open(saver, error);
  }
  bool Start(const std::vector<std::string>& args) { return Start(DecideMode(args)); }

  // The message loop for `seconds` of fake time, or until it ends.
  void RunFor(double seconds) {
    const double end = platform.now + seconds;
    while (platform.now < end) {
      // Sleep is what moves the fake clock here; without it the loop would not reach its end.
      platform.Sleep(10);
      if (!platform.ProcessMessages()) break;
      // Runs before the walk over Forms(), so a change it makes to that list does not happen in
      // the middle of the iteration.
      windows.FollowMonitors();
      for (TForm1* form : windows.Forms()) {
        form->timers.FireDue();
        form->GLCadencer1.Advance();
      }
    }
  }

  // Index 0 goes through Primary(), as the constructor and Start need that form before Open has
  // run.
  TForm1& Form(int i) { return i == 0 ? windows.Primary() : *windows.Forms()[i]; }
  // Needs a form that has a window: NativeWindow() is null after the primary's monitor is
  // unplugged, and AllClosed() must not be called then either.
  HeadlessWindow& Win(int i) { return *static_cast<HeadlessWindow*>(Form(i).NativeWindow()); }
  int Count() const { return static_cast<int>(windows.Forms().size()); }
  bool AllClosed() {
    for (int i = 0; i < Count(); ++i)
      if (!Win(i).IsClosed()) return false;
    return true;
  }

  // Declaration order matters: windows is built from platform and random, and saver from a form
  // that windows holds.
  HeadlessPlatform platform;
  test::ScriptedRandom random;
  SaverWindows windows;
  TScreenSaver saver;
};

TEST(SaverWindows, RunModePutsAWindowOnEveryMonitorScaledForItsDpi) {
  TwoMonitors s;
  ASSERT_TRUE(s.Start({"/s"}));
  ASSERT_EQ(s.Count(), 2);
  // Margins grow with the scale: 8, 10 and 50 become 16, 20 and 100. The counter sits 8 * scale in
  // from the bottom right corner, so kTall gives 1080 - 16 = 1064 and 1920 - 16 = 1904.
  const struct {
    Monitor monitor;
    int scale;
    Vec3 name, help, counter;
  } want[] = {{kWide, 1, {8, 8, 0}, {10, 50, 0}, {1912, 1072, 0}},
              {kTall, 2, {16, 16, 0}, {20, 100, 0}, {1064, 1904, 0}}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TForm1& form = s.Form(i);
    EXPECT_EQ(s.Win(i).options.kind, WindowKind::kFullScreen);
    EXPECT_EQ(s.Win(i).options.monitor, want[i].monitor);
    EXPECT_EQ(s.Win(i).ClientWidth(), want[i].monitor.width);
    EXPECT_EQ(s.Win(i).ClientHeight(), want[i].monitor.height);
    EXPECT_TRUE(s.Win(i).shown);
    EXPECT_EQ(form.MonitorIndex, i);
    EXPECT_EQ(form.OverlayScale, want[i].scale);
    EXPECT_EQ(form.HUDTextMolName->PixelScale, want[i].scale);
    EXPECT_EQ(form.HUDTextFPS->PixelScale, want[i].scale);
    EXPECT_EQ(form.HUDTextMolName->Position, want[i].name);
    EXPECT_EQ(form.HUDTextHelp->Position, want[i].help);
    EXPECT_EQ(form.HUDTextFPS->Position, want[i].counter);
    EXPECT_FLOAT_EQ(form.BaseFocalLength, want[i].monitor.width / 10.0f);
    EXPECT_TRUE(form.GLCadencer1.Enabled());
  }
  // Lock, cursor and saver flag belong to the run, not to a window: two windows still give one
  // lock, a cursor count of -1 and a single write.
  EXPECT_EQ(s.platform.locks.size(), 1u);
  EXPECT_EQ(s.platform.cursor_count, -1);
  EXPECT_EQ(s.platform.saver_flag_writes, std::vector<bool>{false});
  EXPECT_EQ(s.Form(1).SaverFlagCleared, 0);
}

TEST(SaverWindows, TheRunOptionsHoldOnEveryMonitor) {
  TwoMonitors s;
  const Command command =
      ParseCommand({"/s", "-fps", "-molecules", "caffeine", "-max-fps", "45"}, nullptr);
  ASSERT_TRUE(command.error.empty()) << command.error;
  // Set on the primary form alone and before Start; the second window's form has to receive them
  // from there.
  s.Form(0).CommandLineOptions = command.options;
  ASSERT_TRUE(s.Start(command.decision));
  ASSERT_EQ(s.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(s.Form(i).HUDTextFPS->Visible) << i;
    EXPECT_EQ(s.Form(i).SaverSettings.ShowRes, *command.options.molecules) << i;
    EXPECT_EQ(s.Form(i).SaverSettings.MaxFrameRate, 45u) << i;
  }
}

TEST(SaverWindows, EachWindowRunsItsOwnMachinesUnderTheOneClock) {
  TwoMonitors s;
  ASSERT_TRUE(s.Start({"/s"}));
  s.RunFor(0.5);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(s.Form(i).ModelReady) << i;
    EXPECT_GT(s.Form(i).SphereCount(), 0) << i;
  }
  EXPECT_NE(s.Form(0).BallsCube1, s.Form(1).BallsCube1);

  // Shift pauses the window it reaches; the other goes on.
  s.platform.PostTo(s.Win(0),
                    [](WindowEvents& e) { e.OnKeyDown(kVkShift, ShiftState::OnlyShift()); });
  // Lets the posted key arrive before the two clocks are read, so that the pause is already in
  // force.
  s.RunFor(0.1);
  const double paused_at = s.Form(0).GLCadencer1.CurrentTime();
  const double running_at = s.Form(1).GLCadencer1.CurrentTime();
  s.RunFor(2.0);
  EXPECT_DOUBLE_EQ(s.Form(0).GLCadencer1.CurrentTime(), paused_at);
  // The tolerance covers a few of the loop's 10 ms steps.
  EXPECT_NEAR(s.Form(1).GLCadencer1.CurrentTime() - running_at, 2.0, 0.05);
  EXPECT_FALSE(s.Form(0).Timer2.Enabled());
  EXPECT_TRUE(s.Form(1).Timer2.Enabled());
  EXPECT_FALSE(s.AllClosed());
}

TEST(SaverWindows, AKeyOrAMoveOnEitherWindowClosesBothAndPutsTheFlagBackOnce) {
  const struct {
    int window;
    bool key;  // else a mouse move
  } cases[] = {{0, true}, {1, true}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.window) + (c.key ? " key" : " move"));
    TwoMonitors s;
    // A password is asked for and accepted, so the count of checks shows that two windows ask one
    // question between them.
    s.platform.password_required = true;
    s.platform.password_answer = true;
    ASSERT_TRUE(s.Start({"/s"}));
    s.RunFor(0.5);
    if (c.key) {
      s.platform.PostTo(s.Win(c.window), [](WindowEvents& e) { e.OnKeyPress('a'); });
    } else {
      // Lands at x = 1970, inside kTall, whose window covers 1920 to 2999.
      s.platform.cursor = {kTall.x + 50, 300};
    }
    s.RunFor(1.0);
    EXPECT_TRUE(s.AllClosed());
    EXPECT_EQ(s.platform.password_checks, 1);
    // Cleared at the start and restored at the close, with no second pair of writes from the other
    // window.
    EXPECT_EQ(s.platform.saver_flag_writes, (std::vector<bool>{false, true}));
    EXPECT_EQ(s.platform.cursor_count, 0);
    for (int i = 0; i < 2; ++i) {
      EXPECT_FALSE(s.Form(i).GLCadencer1.Enabled()) << i;
      EXPECT_FALSE(s.Form(i).Timer3.Enabled()) << i;
      EXPECT_EQ(s.Form(i).SphereCount(), 0) << i;
    }
  }
}

TEST(SaverWindows, ARefusedPasswordKeepsEveryWindow) {
  TwoMonitors s;
  s.platform.password_required = true;
  s.platform.password_answer = false;
  ASSERT_TRUE(s.Start({"/s"}));
  s.platform.PostTo(s.Win(1), [](WindowEvents& e) { e.OnKeyPress('a'); });
  s.RunFor(0.2);
  EXPECT_EQ(s.platform.password_checks, 1);
  EXPECT_FALSE(s.Win(0).IsClosed());
  EXPECT_FALSE(s.Win(1).IsClosed());
  // The saver is still running, so the flag must not have been put back.
  EXPECT_EQ(s.platform.saver_flag_writes, std::vector<bool>{false});
}

// Outputs of a Wayland desktop come and go while the saver runs.
TEST(SaverWindows, FollowsMonitorsPluggedInAndOut) {
  constexpr Monitor kThird{3000, 0, 1280, 800, 144, false, 3};
  constexpr Monitor kFourth{0, 2000, 800, 600, 96, false, 4};
  TwoMonitors s;
  ASSERT_TRUE(s.Start({"/s"}));
  // The test calls this listener directly, so it has to be registered by the time Start returns.
  ASSERT_NE(s.platform.monitor_events, nullptr);
  s.RunFor(0.5);

  // Plugged in: a third window covering it, with its own model and its dpi's overlays.
  s.platform.monitor_events->OnMonitorAdded(kThird);
  s.RunFor(0.5);
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.Win(2).options.kind, WindowKind::kFullScreen);
  EXPECT_EQ(s.Win(2).options.monitor, kThird);
  EXPECT_TRUE(s.Win(2).shown);
  EXPECT_TRUE(s.Win(2).cursor_hidden);
  // 144 dpi is 1.5 times 96, the lowest value that gives scale 2.
  EXPECT_EQ(s.Form(2).OverlayScale, 2);
  EXPECT_EQ(s.Form(2).MonitorIndex, 2);
  EXPECT_TRUE(s.Form(2).ModelReady);
  EXPECT_FALSE(s.Form(2).OwnsSaverFlag);

  // Unplugged: its window and form go, the others draw on.
  s.platform.monitor_events->OnMonitorRemoved(kTall);
  s.RunFor(0.5);
  ASSERT_EQ(s.Count(), 2);
  // The forms close up: the one on kThird moves from index 2 to 1, so indices must not be kept
  // across a removal.
  EXPECT_EQ(s.Form(1).MonitorArea, kThird);
  EXPECT_FALSE(s.AllClosed());

  // The primary's monitor unplugged: the form stays, without a window, and the next
  // monitor plugged in takes it.
  s.platform.monitor_events->OnMonitorRemoved(kWide);
  s.RunFor(0.5);
  ASSERT_EQ(s.Count(), 2);
  // Asked through the form, because Win(0) would dereference the null window.
  EXPECT_EQ(s.Form(0).NativeWindow(), nullptr);
  s.platform.monitor_events->OnMonitorAdded(kFourth);
  s.RunFor(0.5);
  ASSERT_EQ(s.Count(), 2);
  ASSERT_NE(s.Form(0).NativeWindow(), nullptr);
  EXPECT_EQ(s.Win(0).options.monitor, kFourth);
  EXPECT_EQ(s.Form(0).MonitorArea, kFourth);

  // A new scale: the overlays follow it, the counter to the monitor's new corner.
  Monitor scaled = kThird;
  scaled.dpi = 96;
  scaled.width = 2560;
  scaled.height = 1600;
  s.platform.monitor_events->OnMonitorChanged(scaled);
  // The window is resized as well as the monitor: the counter belongs at 2560 - 8 and 1600 - 8,
  // now that the scale is 1.
  s.Win(1).Resize(2560, 1600);
  s.RunFor(0.1);
  EXPECT_EQ(s.Form(1).OverlayScale, 1);
  EXPECT_EQ(s.Form(1).HUDTextMolName->PixelScale, 1);
  EXPECT_EQ(s.Form(1).HUDTextFPS->Position, (Vec3{2552, 1592, 0}));

  // A key closes every window left, with one close check; the flag goes back once.
  s.platform.PostTo(s.Win(1), [](WindowEvents& e) { e.OnKeyPress('a'); });
  s.RunFor(0.5);
  EXPECT_TRUE(s.AllClosed());
  EXPECT_EQ(s.platform.saver_flag_writes, (std::vector<bool>{false, true}));
  EXPECT_EQ(s.platform.cursor_count, 0);
}

TEST(SaverWindows, RootCoversEveryMonitorWithoutWatchingInput) {
  TwoMonitors s;
  // Hosted mode with the last flag set gives full-screen windows on both monitors, but they take
  // no lock and must outlast both a cursor move and a key.
  ASSERT_TRUE(s.Start(ModeDecision{SaverMode::kHosted, 0, true}));
  ASSERT_EQ(s.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(s.Win(i).options.kind, WindowKind::kFullScreen) << i;
    EXPECT_FALSE(s.Win(i).options.watch_input) << i;
    EXPECT_EQ(s.Win(i).ClientHeight(), i == 0 ? 1080 : 1920);
  }
  EXPECT_TRUE(s.platform.locks.empty());
  s.platform.cursor = {5, 5};
  s.platform.PostTo(s.Win(1), [](WindowEvents& e) { e.OnKeyPress('a'); });
  s.RunFor(1.0);
  EXPECT_FALSE(s.AllClosed());
}

TEST(SaverWindows, PreviewStaysOneView) {
  TwoMonitors s;
  // The handle has to be known to the platform before /p names it.
  s.platform.host_windows = {77};
  ASSERT_TRUE(s.Start({"/p", "77"}));
  EXPECT_EQ(s.Count(), 1);
  EXPECT_EQ(s.Win(0).options.kind, WindowKind::kChild);
  // A preview belongs to no monitor, hence -1 and scale 1 although two monitors are present.
  EXPECT_EQ(s.Form(0).MonitorIndex, -1);
  EXPECT_EQ(s.Form(0).OverlayScale, 1);
}

TEST(OverlayScale, FollowsTheMonitorsDpi) {
  // The table is dpi / 96 rounded to the nearest whole number, halves upward, and held between 1
  // and 3: 143 gives 1, 144 gives 2, 240 is 2.5 and gives 3, and 600 stops at 3.
  const struct {
    int dpi, scale;
  } cases[] = {{72, 1},  {96, 1},  {120, 1}, {143, 1}, {144, 2},
               {192, 2}, {239, 2}, {240, 3}, {288, 3}, {600, 3}};
  for (const auto& c : cases) EXPECT_EQ(OverlayScaleForDpi(c.dpi), c.scale) << c.dpi;
}

}  // namespace
}  // namespace gd
