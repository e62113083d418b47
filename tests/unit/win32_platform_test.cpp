// The Windows platform against the real system (under Wine here): registry, mutex, saver
// flag, windows with their context, input translation and the end of a child window.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/win32/win32_native.h"
#include "scene/gl.h"

namespace gd {
namespace {

// Message numbers of <winuser.h>.
constexpr unsigned kWmQuit = 0x0012;
constexpr unsigned kWmChar = 0x0102;
constexpr unsigned kWmKeyDown = 0x0100;
constexpr unsigned kWmMouseMove = 0x0200;
constexpr unsigned kWmLButtonDown = 0x0201;
constexpr unsigned kWmRButtonDown = 0x0204;
constexpr unsigned kWmMButtonDown = 0x0207;
constexpr unsigned kWmMouseWheel = 0x020A;

// Packs a point the way mouse messages carry it: x in the low 16 bits, y in the high 16. Both go
// through uint16_t first, or the sign bits of a negative x would overwrite y. For example, (-5, 7)
// gives 0xFFFB for x and 0x00070000 for y, together 0x0007FFFB.
std::intptr_t PointParam(int x, int y) {
  return static_cast<std::intptr_t>((static_cast<std::uint16_t>(y) << 16) |
                                    static_cast<std::uint16_t>(x));
}

// Keeps what a window reports, in order of arrival, for a test to compare afterwards. The window
// calls back into this object whenever messages are pumped or a window goes away, so the tests
// declare it ahead of the window, which makes it outlive the window.
struct RecordingEvents : WindowEvents {
  struct Resize {
    int width, height, outer_width;
  };
  struct Key {
    std::uint16_t key;
    ShiftState shift;
  };
  std::vector<Resize> resizes;
  std::vector<Key> keys;
  std::string chars;
  // One text line per event of whatever kind, so a single comparison checks the kinds, the values
  // and their order. The shift state is not recorded.
  std::vector<std::string> mouse;
  // A count rather than a flag, so that a second OnClose for the same window shows up.
  int closes = 0;

