/*
 * Exercises X11Platform and its windows, first without needing a display, then against a live X
 * server. The first part covers failure answers, termination signals, the per-display instance
 * lock and text wrapping. In the second part the fixture's own connection plays another client: it
 * makes and destroys host windows and sends events, while PumpUntil runs the platform's message
 * loop until a Recorder has noted the outcome. Requests on that connection are synced before the
 * platform is asked about them, because the server keeps no order between connections. The
 * screen-saver timeout and keymap belong to the whole server, so tests that change them put them
 * back at their end.
 */
#ifndef _WIN32
#include "platform/x11/x11_platform.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/instance_lock.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_message_box.h"

// After gtest: X.h defines None, a name gtest uses.
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace gd::x11 {
namespace {

using posix::AcquireInstanceLockFile;
using posix::InstanceLockDirectory;
using posix::InstanceLockPath;
using posix::LockResult;
using posix::DisplayLockKey;
using posix::LoopbackDisplayNumber;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // A null `value` removes the variable for the scope instead of setting it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string, because the setenv or unsetenv that follows may invalidate the pointer
    // getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // An empty optional means the variable did not exist before, which is not the same as having
  // been empty, so it is removed again.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers here pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Collects what a window reports so that a test can compare whole lists. Order is kept within one
// kind of event but not between kinds. The window calls back into it later, so a Recorder is
// declared before its window and is destroyed after it.
struct Recorder : WindowEvents {
  struct Resize {
    // `outer` equals the width in the resizes expected below, for child, full-screen and ordinary
    // windows alike.
    int width, height, outer;
    bool operator==(const Resize&) const = default;
  };
  void OnResize(int width, int height, int outer) override {
    resizes.push_back({width, height, outer});
  }
  void OnKeyDown(std::uint16_t key, ShiftState shift) override { keys.push_back({key, shift}); }
  void OnKeyPress(char ch) override { chars += ch; }
  void OnMouseMove(int x, int y, ShiftState) override { moves.push_back({x, y}); }
  void OnMouseDown(int button, int, int, ShiftState) override { buttons.push_back(button); }
  void OnMouseWheel(int delta, ShiftState) override { wheels.push_back(delta); }
  void OnPaint() override { ++paints; }
  void OnClose() override { ++closes; }

  struct Key {
    std::uint16_t key;
    ShiftState shift;
    bool operator==(const Key&) const = default;
  };
  std::vector<Resize> resizes;
  std::vector<Key> keys;
  std::string chars;
  std::vector<ScreenPoint> moves;
  std::vector<int> buttons;
  std::vector<int> wheels;
  int paints = 0;
  int closes = 0;
};

//-----------------------------------------------------------------------------------------
// Without a display
//-----------------------------------------------------------------------------------------
TEST(X11Platform, WithoutADisplayWindowsFailButTheRestWorks) {
  // Declared before the platform, so DISPLAY is missing for the platform's whole life, whenever it
  // tries to connect, and returns only after the platform is gone.
  ScopedEnv no_display("DISPLAY", nullptr);
  X11Platform platform;
  Recorder events;
  EXPECT_EQ(platform.CreateWindow({}, events), nullptr);
  EXPECT_EQ(platform.LastError(), "cannot open display");
  EXPECT_FALSE(platform.IsWindow(1));
  // nullopt says that the state is unknown, which a caller must not take for "off".
  EXPECT_EQ(platform.GetScreenSaverActive(), std::nullopt);
  EXPECT_FALSE(platform.SetScreenSaverActive(false));
  EXPECT_FALSE(platform.PasswordRequired());
  EXPECT_EQ(platform.VerifyPassword(0), std::nullopt);
  // Capturing has to begin before ShowError, which falls back to stderr when it has no display for
  // a dialog.
  testing::internal::CaptureStderr();
  platform.ShowError("no molecule");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "glimmerdrift: no molecule\n");
  EXPECT_TRUE(platform.ProcessMessages());
  // Until Quit the loop reports that it may go on, even with no display and no window; Quit shows
  // in the next ProcessMessages.
  platform.Quit();
  EXPECT_FALSE(platform.ProcessMessages());
}

TEST(X11Platform, TerminationSignalEndsTheLoop) {
  // Each signal gets a new platform, since the previous one has already been told to end.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    X11Platform platform;
    EXPECT_TRUE(platform.ProcessMessages());
    // The default action of these four signals ends the process, so the test gets past this line
    // only because the platform has arranged to catch them.
    std::raise(signal);
    platform.WaitForMessages(60);  // returns at once: the request is pending
    EXPECT_FALSE(platform.ProcessMessages()) << strsignal(signal);
    X11Platform later;  // a signal before a platform existed is not its request
    EXPECT_TRUE(later.ProcessMessages()) << strsignal(signal);
  }
}

