// A random source that plays back a script of values, so a test decides every draw.
#pragma once

#include <deque>
#include <stdexcept>

#include "platform/random.h"

namespace gd::test {

class ScriptedRandom final : public RandomSource {
 public:
  ScriptedRandom() = default;
  ScriptedRandom(std::initializer_list<int> ints) : ints_(ints) {}

  void PushInts(std::initializer_list<int> values) { ints_.insert(ints_.end(), values); }
  void PushFloats(std::initializer_list<double> values) { floats_.insert(floats_.end(), values); }
  // Every integer draw beyond the script answers this (when set).
  void RepeatInt(int value) { repeat_int_ = value; }

  int Random(int n) override {
    ++int_draws;
    if (ints_.empty()) {
      if (repeat_int_ >= 0) return repeat_int_ % (n > 0 ? n : 1);
      throw std::logic_error("integer script exhausted");
    }
    const int v = ints_.front();
    ints_.pop_front();
    if (v < 0 || (n > 0 && v >= n)) throw std::logic_error("scripted integer out of range");
    return v;
  }

  double Random() override {
    ++float_draws;
    if (floats_.empty()) return 0.5;
    const double v = floats_.front();
    floats_.pop_front();
    return v;
  }

  int int_draws = 0;
  int float_draws = 0;

 private:
  std::deque<int> ints_;
  std::deque<double> floats_;
  int repeat_int_ = -1;
};

}  // namespace gd::test
