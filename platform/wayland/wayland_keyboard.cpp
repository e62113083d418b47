/*
 * Turns wl_keyboard events into key-downs for a KeyboardEvents. The compositor's keymap is
 * compiled into an xkb state, modifier events keep that state current, and both a fresh press and
 * a timed repeat are translated against it, so a repeat takes the modifiers held when it fires.
 * The repeat timer holds one key and one due time and has no clock of its own: the owner asks
 * NextRepeat how long it may wait and then calls Repeat. Until a keymap has compiled, key events
 * are dropped.
 */
#include "platform/wayland/wayland_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/posix/fd_wait.h"
#include "platform/posix/xkb_keys.h"

namespace gd::wayland {

// Looks the key up twice: `base` is its symbol without modifiers, `typed` the one under the
// modifiers in effect. With Shift and the A key of a US layout they are `a` and `A`.
KeyDown TranslateKey(xkb_state* state, std::uint32_t keycode) {
  xkb_keymap* keymap = xkb_state_get_keymap(state);
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state, keycode);
  const xkb_keysym_t* level0 = nullptr;
  // A key the keymap lacks gives a count of 0, and `base` stays XKB_KEY_NoSymbol.
  const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &level0);
  const xkb_keysym_t base = count > 0 ? level0[0] : XKB_KEY_NoSymbol;
  const xkb_keysym_t typed = xkb_state_key_get_one_sym(state, keycode);
  const auto held = [state](const char* name) {
    // The call returns -1 for a modifier the keymap does not name, so only a value above 0 means
    // held.
    return xkb_state_mod_name_is_active(state, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  const xkb::Modifiers modifiers{held(XKB_MOD_NAME_SHIFT), held(XKB_MOD_NAME_ALT),
                                 held(XKB_MOD_NAME_CTRL)};
  char text[16] = {};
  // The length returned is what the text needs, not what was written: 16 or more means it was cut
  // off, and it is then passed on as empty.
  const int length = xkb_state_key_get_utf8(state, keycode, text, sizeof text);
  KeyDown down;
  down.key = xkb::VirtualKeyFor(base, typed);
  down.shift = xkb::ShiftStateFor(modifiers, down.key);
  down.character =
      xkb::CharacterFor(down.key,
                        std::string_view(text, length > 0 && length < static_cast<int>(sizeof text)
                                                   ? static_cast<std::size_t>(length)
                                                   : 0),
                        typed, modifiers.alt);
  return down;
}

void KeyRepeat::SetRate(int rate, int delay_ms) {
  interval_ = rate > 0 ? 1.0 / rate : 0;
  delay_ = delay_ms > 0 ? delay_ms / 1000.0 : 0;
  // With an interval of 0 Due would hand out the key on every call, so a key already repeating has
  // to stop here.
  if (rate <= 0) Stop();
}

void KeyRepeat::Key(std::uint32_t keycode, bool pressed, bool repeats, double now) {
  if (!pressed) {
    // Releasing some other key changes nothing: hold A, press B, release A, and B goes on
    // repeating.
    if (keycode == key_) Stop();
  } else if (interval_ > 0 && repeats) {
    key_ = keycode;
    next_ = now + delay_;
  } else {
    Stop();
  }
}

std::optional<double> KeyRepeat::Next() const {
  if (key_ == 0) return std::nullopt;
  return next_;
}

// Due at 10.00 with an interval of 0.04 but called at 10.50, it gives the key once and sets the
// next repeat to 10.54.
std::uint32_t KeyRepeat::Due(double now) {
  if (key_ == 0 || now < next_) return 0;
  // One repeat however late the loop is, as X's autorepeat never sends a burst.
  next_ = now + interval_;
  return key_;
}

const wl_keyboard_listener WaylandKeyboard::kListener = {
    .keymap = HandleKeymap,
    .enter = HandleEnter,
    .leave = HandleLeave,
    .key = HandleKey,
    .modifiers = HandleModifiers,
    .repeat_info = HandleRepeatInfo,
};

// Takes over `keyboard`, which the destructor releases. The context may come out null;
// HandleKeymap checks for that.
WaylandKeyboard::WaylandKeyboard(wl_keyboard* keyboard, KeyboardEvents& events)
    : keyboard_(keyboard), events_(events), context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {
  wl_keyboard_add_listener(keyboard_, &kListener, this);
}

WaylandKeyboard::~WaylandKeyboard() {
  // The release request, which tells the compositor, exists only from a certain version on; before
  // it only the client's proxy can be destroyed.
  if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
    wl_keyboard_release(keyboard_);
  else
    wl_keyboard_destroy(keyboard_);
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

ShiftState WaylandKeyboard::Held() const {
  if (state_ == nullptr) return {};
  const auto held = [this](const char* name) {
    return xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  return {held(XKB_MOD_NAME_SHIFT), held(XKB_MOD_NAME_ALT), held(XKB_MOD_NAME_CTRL)};
}

// Called when a surface goes away, so that no repeat is sent to it and its old pointer is not kept
// as the focus.
void WaylandKeyboard::Forget(wl_surface* surface) {
  if (focus_ != surface) return;
  focus_ = nullptr;
  repeat_.Stop();
}

std::optional<double> WaylandKeyboard::NextRepeat() const {
  return repeat_.Next();
}

void WaylandKeyboard::Repeat(double now) {
  if (state_ == nullptr) return;
  if (const std::uint32_t key = repeat_.Due(now))
    events_.OnKeyDown(focus_, TranslateKey(state_, key));
}

void WaylandKeyboard::HandleKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd,
                                   uint32_t size) {
  auto* self = static_cast<WaylandKeyboard*>(data);
  // The descriptor belongs to this handler, so each way out closes it. A size of 0 would also wrap
  // round in `size - 1` below.
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || self->context_ == nullptr) {
    close(fd);
    return;
  }
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping outlives the descriptor.
  close(fd);
  if (map == MAP_FAILED) return;
  // The text ends with a NUL that the size counts.
  xkb_keymap* keymap =
      xkb_keymap_new_from_buffer(self->context_, static_cast<const char*>(map), size - 1,
                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(map, size);
  // The old keymap and state are replaced only once the new one has compiled; a bad keymap leaves
  // the keyboard working as before.
  if (keymap == nullptr) return;
  xkb_state_unref(self->state_);
  xkb_keymap_unref(self->keymap_);
  self->keymap_ = keymap;
  self->state_ = xkb_state_new(keymap);
  // The repeating keycode may mean another key in the new keymap.
  self->repeat_.Stop();
}

void WaylandKeyboard::HandleEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface,
                                  wl_array*) {
  auto* self = static_cast<WaylandKeyboard*>(data);
  self->focus_ = surface;
  // libwayland passes null for a surface the client destroyed while the event was on its way.
  if (surface != nullptr) self->events_.OnKeyboardEnter(surface);
}

void WaylandKeyboard::HandleLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
  auto* self = static_cast<WaylandKeyboard*>(data);
  self->focus_ = nullptr;
  self->repeat_.Stop();
  if (surface != nullptr) self->events_.OnKeyboardLeave(surface);
}

