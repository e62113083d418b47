/*
 * Translates xkb keysyms into Windows virtual-key codes, shift states and single cp1251
 * characters. A key event takes two separate paths: VirtualKeyFor picks the code that names the
 * key, and CharacterFor finds the character it types, if there is one. Both work from keysyms, but
 * the character path prefers the text that came with the event. All functions are stateless, so
 * modifiers have to be passed in with each call.
 */
#include "platform/posix/xkb_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <string>

#include "platform/cp1251.h"
#include "platform/utf8.h"

namespace gd::xkb {
namespace {

// One row of the table below. Several keysyms may share a key, such as both shift levels of a
// punctuation key, but each keysym should stand there once, as the first match wins.
struct KeyPair {
  std::uint32_t keysym;
  std::uint16_t key;
};

// Named keys, and the punctuation of a US keyboard in both its shift levels.
constexpr KeyPair kNamedKeys[] = {
    {XKB_KEY_BackSpace, kVkBack},
    {XKB_KEY_Tab, kVkTab},
    {XKB_KEY_ISO_Left_Tab, kVkTab},
    {XKB_KEY_Return, kVkReturn},
    {XKB_KEY_Pause, kVkPause},
    {XKB_KEY_Caps_Lock, kVkCapital},
    {XKB_KEY_Escape, kVkEscape},
    {XKB_KEY_space, kVkSpace},
    {XKB_KEY_Prior, kVkPrior},
    {XKB_KEY_Next, kVkNext},
    {XKB_KEY_End, kVkEnd},
    {XKB_KEY_Home, kVkHome},
    {XKB_KEY_Left, kVkLeft},
    {XKB_KEY_Up, kVkUp},
    {XKB_KEY_Right, kVkRight},
    {XKB_KEY_Down, kVkDown},
    {XKB_KEY_Print, 0x2C},
    {XKB_KEY_Insert, kVkInsert},
    {XKB_KEY_Delete, kVkDelete},
    {XKB_KEY_Shift_L, kVkShift},
    {XKB_KEY_Shift_R, kVkShift},
    {XKB_KEY_Control_L, kVkControl},
    {XKB_KEY_Control_R, kVkControl},
    {XKB_KEY_Alt_L, kVkMenu},
    {XKB_KEY_Alt_R, kVkMenu},
    {XKB_KEY_Meta_L, kVkMenu},
    {XKB_KEY_Meta_R, kVkMenu},
    {XKB_KEY_ISO_Level3_Shift, kVkMenu},
    {XKB_KEY_Super_L, 0x5B},
    {XKB_KEY_Super_R, 0x5C},
    {XKB_KEY_Menu, 0x5D},
    {XKB_KEY_Num_Lock, 0x90},
    {XKB_KEY_Scroll_Lock, 0x91},
    {XKB_KEY_semicolon, 0xBA},
    {XKB_KEY_colon, 0xBA},
    {XKB_KEY_equal, 0xBB},
    {XKB_KEY_plus, 0xBB},
    {XKB_KEY_comma, 0xBC},
    {XKB_KEY_less, 0xBC},
    {XKB_KEY_minus, 0xBD},
    {XKB_KEY_underscore, 0xBD},
    {XKB_KEY_period, 0xBE},
    {XKB_KEY_greater, 0xBE},
    {XKB_KEY_slash, 0xBF},
    {XKB_KEY_question, 0xBF},
    {XKB_KEY_grave, 0xC0},
    {XKB_KEY_asciitilde, 0xC0},
    {XKB_KEY_bracketleft, 0xDB},
    {XKB_KEY_braceleft, 0xDB},
    {XKB_KEY_backslash, 0xDC},
    {XKB_KEY_bar, 0xDC},
    {XKB_KEY_bracketright, 0xDD},
    {XKB_KEY_braceright, 0xDD},
    {XKB_KEY_apostrophe, 0xDE},
    {XKB_KEY_quotedbl, 0xDE},
    {XKB_KEY_exclam, '1'},
    {XKB_KEY_at, '2'},
    {XKB_KEY_numbersign, '3'},
    {XKB_KEY_dollar, '4'},
    {XKB_KEY_percent, '5'},
    {XKB_KEY_asciicircum, '6'},
    {XKB_KEY_ampersand, '7'},
    {XKB_KEY_asterisk, '8'},
    {XKB_KEY_parenleft, '9'},
    {XKB_KEY_parenright, '0'},
    // The keypad: with NumLock off its keys are the cursor block's, as on Windows.
    {XKB_KEY_KP_Enter, kVkReturn},
    {XKB_KEY_KP_Space, kVkSpace},
    {XKB_KEY_KP_Tab, kVkTab},
    {XKB_KEY_KP_Home, kVkHome},
    {XKB_KEY_KP_Left, kVkLeft},
    {XKB_KEY_KP_Up, kVkUp},
    {XKB_KEY_KP_Right, kVkRight},
    {XKB_KEY_KP_Down, kVkDown},
    {XKB_KEY_KP_Prior, kVkPrior},
    {XKB_KEY_KP_Next, kVkNext},
    {XKB_KEY_KP_End, kVkEnd},
    {XKB_KEY_KP_Begin, 0x0C},
    {XKB_KEY_KP_Insert, kVkInsert},
    {XKB_KEY_KP_Delete, kVkDelete},
    {XKB_KEY_KP_Multiply, 0x6A},
    {XKB_KEY_KP_Add, 0x6B},
    {XKB_KEY_KP_Separator, 0x6C},
    {XKB_KEY_KP_Subtract, 0x6D},
    {XKB_KEY_KP_Decimal, 0x6E},
    {XKB_KEY_KP_Divide, 0x6F},
    {XKB_KEY_KP_Equal, 0xBB},
    {XKB_KEY_KP_F1, kVkF1},
    {XKB_KEY_KP_F2, kVkF2},
    {XKB_KEY_KP_F3, kVkF3},
    {XKB_KEY_KP_F4, kVkF4},
};

// Relies on the keypad's keysyms forming one block, from KP_Space to KP_Equal, with the digits and
// KP_F1 to KP_F4 inside it.
bool IsKeypad(std::uint32_t keysym) {
  return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
}

}  // namespace

// Letters, digits and function keys are contiguous in both numberings, so an offset is enough: 'c'
// is 2 after 'a' and gives 'C', F5 gives kVkF1 + 4, and keypad 7 gives 0x60 + 7 = 0x67. Both
// letter cases give the capital's code. Everything else is looked up in the table; 0 means no such
// key.
std::uint16_t VirtualKeyFromKeysym(std::uint32_t keysym) {
  if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z)
    return static_cast<std::uint16_t>('A' + keysym - XKB_KEY_a);
  if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9) return static_cast<std::uint16_t>(keysym);
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F24)
    return static_cast<std::uint16_t>(kVkF1 + keysym - XKB_KEY_F1);
  if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9)
    return static_cast<std::uint16_t>(0x60 + keysym - XKB_KEY_KP_0);
  for (const KeyPair& pair : kNamedKeys)
    if (pair.keysym == keysym) return pair.key;
  return 0;
}