//-----------------------------------------------------------------------------------------
// Instance lock and message text
//-----------------------------------------------------------------------------------------
TEST(X11InstanceLock, FileNameIsTheLockNameAndDisplayMadeSafe) {
  // Characters unfit for a file name each become '_', so "::" turns into "__", while letters,
  // digits, '.', '-' and '_' stay. The screen number is dropped: ":0" and ":0.1" are one display
  // and must share one lock. An empty display leaves out the "-" part as well.
  const struct {
    const char* name;
    const char* display;
    const char* file;
  } cases[] = {
      {"GLScene::ScreenSaver", ":0", "/run/u/GLScene__ScreenSaver-_0.lock"},
      {"GLScene::ScreenSaver", ":0.1", "/run/u/GLScene__ScreenSaver-_0.lock"},
      {"GLScene::ScreenSaver", "host:12.0", "/run/u/GLScene__ScreenSaver-host_12.lock"},
      // One local display however DISPLAY writes it.
      {"GLScene::ScreenSaver", "unix:0", "/run/u/GLScene__ScreenSaver-_0.lock"},
      {"GLScene::ScreenSaver", "unix:0.2", "/run/u/GLScene__ScreenSaver-_0.lock"},
      {"GLScene::ScreenSaver", "unix/:0", "/run/u/GLScene__ScreenSaver-_0.lock"},
      {"GLScene::ScreenSaver", "/tmp/.X11-unix/X0", "/run/u/GLScene__ScreenSaver-_0.lock"},
      {"GLScene::ScreenSaver", "/tmp/.X11-unix/X0.1", "/run/u/GLScene__ScreenSaver-_0.lock"},
      {"GLScene::ScreenSaver", "tcp/host:12", "/run/u/GLScene__ScreenSaver-host_12.lock"},
      {"GLScene::ScreenSaver", "odd", "/run/u/GLScene__ScreenSaver-odd.lock"},
      {"GLScene::ScreenSaver", "", "/run/u/GLScene__ScreenSaver.lock"},
      {"a/b c", ":1", "/run/u/a_b_c-_1.lock"},
      {"glimmerdrift-1.0_x", "", "/run/u/glimmerdrift-1.0_x.lock"},
  };
  for (const auto& c : cases) EXPECT_EQ(InstanceLockPath("/run/u", c.name, c.display), c.file);
}

TEST(X11InstanceLock, LoopbackNamesAreTcpToThisMachine) {
  char host[256] = {};
  // One byte less than the buffer is offered, so the last zero stays even if a long host name is
  // cut off without a terminator.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const struct {
    std::string display;
    // The display number without its screen, so "localhost:7.1" gives "7". nullopt covers local
    // socket names, other hosts and names whose number cannot be read.
    std::optional<std::string> number;
  } cases[] = {
      {"localhost:7", "7"},
      {"localhost:7.1", "7"},
      {"127.0.0.1:12", "12"},
      {"[::1]:3", "3"},
      {"tcp/localhost:4", "4"},
      {std::string(host) + ":5", "5"},
      {":7", std::nullopt},
      {"unix:7", std::nullopt},
      {"elsewhere.example:7", std::nullopt},
      {"localhost:x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LoopbackDisplayNumber(c.display), c.number) << c.display;
}

TEST(X11InstanceLock, HeldOnceAcrossOpensAndProcesses) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char dir[] = "/tmp/gd-lock-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Keeps the locks of this test in its own folder, away from those of a saver that is really
  // running.
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir);
  X11Platform first, second;
  EXPECT_TRUE(first.AcquireInstanceLock("GLScene::ScreenSaver"));
  const char* env_display = std::getenv("DISPLAY");
  // The expected path needs the display name the lock was taken under: the connection's if there
  // is one, else DISPLAY, else an empty name.
  const std::string display = first.display() != nullptr ? DisplayString(first.display())
                              : env_display != nullptr   ? env_display
                                                         : "";
  const std::string path = InstanceLockPath(dir, "GLScene::ScreenSaver", display);
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  // Even the platform that holds the lock is refused a second time, so a program asks once and
  // remembers the answer.
  EXPECT_FALSE(first.AcquireInstanceLock("GLScene::ScreenSaver"));
  EXPECT_FALSE(second.AcquireInstanceLock("GLScene::ScreenSaver"));
  EXPECT_TRUE(second.AcquireInstanceLock("Another lock"));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child opens the file afresh and must find it held by its parent. It leaves through _exit,
  // so that it neither runs the parent's exit handlers nor goes on with the remaining tests.
  if (child == 0) _exit(AcquireInstanceLockFile(path) == LockResult::kHeld ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "another process took a held lock";
  std::filesystem::remove_all(dir);
}

