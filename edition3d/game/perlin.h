// perlin.h -- gradient noise, turbulence and the fixed rotation of the field shading
#pragma once

#include <array>
#include <cstdint>

namespace prismat {

// The hash tables of one level's noise; renewed by every level set-up.
struct NoiseTables {
  std::uint8_t Permutation[256];  // a permutation of 0..255
  float GradientX[256];           // gradient components, each in [-1, 1); not normalised
  float GradientY[256];
  float GradientZ[256];
};

// Every lattice coordinate and hash sum wraps through this mask: the noise repeats
// every 256 units on each axis.
inline constexpr std::uint8_t TableMask = 255;
inline constexpr std::array<float, 3> RotationAxis = {0.16f, 0.67f, 0.43f};
inline constexpr float RotationAngle = 0.34521f;  // radians

// Row-major 3 x 3 matrix, m0..m8. Built by a static initialiser before main() from
// RotationAxis and RotationAngle; nothing reads it during static initialisation.
extern const std::array<float, 9> Rotation;

// New permutation and gradients from the program's random source: 256 integer draws,
// then 768 real draws.
void InitNoise(NoiseTables& tables);

// Gradient noise at a point; 0 at every lattice point.
float Noise3(const NoiseTables& tables, float x, float y, float z);

// Sum of |noise| over octaves of frequency size, size/2, ... down to 1, each weighted by
// 1/frequency. A size below 1 gives 0.
float Turbulence(const NoiseTables& tables, float x, float y, float z, float size);

// The rotation by angle (radians) about axis, which need not be of unit length.
std::array<float, 9> AxisRotation(const std::array<float, 3>& axis, float angle);

// The largest integer not above v.
std::int32_t FloorInt(float v);

}  // namespace prismat
