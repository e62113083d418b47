#include "platform/x11/x11_keys.h"

#include <X11/X.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <string>

#include "platform/cp1251.h"
#include "platform/utf8.h"

namespace gd::x11 {
namespace {

struct KeyPair {
  unsigned long keysym;
  std::uint16_t key;
};

// Named keys, and the punctuation of a US keyboard in both its shift levels.
constexpr KeyPair kNamedKeys[] = {
    {XK_BackSpace, kVkBack},
    {XK_Tab, kVkTab},
    {XK_ISO_Left_Tab, kVkTab},
    {XK_Return, kVkReturn},
    {XK_Pause, kVkPause},
    {XK_Caps_Lock, kVkCapital},
    {XK_Escape, kVkEscape},
    {XK_space, kVkSpace},
    {XK_Prior, kVkPrior},
    {XK_Next, kVkNext},
    {XK_End, kVkEnd},
    {XK_Home, kVkHome},
    {XK_Left, kVkLeft},
    {XK_Up, kVkUp},
    {XK_Right, kVkRight},
    {XK_Down, kVkDown},
    {XK_Print, 0x2C},
    {XK_Insert, kVkInsert},
    {XK_Delete, kVkDelete},
    {XK_Shift_L, kVkShift},
    {XK_Shift_R, kVkShift},
    {XK_Control_L, kVkControl},
    {XK_Control_R, kVkControl},
    {XK_Alt_L, kVkMenu},
    {XK_Alt_R, kVkMenu},
    {XK_Meta_L, kVkMenu},
    {XK_Meta_R, kVkMenu},
    {XK_ISO_Level3_Shift, kVkMenu},
    {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C},
    {XK_Menu, 0x5D},
    {XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, 0x91},
    {XK_semicolon, 0xBA},
    {XK_colon, 0xBA},
    {XK_equal, 0xBB},
    {XK_plus, 0xBB},
    {XK_comma, 0xBC},
    {XK_less, 0xBC},
    {XK_minus, 0xBD},
    {XK_underscore, 0xBD},
    {XK_period, 0xBE},
    {XK_greater, 0xBE},
    {XK_slash, 0xBF},
    {XK_question, 0xBF},
    {XK_grave, 0xC0},
    {XK_asciitilde, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_braceleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bar, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_braceright, 0xDD},
    {XK_apostrophe, 0xDE},
    {XK_quotedbl, 0xDE},
    {XK_exclam, '1'},
    {XK_at, '2'},
    {XK_numbersign, '3'},
    {XK_dollar, '4'},
    {XK_percent, '5'},
    {XK_asciicircum, '6'},
    {XK_ampersand, '7'},
    {XK_asterisk, '8'},
    {XK_parenleft, '9'},
    {XK_parenright, '0'},
    // The keypad: with NumLock off its keys are the cursor block's, as on Windows.
    {XK_KP_Enter, kVkReturn},
    {XK_KP_Space, kVkSpace},
    {XK_KP_Tab, kVkTab},
    {XK_KP_Home, kVkHome},
    {XK_KP_Left, kVkLeft},
    {XK_KP_Up, kVkUp},
    {XK_KP_Right, kVkRight},
    {XK_KP_Down, kVkDown},
    {XK_KP_Prior, kVkPrior},
    {XK_KP_Next, kVkNext},
    {XK_KP_End, kVkEnd},
    {XK_KP_Begin, 0x0C},
    {XK_KP_Insert, kVkInsert},
    {XK_KP_Delete, kVkDelete},
    {XK_KP_Multiply, 0x6A},
    {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},
    {XK_KP_Equal, 0xBB},
    {XK_KP_F1, kVkF1},
    {XK_KP_F2, kVkF2},
    {XK_KP_F3, kVkF3},
    {XK_KP_F4, kVkF4},
};

bool IsKeypad(unsigned long keysym) {
  return keysym >= XK_KP_Space && keysym <= XK_KP_Equal;
}

}  // namespace

std::uint16_t VirtualKeyFromKeysym(unsigned long keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint16_t>('A' + keysym - XK_a);
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XK_F1 && keysym <= XK_F24)
    return static_cast<std::uint16_t>(kVkF1 + keysym - XK_F1);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return static_cast<std::uint16_t>(0x60 + keysym - XK_KP_0);
  for (const KeyPair& pair : kNamedKeys)
    if (pair.keysym == keysym) return pair.key;
  return 0;
}

std::uint16_t VirtualKeyFor(unsigned long base, unsigned long typed) {
  if (IsKeypad(typed)) return VirtualKeyFromKeysym(typed);
  const std::uint16_t key = VirtualKeyFromKeysym(base);
  return key != 0 ? key : VirtualKeyFromKeysym(typed);
}

ShiftState ShiftStateFor(unsigned int state, std::uint16_t key) {
  ShiftState shift;
  shift.shift = (state & ShiftMask) != 0 || key == kVkShift;
  shift.alt = (state & Mod1Mask) != 0 || key == kVkMenu;
  shift.ctrl = (state & ControlMask) != 0 || key == kVkControl;
  return shift;
}

std::optional<char32_t> KeysymToUnicode(unsigned long keysym) {
  const std::uint32_t cp = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
  if (cp == 0) return std::nullopt;
  return static_cast<char32_t>(cp);
}

std::optional<char> CharacterFor(std::uint16_t key, std::string_view lookup, unsigned long typed,
                                 unsigned int state) {
  // Windows sends Alt+key as WM_SYSCHAR and Delete as no character at all.
  if ((state & Mod1Mask) != 0 || key == kVkDelete) return std::nullopt;
  if (!lookup.empty() && static_cast<unsigned char>(lookup[0]) < 0x80) return lookup[0];
  const std::optional<char32_t> cp = KeysymToUnicode(typed);
  if (!cp) return std::nullopt;
  std::string utf8;
  AppendUtf8(utf8, *cp);
  const std::string converted = cp1251::FromUtf8(utf8);
  if (converted.empty()) return std::nullopt;
  return converted[0];
}

void KeymapChanges::Note(int first_keycode, int count) {
  const int first = std::max(first_keycode, 0);
  const int end = std::min(first_keycode + std::max(count, 0), static_cast<int>(changed_.size()));
  for (int keycode = first; keycode < end; ++keycode) changed_.set(keycode);
}

bool KeymapChanges::Take(int keycode) {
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
