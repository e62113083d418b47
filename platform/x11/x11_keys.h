// Keyboard translation for X11: keysyms to Windows virtual-key codes, the modifier state as
// Windows reports it, and the character (Windows-1251) a key-down yields, if any.
// Pure functions; the window feeds them what XLookupString and XLookupKeysym give.
#pragma once

#include <bitset>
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

// Keycodes whose mapping changed since a key-down last read them. A tool that types a
// character the keymap lacks (xdotool, on-screen keyboards) lends it a spare keycode,
// presses that and takes the mapping back at once, often before the key-down is read:
// the key then reads as no keysym at all, though it typed a character.
class KeymapChanges {
 public:
  // A MappingNotify of the keyboard: keycodes first .. first + count - 1 changed.
  void Note(int first_keycode, int count);
  // Whether `keycode` changed since the last call for it; the mark goes.
  bool Take(int keycode);

 private:
  std::bitset<256> changed_;
};

// The character of a key-down that reads as no keysym at all, on a keycode whose mapping
// changed meanwhile (`lent`): what it typed can no longer be known, so it comes as '?', as
// a character the code page lacks; Alt+key still types none. Any other such key: nothing.
std::optional<char> CharacterOfUnmappedKey(bool lent, unsigned int state);

}  // namespace gd::x11
