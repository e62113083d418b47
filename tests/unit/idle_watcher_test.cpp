// The idle watcher's loop over a scripted idle source and session: when it starts the
// saver, what holds it off, what it logs, how it ends. (The watcher runs on Linux only.)
#ifndef _WIN32
#include "app/idle_watcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "settings/settings_store.h"
#include "temp_config.h"
#include "temp_dir.h"

namespace gd {
namespace {

// GLIMMERDRIFT_LOG into a file of the test's own; Lines() reads it back.
class ScopedLog {
 public:
  // path_ is built from folder_, which works because folder_ is declared first and so initialised
  // first.
  ScopedLog() : folder_("gd-idle-log-"), path_(folder_.path() / "log") {
    ::setenv("GLIMMERDRIFT_LOG", path_.c_str(), 1);
  }
  // This body runs before the members are destroyed, so the variable no longer names the log when
  // its folder goes.
  ~ScopedLog() { ::unsetenv("GLIMMERDRIFT_LOG"); }
  // A copy's destructor would unset the variable while the original still needs it.
  ScopedLog(const ScopedLog&) = delete;
  ScopedLog& operator=(const ScopedLog&) = delete;

  // A log that was never created reads as no lines. The file is reopened on each call, so the
  // result is what has been logged so far.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  test::ScopedTempDir folder_;
  std::filesystem::path path_;
};

// Takes the next scripted answer, or the fallback once the script has run out. The script is
// consumed, and the value is copied out before pop_front destroys it.
template <typename T>
T Next(std::deque<T>& script, T otherwise) {
  if (script.empty()) return otherwise;
  T value = script.front();
  script.pop_front();
  return value;
}

// What the system answers, in order; an empty script answers as an idle desktop with
// nothing holding the saver off would, and WaitForIdle then stops the watcher.
struct Script {
  std::deque<WaitResult> waits;          // WaitForIdle
  std::deque<std::string> holds;         // per look: "locked", "blanked", "inhibited <what>", ""
  std::deque<std::optional<bool>> idle;  // IsIdle after a hold's sleep
  std::deque<WaitResult> sleeps;
  std::deque<SaverRun> runs;
};

// The source's half of a Script that it borrows and shares with the session; the Script must
// outlive both. It counts the restarts of the idle time for the test to compare.
class ScriptedSource final : public IdleSource {
 public:
  explicit ScriptedSource(Script& script) : script_(script) {}
  std::string Name() const override { return "scripted"; }
  void CountFromNow() override { ++counts; }
  WaitResult WaitForIdle(double seconds) override {
    waited_seconds.push_back(seconds);
    // Running out of waits stops the watcher, so a script that is too short ends the loop instead
    // of hanging the test.
    return Next(script_.waits, WaitResult::kStop);
  }
  // Two kinds of empty differ here: an empty script answers that the user is still away, while a
  // scripted nullopt is handed on as the source's failure.
  std::optional<bool> IsIdle(double) override { return Next(script_.idle, std::optional(true)); }
  // Reads the session's current hold through the pointer, so it follows each new look without
  // being told. Before SeeHold it answers false.
  bool Blanked() override { return hold_ != nullptr && *hold_ == "blanked"; }
  void SeeHold(const std::string* hold) { hold_ = hold; }
  std::string Error() const override { return "gone"; }

  int counts = 0;
  std::vector<double> waited_seconds;

 private:
  Script& script_;
  const std::string* hold_ = nullptr;  // the session's look
};

// The session's half of the Script. Locked takes one entry from holds, and Inhibitor here and
// Blanked in the source then interpret that same entry. Locked must therefore be asked first in
// each look, or the others would answer from the previous one.
class ScriptedSession final : public IdleSession {
 public:
  explicit ScriptedSession(Script& script) : script_(script) {}
  bool Locked() override {
    hold_ = Next(script_.holds, std::string());
    return hold_ == "locked";
  }
  std::optional<std::string> Inhibitor() override {
    // rfind from position 0 tests the prefix only. The prefix is 10 characters long, so "inhibited
    // mpv (Playing video)" gives "mpv (Playing video)".
    if (hold_.rfind("inhibited ", 0) != 0) return std::nullopt;
    return hold_.substr(10);
  }
  WaitResult Sleep(double) override { return Next(script_.sleeps, WaitResult::kTimeout); }
  // Gives the address of the member, not a copy, so it stays current but is valid only as long as
  // the session.
  const std::string* hold() const { return &hold_; }
  SaverRun RunSaver() override {
    SaverRun run;
    run.started = true;
    // Without a scripted run the saver counts as started and ended at once, which the expected
    // logs show as code 0.
    return Next(script_.runs, run);
  }

