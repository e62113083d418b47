// Keyboard translation for X11: keysyms to Windows virtual-key codes, the modifier state as
// Windows reports it, and the character (Windows-1251) a key-down yields, if any.
// Pure functions; the window feeds them what XLookupString and XLookupKeysym give.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keys.h"

namespace gd::x11 {

// The virtual-key code of one keysym as a US keyboard gives it; 0 when it has none.
std::uint16_t VirtualKeyFromKeysym(unsigned long keysym);

// The code of a key-down: `base` is the key's unshifted keysym (index 0), `typed` the one
// the modifiers select. Keypad keys follow NumLock through `typed`; other keys keep their
// code whatever Shift does, as on Windows.
std::uint16_t VirtualKeyFor(unsigned long base, unsigned long typed);

// X reports the modifiers as they were before the event; Windows counts a modifier key
// as down in its own key-down. `state` is the event's modifier mask.
ShiftState ShiftStateFor(unsigned int state, std::uint16_t key);

// The Unicode code point a keysym types, as Xutf8LookupString gives it: every script's
// letters (Latin-1 to Latin-9, Cyrillic, Greek, Hebrew, Arabic, Thai, ...), currency
// signs, Unicode keysyms, and the control characters of Return, Tab, Escape, BackSpace;
// nothing for keys that type nothing (function and cursor keys, modifiers, dead keys).
std::optional<char32_t> KeysymToUnicode(unsigned long keysym);

// The character of a key-down, in Windows-1251, or nothing: `lookup` is XLookupString's
// text. Keys that make no WM_CHAR on Windows (Delete, Alt+key, keys without text) give none;
// a character the code page lacks comes as '?', as an ANSI window gets it.
std::optional<char> CharacterFor(std::uint16_t key, std::string_view lookup, unsigned long typed,
                                 unsigned int state);

}  // namespace gd::x11
