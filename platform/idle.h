// Starting the saver on idle: the system side of the idle watcher (app/idle_watcher.h).
//
// [SECTION] Idle source    how long the user has given no input
// [SECTION] Idle session   what holds the saver off, sleeping, the saver's process
// [SECTION] Opening        the watcher lock and the choice of source
//
// Every wait here also ends when a termination signal comes (SIGTERM, SIGINT, SIGHUP,
// SIGQUIT set the process's stop flag, platform/stop_flag.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gd {

enum class WaitResult {
  kDone,     // what was waited for happened
  kTimeout,  // the time given passed first
  kStop,     // a termination signal came
  kLost,     // the source failed (its server went away); the reason is in Error()
};

//-----------------------------------------------------------------------------------------
// [SECTION] Idle source
//-----------------------------------------------------------------------------------------
// Idle time counts from the later of the user's last input and the last CountFromNow(),
// so a saver that ended without any input (it failed, or was killed) is not started again
// before a whole idle time has passed.
class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // As the log names it: "MIT-SCREEN-SAVER", "org.gnome.Mutter.IdleMonitor", ...
  virtual std::string Name() const = 0;
  virtual void CountFromNow() = 0;
  // Blocks until the idle time reaches `seconds`: kDone, kStop or kLost.
  virtual WaitResult WaitForIdle(double seconds) = 0;
  // Whether the idle time has reached `seconds` now; nothing when the source failed.
  virtual std::optional<bool> IsIdle(double seconds) = 0;
  // Whether the system's own blanking shows now (X11: the X screen saver is on, and a
  // locker that follows it may be up): the saver never starts under it.
  virtual bool Blanked() { return false; }
  virtual std::string Error() const = 0;
};

//-----------------------------------------------------------------------------------------
// [SECTION] Idle session
//-----------------------------------------------------------------------------------------
struct SaverRun {
  bool started = false;
  int code = 0;          // its exit code; 128 + the signal that ended it
  bool stopped = false;  // a termination signal came meanwhile: the saver was ended for it
  std::string error;     // why it could not be started
};

class IdleSession {
 public:
  virtual ~IdleSession() = default;
  // What holds the screen saver off now (a player, a presentation), in words for the log;
  // nothing when nothing does.
  virtual std::optional<std::string> Inhibitor() = 0;
  // Whether the session is locked: the saver never starts over the desktop's locker.
  virtual bool Locked() = 0;
  // kTimeout after `seconds`, or kStop.
  virtual WaitResult Sleep(double seconds) = 0;
  // Starts the saver's run mode and waits for it to end. A termination signal ends it
  // first (it then puts the screen-saver flag back itself) and sets `stopped`.
  virtual SaverRun RunSaver() = 0;
};

//-----------------------------------------------------------------------------------------
// [SECTION] Opening
//-----------------------------------------------------------------------------------------
struct IdleWatch {
  enum Status { kReady, kAlreadyWatching, kNoSource, kUnsupported };
  Status status = kNoSource;
  std::string error;  // for the user, when not ready
  std::unique_ptr<IdleSource> source;
  std::unique_ptr<IdleSession> session;
};

// Installs the termination signals' handling, takes this session's watcher lock for the
// process's life (beside the saver's instance lock, named after the display) and chooses
// where the idle time comes from. The saver it runs is this program with "/s" and
// `saver_args`.
IdleWatch OpenIdleWatch(const std::vector<std::string>& saver_args);

}  // namespace gd
