// The one uniform random generator every draw of the saver goes through, so a run can be
// repeated: seeded from the clock once at start, seeded or scripted by tests.
#pragma once

#include <cstdint>

namespace gd {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Integer in 0..n-1 (0 when n <= 0).
  virtual int Random(int n) = 0;
  // Float in [0, 1).
  virtual double Random() = 0;
};

// A 64-bit linear congruential generator: small, fast, and the same sequence on every
// system and compiler for the same seed.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed = 0) : state_(seed) {}
  void Seed(std::uint64_t seed) { state_ = seed; }
  int Random(int n) override;
  double Random() override;

 private:
  std::uint32_t Next();
  std::uint64_t state_;
};

}  // namespace gd
