// shade.cpp -- the brightness of the field corners, animated turbulence
#include "game/shade.h"

#include <cmath>

#include "game/noise_kernel.h"

namespace prismat {

namespace {

// Turbulence of size 2 with the noise inlined: |N(2p)| / 2 + |N(p)|, the octaves added
// in that order. Halving and scaling by 2 are exact, so the bits are Turbulence's.
inline float Turbulence2(const NoiseTables& t, float x, float y, float z) {
  const float high = std::fabs(noise_kernel::Noise(t, x * 2.0f, y * 2.0f, z * 2.0f)) * 0.5f;
  return high + std::fabs(noise_kernel::Noise(t, x, y, z));
}

}  // namespace

void ComputeShade(const NoiseTables& noise, float time, ShadeGrid& shade) {
  const std::array<float, 9>& m = Rotation;
  const float dx = 0.125f * m[0], dy = 0.125f * m[3], dz = 0.125f * m[6];
  for (int i = 0; i <= FieldHeight; ++i) {
    const float u = static_cast<float>(i) / 8.0f;
    // The point advances by repeated float addition, so its rounding is part of the
    // picture.
    float px = u * m[1] + time * m[2];
    float py = u * m[4] + time * m[5];
    float pz = u * m[7] + time * m[8];
    for (int j = 0; j <= FieldWidth; ++j) {
      shade[i][j] = Turbulence2(noise, px, py, pz) * 1.5f + 0.5f;
      px = px + dx;
      py = py + dy;
      pz = pz + dz;
    }
  }
}

}  // namespace prismat
