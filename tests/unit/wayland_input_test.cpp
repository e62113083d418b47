#ifndef _WIN32
// The Wayland backend's pure parts: keys through a real xkbcommon keymap (the one a
// compositor would send), and outputs turned into monitors.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/wayland_keyboard.h"
#include "platform/wayland/wayland_output.h"

namespace gd::wayland {
namespace {

// An xkb state of a pc105 keyboard with `layout`, modifiers set by hand.
class Keyboard {
 public:
  explicit Keyboard(const char* layout) : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    state_ = keymap_ != nullptr ? xkb_state_new(keymap_) : nullptr;
  }
  ~Keyboard() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
  }
  bool ok() const { return state_ != nullptr; }
  // Holds the named modifiers (depressed) and locks NumLock when asked.
  void Hold(bool shift, bool ctrl, bool alt, bool num_lock = false) {
    const auto bit = [this](const char* name) {
      return 1u << xkb_keymap_mod_get_index(keymap_, name);
    };
    const xkb_mod_mask_t held = (shift ? bit(XKB_MOD_NAME_SHIFT) : 0) |
                                (ctrl ? bit(XKB_MOD_NAME_CTRL) : 0) |
                                (alt ? bit(XKB_MOD_NAME_ALT) : 0);
    xkb_state_update_mask(state_, held, 0, num_lock ? bit(XKB_MOD_NAME_NUM) : 0, 0, 0, 0);
  }
  KeyDown Press(int evdev_code) { return TranslateKey(state_, evdev_code + 8); }

