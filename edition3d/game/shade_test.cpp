// shade_test.cpp -- the shade grid against a plain evaluation of its formulas
#include "game/shade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/random.h"

namespace prismat {
namespace {

// Written straight from the formulas, with no shared helpers: the fast path must agree
// with it to the last bit.
float PlainNoise(const NoiseTables& t, float x, float y, float z) {
  const float in[3] = {x, y, z};
  float f[3], g[3];
  int lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    // The cast truncates toward zero, so a negative fraction needs one step down to get the floor:
    // for -300.25, tr is -300, the remainder -0.25 is below zero, and i becomes -301 with f =
    // 0.75.
    const std::int32_t tr = static_cast<std::int32_t>(in[k]);
    const std::int32_t i = in[k] - static_cast<float>(tr) < 0.0f ? tr - 1 : tr;
    f[k] = in[k] - static_cast<float>(i);
    g[k] = f[k] - 1.0f;
    // Masking wraps the lattice every 256 units and also maps negative cells into 0..255: -301
    // gives 211, and a cell at 255 has its upper neighbour at 0.
    lo[k] = i & 255;
    hi[k] = (i + 1) & 255;
  }
  auto corner = [&](int cx, int cy, int cz) {
    const int a = cx ? hi[0] : lo[0], b = cy ? hi[1] : lo[1], c = cz ? hi[2] : lo[2];
    // Each partial sum is masked before the next lookup, so the table index stays in 0..255. The
    // order x, y, z decides which gradient a corner gets.
    const int h = t.Permutation[(t.Permutation[(t.Permutation[a] + b) & 255] + c) & 255];
    const float ox = cx ? g[0] : f[0], oy = cy ? g[1] : f[1], oz = cz ? g[2] : f[2];
    const float d = t.GradientX[h] * ox + t.GradientY[h] * oy + t.GradientZ[h] * oz;
    return d;
  };
  // Written as a - (a - b) * s because another arrangement of the same formula could round
  // differently and break the bitwise comparison.
  auto lerp = [](float a, float b, float s) -> float { return a - (a - b) * s; };
  float s[3];
  // Smooth weights that run from 0 to 1 with zero slope at both ends; f = 0.25 gives 2.5 * 0.25 *
  // 0.25 = 0.15625.
  for (int k = 0; k < 3; ++k) s[k] = (3.0f - 2.0f * f[k]) * f[k] * f[k];
  const float a = lerp(corner(0, 0, 0), corner(1, 0, 0), s[0]);
  const float b = lerp(corner(0, 1, 0), corner(1, 1, 0), s[0]);
  const float c = lerp(corner(0, 0, 1), corner(1, 0, 1), s[0]);
  const float d = lerp(corner(0, 1, 1), corner(1, 1, 1), s[0]);
  const float e = lerp(a, b, s[1]);
  const float ff = lerp(c, d, s[1]);
  return lerp(e, ff, s[2]);
}

void PlainShade(const NoiseTables& t, float time, ShadeGrid& shade) {
  const auto& m = Rotation;
  for (int i = 0; i <= 40; ++i) {
    const float u = static_cast<float>(i) / 8.0f;
    float p[3] = {u * m[1] + time * m[2], u * m[4] + time * m[5], u * m[7] + time * m[8]};
    const float d[3] = {0.125f * m[0], 0.125f * m[3], 0.125f * m[6]};
    for (int j = 0; j <= 70; ++j) {
      float sum = 0.0f;
      // Two passes, sz = 2 and then 1; the next halving gives 0.5 and ends the loop.
      for (float sz = 2.0f; sz >= 1.0f; sz /= 2.0f) {
        sum = sum + std::fabs(PlainNoise(t, p[0] * sz, p[1] * sz, p[2] * sz)) / sz;
      }
      shade[i][j] = sum * 1.5f + 0.5f;
      // Adding the step each time accumulates the same rounding as ComputeShade; computing j *
      // d[k] would not.
      for (int k = 0; k < 3; ++k) p[k] = p[k] + d[k];
    }
  }
}

TEST(ComputeShade, MatchesThePlainFormulasBitForBit) {
  ResetRandom();
  auto tables = std::make_unique<NoiseTables>();
  auto fast = std::make_unique<ShadeGrid>();
  auto plain = std::make_unique<ShadeGrid>();
  // Several levels' tables; times from the first frame to days of play, negative ones
  // and times whose sample points cross the 256 wrap.
  const float times[] = {0.0f,    0.03f,    1.0f / 3,  7.77f,    59.99f,  255.9f,
                         256.0f,  1234.567f, 86400.5f, -0.5f,    -300.25f, 3.1e5f};
  for (int level = 0; level < 4; ++level) {
    InitNoise(*tables);
    for (float time : times) {
      ComputeShade(*tables, time, *fast);
      PlainShade(*tables, time, *plain);
      for (int i = 0; i <= 40; ++i) {
        for (int j = 0; j <= 70; ++j) {
          // Comparing bytes is stricter than ==, since it also tells 0.0 from -0.0. Going corner
          // by corner lets a failure name its position.
          ASSERT_EQ(std::memcmp(&(*fast)[i][j], &(*plain)[i][j], sizeof(float)), 0)
              << "level " << level << " time " << time << " corner (" << i << ", " << j
              << "): expected " << (*plain)[i][j] << ", got " << (*fast)[i][j];
        }
      }
    }
  }
  // Many consecutive frame times of one level.
  for (int frame = 0; frame < 40; ++frame) {
    // The tables are still those of the last level above; the times run from 12.0 to about 12.65.
    const float time = 12.0f + 0.0167f * static_cast<float>(frame);
    ComputeShade(*tables, time, *fast);
    PlainShade(*tables, time, *plain);
    ASSERT_EQ(std::memcmp(fast->data(), plain->data(), sizeof(ShadeGrid)), 0)
        << "frame " << frame;
  }
}

TEST(ComputeShade, SameTimeSameGridAndRangeOfTheShading) {
  ResetRandom();
  auto tables = std::make_unique<NoiseTables>();
  InitNoise(*tables);
  auto a = std::make_unique<ShadeGrid>();
  auto b = std::make_unique<ShadeGrid>();
  ComputeShade(*tables, 5.25f, *a);
  // Shading is at least 0.5, so a corner that ComputeShade left unwritten would keep -1 and fail
  // the comparison with a.
  for (auto& row : *b) row.fill(-1.0f);
  ComputeShade(*tables, 5.25f, *b);
  EXPECT_EQ(std::memcmp(a->data(), b->data(), sizeof(ShadeGrid)), 0);
  ComputeShade(*tables, 5.28f, *b);
  EXPECT_NE(std::memcmp(a->data(), b->data(), sizeof(ShadeGrid)), 0);
  // Turbulence is never negative, so the shading starts at 0.5.
  float lowest = 10.0f, highest = 0.0f;
  for (const auto& row : *a) {
    for (float v : row) {
      lowest = std::fmin(lowest, v);
      highest = std::fmax(highest, v);
    }
  }
  // Zero turbulence gives 0 * 1.5 + 0.5, the lower bound.
  EXPECT_GE(lowest, 0.5f);
  EXPECT_GT(highest, 0.6f) << "the pattern has contrast";
}

}  // namespace
}  // namespace prismat
