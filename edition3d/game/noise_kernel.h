// noise_kernel.h -- the noise formulas inline, for the module and the shade grid only
//
// Every named intermediate is a float and the evaluation order is fixed: the shade
// grid and Noise3 must agree to the last bit.
#pragma once

#include <cstdint>

#include "game/perlin.h"

namespace prismat::noise_kernel {

inline std::int32_t FloorInt(float v) {
  const auto t = static_cast<std::int32_t>(v);
  return v - static_cast<float>(t) < 0.0f ? t - 1 : t;
}

inline float Dot(const NoiseTables& t, int h, float a, float b, float c) {
  return t.GradientX[h] * a + t.GradientY[h] * b + t.GradientZ[h] * c;
}

inline float Fade(float f) { return (3.0f - 2.0f * f) * f * f; }

inline float Lerp(float a, float b, float s) { return a - (a - b) * s; }

inline float Noise(const NoiseTables& tables, float x, float y, float z) {
  const std::int32_t xi = FloorInt(x), yi = FloorInt(y), zi = FloorInt(z);
  const float fx = x - static_cast<float>(xi), gx = fx - 1.0f;
  const float fy = y - static_cast<float>(yi), gy = fy - 1.0f;
  const float fz = z - static_cast<float>(zi), gz = fz - 1.0f;
  const int x0 = xi & TableMask, x1 = (xi + 1) & TableMask;
  const int y0 = yi & TableMask, y1 = (yi + 1) & TableMask;
  const int z0 = zi & TableMask, z1 = (zi + 1) & TableMask;

  // The hash chain P[(P[(P[x] + y) & 255] + z) & 255], its shared steps taken once.
  const std::uint8_t* p = tables.Permutation;
  const int px0 = p[x0], px1 = p[x1];
  const int p00 = p[(px0 + y0) & TableMask], p10 = p[(px1 + y0) & TableMask];
  const int p01 = p[(px0 + y1) & TableMask], p11 = p[(px1 + y1) & TableMask];

  const float d000 = Dot(tables, p[(p00 + z0) & TableMask], fx, fy, fz);
  const float d100 = Dot(tables, p[(p10 + z0) & TableMask], gx, fy, fz);
  const float d010 = Dot(tables, p[(p01 + z0) & TableMask], fx, gy, fz);
  const float d110 = Dot(tables, p[(p11 + z0) & TableMask], gx, gy, fz);
  const float d001 = Dot(tables, p[(p00 + z1) & TableMask], fx, fy, gz);
  const float d101 = Dot(tables, p[(p10 + z1) & TableMask], gx, fy, gz);
  const float d011 = Dot(tables, p[(p01 + z1) & TableMask], fx, gy, gz);
  const float d111 = Dot(tables, p[(p11 + z1) & TableMask], gx, gy, gz);

  const float sx = Fade(fx), sy = Fade(fy), sz = Fade(fz);
  const float a = Lerp(d000, d100, sx);
  const float b = Lerp(d010, d110, sx);
  const float c = Lerp(d001, d101, sx);
  const float d = Lerp(d011, d111, sx);
  const float e = Lerp(a, b, sy);
  const float f = Lerp(c, d, sy);
  return Lerp(e, f, sz);
}

}  // namespace prismat::noise_kernel