void WaylandKeyboard::HandleKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key,
                                uint32_t state) {
  auto* self = static_cast<WaylandKeyboard*>(data);
  if (self->state_ == nullptr) return;    // no keymap yet: nothing repeats either
  const std::uint32_t keycode = key + 8;  // evdev to xkb
  const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  // The repeat is armed before the handler runs: if the handler drops the window, Forget can then
  // still stop it.
  self->repeat_.Key(keycode, pressed, xkb_keymap_key_repeats(self->keymap_, keycode),
                    posix::MonotonicSeconds());
  if (pressed) self->events_.OnKeyDown(self->focus_, TranslateKey(self->state_, keycode));
}

void WaylandKeyboard::HandleModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed,
                                      uint32_t latched, uint32_t locked, uint32_t group) {
  auto* self = static_cast<WaylandKeyboard*>(data);
  // The compositor sends finished modifier masks, so they are set as they are instead of being
  // worked out from key events. The group goes in as the locked layout.
  if (self->state_ != nullptr)
    xkb_state_update_mask(self->state_, depressed, latched, locked, 0, 0, group);
}

void WaylandKeyboard::HandleRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
  static_cast<WaylandKeyboard*>(data)->repeat_.SetRate(rate, delay);
}

}  // namespace gd::wayland
