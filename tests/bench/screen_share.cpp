/*
 * Finds the most frequent colour by sorting a copy of the pixels and measuring runs of equal
 * values, then reports all other pixels as the covered share.
 */
#include "tests/bench/screen_share.h"

#include <algorithm>
#include <vector>

namespace gd::bench {

ScreenShare CoveredShare(std::span<const std::uint32_t> pixels) {
  if (pixels.empty()) return {};
  std::vector<std::uint32_t> sorted(pixels.size());
  std::transform(pixels.begin(), pixels.end(), sorted.begin(),
                 [](std::uint32_t p) { return p & 0xFFFFFFu; });
  std::sort(sorted.begin(), sorted.end());
  ScreenShare result;
  std::size_t most = 0;
  for (std::size_t run_start = 0; run_start < sorted.size();) {
    const auto run_end = static_cast<std::size_t>(
        std::upper_bound(sorted.begin() + static_cast<std::ptrdiff_t>(run_start), sorted.end(),
                         sorted[run_start]) -
        sorted.begin());
    // Strictly greater, so on a tie the lowest colour value stays the background.
    if (run_end - run_start > most) {
      most = run_end - run_start;
      result.background = sorted[run_start];
    }
    run_start = run_end;
  }
  // With 70 of 100 pixels in the longest run, the share is 0.3.
  result.share = 1 - static_cast<double>(most) / static_cast<double>(pixels.size());
  return result;
}

}  // namespace gd::bench