TEST(X11InstanceLock, EachDisplayHasItsOwnLock) {
  char dir[] = "/tmp/gd-lock-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string name = "GLScene::ScreenSaver";
  // The call returns no handle, yet the lock stays held after it: the third call, whose ":1.0"
  // leads to the same file as ":1", finds it taken.
  EXPECT_EQ(AcquireInstanceLockFile(InstanceLockPath(dir, name, ":1")), LockResult::kTaken);
  EXPECT_EQ(AcquireInstanceLockFile(InstanceLockPath(dir, name, ":2")), LockResult::kTaken);
  EXPECT_EQ(AcquireInstanceLockFile(InstanceLockPath(dir, name, ":1.0")), LockResult::kHeld);
  std::filesystem::remove_all(dir);
}

// Without XDG_RUNTIME_DIR the lock goes to a private folder of the user's under /tmp; a
// folder or link of that name that another user could have planted is not used, and a
// planted lock file makes no "another instance".
TEST(X11InstanceLock, TheFolderUnderTmpIsTheUsersOwn) {
  char tmp[] = "/tmp/gd-lock-tmp-XXXXXX";
  ASSERT_NE(mkdtemp(tmp), nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  const uid_t uid = getuid();
  // The folder name carries the user id, so users sharing one /tmp do not meet in the same folder.
  const std::string own = std::string(tmp) + "/glimmerdrift-" + std::to_string(uid);

  // The first call creates the folder, and the checks below look at what it made.
  ASSERT_EQ(InstanceLockDirectory(tmp, uid), own);
  struct stat info {};
  // lstat describes the name itself, where stat would follow a link and describe its target.
  ASSERT_EQ(lstat(own.c_str(), &info), 0);
  // The mask removes the file-type bits, leaving permissions that must admit the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(InstanceLockDirectory(tmp, uid), own);  // found again as it is

  const struct {
    const char* what;
    // Runs when the name `own` is free and puts something unacceptable there.
    std::function<void()> plant;
    bool needs_root;  // to give a folder away
  } attacks[] = {
      {"a link", [&] { std::filesystem::create_directory_symlink(tmp, own); }, false},
      {"a folder open to all",
       [&] {
         mkdir(own.c_str(), 0700);
         // A separate chmod, because mkdir's mode is cut by the umask: with 022, a requested 0777
         // would become 0755.
         chmod(own.c_str(), 0777);
       },
       false},
      {"a file", [&] { std::ofstream(own) << "x"; }, false},
      {"another user's folder",
       [&] {
         mkdir(own.c_str(), 0700);
         // A group of -1 leaves the group unchanged, so only the owner differs from what is
         // accepted.
         EXPECT_EQ(chown(own.c_str(), uid + 1, static_cast<gid_t>(-1)), 0);
       },
       true},
  };
  for (const auto& attack : attacks) {
    if (attack.needs_root && geteuid() != 0) continue;
    // Clears what the previous row planted. For a link this removes the link and not its target,
    // which matters because the first row links to `tmp`, the folder that contains it.
    std::filesystem::remove_all(own);
    attack.plant();
    EXPECT_EQ(InstanceLockDirectory(tmp, uid), std::nullopt) << attack.what;
  }
  std::filesystem::remove_all(own);

  // A lock file that cannot be opened (a planted link) is no other instance.
  std::filesystem::create_directory(own);
  // create_directory leaves the mode to the umask; this sets 0700, the mode the folder has when
  // InstanceLockDirectory makes it.
  std::filesystem::permissions(own, std::filesystem::perms::owner_all);
  const std::string lock = InstanceLockPath(own, "GLScene::ScreenSaver", ":5");
  // The target exists, so the refusal cannot come from a missing file.
  std::filesystem::create_symlink("/etc/passwd", lock);
  EXPECT_EQ(AcquireInstanceLockFile(lock), LockResult::kUnavailable);
  std::filesystem::remove_all(tmp);
}

TEST(X11MessageBox, TextWrapsAtSpacesAndNewlines) {
  // The width is 10 characters. "one two three" would need 13, so the line ends after "two" and
  // the space at the break disappears; "three four" is exactly 10 and fits. A word longer than the
  // width is cut at 10, and empty text still gives one empty line.
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", {"short"}},
      {"one two three four", {"one two", "three four"}},
      {"first\nsecond", {"first", "second"}},
      {"abcdefghijkl", {"abcdefghij", "kl"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.text, 10), c.lines) << c.text;
}

//-----------------------------------------------------------------------------------------
// With a display (skipped where there is none)
//-----------------------------------------------------------------------------------------
class X11DisplayTest : public testing::Test {
 protected:
  // The test's own connection is opened first, because its failure is what shows that there is no
  // display. GTEST_SKIP then leaves SetUp with platform_ still null, and the test body does not
  // run.
  void SetUp() override {
    other_ = XOpenDisplay(nullptr);
    if (other_ == nullptr) GTEST_SKIP() << "no X display";
    platform_ = std::make_unique<X11Platform>();
  }
  // Runs after a skipped SetUp too, hence the null check. Windows are locals of the test bodies,
  // so they are gone before the platform that made them is released here.
  void TearDown() override {
    platform_.reset();
    if (other_ != nullptr) XCloseDisplay(other_);
  }

  // A window of another client, as a screen-saver daemon or a settings dialog makes.
  ::Window MakeHost(int width, int height) {
    // `::Window` is Xlib's numeric id; the plain name Window is this program's class.
    const ::Window host =
        XCreateSimpleWindow(other_, DefaultRootWindow(other_), 10, 10, width, height, 0, 0, 0);
    XMapWindow(other_, host);
    // Waits until the server has made the window; without it the platform, on its own connection,
    // could ask about an id that does not exist yet.
    XSync(other_, False);
    return host;
  }

  // The host's client closes it, as a daemon or a dialog going away does.
  void DestroyHost(::Window host) {
    XDestroyWindow(other_, host);
    XSync(other_, False);
  }

  // A saver view inside `host`, as a preview or XScreenSaver runs it: nothing when it
  // cannot be made.
  std::unique_ptr<Window> MakeChild(::Window host, WindowEvents& events) {
    WindowOptions options;
    options.kind = WindowKind::kChild;
    options.parent = host;
    return platform_->CreateWindow(options, events);
  }

  // Runs the message loop until `done` holds, waiting at most a few seconds.
  template <class Done>
  bool PumpUntil(Done done) {
    // At most 100 waits of 0.05 s, about 5 s. The condition is tested before each wait, so one
    // that already holds costs no time. The result of ProcessMessages is ignored, so pumping goes
    // on after the loop has reported its end.
    for (int i = 0; i < 100 && !done(); ++i) {
      platform_->WaitForMessages(0.05);
      platform_->ProcessMessages();
    }
    return done();
  }

  void Send(::Window window, XEvent& event, long mask) {
    // With propagation off, the event goes to the clients that selected `mask` on this window, or
    // to the window's creator if the mask is empty. It needs neither the pointer nor the keyboard
    // focus.
    XSendEvent(other_, window, False, mask, &event);
    XSync(other_, False);
  }

  Display* other_ = nullptr;
  std::unique_ptr<X11Platform> platform_;
};

TEST_F(X11DisplayTest, ScreenSaverFlagIsTheServerTimeout) {
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(other_, &timeout, &interval, &blanking, &exposures);
  EXPECT_EQ(platform_->GetScreenSaverActive(), timeout != 0);

  ASSERT_TRUE(platform_->SetScreenSaverActive(false));
  // Starting from -1 keeps a query that filled in nothing from passing as the expected 0.
  int now = -1, now_interval = -1, now_blanking = -1, now_exposures = -1;
  XGetScreenSaver(other_, &now, &now_interval, &now_blanking, &now_exposures);
  EXPECT_EQ(now, 0);
  // Switching the saver off may change the timeout alone; the other settings belong to the user.
  EXPECT_EQ(now_interval, interval);
  EXPECT_EQ(now_blanking, blanking);
  EXPECT_EQ(platform_->GetScreenSaverActive(), false);

  ASSERT_TRUE(platform_->SetScreenSaverActive(true));
  XGetScreenSaver(other_, &now, &now_interval, &now_blanking, &now_exposures);
  // With no earlier timeout to return to, switching on uses 600 seconds.
  EXPECT_EQ(now, timeout != 0 ? timeout : 600);
  EXPECT_EQ(platform_->GetScreenSaverActive(), true);

  XSetScreenSaver(other_, timeout, interval, blanking, exposures);
  XSync(other_, False);
}

// A second saver (another instance, one started after the first died without putting the
// timeout back) takes the first's 0 for what it is: every one of them puts back the
// user's timeout.
TEST_F(X11DisplayTest, TheTimeoutPutBackIsTheUsersNeverASaversZero) {
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(other_, &timeout, &interval, &blanking, &exposures);
  // 321 is neither 0 nor the 600 used when no timeout is known, so reading it back shows that the
  // user's value was remembered.
  XSetScreenSaver(other_, 321, interval, blanking, exposures);
  XSync(other_, False);
  // Asks the server through the test's connection, so it sees what any of the platforms has set.
  const auto Now = [&] {
    int now = -1, i = 0, b = 0, e = 0;
    XGetScreenSaver(other_, &now, &i, &b, &e);
    return now;
  };
  EXPECT_EQ(platform_->GetScreenSaverActive(), true);
  ASSERT_TRUE(platform_->SetScreenSaverActive(false));
  {
    X11Platform second;
    EXPECT_EQ(second.GetScreenSaverActive(), true);  // the 0 is the first saver's
    ASSERT_TRUE(second.SetScreenSaverActive(false));
    EXPECT_EQ(Now(), 0);
    // The second saver gets the user's timeout back although the first still has the saver
    // switched off; the first then puts back the same value.
    ASSERT_TRUE(second.SetScreenSaverActive(true));
    EXPECT_EQ(Now(), 321);
  }
  ASSERT_TRUE(platform_->SetScreenSaverActive(true));
  EXPECT_EQ(Now(), 321);

  // One that ends without putting it back (killed): the next puts back the user's.
  auto killed = std::make_unique<X11Platform>();
  ASSERT_TRUE(killed->SetScreenSaverActive(false));
  // Destroying the platform does not restore the timeout, as the 0 below shows. The value to put
  // back must therefore be remembered outside the object, or `after` could not find 321.
  killed.reset();
  EXPECT_EQ(Now(), 0);
  X11Platform after;
  EXPECT_EQ(after.GetScreenSaverActive(), true);
  ASSERT_TRUE(after.SetScreenSaverActive(false));
  ASSERT_TRUE(after.SetScreenSaverActive(true));
  EXPECT_EQ(Now(), 321);

  // Off by the user's own choice, it stays off.
  XSetScreenSaver(other_, 0, interval, blanking, exposures);
  XSync(other_, False);
  X11Platform user_off;
  // `after` has put its own change back, so this 0 belongs to no saver and is read as the user's
  // setting.
  EXPECT_EQ(user_off.GetScreenSaverActive(), false);

  XSetScreenSaver(other_, timeout, interval, blanking, exposures);
  XSync(other_, False);
}

// The locks name the test's display as ":N" also when DISPLAY says "unix:N" or ":N.0".
TEST_F(X11DisplayTest, TheLockNameOfADisplayIsOneHoweverItIsWritten) {
  const std::string name = DisplayString(other_);
  const std::string key = DisplayLockKey(name);
  // The name must begin with ':' for the aliases to be valid: a key of ":1" gives "unix:1" and
  // ":1.0".
  ASSERT_EQ(key.rfind(':', 0), 0u) << name << " is not a local display";
  for (const std::string& alias : {name, "unix" + key, key + ".0"}) {
    Display* display = XOpenDisplay(alias.c_str());
    ASSERT_NE(display, nullptr) << alias;
    EXPECT_EQ(DisplayLockName(display), key) << alias;
    XCloseDisplay(display);
  }
  // A TCP name that nothing answers stays its own.
  EXPECT_EQ(DisplayLockName("localhost:59000"), "localhost:59000");
}

TEST_F(X11DisplayTest, IsWindowKnowsLiveWindowsOnly) {
  const ::Window host = MakeHost(40, 30);
  EXPECT_TRUE(platform_->IsWindow(host));
  EXPECT_TRUE(platform_->IsWindow(DefaultRootWindow(other_)));
  EXPECT_FALSE(platform_->IsWindow(0));
  // Asking about a destroyed id makes the server answer with BadWindow, and Xlib's default handler
  // ends the process on that. A plain false therefore means the error was caught.
  DestroyHost(host);
  EXPECT_FALSE(platform_->IsWindow(host));
}

TEST_F(X11DisplayTest, ChildOfAMissingWindowIsRefused) {
  const ::Window host = MakeHost(40, 30);
  DestroyHost(host);
  Recorder events;
  EXPECT_EQ(MakeChild(host, events), nullptr);
  // The message gives the id in decimal.
  EXPECT_EQ(platform_->LastError(), "window " + std::to_string(host) + " does not exist");
}

TEST_F(X11DisplayTest, ChildFillsAndFollowsItsHostAndClosesWhenItGoes) {
  const ::Window host = MakeHost(320, 240);
  Recorder events;
  auto window = MakeChild(host, events);
  ASSERT_NE(window, nullptr) << platform_->LastError();
  window->Show();
  // Show reports the first size itself: the message loop has not run yet.
  EXPECT_EQ(events.resizes, (std::vector<Recorder::Resize>{{320, 240, 320}}));

  XResizeWindow(other_, host, 500, 300);
  XSync(other_, False);
  ASSERT_TRUE(PumpUntil([&] { return events.resizes.size() == 2; }));
  EXPECT_EQ(events.resizes.back(), (Recorder::Resize{500, 300, 500}));
  EXPECT_EQ(window->ClientWidth(), 500);
  // The reported size and the real size of the child are separate facts. This reads the real one
  // from the server, and keeps pumping because it may follow a little later than the event.
  EXPECT_TRUE(PumpUntil([&] {
    XWindowAttributes attributes{};
    XGetWindowAttributes(other_, window->Handle(), &attributes);
    return attributes.width == 500 && attributes.height == 300;
  })) << "the child window itself was not resized";

  // Destroying a window destroys its children, so the saver's X window is gone while its object
  // still lives and is about to be drawn to.
  DestroyHost(host);
  // Drawing before the loop has heard of it must not hurt.
  window->MakeCurrent();
  glClear(GL_COLOR_BUFFER_BIT);
  window->SwapBuffers();
  ASSERT_TRUE(PumpUntil([&] { return events.closes > 0; }));
  EXPECT_TRUE(window->IsClosed());
  // The loop stays ended after the close, and this further pass must not report the close again.
  EXPECT_FALSE(platform_->ProcessMessages());
  EXPECT_EQ(events.closes, 1);
}

TEST_F(X11DisplayTest, AChildWhoseHostGoesUnannouncedStillCloses) {
  const ::Window host = MakeHost(160, 120);
  Recorder events;
  auto window = MakeChild(host, events);
  ASSERT_NE(window, nullptr) << platform_->LastError();
  window->Show();
  // Neither the host's nor the child's own DestroyNotify will arrive.
  XSelectInput(platform_->display(), host, 0);
  // Event masks belong to each client, so they have to be cleared on the platform's own
  // connection; doing it through other_ would change nothing for the platform.
  XSelectInput(platform_->display(), window->Handle(), 0);
  // The server must have dropped both selections before the other connection destroys the host, or
  // a DestroyNotify could still be sent.
  XSync(platform_->display(), False);
  DestroyHost(host);
  ASSERT_TRUE(PumpUntil([&] { return events.closes > 0; }));
  EXPECT_TRUE(window->IsClosed());
}

// The GL driver measures its window with XGetGeometry and uses the answers even when the
// query failed; for a window destroyed a moment ago they must be an empty size, not
// whatever was on the stack.
TEST_F(X11DisplayTest, AGoneWindowMeasuresAsEmptyForTheGLDriver) {
  const ::Window host = MakeHost(40, 30);
  DestroyHost(host);
  // Looked up as a shared library finds it, so a definition the libraries cannot see fails.
  using Query = Status (*)(Display*, Drawable, ::Window*, int*, int*, unsigned*, unsigned*,
                           unsigned*, unsigned*);
  const auto query = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "XGetGeometry"));
  ASSERT_NE(query, nullptr);
  // A recognisable non-zero value put in each output beforehand, so that one left untouched by the
  // query shows up in the checks.
  constexpr unsigned kGarbage = 0x7fff1234;
  ::Window root = kGarbage;
  int x = kGarbage, y = kGarbage;
  unsigned width = kGarbage, height = kGarbage, border = kGarbage, depth = kGarbage;
  Status ok = 1;
  {
    // The trap is set on the connection the query uses. It must still see the error: emptying the
    // answers does not hide the failure.
    ErrorTrap trap(other_);
    ok = query(other_, host, &root, &x, &y, &width, &height, &border, &depth);
    EXPECT_TRUE(trap.Failed());
  }
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(depth, 0u);
}

