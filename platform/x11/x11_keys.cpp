/*
 * Narrows X's unsigned long keysyms to 32 bits, picks Shift, Mod1 and Control out of the modifier
 * mask, and hands the rest of the work to the shared xkb functions. KeymapChanges holds the only
 * state, a bit per keycode that Note sets and Take clears.
 */
#include "platform/x11/x11_keys.h"

#include <X11/X.h>

#include <algorithm>

#include "platform/posix/xkb_keys.h"

// X keysyms are xkbcommon's: the translation itself is shared with the Wayland backend.
namespace gd::x11 {

std::uint16_t VirtualKeyFromKeysym(unsigned long keysym) {
  return xkb::VirtualKeyFromKeysym(static_cast<std::uint32_t>(keysym));
}

std::uint16_t VirtualKeyFor(unsigned long base, unsigned long typed) {
  return xkb::VirtualKeyFor(static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(typed));
}

ShiftState ShiftStateFor(unsigned int state, std::uint16_t key) {
  return xkb::ShiftStateFor(
      {(state & ShiftMask) != 0, (state & Mod1Mask) != 0, (state & ControlMask) != 0}, key);
}

std::optional<char32_t> KeysymToUnicode(unsigned long keysym) {
  return xkb::KeysymToUnicode(static_cast<std::uint32_t>(keysym));
}

std::optional<char> CharacterFor(std::uint16_t key, std::string_view lookup, unsigned long typed,
                                 unsigned int state) {
  return xkb::CharacterFor(key, lookup, static_cast<std::uint32_t>(typed), (state & Mod1Mask) != 0);
}

void KeymapChanges::Note(int first_keycode, int count) {
  // The range is cut to the bitset and a negative count marks nothing: Note(250, 10) marks 250 to
  // 255.
  const int first = std::max(first_keycode, 0);
  const int end = std::min(first_keycode + std::max(count, 0), static_cast<int>(changed_.size()));
  for (int keycode = first; keycode < end; ++keycode) changed_.set(keycode);
}

bool KeymapChanges::Take(int keycode) {
  // The range test comes first because std::bitset::test throws on a position outside the set.
  if (keycode < 0 || keycode >= static_cast<int>(changed_.size()) || !changed_.test(keycode))
    return false;
  changed_.reset(keycode);
  return true;
}

std::optional<char> CharacterOfUnmappedKey(bool lent, unsigned int state) {
  if (!lent || (state & Mod1Mask) != 0) return std::nullopt;
  return '?';
}

}  // namespace gd::x11
