// Keyboard translation shared by the Linux backends: keysyms (X11's and xkbcommon's are
// the same numbers) to Windows virtual-key codes, the modifier state as Windows reports
// it, and the character (Windows-1251) a key-down yields, if any. Pure functions: X11
// feeds them what XLookupString gives, Wayland what its xkb_state gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keys.h"

namespace gd::xkb {

// The virtual-key code of one keysym as a US keyboard gives it; 0 when it has none.
std::uint16_t VirtualKeyFromKeysym(std::uint32_t keysym);

// The code of a key-down: `base` is the key's unshifted keysym (level 0), `typed` the one
// the modifiers select. Keypad keys follow NumLock through `typed`; other keys keep their
// code whatever Shift does, as on Windows.
std::uint16_t VirtualKeyFor(std::uint32_t base, std::uint32_t typed);

// The modifiers held before the key went down.
struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};

// Windows counts a modifier key as down in its own key-down.
ShiftState ShiftStateFor(Modifiers held, std::uint16_t key);

// The Unicode code point a keysym types: every script's letters, currency signs, Unicode
// keysyms, and the control characters of Return, Tab, Escape, BackSpace; nothing for keys
// that type nothing (function and cursor keys, modifiers, dead keys).
std::optional<char32_t> KeysymToUnicode(std::uint32_t keysym);

// The character of a key-down, in Windows-1251, or nothing: `text` is what the key types
// (the system's lookup, ASCII at least). Keys that make no WM_CHAR on Windows (Delete,
// Alt+key, keys without text) give none; a character the code page lacks comes as '?', as
// an ANSI window gets it.
std::optional<char> CharacterFor(std::uint16_t key, std::string_view text, std::uint32_t typed,
                                 bool alt_held);

}  // namespace gd::xkb