TEST_F(X11DisplayTest, FullScreenWindowCoversTheScreenAboveOthers) {
  Recorder events;
  WindowOptions options;
  options.kind = WindowKind::kFullScreen;
  auto window = platform_->CreateWindow(options, events);
  ASSERT_NE(window, nullptr) << platform_->LastError();
  window->Show();
  const int width = platform_->ScreenWidth(), height = platform_->ScreenHeight();
  EXPECT_EQ(events.resizes, (std::vector<Recorder::Resize>{{width, height, width}}));
  XWindowAttributes attributes{};
  // Read through the other connection straight after Show, so the window must already be mapped on
  // the server when Show returns.
  XGetWindowAttributes(other_, window->Handle(), &attributes);
  // The window manager leaves an override-redirect window alone, so the size and place the program
  // chose are the ones it gets.
  EXPECT_TRUE(attributes.override_redirect);
  EXPECT_EQ(attributes.map_state, IsViewable);
  EXPECT_EQ(attributes.width, width);
  EXPECT_TRUE(PumpUntil([&] { return events.paints > 0; })) << "no paint after being shown";
}

TEST_F(X11DisplayTest, CursorPositionIsOnTheScreen) {
  // With no source window the move is unconditional, and with the root as destination 123, 45 are
  // screen coordinates.
  XWarpPointer(other_, None, DefaultRootWindow(other_), 0, 0, 0, 0, 123, 45);
  XSync(other_, False);
  EXPECT_EQ(platform_->CursorPos(), (ScreenPoint{123, 45}));
}

