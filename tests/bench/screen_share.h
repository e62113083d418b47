// How much of the screen a program's picture covers: the share of pixels whose colour is
// not the background's, the background being the most frequent colour. Glowing particles,
// labels and titles count as picture; what is drawn in the background's exact colour does
// not.
#pragma once

#include <cstdint>
#include <span>

namespace gd::bench {

struct ScreenShare {
  double share = 0;              // 0 to 1; 0 for no pixels
  std::uint32_t background = 0;  // 0xRRGGBB
};

// `pixels` as 0x??RRGGBB; the top byte is ignored.
ScreenShare CoveredShare(std::span<const std::uint32_t> pixels);

}  // namespace gd::bench
