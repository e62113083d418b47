// The control keys a viewer of the soaks presses at random.
#pragma once

#include <cstdint>

#include "platform/keys.h"

namespace gd::test {

inline constexpr std::uint16_t kViewerKeys[] = {kVkF1,   kVkF2,    kVkF3,   kVkF4,    kVkF5,
                                                kVkF6,   kVkF7,    kVkLeft, kVkRight, kVkUp,
                                                kVkDown, kVkPrior, kVkNext, kVkEnd,   kVkDelete};

}  // namespace gd::test