TEST_F(X11DisplayTest, CloseRunsOnCloseOnceAndEndsTheLoop) {
  for (const bool by_window_manager : {false, true}) {
    // Each round needs a new platform, because closing the window ends the loop of the old one.
    platform_ = std::make_unique<X11Platform>();
    Recorder events;
    auto window = platform_->CreateWindow({}, events);
    ASSERT_NE(window, nullptr) << platform_->LastError();
    window->Show();
    // Default options give a client area of 800 by 600.
    EXPECT_EQ(events.resizes, (std::vector<Recorder::Resize>{{800, 600, 800}}));
    if (by_window_manager) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window->Handle();
      event.xclient.message_type = XInternAtom(other_, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      // A window manager asks for a close with a WM_PROTOCOLS message whose first 32-bit value is
      // the WM_DELETE_WINDOW atom.
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(other_, "WM_DELETE_WINDOW", False));
      // No event mask selects client messages; an empty mask sends this to the client that created
      // the window.
      Send(window->Handle(), event, NoEventMask);
      ASSERT_TRUE(PumpUntil([&] { return events.closes > 0; }));
    } else {
      window->Close();
      EXPECT_EQ(events.closes, 0) << "closing waits for the message loop";
      EXPECT_FALSE(platform_->ProcessMessages());
    }
    EXPECT_EQ(events.closes, 1);
    EXPECT_TRUE(window->IsClosed());
    // One more pass shows that a finished close is not reported twice.
    EXPECT_FALSE(platform_->ProcessMessages());
    EXPECT_EQ(events.closes, 1);
    // The window goes before the next round replaces the platform that made it.
    window.reset();
  }
}

