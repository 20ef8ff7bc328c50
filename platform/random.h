// random.h -- the games' pseudo-random source: a 32-bit linear congruential generator
//
// Each program keeps one instance for all of its modules. Not thread-safe.
#pragma once

#include <cstdint>

namespace platform {

class RandomSource {
 public:
  explicit RandomSource(std::uint32_t seed = 0) : state_(seed) {}

  void Seed(std::uint32_t seed) { state_ = seed; }
  std::uint32_t State() const { return state_; }

  // A whole number in 0..n-1: the high 32 bits of state * n after one step.
  std::int32_t Random(std::int32_t n) {
    Step();
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(state_) *
                                      static_cast<std::uint64_t>(static_cast<std::uint32_t>(n))) >>
                                     32);
  }

  // A value in [0, 1): the state after one step divided by 2^32 (exact in a double).
  double RandomReal() {
    Step();
    return static_cast<double>(state_) * (1.0 / 4294967296.0);
  }

 private:
  void Step() { state_ = state_ * 134775813u + 1u; }
  std::uint32_t state_;
};

}  // namespace platform