// The base keysym goes first, so that a key keeps its code whatever is typed with it: base '1'
// with typed '!' is '1'. The typed keysym helps out when the base has no code, as with a Cyrillic
// letter. The keypad is the exception, because there NumLock decides the key: typed KP_7 is 0x67,
// typed KP_Home is kVkHome.
std::uint16_t VirtualKeyFor(std::uint32_t base, std::uint32_t typed) {
  if (IsKeypad(typed)) return VirtualKeyFromKeysym(typed);
  const std::uint16_t key = VirtualKeyFromKeysym(base);
  return key != 0 ? key : VirtualKeyFromKeysym(typed);
}

// The key of the event counts as held even if `held` does not show it, so Shift pressed alone
// already gives shift = true.
ShiftState ShiftStateFor(Modifiers held, std::uint16_t key) {
  ShiftState shift;
  shift.shift = held.shift || key == kVkShift;
  shift.alt = held.alt || key == kVkMenu;
  shift.ctrl = held.ctrl || key == kVkControl;
  return shift;
}

std::optional<char32_t> KeysymToUnicode(std::uint32_t keysym) {
  const std::uint32_t cp = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
  // xkbcommon answers 0 for a keysym without a character, such as an arrow or a modifier.
  if (cp == 0) return std::nullopt;
  return static_cast<char32_t>(cp);
}

std::optional<char> CharacterFor(std::uint16_t key, std::string_view text, std::uint32_t typed,
                                 bool alt_held) {
  // Windows sends Alt+key as WM_SYSCHAR and Delete as no character at all.
  if (alt_held || key == kVkDelete) return std::nullopt;
  // ASCII is the same in cp1251 and is returned as it is, control characters included. Only the
  // first byte of the text is used.
  if (!text.empty() && static_cast<unsigned char>(text[0]) < 0x80) return text[0];
  // Other characters are taken from the keysym and converted through UTF-8: Cyrillic small a,
  // U+0430, becomes the byte 0xE0. Where char is signed that is a negative value, so cast it to
  // unsigned char before comparing or indexing.
  const std::optional<char32_t> cp = KeysymToUnicode(typed);
  if (!cp) return std::nullopt;
  std::string utf8;
  AppendUtf8(utf8, *cp);
  const std::string converted = cp1251::FromUtf8(utf8);
  // A character for which the conversion yields nothing is reported as no character.
  if (converted.empty()) return std::nullopt;
  return converted[0];
}

}  // namespace gd::xkb