TEST_F(X11DisplayTest, TerminationSignalClosesEveryWindow) {
  Recorder first_events, second_events;
  auto first = platform_->CreateWindow({}, first_events);
  // This window is never shown, yet the signal has to close it as well.
  auto second = platform_->CreateWindow({}, second_events);
  ASSERT_TRUE(first && second) << platform_->LastError();
  first->Show();
  std::raise(SIGTERM);
  // A single pass both closes the two windows and reports the end of the loop.
  EXPECT_FALSE(platform_->ProcessMessages());
  EXPECT_EQ(first_events.closes, 1);
  EXPECT_EQ(second_events.closes, 1);
}

TEST_F(X11DisplayTest, KeysArriveAsVirtualKeysAndCharacters) {
  Recorder events;
  auto window = platform_->CreateWindow({}, events);
  ASSERT_NE(window, nullptr) << platform_->LastError();
  window->Show();
  const struct {
    KeySym keysym;
    unsigned int state;
    Recorder::Key expected;
    const char* chars;
  } cases[] = {
      {XK_a, 0, {'A', {}}, "a"},
      {XK_a, ShiftMask, {'A', ShiftState::OnlyShift()}, "A"},
      {XK_Shift_L, 0, {kVkShift, ShiftState::OnlyShift()}, ""},
      {XK_Control_L, 0, {kVkControl, {false, false, true}}, ""},
      {XK_c, ControlMask, {'C', {false, false, true}}, "\x03"},
      {XK_x, Mod1Mask, {'X', ShiftState::OnlyAlt()}, ""},
      {XK_Return, 0, {kVkReturn, {}}, "\r"},
      {XK_Escape, 0, {kVkEscape, {}}, "\x1b"},
      {XK_Delete, 0, {kVkDelete, {}}, ""},
      {XK_F1, 0, {kVkF1, {}}, ""},
      {XK_Prior, 0, {kVkPrior, {}}, ""},
      {XK_KP_Home, 0, {kVkHome, {}}, ""},
      {XK_KP_Home, Mod2Mask, {0x67, {}}, "7"},  // NumLock on
  };
  for (const auto& c : cases) {
    // The Recorder accumulates, so each case starts from empty lists.
    events.keys.clear();
    events.chars.clear();
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.window = window->Handle();
    event.xkey.root = DefaultRootWindow(other_);
    event.xkey.same_screen = True;
    // A key event carries a keycode and modifiers, not a keysym. That is why KP_Home appears
    // twice: the same key gives kVkHome with state 0 and 0x67 with Mod2Mask.
    event.xkey.keycode = XKeysymToKeycode(other_, c.keysym);
    event.xkey.state = c.state;
    Send(window->Handle(), event, KeyPressMask);
    // Waits for the virtual key, which each case delivers, and not for a character, which several
    // do not.
    ASSERT_TRUE(PumpUntil([&] { return !events.keys.empty(); })) << XKeysymToString(c.keysym);
    EXPECT_EQ(events.keys, (std::vector<Recorder::Key>{c.expected})) << XKeysymToString(c.keysym);
    EXPECT_EQ(events.chars, c.chars) << XKeysymToString(c.keysym);
  }
}

