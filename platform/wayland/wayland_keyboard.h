// The seat's keyboard: the compositor's keymap in xkbcommon, each key-down turned into the
// virtual-key code, Shift/Alt/Ctrl state and character the X11 backend gives for it
// (platform/posix/xkb_keys.h), and the key repeat the compositor asks for: Wayland sends
// no repeated key-downs, the client makes them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keys.h"

struct wl_array;
struct wl_keyboard;
struct wl_keyboard_listener;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace gd::wayland {

struct KeyDown {
  std::uint16_t key = 0;  // 0: a key without a virtual-key code
  ShiftState shift;
  std::optional<char> character;
};

// One key-down in `state` (modifiers as they were before it): `keycode` is xkb's (the
// evdev code + 8). Pure apart from reading the state; the tests build states by hand.
KeyDown TranslateKey(xkb_state* state, std::uint32_t keycode);

// Which key repeats and when its next key-down is due: the key pressed last, if its keymap
// lets it repeat, from the compositor's delay on at its rate, until it is released, another
// key is pressed or the focus goes. Pure: the tests drive it with their own times.
class KeyRepeat {
 public:
  // wl_keyboard.repeat_info: `rate` a second (0: none) after `delay_ms`.
  void SetRate(int rate, int delay_ms);
  // A key (xkb keycode) pressed or released at `now`; `repeats` as the keymap says.
  void Key(std::uint32_t keycode, bool pressed, bool repeats, double now);
  void Stop() { key_ = 0; }
  // When the next repeat is due; nothing while no key repeats.
  std::optional<double> Next() const;
  // The key whose repeat is due by `now`, the next one an interval later; 0: none.
  std::uint32_t Due(double now);

 private:
  // X's usual 25 a second after 600 ms until the compositor tells.
  double interval_ = 1.0 / 25;
  double delay_ = 0.6;
  std::uint32_t key_ = 0;  // 0: none
  double next_ = 0;
};

class KeyboardEvents {
 public:
  virtual ~KeyboardEvents() = default;
  virtual void OnKeyDown(wl_surface* focus, const KeyDown& key) = 0;
  virtual void OnKeyboardEnter(wl_surface*) {}
  virtual void OnKeyboardLeave(wl_surface*) {}
};

class WaylandKeyboard {
 public:
  WaylandKeyboard(wl_keyboard* keyboard, KeyboardEvents& events);
  ~WaylandKeyboard();
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

  wl_surface* focus() const { return focus_; }
  // Shift, Alt and Ctrl as they are held now (for the mouse's events).
  ShiftState Held() const;
  // A surface going away takes the focus with it.
  void Forget(wl_surface* surface);
  // Seconds of the monotonic clock until the next repeat is due; nothing while no key
  // repeats.
  std::optional<double> NextRepeat() const;
  // Sends the repeats due by `now`.
  void Repeat(double now);

 private:
  static const wl_keyboard_listener kListener;
  static void HandleKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);
  static void HandleEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*);
  static void HandleLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface);
  static void HandleKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state);
  static void HandleModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed,
                              uint32_t latched, uint32_t locked, uint32_t group);
  static void HandleRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay);

  wl_keyboard* keyboard_;
  KeyboardEvents& events_;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  wl_surface* focus_ = nullptr;
  KeyRepeat repeat_;
};

}  // namespace gd::wayland
