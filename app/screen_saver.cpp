/*
 * Turns the command line into a mode and an optional window id, then carries that mode out. Loaded
 * keeps the decision, and the questions about windows are answered from it, so Loaded has to come
 * before them. In run mode a character key or a moved cursor leads to CloseCheck, which closes the
 * windows that WindowShown collected. Those are plain pointers, so a window that goes away early
 * has to be taken out through WindowGone.
 */
#include "app/screen_saver.h"

#include <cctype>
#include <charconv>

#include "app/form1.h"
#include "platform/log.h"

namespace gd {
namespace {

const char* ModeName(SaverMode mode) {
  switch (mode) {
    case SaverMode::kConfigure: return "configure";
    case SaverMode::kChangePassword: return "password";
    case SaverMode::kPreview: return "preview";
    case SaverMode::kRun: return "run";
    case SaverMode::kHosted: return "hosted";
  }
  return "?";
}

}  // namespace

std::optional<NativeWindow> ParseWindowId(const std::string& text) {
  // A bare "0x" is too short to count as hex: it is read as decimal, stops at the 'x' and is
  // refused below.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
  // The whole text must be one number: "12ab" stops at 'a' and is refused, as are an empty text
  // and a minus sign.
  if (first == last || ec != std::errc() || end != last) return std::nullopt;
  // X ids and the handles Windows passes are 32 bits: more is a typo, not a window.
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<NativeWindow>(value);
}

namespace {

// The second character, in upper case: "/p" and "-P" give 'P'.
char ModeLetter(const std::string& arg) {
  // The cast to unsigned char is needed because toupper is undefined for a negative char.
  return arg.size() >= 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])))
                         : '\0';
}

// "/p:1234": the id joined to the mode, as some hosts pass it (as "/c:1234" configures).
bool IdJoined(const std::string& arg) {
  const char c = ModeLetter(arg);
  return (c == 'P' || c == 'A') && arg.size() >= 3 && arg[2] == ':';
}

}  // namespace

std::optional<std::string> HandleArgument(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  // IdJoined has made sure of three characters. "/p:" alone gives an empty text, which ends as
  // handle 0.
  if (IdJoined(args[0])) return args[0].substr(3);
  if (args.size() >= 2) return args[1];
  return std::nullopt;
}

ModeDecision DecideMode(const std::vector<std::string>& args) {
  ModeDecision d;
  if (args.empty()) {
    d.mode = SaverMode::kConfigure;
    return d;
  }
  const char c = ModeLetter(args[0]);
  if (const auto id = HandleArgument(args)) d.handle = ParseWindowId(*id).value_or(0);
  if (c == 'C') {
    d.mode = SaverMode::kConfigure;
  } else if (c == 'P') {
    d.mode = SaverMode::kPreview;
  } else if (args.size() == 1 && !IdJoined(args[0])) {
    // Tested before 'A', so a lone "/a" runs, while "/a:77" and "/a 77" go on to the password
    // change.
    d.mode = SaverMode::kRun;
  } else if (c == 'A') {
    d.mode = SaverMode::kChangePassword;
  } else {
    d.mode = SaverMode::kRun;
  }
  return d;
}

TScreenSaver::TScreenSaver(Platform& platform, TForm1& form, TimerQueue& timers)
    : platform_(platform), form_(form), timers_(timers) {}

void TScreenSaver::Loaded(const ModeDecision& decision) {
  decision_ = decision;
  log::Line(std::string("mode: ") + ModeName(decision.mode) +
            (decision.handle != 0 ? " " + std::to_string(decision.handle) : ""));
  switch (decision.mode) {
    case SaverMode::kConfigure:
      form_.Guard([this] { form_.ScreenSaver1PropertiesRequested(); });
      end_requested_ = true;
      break;
    case SaverMode::kChangePassword:
      platform_.ChangePassword(decision.handle);
      end_requested_ = true;
      break;
    case SaverMode::kPreview:
    case SaverMode::kHosted: break;
    case SaverMode::kRun:
      // Claimed before anything else is changed, so a second instance ends without touching the
      // saver flag, the cursor or the timer.
      if (!platform_.AcquireInstanceLock(kInstanceLockName)) {
        log::Line("mode: another instance runs; ending");
        end_requested_ = true;
        break;
      }
      if (platform_.SaverFlagHoldsOffLocking()) {
        form_.OwnsSaverFlag = false;
        log::Line("saver-flag: left alone, the desktop locks and blanks on its own timers");
      }
      platform_.EndOnSessionLock();
      // Set only here, so KeyPressed does nothing in the other modes. WindowShown reads it too, to
      // hide the cursor.
      watching_input_ = true;
      poll_timer_ =
          std::make_unique<TTimer>(timers_, kCursorPollMs, true, [this] { PollCursor(true); });
      // Records the starting position without comparing, so the first tick does not take the
      // initial last_cursor_ for a movement.
      PollCursor(false);
      platform_.ShowCursor(false);
      break;
  }
}

WindowOptions TScreenSaver::MainWindowOptions() const {
  WindowOptions options;
  switch (decision_.mode) {
    case SaverMode::kRun: options.kind = WindowKind::kFullScreen; break;
    case SaverMode::kPreview:
      options.kind = WindowKind::kChild;
      options.parent = decision_.handle;
      break;
    case SaverMode::kHosted:
      options.kind = decision_.full_screen_host ? WindowKind::kFullScreen : WindowKind::kChild;
      options.parent = decision_.handle;
      options.watch_input = false;
      break;
    default: break;
  }
  return options;
}

bool TScreenSaver::CoversEveryMonitor() const {
  return decision_.mode == SaverMode::kRun ||
         (decision_.mode == SaverMode::kHosted && decision_.full_screen_host);
}

void TScreenSaver::WindowShown(Window& window) {
  windows_.push_back(&window);
  if (decision_.mode == SaverMode::kPreview || decision_.mode == SaverMode::kHosted ||
      watching_input_)
    window.SetCursorHidden(true);
}

void TScreenSaver::WindowGone(Window& window) {
  std::erase(windows_, &window);
}

void TScreenSaver::KeyPressed() {
  if (watching_input_) CloseCheck();
}

bool TScreenSaver::CloseCheck() {
  log::Line("close-check: asked");
  bool answer = true;
  if (platform_.PasswordRequired()) {
    // The first window still listed lends its handle, 0 when there is none.
    const std::optional<bool> verified =
        platform_.VerifyPassword(windows_.empty() ? 0 : windows_.front()->Handle());
    if (verified) answer = *verified;
  }
  log::Line(std::string("close-check: answer ") + (answer ? "1" : "0"));
  if (answer) {
    platform_.ShowCursor(true);
    // Close must not lead back into WindowGone during this loop: erasing from windows_ would
    // invalidate the iteration.
    for (Window* window : windows_) window->Close();
  }
  return answer;
}

void TScreenSaver::PollCursor(bool from_timer) {
  const ScreenPoint pos = platform_.CursorPos();
  // A yes stops the polling, so the check is not repeated while the windows close; after a no the
  // timer goes on.
  if (from_timer && !(pos == last_cursor_) && CloseCheck()) poll_timer_->SetEnabled(false);
  last_cursor_ = pos;
}

}  // namespace gd
