/*
 * Drives the main window form and its screen saver component on a headless platform, where time,
 * cursor, locks and messages are under the test's control. The fixture follows the program's
 * start: a mode decision is loaded into the saver, the form is created, and a window is made,
 * attached and shown unless the mode has asked to end. RunFor then turns a small loop in fake
 * time, so posted messages, timers and the cadencer act in a fixed order. The tests judge the
 * result from what the platform recorded, such as locks, flag writes, the cursor count and errors.
 * One test uses the real message loop instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "app/form1.h"
#include "app/message_loop.h"
#include "app/screen_saver.h"
#include "platform/headless/headless_platform.h"
#include "platform/registry.h"
#include "scripted_random.h"
#include "temp_config.h"

namespace gd {
namespace {

struct ModeCase {
  std::vector<std::string> args;
  SaverMode mode;
  NativeWindow handle;
};

// A second argument is read as the handle in any mode, in decimal or 0x form: "/P 0x2a" gives 42,
// and "abc" gives 0. An id joined to the letter counts for /p and /a, so "/a:0x10" gives 16, but
// "/c:1234" leaves the handle 0. An unknown letter means run, and so does /a with no window.
TEST(DecideMode, FollowsTheScreenSaverCommandLine) {
  const ModeCase cases[] = {
      {{}, SaverMode::kConfigure, 0},
      {{"/c"}, SaverMode::kConfigure, 0},
      {{"/C:5678"}, SaverMode::kConfigure, 0},
      {{"-c"}, SaverMode::kConfigure, 0},
      {{"/c", "77"}, SaverMode::kConfigure, 77},
      {{"/s"}, SaverMode::kRun, 0},
      {{"s"}, SaverMode::kRun, 0},
      {{"/p"}, SaverMode::kPreview, 0},  // refused by ParseCommand
      {{"/p:1234"}, SaverMode::kPreview, 1234},
      {{"/a:0x10"}, SaverMode::kChangePassword, 16},
      {{"/c:1234"}, SaverMode::kConfigure, 0},
      {{"/a"}, SaverMode::kRun, 0},
      {{"/x", "1234"}, SaverMode::kRun, 1234},
      {{"/s", "1234"}, SaverMode::kRun, 1234},
      {{"/p", "1234"}, SaverMode::kPreview, 1234},
      {{"/P", "0x2a"}, SaverMode::kPreview, 42},
      {{"/p", "abc"}, SaverMode::kPreview, 0},
      {{"/a", "1234"}, SaverMode::kChangePassword, 1234},
  };
  for (const ModeCase& c : cases) {
    const ModeDecision d = DecideMode(c.args);
    // The rows share the same two checks, so the joined arguments are what tells which row failed.
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(d.mode, c.mode) << joined;
    EXPECT_EQ(d.handle, c.handle) << joined;
  }
}

// The main window with its saver component on the headless platform, started as main()
// starts it.
class ShellTest : public ::testing::Test {
 protected:
  // Integer draws are pinned to 0, which makes the choice of molecule the same in each run. The
  // saver is attached before any start, because the form works with it from FormCreate on.
  ShellTest() : form(platform, random), saver(platform, form, form.timers) {
    random.RepeatInt(0);
    form.AttachScreenSaver(&saver);
  }

  // Returns false when the mode ended the process before showing a window.
  bool Start(std::vector<std::string> args) { return Start(DecideMode(args)); }
  // Loaded carries out the mode, including the modal dialog of /c. FormCreate runs even when the
  // saver has asked to end, so the test of EndRequested must stay after both calls.
  bool Start(const ModeDecision& decision) {
    saver.Loaded(decision);
    form.FormCreate();
    if (saver.EndRequested()) return false;
    window = platform.CreateWindow(saver.MainWindowOptions(), form);
    // The platform gives no window when a preview's host does not exist, which counts as a failed
    // start.
    if (!window) return false;
    // The form gets its window before FormShow, and the saver is told last, once the window is
    // really shown.
    form.AttachWindow(window.get());
    form.FormShow();
    window->Show();
    saver.WindowShown(*window);
    return true;
  }

  // Runs the message loop for `seconds` of fake time, or until the window closes.
  void RunFor(double seconds) {
    // The loop ends only because Sleep moves platform.now forward. In one turn messages come
    // first, then due timers, then the cadencer, so a posted key is handled before the timers of
    // that turn. Timers already due fire once before the first sleep.
    const double end = platform.now + seconds;
    form.timers.FireDue();
    while (platform.now < end && !window->IsClosed()) {
      platform.Sleep(1);
      if (!platform.ProcessMessages()) break;
      form.timers.FireDue();
      form.GLCadencer1.Advance();
    }
  }

  // The order of these members matters: the form is built from platform and random, and the saver
  // from platform, form and the form's timers. Destruction runs the other way, so the window goes
  // while the form that receives its events still exists.
  HeadlessPlatform platform;
  test::ScriptedRandom random;
  TForm1 form;
  TScreenSaver saver;
  std::unique_ptr<Window> window;
};

TEST_F(ShellTest, RunModeCoversTheScreenHidesTheCursorAndHoldsTheLock) {
  ASSERT_TRUE(Start({"/s"}));
  auto* w = platform.last_window;
  EXPECT_EQ(w->options.kind, WindowKind::kFullScreen);
  EXPECT_EQ(platform.locks, std::vector<std::string>{"GLScene::ScreenSaver"});
  // The count starts at 0, so -1 means one hide that has not been undone.
  EXPECT_EQ(platform.cursor_count, -1);
  EXPECT_TRUE(form.GLCadencer1.Enabled());
  EXPECT_EQ(platform.saver_active, false);
}

// The lock is taken by someone else before the start, so this start must end with nothing to undo:
// no window, no hidden cursor and no write to the system's saver flag.
TEST_F(ShellTest, SecondInstanceEndsWithoutAWindow) {
  platform.locks_held_elsewhere.push_back(kInstanceLockName);
  EXPECT_FALSE(Start({"/s"}));
  EXPECT_EQ(platform.last_window, nullptr);
  EXPECT_EQ(platform.cursor_count, 0);
  EXPECT_TRUE(platform.saver_flag_writes.empty());
}

TEST_F(ShellTest, CharacterKeyClosesAndPutsTheFlagBack) {
  ASSERT_TRUE(Start({"/s"}));
  platform.Post([](WindowEvents& e) { e.OnKeyPress('a'); });
  RunFor(0.1);
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(platform.cursor_count, 0);
  // The first write turns the system's saver off when the window shows, the second restores the
  // value found at the start, here true.
  EXPECT_EQ(platform.saver_flag_writes, (std::vector<bool>{false, true}));
  EXPECT_FALSE(form.GLCadencer1.Enabled());
  EXPECT_FALSE(form.Timer3.Enabled());
}

// Closing hangs on character input (OnKeyPress). Keys that arrive only as OnKeyDown, and mouse
// buttons, must leave the window open, and two seconds also let the cursor polls run with the
// cursor unmoved.
TEST_F(ShellTest, NonCharacterKeysAndClicksDoNotClose) {
  ASSERT_TRUE(Start({"/s"}));
  for (std::uint16_t key : {kVkF1, kVkLeft, kVkDelete, kVkEnd, kVkPrior, kVkNext, kVkShift})
    platform.Post([key](WindowEvents& e) { e.OnKeyDown(key, ShiftState::None()); });
  platform.Post([](WindowEvents& e) { e.OnMouseDown(0, 5, 5, ShiftState::None()); });
  RunFor(2.0);
  EXPECT_FALSE(window->IsClosed());
}

// The cursor is compared at intervals, not on a move event. It is still in place through the first
// 0.7 s, then shifts by a single pixel, and a poll within the next 0.6 s must notice it.
TEST_F(ShellTest, MouseMoveClosesAtTheNextPoll) {
  ASSERT_TRUE(Start({"/s"}));
  RunFor(0.7);
  EXPECT_FALSE(window->IsClosed());
  platform.cursor = {1, 0};
  RunFor(0.6);
  EXPECT_TRUE(window->IsClosed());
}

// Each key press asks for the password once, hence two checks in the end. After the refusal the
// cursor must be hidden again, with the count back at -1 and not left at 0.
TEST_F(ShellTest, RefusedPasswordKeepsTheSaverAndAsksAgain) {
  platform.password_required = true;
  platform.password_answer = false;
  ASSERT_TRUE(Start({"/s"}));
  platform.Post([](WindowEvents& e) { e.OnKeyPress('x'); });
  RunFor(0.1);
  EXPECT_FALSE(window->IsClosed());
  EXPECT_EQ(platform.cursor_count, -1);
  platform.password_answer = true;
  platform.Post([](WindowEvents& e) { e.OnKeyPress('x'); });
  RunFor(0.1);
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(platform.password_checks, 2);
}

// An empty answer stands for a system without the password function. It must count as consent, or
// the saver could not be closed at all.
TEST_F(ShellTest, MissingPasswordFunctionLetsTheSaverClose) {
  platform.password_required = true;
  platform.password_answer = std::nullopt;
  ASSERT_TRUE(Start({"/s"}));
  EXPECT_TRUE(saver.CloseCheck());
}

TEST_F(ShellTest, ConfigureModeRunsTheDialogModallyAndEndsWithoutTheSaverWindow) {
  // Alt+F4 closes the dialog without storing anything.
  platform.Post([](WindowEvents& e) { e.OnKeyDown(kVkF4, ShiftState::OnlyAlt()); });
  // The key had to be posted before this call, since the dialog runs its own loop inside Start and
  // returns only when closed.
  EXPECT_FALSE(Start({"/c"}));
  EXPECT_TRUE(platform.errors.empty());
  EXPECT_EQ(platform.last_window, nullptr);  // the dialog's window is gone again
  EXPECT_TRUE(form.Timer1.Enabled());        // FormCreate ran after it
}

TEST_F(ShellTest, PasswordModeCallsTheSystemDialogForTheGivenWindow) {
  EXPECT_FALSE(Start({"/a", "1234"}));
  EXPECT_EQ(platform.password_changes, std::vector<NativeWindow>{1234});
  EXPECT_TRUE(platform.locks.empty());
}

TEST_F(ShellTest, PreviewIsAChildWatchingNothing) {
  // The host window must be known to the platform before the start, or making the child window
  // fails.
  platform.host_windows.push_back(1234);
  ASSERT_TRUE(Start({"/p", "1234"}));
  EXPECT_EQ(platform.last_window->options.kind, WindowKind::kChild);
  EXPECT_EQ(platform.last_window->options.parent, 1234u);
  EXPECT_TRUE(platform.locks.empty());
  EXPECT_EQ(platform.cursor_count, 0);
  // A preview hides the cursor only over its own window, so the global count above stays 0.
  EXPECT_TRUE(platform.last_window->cursor_hidden);
  platform.Post([](WindowEvents& e) { e.OnKeyPress('a'); });
  platform.cursor = {40, 40};
  RunFor(1.0);
  EXPECT_FALSE(window->IsClosed());
}

TEST_F(ShellTest, PreviewOfAMissingWindowFails) {
  EXPECT_FALSE(Start({"/p", "999"}));
  EXPECT_NE(platform.LastError().find("999"), std::string::npos);
}

TEST_F(ShellTest, FlagAlreadyOffStaysOff) {
  platform.saver_active = false;
  ASSERT_TRUE(Start({"/s"}));
  window->Close();
  RunFor(0.1);
  EXPECT_EQ(platform.saver_active, false);
  // The flag is written off at the start even though it was off already, and the close writes back
  // the remembered value, false, instead of a fixed true.
  EXPECT_EQ(platform.saver_flag_writes, (std::vector<bool>{false, false}));
}

// The old flag value is read when the form shows. With no show there is nothing remembered, so
// closing must not write.
TEST_F(ShellTest, CloseWithoutShowLeavesTheFlagAlone) {
  form.FormCreate();
  form.FormClose();
  EXPECT_TRUE(platform.saver_flag_writes.empty());
}

TEST_F(ShellTest, FailedFlagRestoreBeeps) {
  ASSERT_TRUE(Start({"/s"}));
  // Set only after the start, so that switching the flag off works and just the restore fails.
  platform.saver_flag_writable = false;
  window->Close();
  RunFor(0.1);
  EXPECT_EQ(platform.beeps, 1);
}

// What each start holds while it shows. Linux's flag stand-ins (the X server's saver
// timeout, a Wayland idle inhibitor) are what the desktop's lock and power-off follow: a
// run there leaves the flag alone and ends when the session locks, whether started by
// hand, by the idle watcher or by a desktop's idle tool (all "/s"). The hack forms and the
// preview are as on Windows: their host owns locking.
struct HoldCase {
  const char* start;
  bool linux_flag;  // the platform's flag holds off locking
  ModeDecision decision;
  bool instance_lock, flag_switched, ends_on_lock, watches_input;
};

class HoldTest : public ShellTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldTest, EachStartHoldsWhatItShould) {
  const HoldCase& c = GetParam();
  platform.saver_flag_holds_off_locking = c.linux_flag;
  platform.host_windows.push_back(1234);
  ASSERT_TRUE(Start(c.decision)) << c.start;
  EXPECT_EQ(!platform.locks.empty(), c.instance_lock) << c.start;
  EXPECT_EQ(!platform.saver_flag_writes.empty(), c.flag_switched) << c.start;
  EXPECT_EQ(platform.ends_on_session_lock, c.ends_on_lock) << c.start;
  // Input counts as watched only when the window both asks for it and covers the screen.
  EXPECT_EQ(platform.last_window->options.watch_input &&
                platform.last_window->options.kind == WindowKind::kFullScreen,
            c.watches_input)
      << c.start;
  window->Close();
  RunFor(0.1);
  // Two writes are the switch off and the restore. A start that left the flag alone must not touch
  // it on closing either.
  EXPECT_EQ(platform.saver_flag_writes.size(), c.flag_switched ? 2u : 0u) << c.start;
}

// The fields are mode, window handle and whether the host is the full screen. A hosted run draws
// into window 1234, or with handle 0 and true it takes the root.
constexpr ModeDecision kRun{SaverMode::kRun, 0, false};
constexpr ModeDecision kPreview{SaverMode::kPreview, 1234, false};
constexpr ModeDecision kWindowId{SaverMode::kHosted, 1234, false};
constexpr ModeDecision kRoot{SaverMode::kHosted, 0, true};

INSTANTIATE_TEST_SUITE_P(Starts, HoldTest,
                         ::testing::Values(
                             // start                  linux  mode       lock   flag   ends   input
                             HoldCase{"/s on Windows", false, kRun, true, true, true, true},
                             HoldCase{"/s on Linux", true, kRun, true, false, true, true},
                             HoldCase{"/p on Windows", false, kPreview, false, true, false, false},
                             HoldCase{"/p on Linux", true, kPreview, false, true, false, false},
                             HoldCase{"-window-id", true, kWindowId, false, true, false, false},
                             HoldCase{"-root", true, kRoot, false, true, false, false}));

// Under a lock screen or on a screen powered down the window is not drawn, and the loop
// waits for messages instead of turning; it draws again once it is shown.
TEST_F(ShellTest, AWindowNotShownIsNotDrawnAndTheLoopWaits) {
  platform.saver_flag_holds_off_locking = true;
  ASSERT_TRUE(Start({"/s"}));
  auto* w = platform.last_window;
  // A drawn frame takes 4 ms of fake time, so the one second left after showing has room for about
  // 250 frames, and more than 100 proves that the loop turns again.
  platform.frame_cost = 0.004;
  w->frame_wanted = false;
  // The -1 values would survive if the first timer never fired, so the checks for 0 below cannot
  // pass by accident.
  int rounds = 0, hidden_frames = -1, hidden_rounds = -1;
  form.GLCadencer1.OnManagerProgress = [&](double, double) { ++rounds; };
  TTimer shown(form.timers, 1000, true, [&] {
    // The timer repeats, and a later tick must not overwrite the counts taken while the window was
    // hidden.
    if (w->frame_wanted) return;
    hidden_frames = w->frames;
    hidden_rounds = rounds;
    w->frame_wanted = true;
  });
  TTimer stop(form.timers, 2000, true, [&] { platform.Quit(); });
  RunMessageLoop(form);
  EXPECT_EQ(hidden_frames, 0);
  EXPECT_EQ(hidden_rounds, 0);
  EXPECT_GT(w->frames, 100);
}

// A width of 1024 gives 102.4, while 0 would give 0 and is raised to 1.
TEST_F(ShellTest, FocalLengthIsATenthOfTheWidthAndNeverBelowOne) {
  form.FormResize(1024);
  EXPECT_FLOAT_EQ(form.BaseFocalLength, 102.4f);
  form.FormResize(0);
  EXPECT_FLOAT_EQ(form.BaseFocalLength, 1.0f);
}

#ifndef _WIN32
TEST(ShellSettings, ASettingOfTheWrongTypeIsShownAndTheSaverGoesOn) {
  const test::ScopedConfigHome config("gd-shell-settings-");
  {
    // The inner block closes the key before the form opens its settings. The value is stored as a
    // string where the form expects another type.
    auto key = OpenCurrentUserKey(kSettingsKey, true);
    ASSERT_TRUE(key);
    const std::uint8_t text[] = {'o', 'n', 0};
    ASSERT_TRUE(key->Write("isShowFPS", kRegString, text));
  }
  HeadlessPlatform platform;
  test::ScriptedRandom random;
  random.RepeatInt(0);
  TForm1 form(platform, random);
  form.FormCreate();
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_EQ(platform.errors[0], "Invalid data type for 'isShowFPS'");
  EXPECT_TRUE(form.Timer1.Enabled());
  // No molecule flagged: once the user's folder is known to hold none, any built-in one.
  form.UserMols.WaitIdle();
  // The handler is called directly instead of waiting for the timer. With integer draws pinned to
  // 0, the built-in molecule chosen is index 0.
  form.Timer1Timer();
  EXPECT_EQ(form.LastMoleculeIndex, 0);  // a molecule was still chosen and loaded
  EXPECT_TRUE(form.ModelReady);
  EXPECT_EQ(form.HUDTextHelp->Tag, 20);
}
#endif

TEST_F(ShellTest, AnErrorInAHandlerIsShownAndTheLoopGoesOn) {
  ASSERT_TRUE(Start({"/s"}));
  form.MolLines = {"broken", "", "", " 1 0", "1 x 0 C"};
  form.ModelReady = false;
  form.Timer1.SetEnabled(true);
  RunFor(0.3);
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_NE(platform.errors[0].find("line 5"), std::string::npos);
  EXPECT_FALSE(form.ModelReady);
  // The timer is off although its handler failed, so the same error is not shown again at each
  // interval; the single entry in errors confirms it.
  EXPECT_FALSE(form.Timer1.Enabled());
  EXPECT_FALSE(window->IsClosed());
}

}  // namespace
}  // namespace gd
