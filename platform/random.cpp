/*
 * Advances a 64-bit state and hands out its upper 32 bits, scaled to an integer below n or a
 * fraction below 1.
 */
#include "platform/random.h"

namespace gd {

std::uint32_t SeededRandom::Next() {
  state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<std::uint32_t>(state_ >> 32);
}

int SeededRandom::Random(int n) {
  if (n <= 0) return 0;
  return static_cast<int>((static_cast<std::uint64_t>(Next()) * static_cast<std::uint64_t>(n)) >>
                          32);
}

double SeededRandom::Random() {
  return Next() / 4294967296.0;
}

}  // namespace gd