 private:
  xkb_context* context_;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

TEST(WaylandKeys, KeysGiveTheVirtualKeysAndCharactersOfX11) {
  Keyboard us("us");
  ASSERT_TRUE(us.ok()) << "no xkb data (xkb-data)";
  const struct {
    int code;
    bool shift, ctrl, alt, num_lock;
    std::uint16_t key;
    ShiftState state;
    int character;  // -1: none; else the Windows-1251 byte
  } cases[] = {
      {KEY_Q, false, false, false, false, 'Q', {}, 'q'},
      {KEY_Q, true, false, false, false, 'Q', ShiftState::OnlyShift(), 'Q'},
      {KEY_1, true, false, false, false, '1', ShiftState::OnlyShift(), '!'},
      {KEY_A, false, true, false, false, 'A', {false, false, true}, 0x01},
      {KEY_Q, false, false, true, false, 'Q', ShiftState::OnlyAlt(), -1},  // WM_SYSCHAR
      {KEY_F4, false, false, true, false, kVkF4, ShiftState::OnlyAlt(), -1},
      {KEY_DELETE, false, false, false, false, kVkDelete, {}, -1},
      {KEY_F1, false, false, false, false, kVkF1, {}, -1},
      {KEY_LEFT, false, false, false, false, kVkLeft, {}, -1},
      {KEY_PAGEUP, false, false, false, false, kVkPrior, {}, -1},
      {KEY_END, false, false, false, false, kVkEnd, {}, -1},
      {KEY_ENTER, false, false, false, false, kVkReturn, {}, '\r'},
      {KEY_ESC, false, false, false, false, kVkEscape, {}, 0x1B},
      {KEY_SPACE, false, false, false, false, kVkSpace, {}, ' '},
      {KEY_TAB, false, false, false, false, kVkTab, {}, '\t'},
      // Shift+Tab types ISO_Left_Tab, which has no text here nor in XLookupString.
      {KEY_TAB, true, false, false, false, kVkTab, ShiftState::OnlyShift(), -1},
      // A modifier key counts itself as down, as Windows does.
      {KEY_LEFTSHIFT, false, false, false, false, kVkShift, ShiftState::OnlyShift(), -1},
      {KEY_RIGHTCTRL, false, false, false, false, kVkControl, {false, false, true}, -1},
      {KEY_LEFTALT, false, false, false, false, kVkMenu, ShiftState::OnlyAlt(), -1},
      // The keypad follows NumLock.
      {KEY_KP1, false, false, false, false, kVkEnd, {}, -1},
      {KEY_KP1, false, false, false, true, 0x61, {}, '1'},
      {KEY_SLASH, false, false, false, false, 0xBF, {}, '/'},
  };
  for (const auto& c : cases) {
    us.Hold(c.shift, c.ctrl, c.alt, c.num_lock);
    const KeyDown down = us.Press(c.code);
    const std::string which = "code " + std::to_string(c.code) + (c.shift ? " shift" : "") +
                              (c.ctrl ? " ctrl" : "") + (c.alt ? " alt" : "") +
                              (c.num_lock ? " numlock" : "");
    EXPECT_EQ(down.key, c.key) << which;
    EXPECT_EQ(down.shift, c.state) << which;
    if (c.character < 0) {
      EXPECT_FALSE(down.character) << which;
    } else {
      ASSERT_TRUE(down.character) << which;
      EXPECT_EQ(static_cast<unsigned char>(*down.character), c.character) << which;
    }
  }
}

// A Cyrillic letter comes in Windows-1251; its key has no US virtual-key code there, as
// on X11.
TEST(WaylandKeys, OtherScriptsTypeTheirCodePageCharacters) {
  Keyboard ru("ru");
  ASSERT_TRUE(ru.ok());
  const KeyDown down = ru.Press(KEY_Q);  // Cyrillic short i
  ASSERT_TRUE(down.character);
  EXPECT_EQ(static_cast<unsigned char>(*down.character), 0xE9);
  EXPECT_EQ(ru.Press(KEY_F5).key, 0x74);
}

// Wayland sends no repeats: the key pressed last repeats until it is released, another key
// is pressed or the focus goes (a test's virtual keyboard going away hides a missed release).
TEST(WaylandKeys, TheKeyPressedLastRepeatsUntilItsRelease) {
  constexpr std::uint32_t kLeft = KEY_LEFT + 8, kA = KEY_A + 8, kShift = KEY_LEFTSHIFT + 8;
  struct Step {
    double at;
    std::uint32_t key;
    bool pressed, repeats;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::optional<double> next;  // when the next repeat is due after the steps
  } cases[] = {
      {"held", {{0, kLeft, true, true}}, 0.6},
      {"released", {{0, kLeft, true, true}, {0.3, kLeft, false, true}}, std::nullopt},
      {"another key released", {{0, kLeft, true, true}, {0.3, kA, false, true}}, 0.6},
      {"the first of two released",
       {{0, kLeft, true, true}, {0.2, kA, true, true}, {0.3, kLeft, false, true}},
       0.8},
      {"both released",
       {{0, kLeft, true, true},
        {0.2, kA, true, true},
        {0.3, kLeft, false, true},
        {0.4, kA, false, true}},
       std::nullopt},
      {"a key that does not repeat pressed",
       {{0, kLeft, true, true}, {0.2, kShift, true, false}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    KeyRepeat repeat;
    for (const Step& s : c.steps) repeat.Key(s.key, s.pressed, s.repeats, s.at);
    EXPECT_EQ(repeat.Next(), c.next) << c.what;
  }

  // At the compositor's rate after its delay, one repeat however late the loop is; a
  // release ends it.
  KeyRepeat repeat;
  repeat.SetRate(20, 250);
  repeat.Key(kLeft, true, true, 10);
  EXPECT_EQ(repeat.Due(10.2), 0u);
  EXPECT_EQ(repeat.Due(10.25), kLeft);
  EXPECT_EQ(repeat.Due(10.26), 0u);
  EXPECT_EQ(repeat.Due(10.3), kLeft);
  EXPECT_EQ(repeat.Due(12), kLeft);
  EXPECT_EQ(repeat.Next(), 12.05);
  repeat.Key(kLeft, false, true, 12.01);
  EXPECT_EQ(repeat.Due(13), 0u);
  repeat.SetRate(0, 250);  // the compositor asks for no repeats
  repeat.Key(kLeft, true, true, 14);
  EXPECT_EQ(repeat.Next(), std::nullopt);
}

TEST(WaylandOutputs, MonitorsInTheOutputsPixelsAtTheirScale) {
  const struct {
    OutputInfo info;
    int width, height, dpi;
  } cases[] = {
      {{0, 0, 1920, 1080, 0, 1, 0, 0}, 1920, 1080, 96},
      {{0, 0, 1920, 1080, 0, 1, 1920, 1080}, 1920, 1080, 96},
      {{0, 0, 2560, 1440, 0, 2, 0, 0}, 2560, 1440, 192},
      {{0, 0, 2560, 1440, 0, 2, 1280, 720}, 2560, 1440, 192},
      // Fractional scales come from the logical size: 1.5 and 1.25.
      {{0, 0, 3840, 2160, 0, 2, 2560, 1440}, 3840, 2160, 144},
      {{0, 0, 2560, 1600, 0, 2, 2048, 1280}, 2560, 1600, 120},
      // A logical size disagreeing with the whole scale is not a scale: mutter gives a
      // scale-2 monitor's pixels as its logical size.
      {{0, 0, 1920, 1080, 0, 2, 1920, 1080}, 1920, 1080, 192},
      {{0, 0, 800, 600, 0, 1, 400, 300}, 800, 600, 96},
      // Turned upright (90 and 270 degrees, flipped or not).
      {{0, 0, 1920, 1080, 1, 1, 0, 0}, 1080, 1920, 96},
      {{0, 0, 1920, 1080, 7, 1, 1080, 1920}, 1080, 1920, 96},
      {{0, 0, 1920, 1080, 3, 2, 720, 1280}, 1080, 1920, 144},
      {{0, 0, 1920, 1080, 2, 1, 0, 0}, 1920, 1080, 96},  // upside down
  };
  for (const auto& c : cases) {
    const Monitor monitor = MonitorOf(c.info, 42, false);
    EXPECT_EQ(monitor.width, c.width) << c.info.mode_width << " t" << c.info.transform;
    EXPECT_EQ(monitor.height, c.height) << c.info.mode_width << " t" << c.info.transform;
    EXPECT_EQ(monitor.dpi, c.dpi) << c.info.mode_width << " s" << c.info.scale;
  }
  // What a surface covering the output measures, in layout units.
  const struct {
    OutputInfo info;
    int width, height;
  } surfaces[] = {
      {{0, 0, 1920, 1080, 0, 2, 1920, 1080}, 960, 540},
      {{0, 0, 1920, 1080, 0, 2, 1280, 720}, 1280, 720},
      {{0, 0, 800, 600, 0, 1, 0, 0}, 800, 600},
      {{0, 0, 1920, 1080, 1, 2, 0, 0}, 540, 960},
  };
  for (const auto& c : surfaces) {
    EXPECT_EQ(SurfaceWidth(c.info), c.width) << c.info.mode_width << " s" << c.info.scale;
    EXPECT_EQ(SurfaceHeight(c.info), c.height) << c.info.mode_width << " s" << c.info.scale;
  }
  // The buffer scale covering the output with a surface of the configured size.
  const struct {
    OutputInfo info;
    int width, height, scale;
  } covering[] = {
      {{0, 0, 800, 600, 0, 1, 800, 600}, 400, 300, 2},
      {{0, 0, 800, 600, 0, 1, 800, 600}, 800, 600, 1},
      {{0, 0, 1920, 1080, 0, 2, 1920, 1080}, 960, 540, 2},
      {{0, 0, 1920, 1080, 0, 2, 1280, 720}, 1280, 720, 2},  // 1.5: the whole scale
      {{0, 0, 1920, 1080, 0, 2, 0, 0}, 0, 0, 2},
      {{0, 0, 1920, 1080, 0, 1, 0, 0}, 800, 1080, 1},
  };
  for (const auto& c : covering)
    EXPECT_EQ(CoveringScale(c.info, c.width, c.height), c.scale) << c.width << "x" << c.height;
  const Monitor placed = MonitorOf({640, 200, 800, 600, 0, 1, 800, 600}, 7, true);
  EXPECT_EQ(placed, (Monitor{640, 200, 800, 600, 96, true, 7}));
}

// A real monitor lists every mode it can show, the current one anywhere among them (test
// compositors list one).
TEST(WaylandOutputs, TheCurrentModeIsTheSizeWhereverItIsListed) {
  constexpr std::uint32_t kCurrent = WL_OUTPUT_MODE_CURRENT, kPreferred = WL_OUTPUT_MODE_PREFERRED;
  const struct {
    std::uint32_t first, second, third;
    int width, height;
  } cases[] = {
      {kCurrent | kPreferred, 0, 0, 3840, 2160},
      {kPreferred, kCurrent, 0, 1920, 1080},
      {kPreferred, 0, kCurrent, 640, 480},
  };
  for (const auto& c : cases) {
    OutputInfo info;
    TakeMode(info, c.first, 3840, 2160);
    TakeMode(info, c.second, 1920, 1080);
    TakeMode(info, c.third, 640, 480);
    EXPECT_EQ(info.mode_width, c.width) << c.first << c.second << c.third;
    EXPECT_EQ(info.mode_height, c.height) << c.first << c.second << c.third;
  }
}

TEST(WaylandOutputs, BuffersCoverTheSurfaceInPixelsAndTheViewportInSurfaceUnits) {
  const struct {
    int width, height, scale120, whole;
    SurfaceBuffer buffer;
  } cases[] = {
      // Fractional: the viewport shows the buffer at the surface's own size.
      {1707, 960, 180, 2, {2561, 1440, 1, 1707, 960}},
      {640, 400, 180, 2, {960, 600, 1, 640, 400}},
      {1536, 864, 150, 2, {1920, 1080, 1, 1536, 864}},
      {640, 400, 240, 2, {1280, 800, 1, 640, 400}},
      // Whole: no viewport, the buffer scale does it.
      {960, 540, 0, 2, {1920, 1080, 2, 0, 0}},
      {800, 600, 0, 1, {800, 600, 1, 0, 0}},
      {800, 600, 0, 0, {800, 600, 1, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BufferOf(c.width, c.height, c.scale120, c.whole), c.buffer)
        << c.width << "x" << c.height << " at " << c.scale120 << "/120, whole " << c.whole;
}

}  // namespace
}  // namespace gd::wayland
#endif
