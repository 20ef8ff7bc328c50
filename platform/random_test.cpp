// random_test.cpp -- the linear congruential random source
#include "platform/random.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomSource, FollowsTheGeneratorFromItsSeed) {
  platform::RandomSource r;  // state 0
  // state 1: 1 * 2^32 / 2^32 scaled by n = 10 -> 0; state 134775814 next.
  EXPECT_EQ(r.Random(10), 0);
  EXPECT_EQ(r.State(), 1u);
  // With n = 65536 the result is the state's top 16 bits, here 2056; the 64-bit literal keeps the
  // shift from losing high bits.
  EXPECT_EQ(r.Random(1 << 16), static_cast<std::int32_t>((134775814ull << 16) >> 32));
  // Unsigned arithmetic wraps modulo 2^32, as the generator's own step does.
  std::uint32_t s = 134775814u * 134775813u + 1u;
  EXPECT_DOUBLE_EQ(r.RandomReal(), s / 4294967296.0);
}

TEST(RandomSource, StaysInRangeAndResets) {
  platform::RandomSource r(12345);
  for (int i = 0; i < 10000; ++i) {
    std::int32_t v = r.Random(38);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 38);
    double d = r.RandomReal();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  // The state is all a source holds, so even after 20000 steps reseeding with 0 must match a
  // default-constructed one.
  r.Seed(0);
  platform::RandomSource fresh;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(r.Random(1000), fresh.Random(1000));
}

}  // namespace
