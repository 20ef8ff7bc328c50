// perlin_test.cpp -- gradient noise, turbulence, FloorInt and the fixed rotation
#include "game/perlin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/random.h"

namespace prismat {
namespace {

std::unique_ptr<NoiseTables> FreshTables() {
  ResetRandom();
  auto t = std::make_unique<NoiseTables>();
  InitNoise(*t);
  return t;
}

TEST(FloorInt, LargestIntegerNotAbove) {
  struct Case {
    float v;
    std::int32_t expected;
  };
  const Case cases[] = {
      {-0.5f, -1}, {-1.0f, -1}, {2.7f, 2},    {0.0f, 0},       {-0.0f, 0},
      {3.0f, 3},   {-2.7f, -3}, {1e-7f, 0},   {-1e-7f, -1},    {-255.5f, -256},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloorInt(c.v), c.expected) << "FloorInt(" << c.v << ")";
  }
}

TEST(InitNoise, DealsAPermutationAndGradientsFromTheGameRandomSource) {
  ResetRandom();
  NoiseTables t;
  InitNoise(t);

  int seen[256] = {};
  for (int i = 0; i < 256; ++i) ++seen[t.Permutation[i]];
  for (int v = 0; v < 256; ++v) EXPECT_EQ(seen[v], 1) << "value " << v;
  bool identity = true;
  for (int i = 0; i < 256; ++i) identity = identity && t.Permutation[i] == i;
  EXPECT_FALSE(identity);

  for (int i = 0; i < 256; ++i) {
    for (float g : {t.GradientX[i], t.GradientY[i], t.GradientZ[i]}) {
      EXPECT_GE(g, -1.0f);
      EXPECT_LT(g, 1.0f);
    }
  }

  // 256 integer draws, then the gradients interleaved x, y, z per entry.
  platform::RandomSource r(0);
  for (int i = 0; i < 256; ++i) r.Random(256);
  EXPECT_EQ(t.GradientX[0], static_cast<float>(r.RandomReal() * 2 - 1));
  EXPECT_EQ(t.GradientY[0], static_cast<float>(r.RandomReal() * 2 - 1));
  EXPECT_EQ(t.GradientZ[0], static_cast<float>(r.RandomReal() * 2 - 1));
  for (int i = 3; i < 768; ++i) r.RandomReal();
  EXPECT_EQ(GameRandom().State(), r.State()) << "InitNoise must consume exactly 1024 draws";

  // A second call continues the stream: different tables.
  NoiseTables u;
  InitNoise(u);
  EXPECT_NE(std::memcmp(&t, &u, sizeof t), 0);
}

TEST(Noise3, IsZeroAtLatticePoints) {
  const auto t = FreshTables();
  for (float x : {0.0f, 1.0f, -1.0f, 17.0f, -200.0f, 255.0f, 256.0f}) {
    for (float y : {0.0f, 3.0f, -5.0f}) {
      for (float z : {0.0f, -1.0f, 100.0f}) {
        EXPECT_EQ(Noise3(*t, x, y, z), 0.0f) << x << "," << y << "," << z;
      }
    }
  }
  // and not zero everywhere
  EXPECT_NE(Noise3(*t, 0.3f, 0.6f, 0.2f), 0.0f);
}

TEST(Noise3, RepeatsEvery256UnitsOnEachAxisIncludingNegatives) {
  const auto t = FreshTables();
  // Dyadic fractions stay exact after the shift, so the offsets are the same bits.
  const float points[][3] = {{0.25f, 0.5f, 0.75f}, {3.125f, 7.5f, 1.375f},
                             {-0.75f, 2.25f, -9.5f}, {100.5f, -0.125f, 42.25f}};
  for (const auto& p : points) {
    const float n = Noise3(*t, p[0], p[1], p[2]);
    EXPECT_EQ(Noise3(*t, p[0] + 256, p[1], p[2]), n);
    EXPECT_EQ(Noise3(*t, p[0], p[1] - 256, p[2]), n);
    EXPECT_EQ(Noise3(*t, p[0], p[1], p[2] + 512), n);
    EXPECT_EQ(Noise3(*t, p[0] - 256, p[1] + 256, p[2] - 256), n);
  }
}

TEST(Noise3, BlendsWithTheCubicFade) {
  // Every gradient (1, 0, 0): each corner value is its x offset, so the noise is
  // fx - fade(fx) whatever the hash.
  NoiseTables t{};
  for (int i = 0; i < 256; ++i) {
    t.Permutation[i] = static_cast<std::uint8_t>(255 - i);
    t.GradientX[i] = 1.0f;
  }
  struct Case {
    float x;
    float expected;  // fx - (3 - 2 fx) fx^2, exact in binary
  };
  const Case cases[] = {{0.5f, 0.0f}, {0.25f, 0.09375f}, {0.75f, -0.09375f},
                        {-0.75f, 0.09375f}, {3.125f, 0.125f - 0.04296875f}};
  for (const Case& c : cases) {
    EXPECT_EQ(Noise3(t, c.x, 0.3f, -7.9f), c.expected) << "x = " << c.x;
  }
  // The same along z picks the last blend.
  for (int i = 0; i < 256; ++i) {
    t.GradientX[i] = 0.0f;
    t.GradientZ[i] = 1.0f;
  }
  EXPECT_EQ(Noise3(t, 9.1f, -2.2f, 0.25f), 0.09375f);
}

TEST(Turbulence, SumsAbsoluteOctavesFromHighFrequencyDown) {
  const auto t = FreshTables();
  const float points[][3] = {{0.3f, 0.7f, 1.1f}, {-4.2f, 12.9f, 0.05f}, {55.5f, -3.3f, 8.8f}};
  for (const auto& p : points) {
    const float x = p[0], y = p[1], z = p[2];
    const float n1 = std::fabs(Noise3(*t, x, y, z));
    const float n2 = std::fabs(Noise3(*t, 2 * x, 2 * y, 2 * z));
    const float two = Turbulence(*t, x, y, z, 2.0f);
    EXPECT_EQ(two, n2 / 2 + n1);
    EXPECT_GE(two, 0.0f);
    EXPECT_EQ(Turbulence(*t, x, y, z, 1.0f), n1);
    EXPECT_EQ(Turbulence(*t, x, y, z, 0.99f), 0.0f);
    EXPECT_EQ(Turbulence(*t, x, y, z, 0.0f), 0.0f);
    const float n4 = std::fabs(Noise3(*t, 4 * x, 4 * y, 4 * z));
    EXPECT_EQ(Turbulence(*t, x, y, z, 4.0f), (n4 / 4 + n2 / 2) + n1);
    // A size that is no power of two halves down to 1.5 and stops.
    const float n3 = std::fabs(Noise3(*t, 3 * x, 3 * y, 3 * z));
    const float n15 = std::fabs(Noise3(*t, 1.5f * x, 1.5f * y, 1.5f * z));
    EXPECT_EQ(Turbulence(*t, x, y, z, 3.0f), n3 / 3 + n15 / 1.5f);
  }
}

// The rotation about the unit axis u by angle a, in long double. With rounded set, the
// length, the unit axis, the cosine and the sine are first rounded to float, as the
// matrix holds them; otherwise nothing is rounded.
long double Entry(int row, int col, bool rounded) {
  const long double ax = 0.16L, ay = 0.67L, az = 0.43L;
  const long double a = static_cast<long double>(0.34521f);
  auto round = [rounded](long double v) {
    return rounded ? static_cast<long double>(static_cast<float>(v)) : v;
  };
  long double len = std::sqrt(ax * ax + ay * ay + az * az);
  if (rounded) {
    const long double fx = 0.16f, fy = 0.67f, fz = 0.43f;
    len = round(std::sqrt(fx * fx + fy * fy + fz * fz));
  }
  const long double u[3] = {round((rounded ? 0.16f : ax) / len),
                            round((rounded ? 0.67f : ay) / len),
                            round((rounded ? 0.43f : az) / len)};
  const long double c = round(std::cos(a)), s = round(std::sin(a));
  // The textbook matrix for column vectors: c I + (1 - c) u u^T + s [u]x.
  const long double cross[3][3] = {{0, -u[2], u[1]}, {u[2], 0, -u[0]}, {-u[1], u[0], 0}};
  return u[row] * u[col] * (1 - c) + (row == col ? c : 0.0L) + s * cross[row][col];
}

TEST(Rotation, MatchesTheAxisAngleFormula) {
  // The matrix maps (a, b, c) row by row with m1 = uy ux t + uz s: it is the transpose
  // of the textbook matrix, i.e. entry m(3r + c) is textbook entry (c, r).
  for (int k = 0; k < 9; ++k) {
    const int r = k / 3, c = k % 3;
    EXPECT_EQ(Rotation[k], static_cast<float>(Entry(c, r, true))) << "m" << k;
    EXPECT_NEAR(Rotation[k], static_cast<double>(Entry(c, r, false)), 1e-7) << "m" << k;
  }
  // It keeps its axis and is orthonormal.
  const long double axis[3] = {0.16L, 0.67L, 0.43L};
  for (int r = 0; r < 3; ++r) {
    long double image = 0;
    for (int c = 0; c < 3; ++c) image += Rotation[3 * r + c] * axis[c];
    EXPECT_NEAR(static_cast<double>(image), static_cast<double>(axis[r]), 1e-6);
    for (int q = 0; q < 3; ++q) {
      long double dot = 0;
      for (int c = 0; c < 3; ++c) dot += Rotation[3 * r + c] * Rotation[3 * q + c];
      EXPECT_NEAR(static_cast<double>(dot), r == q ? 1.0 : 0.0, 1e-6);
    }
  }
}

TEST(AxisRotation, NormalisesTheAxis) {
  const auto unit = AxisRotation({0.0f, 0.0f, 1.0f}, 0.5f);
  const auto scaled = AxisRotation({0.0f, 0.0f, 4.0f}, 0.5f);
  EXPECT_EQ(unit, scaled);
  EXPECT_EQ(unit[0], static_cast<float>(std::cos(0.5)));
  EXPECT_EQ(unit[3], -static_cast<float>(std::sin(0.5)));
  EXPECT_EQ(unit[8], 1.0f);
}

}  // namespace
}  // namespace prismat
