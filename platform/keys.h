// Key codes and modifier state as the saver's handlers see them: Windows virtual-key
// codes on every system, and the Shift/Alt/Ctrl set in TShiftState's bit order.
#pragma once

#include <cstdint>

namespace gd {

enum VirtualKey : std::uint16_t {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,  // PageUp
  kVkNext = 0x22,   // PageDown
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkF1 = 0x70,
  kVkF2 = 0x71,
  kVkF3 = 0x72,
  kVkF4 = 0x73,
  kVkF5 = 0x74,
  kVkF6 = 0x75,
  kVkF7 = 0x76,
  kVkF12 = 0x7B,
};

// ssShift bit 0, ssAlt bit 1, ssCtrl bit 2; handlers compare the whole set.
struct ShiftState {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool operator==(const ShiftState&) const = default;
  static constexpr ShiftState None() { return {}; }
  static constexpr ShiftState OnlyShift() { return {true, false, false}; }
  static constexpr ShiftState OnlyAlt() { return {false, true, false}; }
};

}  // namespace gd