 private:
  Script& script_;
  std::string hold_;
};

// A run that did start. stopped says that the watcher was told to stop meanwhile, which ends the
// loop after this run whatever waits are left.
SaverRun Ended(int code, bool stopped = false) {
  SaverRun run;
  run.started = true;
  run.code = code;
  run.stopped = stopped;
  return run;
}

// Leaves started at its default and gives the reason, which the watcher logs in place of an end
// code.
SaverRun NotStarted(const std::string& why) {
  SaverRun run;
  run.error = why;
  return run;
}

constexpr WaitResult kDone = WaitResult::kDone;
constexpr WaitResult kStop = WaitResult::kStop;
constexpr WaitResult kLost = WaitResult::kLost;

struct LoopCase {
  const char* what;
  Script script;
  int exit_code;
  std::vector<std::string> log;  // after "idle: watching via scripted, 10 min"
  int counts;                    // idle counted afresh: at the start and after each run
};

TEST(WatchIdle, StartsTheSaverOnlyWhenNothingHoldsItOff) {
  // Script fields come in the order waits, holds, idle, sleeps, runs. In the locked case the first
  // wait ends and the look finds a lock, which is logged. The sleep times out, the user is still
  // away, and the second look finds the same lock, which is not logged again. Then the user is
  // back, so the loop returns to waiting and meets kStop. No run took place, so the count stays at
  // the 1 from the start.
  const LoopCase cases[] = {
      {"starts after idle, again after the next idle",
       {{kDone, kDone, kStop}, {}, {}, {}, {Ended(0), Ended(130)}},
       0,
       {"idle: starting saver", "idle: saver ended (code 0)", "idle: starting saver",
        "idle: saver ended (code 130)"},
       3},
      {"locked: told once, never starts, the user's return ends the wait",
       {{kDone, kStop}, {"locked", "locked"}, {true, false}, {}, {}},
       0,
       {"idle: session locked, waiting"},
       1},
      {"the X screen saver on: told, then it starts once that is off and the user away",
       {{kDone, kStop}, {"blanked", ""}, {true}, {}, {}},
       0,
       {"idle: the screen is blanked, waiting", "idle: starting saver",
        "idle: saver ended (code 0)"},
       2},
      {"an inhibitor that goes while the user is away lets it start",
       {{kDone, kStop}, {"inhibited mpv (Playing video)", ""}, {true}, {}, {}},
       0,
       {"idle: inhibited by mpv (Playing video)", "idle: starting saver",
        "idle: saver ended (code 0)"},
       2},
      {"each change of hold is told",
       {{kDone, kStop}, {"inhibited a", "inhibited b", "locked", ""}, {}, {}, {}},
       0,
       {"idle: inhibited by a", "idle: inhibited by b", "idle: session locked, waiting",
        "idle: starting saver", "idle: saver ended (code 0)"},
       2},
      {"a stop while held ends the watcher without a start",
       {{kDone, kDone}, {"locked"}, {}, {kStop}, {}},
       0,
       {"idle: session locked, waiting"},
       1},
      {"a saver that cannot start is told and the idle time counts afresh",
       {{kDone, kStop}, {}, {}, {}, {NotStarted("/proc/self/exe: No such file")}},
       0,
       {"idle: starting saver", "idle: cannot start the saver: /proc/self/exe: No such file"},
       2},
      {"a stop during the run ends the watcher after the saver",
       {{kDone, kDone}, {}, {}, {}, {Ended(0, true)}},
       0,
       {"idle: starting saver", "idle: saver ended (code 0)"},
       1},
      {"the source failing ends the watcher with an error",
       {{kLost}, {}, {}, {}, {}},
       kExitNoIdleSource,
       {"idle: scripted failed: gone"},
       1},
      {"the source failing during a hold too",
       {{kDone}, {"locked"}, {std::nullopt}, {}, {}},
       kExitNoIdleSource,
       {"idle: session locked, waiting", "idle: scripted failed: gone"},
       1},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScopedLog log;
    // The table is const and playing a script empties it, so each case works on a copy that source
    // and session share.
    Script script = c.script;
    ScriptedSource source(script);
    ScriptedSession session(script);
    // Must come before the loop starts: unconnected, the source would never report a blanked
    // screen.
    source.SeeHold(session.hold());
    IdleWatchSettings settings;
    // Only the wording for the first log line; the scripted source answers from its script however
    // long it is asked to wait.
    settings.amount = "10 min";
    EXPECT_EQ(WatchIdle(source, session, settings), c.exit_code);
    std::vector<std::string> expected = {"idle: watching via scripted, 10 min"};
    expected.insert(expected.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(log.Lines(), expected);
    EXPECT_EQ(source.counts, c.counts);
  }
}

// RunIdleWatcher with a stand-in for the system: what it was asked to open, and the idle
// time the loop then waits for.
struct Opened {
  int calls = 0;
  std::vector<std::string> saver_args;
  IdleWatch::Status status = IdleWatch::kReady;
  Script script;
  std::vector<double> waited_seconds;
};
// Global because OpenRecorded is a plain function and has no other way to reach the test's data.
// Each case has to reset it before its run.
Opened g_opened;

// Notes the wait it is asked for and stops the watcher at once, so one run leaves one entry in
// waited_seconds.
class RecordingSource final : public IdleSource {
 public:
  std::string Name() const override { return "recording"; }
  void CountFromNow() override {}
  WaitResult WaitForIdle(double seconds) override {
    g_opened.waited_seconds.push_back(seconds);
    return WaitResult::kStop;
  }
  std::optional<bool> IsIdle(double) override { return true; }
  std::string Error() const override { return {}; }
};

IdleWatch OpenRecorded(const std::vector<std::string>& saver_args) {
  ++g_opened.calls;
  g_opened.saver_args = saver_args;
  IdleWatch watch;
  watch.status = g_opened.status;
  watch.error = "why not";
  // Source and session are supplied for kReady alone; with another status the watcher has to end
  // without touching them. The session's script is empty, so nothing holds the saver off.
  if (watch.status == IdleWatch::kReady) {
    watch.source = std::make_unique<RecordingSource>();
    watch.session = std::make_unique<ScriptedSession>(g_opened.script);
  }
  return watch;
}

void StoreIdleMinutes(std::uint32_t minutes) {
  auto key = OpenCurrentUserKey(kSettingsKey, true);
  ASSERT_TRUE(key);
  // A DWORD is stored low byte first: 7 becomes 7, 0, 0, 0. Two bytes are filled in, which covers
  // values up to 65535.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(minutes),
                                 static_cast<std::uint8_t>(minutes >> 8), 0, 0};
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but continues.
  ASSERT_TRUE(key->Write("IdleMinutes", kRegDword, bytes));
}

TEST(RunIdleWatcher, TakesTheIdleTimeFromTheCommandLineTheSettingOrTheTestKnob) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> minutes;  // --watch-idle N
    std::optional<std::uint32_t> stored;   // IdleMinutes
    const char* test_seconds;              // GLIMMERDRIFT_IDLE_SECONDS
    bool bad_dialog_value;                 // isShowFPS stored as text
    int opens;
    std::vector<double> waited;
    std::string watching;  // the first log line
  };
  // Minutes become seconds, so 7 gives 420, while the knob is in seconds already. The knob also
  // overrides a stored 0, which otherwise means that nothing is opened at all.
  const Case cases[] = {
      {"the default", std::nullopt, std::nullopt, nullptr, false, 1, {600}, "10 min"},
      {"the setting", std::nullopt, 7, nullptr, false, 1, {420}, "7 min"},
      {"the setting beside a bad dialog value", std::nullopt, 7, nullptr, true, 1, {420}, "7 min"},
      {"the command line over the setting", 5, 7, nullptr, false, 1, {300}, "5 min"},
      {"IdleMinutes 0: never starts, nothing opened", std::nullopt, 0, nullptr, false, 0, {}, ""},
      {"the test knob over both", 5, 0, "3", false, 1, {3}, "3 s"},
      {"a bad test knob is no knob", 5, std::nullopt, "3x", false, 1, {300}, "5 min"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new settings home for each case keeps one case's stored values from reaching the next.
    const test::ScopedConfigHome home;
    const ScopedLog log;
    if (c.stored) StoreIdleMinutes(*c.stored);
    if (c.bad_dialog_value) {
      const std::uint8_t text[] = {'1', 0};
      ASSERT_TRUE(OpenCurrentUserKey(kSettingsKey, true)->Write("isShowFPS", kRegString, text));
    }
    if (c.test_seconds) ::setenv("GLIMMERDRIFT_IDLE_SECONDS", c.test_seconds, 1);
    g_opened = {};
    IdleWatchRequest request;
    request.minutes = c.minutes;
    request.saver_args = {"-fps", "-molecules", "lsd"};
    // With IdleMinutes 0 the exit code is the same as after an ordinary stop; only the number of
    // opens tells the two apart.
    EXPECT_EQ(RunIdleWatcher(request, OpenRecorded), kExitWatchStopped);
    ::unsetenv("GLIMMERDRIFT_IDLE_SECONDS");
    EXPECT_EQ(g_opened.calls, c.opens);
    EXPECT_EQ(g_opened.waited_seconds, c.waited);
    if (c.opens > 0) {
      EXPECT_EQ(g_opened.saver_args, request.saver_args);
      ASSERT_FALSE(log.Lines().empty());
      // The last line is compared, so anything logged before watching begins does not upset the
      // check.
      EXPECT_EQ(log.Lines().back(), "idle: watching via recording, " + c.watching);
    }
  }
}

TEST(RunIdleWatcher, ASecondWatcherOrNoSourceEndsWithItsOwnCode) {
  const test::ScopedConfigHome home;
  const ScopedLog log;
  const std::pair<IdleWatch::Status, int> cases[] = {
      {IdleWatch::kAlreadyWatching, kExitAlreadyWatching},
      {IdleWatch::kNoSource, kExitNoIdleSource},
      {IdleWatch::kUnsupported, kExitNoIdleSource},
  };
  for (const auto& [status, code] : cases) {
    // Reset first, then set: the assignment puts status back to kReady and would undo the case's
    // value.
    g_opened = {};
    g_opened.status = status;
    EXPECT_EQ(RunIdleWatcher({}, OpenRecorded), code);
    // The watcher must give up before its first wait, not after it.
    EXPECT_TRUE(g_opened.waited_seconds.empty());
  }
}

}  // namespace
}  // namespace gd
#endif