// A spare keycode of the server's keymap lent one keysym for as long as the object lives,
// as typing tools lend one for a character the keymap lacks.
class LentKeycode {
 public:
  // Looks from the highest keycode down for one whose keysyms are all NoSymbol. The map holds
  // `per` entries for each keycode from `min` on: with min 8 and per 7, keycode 10 starts at entry
  // 14. keycode_ stays 0 if none is free, which is unambiguous because X keycodes begin at 8.
  explicit LentKeycode(Display* display) : display_(display) {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(display_, &min, &max);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min), max - min + 1, &per);
    for (int k = max; k >= min && keycode_ == 0; --k) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(k - min) * per + i] == NoSymbol;
      if (empty) keycode_ = k;
    }
    XFree(map);
  }
  // Leaves the keycode empty as it was found. The display must still be open, which holds for a
  // local of a test body since TearDown closes it later.
  ~LentKeycode() { Map(NoSymbol); }
  int keycode() const { return keycode_; }
  void Map(KeySym keysym) {
    if (keycode_ == 0) return;
    // The server tells all clients of the change with a MappingNotify. Key events sent afterwards
    // reach the platform behind it, so the change is known before the key is read.
    XChangeKeyboardMapping(display_, keycode_, 1, &keysym, 1);
    XSync(display_, False);
  }

 private:
  Display* display_;
  int keycode_ = 0;
};

