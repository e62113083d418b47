// The saver's contract with the system: which mode the command line asks for, and the
// work of each mode (the settings dialog, the password change, the preview inside a host
// window, the full-screen run that closes on a key press or a mouse movement).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/timer.h"

namespace gd {

class TForm1;

enum class SaverMode {
  kConfigure,
  kChangePassword,
  kPreview,  // a child of a host window, watching no input
  kRun,      // full screen, closing on input
  kHosted,   // drawing into a window or screen that another program owns (Linux daemons)
};

struct ModeDecision {
  SaverMode mode = SaverMode::kRun;
  NativeWindow handle = 0;        // the host or parent window, 0 when none was given
  bool full_screen_host = false;  // kHosted on the whole screen (-root)
};

// The Windows screen-saver command line: "/c", "/c:1234", "-C" and no argument configure;
// "/p <id>" and "/p:<id>" preview, also "/p" alone (which ParseCommand refuses: a host
// always names its window); another lone argument ("/s", "/a", "s") runs; "/a <id>" and
// "/a:<id>" change the password; anything else runs. The id is read by ParseWindowId (0
// when it is not a window id).
ModeDecision DecideMode(const std::vector<std::string>& args);

// The text of the window id in `args`: after "/p:" or "/a:", else the second argument;
// nothing when there is none.
std::optional<std::string> HandleArgument(const std::vector<std::string>& args);

// Reads a window id as Windows passes a handle (decimal) or as X11 prints one ("0x...").
std::optional<NativeWindow> ParseWindowId(const std::string& text);

// The mutex that keeps a second full-screen saver from starting.
inline constexpr const char* kInstanceLockName = "GLScene::ScreenSaver";
inline constexpr int kCursorPollMs = 500;

class TScreenSaver {
 public:
  TScreenSaver(Platform& platform, TForm1& form, TimerQueue& timers);

  // Acts on the mode before the main window's FormCreate: may run the settings dialog,
  // change the password, claim the single-instance lock and set up the input watching.
  void Loaded(const ModeDecision& decision);

  bool EndRequested() const { return end_requested_; }
  // How the main window is to be made in this mode.
  WindowOptions MainWindowOptions() const;
  // Run mode and -root put a window on every monitor; a preview stays one view.
  bool CoversEveryMonitor() const;
  // Called once for each saver window when it exists and is shown: hides the cursor in
  // run mode. The close check closes every window shown.
  void WindowShown(Window& window);
  // A window shown is going away without the saver closing (its monitor went).
  void WindowGone(Window& window);

  // A character key went down (run mode only).
  void KeyPressed();
  // Asks the system's password where one is set; closes every window when the answer is
  // yes. Returns the answer.
  bool CloseCheck();

 private:
  void PollCursor(bool from_timer);

  Platform& platform_;
  TForm1& form_;
  TimerQueue& timers_;
  ModeDecision decision_;
  bool end_requested_ = false;
  bool watching_input_ = false;
  std::vector<Window*> windows_;
  std::unique_ptr<TTimer> poll_timer_;
  ScreenPoint last_cursor_;
};

}  // namespace gd
