/*
 * Checks how X key events turn into virtual keys, shift states and characters, using plain values
 * and no X server. The tables follow one key press in stages: a keysym gives a virtual key, the
 * unmodified and the typed keysym together settle layout and keypad questions, the state mask
 * becomes a ShiftState, and lookup text or keysym gives at most one character. The last two tests
 * concern a keycode whose mapping changes while keys are still being read: KeymapChanges holds the
 * change until a key-down takes it, and a key that then reads as nothing is judged by whether its
 * keycode was lent.
 */
#ifndef _WIN32
#include "platform/x11/x11_keys.h"

#include <gtest/gtest.h>

// After gtest: X.h defines None, a name gtest uses.
#include <X11/X.h>
#include <X11/keysym.h>

#include <string>

namespace gd::x11 {
namespace {

TEST(X11Keys, KeysymsGiveTheVirtualKeysOfAUsKeyboard) {
  // Keysyms differ by case but virtual keys do not: XK_a gives 'A' just as XK_Q gives 'Q'. Left
  // and right modifiers share one code, and Meta_L gives the same 0x12 as Alt. Keypad navigation
  // keysyms fall on the codes of the ordinary navigation keys, so XK_KP_Home and XK_Home are both
  // 0x24.
  const struct {
    unsigned long keysym;
    // 0 means that the keysym has no virtual key, as for XK_Cyrillic_ef.
    std::uint16_t key;
  } cases[] = {
      {XK_a, 'A'},
      {XK_z, 'Z'},
      {XK_Q, 'Q'},
      {XK_0, '0'},
      {XK_9, '9'},
      {XK_F1, 0x70},
      {XK_F5, 0x74},
      {XK_F12, 0x7B},
      {XK_Left, 0x25},
      {XK_Up, 0x26},
      {XK_Right, 0x27},
      {XK_Down, 0x28},
      {XK_Home, 0x24},
      {XK_End, 0x23},
      {XK_Prior, 0x21},
      {XK_Next, 0x22},
      {XK_Insert, 0x2D},
      {XK_Delete, 0x2E},
      {XK_Escape, 0x1B},
      {XK_Return, 0x0D},
      {XK_KP_Enter, 0x0D},
      {XK_space, 0x20},
      {XK_Tab, 0x09},
      {XK_BackSpace, 0x08},
      {XK_Shift_L, 0x10},
      {XK_Shift_R, 0x10},
      {XK_Control_L, 0x11},
      {XK_Control_R, 0x11},
      {XK_Alt_L, 0x12},
      {XK_Alt_R, 0x12},
      {XK_Meta_L, 0x12},
      {XK_semicolon, 0xBA},
      {XK_equal, 0xBB},
      {XK_comma, 0xBC},
      {XK_minus, 0xBD},
      {XK_period, 0xBE},
      {XK_slash, 0xBF},
      {XK_grave, 0xC0},
      {XK_bracketleft, 0xDB},
      {XK_backslash, 0xDC},
      {XK_bracketright, 0xDD},
      {XK_apostrophe, 0xDE},
      {XK_KP_0, 0x60},
      {XK_KP_9, 0x69},
      {XK_KP_Multiply, 0x6A},
      {XK_KP_Add, 0x6B},
      {XK_KP_Subtract, 0x6D},
      {XK_KP_Decimal, 0x6E},
      {XK_KP_Divide, 0x6F},
      {XK_KP_Home, 0x24},
      {XK_KP_Prior, 0x21},
      {XK_KP_Delete, 0x2E},
      {XK_Cyrillic_ef, 0},
      {XK_VoidSymbol, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VirtualKeyFromKeysym(c.keysym), c.key) << "keysym 0x" << std::hex << c.keysym;
}

TEST(X11Keys, ShiftKeepsTheKeyAndNumLockChoosesTheKeypadMeaning) {
  const struct {
    // `base` is what the key gives unmodified and `typed` what this press gave. The base decides
    // for letters and punctuation, so ';' and ':' are both 0xBA; on the keypad the typed keysym
    // decides, so base KP_Home is 0x67 when KP_7 was typed and 0x24 when KP_Home was.
    unsigned long base, typed;
    std::uint16_t key;
  } cases[] = {
      {XK_a, XK_A, 'A'},                    // Shift+a is still VK 'A'
      {XK_1, XK_exclam, '1'},               // Shift+1
      {XK_semicolon, XK_colon, 0xBA},       // Shift+;
      {XK_Tab, XK_ISO_Left_Tab, 0x09},      // Shift+Tab
      {XK_KP_Home, XK_KP_7, 0x67},          // NumLock on
      {XK_KP_Home, XK_KP_Home, 0x24},       // NumLock off
      {XK_KP_Delete, XK_KP_Decimal, 0x6E},  // NumLock on
      {XK_a, XK_Cyrillic_ef, 'A'},          // Russian layout in the second group
      {XK_Cyrillic_ef, XK_Cyrillic_ef, 0},  // a layout with no Latin group
  };
  for (const auto& c : cases)
    EXPECT_EQ(VirtualKeyFor(c.base, c.typed), c.key) << "typed 0x" << std::hex << c.typed;
}

TEST(X11Keys, ModifierKeysCountThemselvesAsDown) {
  const struct {
    // X reports the modifiers held before the event, so pressing Shift alone arrives with state 0.
    // The key itself has to be added: ControlMask with kVkShift gives both shift and control.
    unsigned int state;
    std::uint16_t key;
    // The initialisers stand for shift, alt and control, in that order.
    ShiftState expected;
  } cases[] = {
      {0, 'A', {}},
      {ShiftMask, 'A', {true, false, false}},
      {0, kVkShift, {true, false, false}},
      {0, kVkControl, {false, false, true}},
      {0, kVkMenu, {false, true, false}},
      {Mod1Mask, kVkLeft, {false, true, false}},
      {ShiftMask | ControlMask, kVkLeft, {true, false, true}},
      {ControlMask, kVkShift, {true, false, true}},
      {LockMask | Mod2Mask, kVkUp, {}},  // Caps Lock and Num Lock are not modifiers here
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShiftStateFor(c.state, c.key), c.expected)
        << "state " << c.state << " key 0x" << std::hex << c.key;
}

TEST(X11Keys, OnlyKeysThatTypeSomethingGiveACharacter) {
  const struct {
    const char* name;
    std::uint16_t key;
    // Empty where the lookup has no text for the keysym; the character then has to come from
    // `typed`, as XK_Cyrillic_ef gives 0xF4. A byte that is present is not simply passed on: 0xE9
    // for e acute becomes '?', while 0xA7 for the section sign stays.
    std::string lookup;
    unsigned long typed;
    // Mod1Mask suppresses the character, but Mod2Mask (NumLock) and Mod5Mask (AltGr) do not, so
    // AltGr+E still types the euro sign.
    unsigned int state;
    // '?' and nullopt are different answers: '?' is a typed character with no place in the code
    // page, nullopt is a key that types nothing, such as Delete even though its lookup gives 0x7f.
    std::optional<char> expected;
  } cases[] = {
      {"a", 'A', "a", XK_a, 0, 'a'},
      {"Shift+a", 'A', "A", XK_A, ShiftMask, 'A'},
      {"Return", kVkReturn, "\r", XK_Return, 0, '\r'},
      {"keypad Enter", kVkReturn, "\r", XK_KP_Enter, Mod2Mask, '\r'},
      {"Escape", kVkEscape, "\x1b", XK_Escape, 0, '\x1b'},
      {"BackSpace", kVkBack, "\b", XK_BackSpace, 0, '\b'},
      {"Tab", kVkTab, "\t", XK_Tab, 0, '\t'},
      {"space", kVkSpace, " ", XK_space, 0, ' '},
      {"Ctrl+c", 'C', "\x03", XK_c, ControlMask, '\x03'},
      {"keypad 7, NumLock on", 0x67, "7", XK_KP_7, Mod2Mask, '7'},
      {"Delete", kVkDelete, "\x7f", XK_Delete, 0, std::nullopt},
      {"keypad Delete, NumLock off", kVkDelete, "\x7f", XK_KP_Delete, 0, std::nullopt},
      {"keypad Home, NumLock off", kVkHome, "", XK_KP_Home, 0, std::nullopt},
      {"F1", kVkF1, "", XK_F1, 0, std::nullopt},
      {"Left", kVkLeft, "", XK_Left, 0, std::nullopt},
      {"Shift", kVkShift, "", XK_Shift_L, 0, std::nullopt},
      {"Alt+x", 'X', "x", XK_x, Mod1Mask, std::nullopt},
      {"Cyrillic ef", 'A', "", XK_Cyrillic_ef, 0, '\xF4'},
      {"Cyrillic EF", 'A', "", XK_Cyrillic_EF, ShiftMask, '\xD4'},
      {"Cyrillic io", 0xC0, "", XK_Cyrillic_io, 0, '\xB8'},
      {"Cyrillic IO", 0xC0, "", XK_Cyrillic_IO, ShiftMask, '\xA8'},
      {"Ukrainian ghe with upturn", 0, "", XK_Ukrainian_GHE_WITH_UPTURN, 0, '\xA5'},
      {"Unicode keysym of io", 0, "", 0x01000451, 0, '\xB8'},
      {"section sign", 0, "\xA7", XK_section, 0, '\xA7'},
      {"e acute, not in the code page", 0, "\xE9", XK_eacute, 0, '?'},
      // Every layout's letters close the saver, as every character key does on Windows.
      {"Greek alpha", 'A', "", XK_Greek_alpha, 0, '?'},
      {"Greek OMEGA", 'V', "", XK_Greek_OMEGA, ShiftMask, '?'},
      {"Hebrew alef", 'T', "", XK_hebrew_aleph, 0, '?'},
      {"Arabic alef", 'H', "", XK_Arabic_alef, 0, '?'},
      {"Thai ko kai", 'D', "", XK_Thai_kokai, 0, '?'},
      {"Latin-2 a ogonek", 'A', "", XK_aogonek, 0, '?'},
      {"Latin-2 l stroke", 'L', "", XK_lstroke, 0, '?'},
      {"Latin-2 s caron", 'S', "", XK_scaron, 0, '?'},
      {"euro sign (AltGr+E)", 'E', "", XK_EuroSign, Mod5Mask, '\x88'},
      {"Japanese katakana", 'A', "", XK_kana_A, 0, '?'},
      {"dead acute", 0xDE, "", XK_dead_acute, 0, std::nullopt},
      {"keypad Begin, NumLock off", 0x0C, "", XK_KP_Begin, 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CharacterFor(c.key, c.lookup, c.typed, c.state), c.expected) << c.name;
}

TEST(X11Keys, AKeycodeIsMarkedChangedFromItsMappingNotifyUntilAKeyDownReadsIt) {
  KeymapChanges changes;
  EXPECT_FALSE(changes.Take(8));
  changes.Note(8, 1);     // xdotool lends keycode 8
  changes.Note(8, 1);     // heard once for each keyboard device
  changes.Note(250, 10);  // runs off the keycodes' end: kept to what exists
  changes.Note(-3, 2);    // before their start: nothing
  // The two notes of keycode 8 made one mark, not a count: this read uses it up and the next finds
  // nothing.
  EXPECT_TRUE(changes.Take(8));
  EXPECT_FALSE(changes.Take(8));  // read once
  EXPECT_FALSE(changes.Take(9));
  // 250 plus a count of 10 would reach 259; the marks stop at 255, so 256 below reads as
  // unchanged.
  EXPECT_TRUE(changes.Take(255));
  EXPECT_FALSE(changes.Take(256));
  EXPECT_FALSE(changes.Take(-1));
  changes.Note(8, 248);  // setxkbmap: every keycode
  // A new note marks keycodes again after they were read, as 8 and 255 were; 8 plus a count of 248
  // ends exactly at 255.
  for (const int keycode : {8, 38, 100, 255}) EXPECT_TRUE(changes.Take(keycode)) << keycode;
}

TEST(X11Keys, AKeyReadingAsNothingTypesACharacterOnlyWhenItsKeycodeWasLent) {
  // The mapping is gone, so which character it was cannot be told, and '?' stands for it.
  EXPECT_EQ(CharacterOfUnmappedKey(true, 0), '?');
  EXPECT_EQ(CharacterOfUnmappedKey(true, ShiftMask), '?');
  EXPECT_EQ(CharacterOfUnmappedKey(true, Mod1Mask), std::nullopt);  // Alt+key: no character
  EXPECT_EQ(CharacterOfUnmappedKey(false, 0), std::nullopt);        // a key that types nothing
}

}  // namespace
}  // namespace gd::x11
#endif