  void OnResize(int w, int h, int outer) override { resizes.push_back({w, h, outer}); }
  void OnKeyDown(std::uint16_t key, ShiftState shift) override { keys.push_back({key, shift}); }
  void OnKeyPress(char ch) override { chars += ch; }
  void OnMouseMove(int x, int y, ShiftState) override {
    mouse.push_back("move " + std::to_string(x) + " " + std::to_string(y));
  }
  void OnMouseDown(int button, int x, int y, ShiftState) override {
    mouse.push_back("down " + std::to_string(button) + " " + std::to_string(x) + " " +
                    std::to_string(y));
  }
  void OnMouseWheel(int delta, ShiftState) override {
    mouse.push_back("wheel " + std::to_string(delta));
  }
  void OnClose() override { ++closes; }
};

// Googletest builds a new fixture for each test, so the tests do not share a Platform object.
// Windows are locals of the test body and are gone before `platform_` is destroyed.
class Win32PlatformTest : public ::testing::Test {
 protected:
  // Throws instead of using ASSERT_*, which can only be used in functions returning void. The
  // exception ends the test at once, with the platform's own error text read right after the
  // failure.
  std::unique_ptr<Window> MakeWindow(WindowOptions options, RecordingEvents& events) {
    std::unique_ptr<Window> window = platform_->CreateWindow(options, events);
    if (!window) throw std::runtime_error("no window: " + platform_->LastError());
    return window;
  }
  static WindowOptions Normal(int width = 320, int height = 240) {
    WindowOptions options;
    options.width = width;
    options.height = height;
    return options;
  }
  static WindowOptions FullScreen() {
    WindowOptions options;
    options.kind = WindowKind::kFullScreen;
    return options;
  }
  // Passes the host's native handle and nothing else: the child does not keep the host's Window
  // object alive, which the tests of a vanishing host depend on.
  static WindowOptions ChildOf(const Window& host) {
    WindowOptions options;
    options.kind = WindowKind::kChild;
    options.parent = host.Handle();
    return options;
  }

  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
};

//-----------------------------------------------------------------------------------------
// Password setting, read from a key of the tests' own with the real registry
//-----------------------------------------------------------------------------------------
struct PasswordCase {
  // Becomes the suffix of the test's name, so it has to be unique in the table and made of letters
  // and digits.
  const char* name;
  std::uint32_t type;
  // The value's raw bytes as stored. A DWORD is little-endian, so {0, 0, 0, 2} is 0x02000000.
  std::vector<std::uint8_t> data;
  bool required;
};

// Deletes the key before as well as after each case, so that a value left by an interrupted run
// cannot decide the result.
class Win32PasswordRequiredTest : public ::testing::TestWithParam<PasswordCase> {
 protected:
  static constexpr std::string_view kKey = "Software\\Glimmerdrift-tests-desktop";
  void SetUp() override { DeleteCurrentUserKey(kKey); }
  void TearDown() override { DeleteCurrentUserKey(kKey); }
};

// Registry text is stored with its terminating zero, so Text("1") is the two bytes '1', 0 and
// Text("") is a single zero byte, not empty data.
std::vector<std::uint8_t> Text(const std::string& s) {
  std::vector<std::uint8_t> bytes(s.begin(), s.end());
  bytes.push_back(0);
  return bytes;
}

TEST_P(Win32PasswordRequiredTest, ReadsScreenSaveUsePassword) {
  const PasswordCase& c = GetParam();
  // SetUp has just deleted the key, so this call has to create it; `true` asks for that.
  auto key = OpenCurrentUserKey(kKey, true);
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(key->Write("ScreenSaveUsePassword", c.type, c.data));
  EXPECT_EQ(win32::PasswordRequiredIn(kKey), c.required);
}

// A DWORD counts when it is non-zero as a whole: DwordHighByte would fail a reader that looks at
// the low byte alone. Text has to be a number from end to end and non-zero, so "-3" counts while
// "1x" and "abc" do not. Binary holds the same bytes as Dword1 and still gives false, because the
// type decides how the data is read.
INSTANTIATE_TEST_SUITE_P(
    Win32, Win32PasswordRequiredTest,
    ::testing::Values(PasswordCase{"Dword0", kRegDword, {0, 0, 0, 0}, false},
                      PasswordCase{"Dword1", kRegDword, {1, 0, 0, 0}, true},
                      PasswordCase{"DwordHighByte", kRegDword, {0, 0, 0, 2}, true},
                      PasswordCase{"Text1", kRegString, Text("1"), true},
                      PasswordCase{"Text0", kRegString, Text("0"), false},
                      PasswordCase{"TextNegative", kRegString, Text("-3"), true},
                      PasswordCase{"TextWord", kRegString, Text("abc"), false},
                      PasswordCase{"TextTrailing", kRegString, Text("1x"), false},
                      PasswordCase{"TextEmpty", kRegString, Text(""), false},
                      PasswordCase{"Binary", kRegBinary, {1, 0, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks two different absences in turn: first the key itself is missing, then the key exists
// without the value. It has no fixture, so it does the clearing itself.
TEST(Win32PasswordRequired, NoKeyOrNoValueAsksForNone) {
  constexpr std::string_view kKey = "Software\\Glimmerdrift-tests-desktop";
  DeleteCurrentUserKey(kKey);
  EXPECT_FALSE(win32::PasswordRequiredIn(kKey));
  ASSERT_NE(OpenCurrentUserKey(kKey, true), nullptr);
  EXPECT_FALSE(win32::PasswordRequiredIn(kKey));
  DeleteCurrentUserKey(kKey);
}

//-----------------------------------------------------------------------------------------
// System services
//-----------------------------------------------------------------------------------------
TEST_F(Win32PlatformTest, InstanceLockIsHeldOnce) {
  // The time in the name keeps a lock held by another run of the tests from being mistaken for
  // this one's.
  const std::string name = "Glimmerdrift-tests-lock-" + std::to_string(platform_->Now());
  EXPECT_TRUE(platform_->AcquireInstanceLock(name));
  EXPECT_FALSE(platform_->AcquireInstanceLock(name));
  // A second Platform object is refused too, so the refusal does not hang on asking the object
  // that took the lock. The next line shows that a different name is still free meanwhile.
  EXPECT_FALSE(CreateSystemPlatform()->AcquireInstanceLock(name));
  EXPECT_TRUE(platform_->AcquireInstanceLock(name + "-other"));
}

// Changes the real user setting, so the old value must be known before anything is written;
// without it there would be nothing to restore.
TEST_F(Win32PlatformTest, SaverFlagIsWrittenAndReadBack) {
  const std::optional<bool> before = platform_->GetScreenSaverActive();
  ASSERT_TRUE(before.has_value());
  ASSERT_TRUE(platform_->SetScreenSaverActive(!*before));
  // EXPECT rather than ASSERT: a mismatch here must not leave the test before the old value is
  // written back.
  EXPECT_EQ(platform_->GetScreenSaverActive(), !*before);
  ASSERT_TRUE(platform_->SetScreenSaverActive(*before));
  EXPECT_EQ(platform_->GetScreenSaverActive(), *before);
}

// Neither Wine nor a current Windows has the old password library: the saver then closes.
TEST_F(Win32PlatformTest, MissingPasswordLibraryGivesNoAnswer) {
  // An empty answer differs from false, which would mean that a password was checked and refused.
  EXPECT_EQ(platform_->VerifyPassword(0), std::nullopt);
}

TEST_F(Win32PlatformTest, IsWindowOnlyForExistingWindows) {
  RecordingEvents events;
  auto window = MakeWindow(Normal(), events);
  EXPECT_TRUE(platform_->IsWindow(window->Handle()));
  EXPECT_FALSE(platform_->IsWindow(0));
  EXPECT_FALSE(platform_->IsWindow(0x12345678));
}

//-----------------------------------------------------------------------------------------
// Windows
//-----------------------------------------------------------------------------------------
TEST_F(Win32PlatformTest, ShowReportsClientSizeOnceAndCloseEndsTheLoop) {
  RecordingEvents events;
  auto window = MakeWindow(Normal(320, 240), events);
  // Kept in a local because it is needed after the close, to ask the system whether the native
  // window is really gone.
  const NativeWindow handle = window->Handle();
  window->Show();
  ASSERT_EQ(events.resizes.size(), 1u);
  EXPECT_EQ(events.resizes[0].width, 320);
  EXPECT_EQ(events.resizes[0].height, 240);
  EXPECT_GT(events.resizes[0].outer_width, 320) << "the frame is counted";
  EXPECT_TRUE(platform_->ProcessMessages());
  // Pumping the messages that showing the window left behind must not report the same size a
  // second time.
  EXPECT_EQ(events.resizes.size(), 1u);

  window->Close();
  EXPECT_EQ(events.closes, 0) << "closing goes through the message queue";
  EXPECT_FALSE(platform_->ProcessMessages());
  EXPECT_EQ(events.closes, 1);
  EXPECT_TRUE(window->IsClosed());
  EXPECT_FALSE(platform_->IsWindow(handle));
  window->Close();
  window->SwapBuffers();  // harmless once gone
  EXPECT_EQ(events.closes, 1);
}

TEST_F(Win32PlatformTest, FullScreenCoversTheScreen) {
  RecordingEvents events;
  auto window = MakeWindow(FullScreen(), events);
  window->Show();
  ASSERT_EQ(events.resizes.size(), 1u);
  EXPECT_EQ(events.resizes[0].width, platform_->ScreenWidth());
  EXPECT_EQ(events.resizes[0].height, platform_->ScreenHeight());
  EXPECT_EQ(events.resizes[0].outer_width, platform_->ScreenWidth());
}

TEST_F(Win32PlatformTest, ContextClearsTheWindow) {
  RecordingEvents events;
  auto window = MakeWindow(Normal(64, 48), events);
  window->Show();
  EXPECT_FALSE(window->RendererName().empty());
  // The GL calls below act on whichever context is current, so this has to come first.
  window->MakeCurrent();
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  std::uint8_t pixel[4] = {};
  // Reads the middle of the 64x48 window before any SwapBuffers, as the back buffer's content is
  // undefined after a swap.
  glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);
}

struct KeyCase {
  const char* name;
  std::uint16_t key;
  bool alt;
  std::string chars;  // what the key yields as characters
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class Win32KeyTest : public Win32PlatformTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Win32KeyTest, KeyDownAndItsCharacter) {
  const KeyCase& c = GetParam();
  RecordingEvents events;
  // Full screen matters for the AltF4 case: a framed window would close on it, and ProcessMessages
  // would return false.
  auto window = MakeWindow(FullScreen(), events);
  // Only the key press is posted. The character has to be produced from it while the messages are
  // pumped, and must arrive within the same ProcessMessages call.
  win32::PostKeyDown(window->Handle(), c.key, c.alt);
  ASSERT_TRUE(platform_->ProcessMessages());
  ASSERT_EQ(events.keys.size(), 1u);
  EXPECT_EQ(events.keys[0].key, c.key);
  EXPECT_EQ(events.keys[0].shift, (ShiftState{false, c.alt, false}));
  EXPECT_EQ(events.chars, c.chars);
  EXPECT_FALSE(window->IsClosed());
}

// Keys are virtual-key codes, so 'A' without Shift yields "a". With Alt held no character is
// expected, even for a letter. AltAlone sets `alt` because the key pressed is Alt itself.
INSTANTIATE_TEST_SUITE_P(
    Win32, Win32KeyTest,
    ::testing::Values(KeyCase{"Letter", 'A', false, "a"}, KeyCase{"Digit", '7', false, "7"},
                      KeyCase{"Space", kVkSpace, false, " "},
                      KeyCase{"Enter", kVkReturn, false, "\r"},
                      KeyCase{"Escape", kVkEscape, false, "\x1b"},
                      KeyCase{"Backspace", kVkBack, false, "\b"}, KeyCase{"F1", kVkF1, false, ""},
                      KeyCase{"Left", kVkLeft, false, ""}, KeyCase{"Delete", kVkDelete, false, ""},
                      KeyCase{"PageUp", kVkPrior, false, ""}, KeyCase{"Shift", kVkShift, false, ""},
                      KeyCase{"AltLetter", 'X', true, ""}, KeyCase{"AltF4", kVkF4, true, ""},
                      KeyCase{"AltAlone", kVkMenu, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The full-screen saver closes only through its own checks.
TEST_F(Win32PlatformTest, AltF4ClosesOnlyAFramedWindow) {
  RecordingEvents framed_events, full_events;
  auto framed = MakeWindow(Normal(), framed_events);
  auto full = MakeWindow(FullScreen(), full_events);
  win32::PostKeyDown(full->Handle(), kVkF4, true);
  EXPECT_TRUE(platform_->ProcessMessages());
  EXPECT_EQ(full_events.closes, 0);
  win32::PostKeyDown(framed->Handle(), kVkF4, true);
  // False although nothing closed `full`: the framed window's closing is enough to end the loop.
  EXPECT_FALSE(platform_->ProcessMessages());
  EXPECT_EQ(framed_events.closes, 1);
  EXPECT_EQ(framed_events.keys.size(), 1u) << "the owner still sees the key";
}

TEST_F(Win32PlatformTest, MouseMessagesReachTheOwner) {
  RecordingEvents events;
  auto window = MakeWindow(Normal(), events);
  const NativeWindow w = window->Handle();
  win32::PostNativeMessage(w, kWmMouseMove, 0, PointParam(10, 20));
  // Coordinates are signed 16-bit halves; read as unsigned, this x would come out as 65531.
  win32::PostNativeMessage(w, kWmMouseMove, 0, PointParam(-5, 7));
  win32::PostNativeMessage(w, kWmLButtonDown, 0, PointParam(1, 2));
  win32::PostNativeMessage(w, kWmRButtonDown, 0, PointParam(3, 4));
  win32::PostNativeMessage(w, kWmMButtonDown, 0, PointParam(5, 6));
  // The wheel's turn is the signed high word of the parameter: 0xFF88 is 65416, and 65416 - 65536
  // = -120. The 240 below is two notches in one message and is expected as one event.
  win32::PostNativeMessage(w, kWmMouseWheel, std::uintptr_t{0xFF88} << 16, 0);  // -120
  win32::PostNativeMessage(w, kWmMouseWheel, std::uintptr_t{240} << 16, 0);
  ASSERT_TRUE(platform_->ProcessMessages());
  EXPECT_EQ(events.mouse,
            (std::vector<std::string>{"move 10 20", "move -5 7", "down 0 1 2", "down 1 3 4",
                                      "down 2 5 6", "wheel -120", "wheel 240"}));
}

// Fails on '!' alone and records other characters as usual, so a test can see whether events after
// the failure still arrive.
struct ThrowingEvents : RecordingEvents {
  void OnKeyPress(char ch) override {
    if (ch == '!') throw std::runtime_error("bad key");
    RecordingEvents::OnKeyPress(ch);
  }
};

TEST_F(Win32PlatformTest, HandlerErrorIsShownAndTheLoopGoesOn) {
  // Set before the messages are pumped, since a dialog would wait for someone to dismiss it. It
  // stays set for the rest of the process.
  _putenv("GLIMMERDRIFT_NO_DIALOGS=1");
  ThrowingEvents events;
  auto window = MakeWindow(Normal(), events);
  win32::PostNativeMessage(window->Handle(), kWmChar, '!', 0);
  // Posted before pumping starts, so one ProcessMessages call has to survive the exception from
  // '!' and still deliver this character.
  win32::PostNativeMessage(window->Handle(), kWmChar, 'k', 0);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(platform_->ProcessMessages());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "bad key\n");
  EXPECT_EQ(events.chars, "k");
}

// A quit request of the system closes the windows as Close() does.
TEST_F(Win32PlatformTest, QuitMessageClosesEveryWindow) {
  RecordingEvents first, second;
  auto a = MakeWindow(Normal(), first);
  auto b = MakeWindow(Normal(), second);
  // Posted to the first window's handle, yet the second has to close as well: a quit message
  // concerns the thread's whole message loop, not one window.
  win32::PostNativeMessage(a->Handle(), kWmQuit, 0, 0);
  EXPECT_FALSE(platform_->ProcessMessages());
  EXPECT_EQ(first.closes, 1);
  EXPECT_EQ(second.closes, 1);
}

//-----------------------------------------------------------------------------------------
// Child windows
//-----------------------------------------------------------------------------------------
TEST_F(Win32PlatformTest, ChildOfMissingWindowIsRefused) {
  RecordingEvents events;
  WindowOptions options;
  options.kind = WindowKind::kChild;
  options.parent = 0x12345678;
  // Calls CreateWindow directly because MakeWindow would turn the expected null into an exception.
  // The error text gives the handle in decimal: 0x12345678 is 305419896.
  EXPECT_EQ(platform_->CreateWindow(options, events), nullptr);
  EXPECT_EQ(platform_->LastError(), "window 305419896 does not exist");
}

TEST_F(Win32PlatformTest, ChildFillsItsHostAndWatchesNoInput) {
  RecordingEvents host_events, child_events;
  auto host = MakeWindow(Normal(300, 200), host_events);
  // The host is shown first so that its size is already recorded when the child's is compared with
  // it.
  host->Show();
  auto child = MakeWindow(ChildOf(*host), child_events);
  child->Show();
  ASSERT_EQ(child_events.resizes.size(), 1u);
  EXPECT_EQ(child_events.resizes[0].width, host_events.resizes[0].outer_width);
  // Resize holds no outer height, so the check is that the child is taller than the host's client
  // area of 200.
  EXPECT_GT(child_events.resizes[0].height, 200) << "the host's outer height";

  // These go straight to the child's own handle, so the empty records below mean that the child
  // drops input, not that it was never sent any.
  win32::PostKeyDown(child->Handle(), 'A', false);
  win32::PostNativeMessage(child->Handle(), kWmKeyDown, kVkF1, 0);
  win32::PostNativeMessage(child->Handle(), kWmChar, 'b', 0);
  win32::PostNativeMessage(child->Handle(), kWmMouseMove, 0, PointParam(1, 1));
  ASSERT_TRUE(platform_->ProcessMessages());
  EXPECT_TRUE(child_events.keys.empty());
  EXPECT_EQ(child_events.chars, "");
  EXPECT_TRUE(child_events.mouse.empty());
}

TEST_F(Win32PlatformTest, ChildEndsWhenItsHostCloses) {
  RecordingEvents host_events, child_events;
  auto host = MakeWindow(Normal(), host_events);
  auto child = MakeWindow(ChildOf(*host), child_events);
  host->Show();
  child->Show();
  host->Close();
  // One call handles the host's queued close and the child's end that follows from it.
  EXPECT_FALSE(platform_->ProcessMessages());
  EXPECT_EQ(host_events.closes, 1);
  EXPECT_EQ(child_events.closes, 1);
  EXPECT_TRUE(child->IsClosed());
  child->MakeCurrent();  // the context went with the window; nothing may crash
  child->SwapBuffers();
  child->Close();
  EXPECT_EQ(child_events.closes, 1);
}

TEST_F(Win32PlatformTest, ChildEndsWhenItsHostIsDestroyed) {
  RecordingEvents host_events, child_events;
  auto host = MakeWindow(Normal(), host_events);
  auto child = MakeWindow(ChildOf(*host), child_events);
  child->Show();
  // Destroys the host at once, without the message queue: the child's OnClose has to come during
  // this call, before ProcessMessages runs. The host's owner hears nothing, unlike after Close().
  host.reset();
  EXPECT_EQ(host_events.closes, 0) << "dropping a window is not closing it";
  EXPECT_EQ(child_events.closes, 1);
  EXPECT_TRUE(child->IsClosed());
  EXPECT_FALSE(platform_->ProcessMessages());
  // Pumping afterwards must not report the child's end again.
  EXPECT_EQ(child_events.closes, 1);
}

}  // namespace
}  // namespace gd

#endif  // _WIN32
