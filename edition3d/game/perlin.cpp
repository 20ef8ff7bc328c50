// perlin.cpp -- gradient noise, turbulence and the fixed rotation of the field shading
#include "game/perlin.h"

#include <cmath>
#include <utility>

#include "game/noise_kernel.h"
#include "game/random.h"

namespace prismat {

const std::array<float, 9> Rotation = AxisRotation(RotationAxis, RotationAngle);

void InitNoise(NoiseTables& tables) {
  for (int i = 0; i < 256; ++i) tables.Permutation[i] = static_cast<std::uint8_t>(i);
  // j is drawn from the whole table each time, not only from i..255.
  for (int i = 0; i < 256; ++i) {
    const int j = Random(256) & TableMask;
    std::swap(tables.Permutation[i], tables.Permutation[j]);
  }
  for (int i = 0; i < 256; ++i) {
    tables.GradientX[i] = static_cast<float>(RandomReal() * 2.0 - 1.0);
    tables.GradientY[i] = static_cast<float>(RandomReal() * 2.0 - 1.0);
    tables.GradientZ[i] = static_cast<float>(RandomReal() * 2.0 - 1.0);
  }
}

std::int32_t FloorInt(float v) { return noise_kernel::FloorInt(v); }

float Noise3(const NoiseTables& tables, float x, float y, float z) {
  return noise_kernel::Noise(tables, x, y, z);
}

float Turbulence(const NoiseTables& tables, float x, float y, float z, float size) {
  float sum = 0.0f;
  for (float s = size; s >= 1.0f; s /= 2.0f) {
    sum = sum + std::fabs(Noise3(tables, x * s, y * s, z * s)) / s;
  }
  return sum;
}

std::array<float, 9> AxisRotation(const std::array<float, 3>& axis, float angle) {
  // Only the length, the unit axis, the cosine and the sine are rounded to float;
  // the rest is evaluated in double and each entry rounded once.
  const auto len = static_cast<float>(std::sqrt(static_cast<double>(axis[0]) * axis[0] +
                                                static_cast<double>(axis[1]) * axis[1] +
                                                static_cast<double>(axis[2]) * axis[2]));
  // float / float, held as float: the unit axis.
  const double x = axis[0] / len, y = axis[1] / len, z = axis[2] / len;
  const double c = static_cast<float>(std::cos(static_cast<double>(angle)));
  const double s = static_cast<float>(std::sin(static_cast<double>(angle)));
  const double t = 1.0 - c;
  return {
      static_cast<float>(x * x * t + c),     static_cast<float>(y * x * t + z * s),
      static_cast<float>(z * x * t - y * s), static_cast<float>(x * y * t - z * s),
      static_cast<float>(y * y * t + c),     static_cast<float>(z * y * t + x * s),
      static_cast<float>(x * z * t + y * s), static_cast<float>(y * z * t - x * s),
      static_cast<float>(z * z * t + c),
  };
}

}  // namespace prismat
