#include "app/idle_watcher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/log.h"
#include "settings/settings_store.h"

namespace gd {
namespace {

constexpr double kLongestRecheck = 10;  // seconds between two looks at a hold
constexpr double kShortestRecheck = 1;

// What keeps the saver from starting now, as the log says it; empty when nothing does.
std::string Hold(IdleSource& source, IdleSession& session) {
  if (session.Locked()) return "idle: session locked, waiting";
  if (source.Blanked()) return "idle: the screen is blanked, waiting";
  if (const std::optional<std::string> inhibitor = session.Inhibitor())
    return "idle: inhibited by " + *inhibitor;
  return {};
}

enum class HoldEnd { kStart, kInput, kStop, kLost };

// Waits while something holds the saver off: the user coming back ends it (kInput), the
// hold going while the user is still away lets the saver start.
HoldEnd WaitOutHold(IdleSource& source, IdleSession& session, const IdleWatchSettings& settings) {
  std::string told;
  for (std::string hold = Hold(source, session); !hold.empty(); hold = Hold(source, session)) {
    if (hold != told) log::Line(hold);
    told = hold;
    if (session.Sleep(settings.recheck_seconds) == WaitResult::kStop) return HoldEnd::kStop;
    const std::optional<bool> idle = source.IsIdle(settings.seconds);
    if (!idle) return HoldEnd::kLost;
    if (!*idle) return HoldEnd::kInput;
  }
  return HoldEnd::kStart;
}

int SourceLost(IdleSource& source) {
  log::Warning("idle: " + source.Name() + " failed: " + source.Error());
  return kExitNoIdleSource;
}

// IdleMinutes, which the store reads before the dialog's values and never throws for: a
// file that cannot be read, or a bad dialog value, is warned about and changes nothing here.
std::uint32_t IdleMinutesSetting() {
  TSaverSettings settings;
  try {
    LoadSettings(settings);
  } catch (const SettingsError& error) {
    log::Warning(std::string("settings: ") + error.what());
  }
  return settings.IdleMinutes;
}

// Seconds from GLIMMERDRIFT_IDLE_SECONDS (a whole number from 1), for tests.
std::optional<double> TestSeconds() {
  const char* text = std::getenv("GLIMMERDRIFT_IDLE_SECONDS");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (*end != '\0' || seconds < 1) return std::nullopt;
  return static_cast<double>(seconds);
}

}  // namespace

int WatchIdle(IdleSource& source, IdleSession& session, const IdleWatchSettings& settings) {
  log::Line("idle: watching via " + source.Name() + ", " + settings.amount);
  source.CountFromNow();
  while (true) {
    switch (source.WaitForIdle(settings.seconds)) {
      case WaitResult::kStop: return kExitWatchStopped;
      case WaitResult::kLost: return SourceLost(source);
      default: break;
    }
    switch (WaitOutHold(source, session, settings)) {
      case HoldEnd::kStop: return kExitWatchStopped;
      case HoldEnd::kLost: return SourceLost(source);
      case HoldEnd::kInput: continue;
      case HoldEnd::kStart: break;
    }
    log::Line("idle: starting saver");
    const SaverRun run = session.RunSaver();
    if (run.started) {
      log::Line("idle: saver ended (code " + std::to_string(run.code) + ")");
    } else {
      log::Warning("idle: cannot start the saver: " + run.error);
    }
    if (run.stopped) return kExitWatchStopped;
    source.CountFromNow();
  }
}

int RunIdleWatcher(const IdleWatchRequest& request, OpenIdleWatchFunction open) {
  IdleWatchSettings settings;
  if (const std::optional<double> seconds = TestSeconds()) {
    settings.seconds = *seconds;
    settings.amount = std::to_string(static_cast<long>(*seconds)) + " s";
  } else {
    const std::uint32_t minutes = request.minutes ? *request.minutes : IdleMinutesSetting();
    if (minutes == 0) {
      log::Line("idle: IdleMinutes is 0: the saver never starts on idle");
      std::fputs("glimmerdrift: IdleMinutes is 0: the saver never starts on idle\n", stderr);
      return kExitWatchStopped;
    }
    settings.seconds = 60.0 * minutes;
    settings.amount = std::to_string(minutes) + " min";
  }
  settings.recheck_seconds = std::clamp(settings.seconds / 4, kShortestRecheck, kLongestRecheck);

  IdleWatch watch = open(request.saver_args);
  switch (watch.status) {
    case IdleWatch::kReady: break;
    case IdleWatch::kAlreadyWatching: log::Warning(watch.error); return kExitAlreadyWatching;
    default: log::Warning("idle: " + watch.error); return kExitNoIdleSource;
  }
  return WatchIdle(*watch.source, *watch.session, settings);
}

}  // namespace gd