TEST_F(X11DisplayTest, AKeyTypedThroughALentKeycodeIsACharacterEvenWhenTakenBackAtOnce) {
  Recorder events;
  auto window = platform_->CreateWindow({}, events);
  ASSERT_NE(window, nullptr) << platform_->LastError();
  window->Show();
  LentKeycode lent(other_);
  ASSERT_NE(lent.keycode(), 0) << "no spare keycode";
  const auto press = [&](int keycode) {
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.window = window->Handle();
    event.xkey.root = DefaultRootWindow(other_);
    event.xkey.same_screen = True;
    event.xkey.keycode = static_cast<unsigned int>(keycode);
    Send(window->Handle(), event, KeyPressMask);
  };
  // Lent, pressed and taken back before the saver reads the key: the character it typed is
  // gone with the mapping, yet it is one.
  lent.Map(XK_EuroSign);
  // Both mapping changes and the press are made before the platform pumps, so it reads the key
  // when the server's keymap no longer has the keysym.
  press(lent.keycode());
  lent.Map(NoSymbol);
  ASSERT_TRUE(PumpUntil([&] { return !events.chars.empty(); })) << "the key was not seen";
  EXPECT_EQ(events.chars, "?");
  EXPECT_TRUE(events.keys.empty());  // no virtual key is known for it
  // Lent and still there: the new mapping is read, the euro sign of Windows-1251.
  events.chars.clear();
  lent.Map(XK_EuroSign);
  press(lent.keycode());
  ASSERT_TRUE(PumpUntil([&] { return !events.chars.empty(); }));
  EXPECT_EQ(events.chars, "\x88");
  lent.Map(NoSymbol);
  // Taking it back is a change too, read by the next key-down of that keycode; after that
  // a keycode without a keysym types nothing.
  events.chars.clear();
  press(lent.keycode());
  ASSERT_TRUE(PumpUntil([&] { return !events.chars.empty(); }));
  EXPECT_EQ(events.chars, "?");
  events.chars.clear();
  press(lent.keycode());
  // The 'a' is a marker: events keep their order, so once its key arrives the press before it has
  // been handled, and "a" alone shows that it typed nothing.
  press(XKeysymToKeycode(other_, XK_a));
  ASSERT_TRUE(PumpUntil([&] { return !events.keys.empty(); }));
  EXPECT_EQ(events.chars, "a");
}

TEST_F(X11DisplayTest, MouseButtonsWheelAndMotion) {
  Recorder events;
  auto window = platform_->CreateWindow({}, events);
  ASSERT_NE(window, nullptr) << platform_->LastError();
  window->Show();
  // Buttons 1, 3 and 2 are reported as 0, 1 and 2. Buttons 4 and 5 are the wheel: they give +120
  // and -120 and must not appear among the buttons.
  for (unsigned int button : {Button1, Button3, Button2, Button4, Button5}) {
    XEvent event{};
    event.xbutton.type = ButtonPress;
    event.xbutton.window = window->Handle();
    event.xbutton.button = button;
    event.xbutton.same_screen = True;
    Send(window->Handle(), event, ButtonPressMask);
  }
  XEvent motion{};
  motion.xmotion.type = MotionNotify;
  motion.xmotion.window = window->Handle();
  motion.xmotion.x = 12;
  motion.xmotion.y = 34;
  motion.xmotion.same_screen = True;
  // Sent last, so when the move arrives the button events before it have been handled and one wait
  // is enough.
  Send(window->Handle(), motion, PointerMotionMask);
  ASSERT_TRUE(PumpUntil([&] { return !events.moves.empty(); }));
  EXPECT_EQ(events.buttons, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(events.wheels, (std::vector<int>{120, -120}));
  EXPECT_EQ(events.moves, (std::vector<ScreenPoint>{{12, 34}}));
}

TEST_F(X11DisplayTest, ErrorsGoToStderrWithoutADialogWhenAskedTo) {
  // Set after SetUp has made the platform, so the variable has to be read when the error is shown.
  // There is a display here, and a dialog would have nobody to answer it.
  ScopedEnv quiet("GLIMMERDRIFT_NO_DIALOGS", "1");
  testing::internal::CaptureStderr();
  platform_->ShowError("bad molecule");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "glimmerdrift: bad molecule\n");
}

}  // namespace
}  // namespace gd::x11
#endif
