// mipmap.h -- the levels gluBuild2DMipmaps makes, computed on the CPU
//
// WebGL 1 builds mipmaps only for power-of-two sizes and its generateMipmap filters as the
// browser likes; computing the levels here gives every browser the desktop's texels.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::web {

// Texels as 8-bit RGBA, rows bottom-up as OpenGL takes them.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// The largest power of two not above n (n >= 1), at most `limit`.
int PowerOfTwoBelow(int n, int limit);
// The picture scaled to width x height, each texel the area-weighted mean of the
// source texels it covers.
Image ScaleImage(const Image& source, int width, int height);
// The next level: each texel the rounded mean of a 2 x 2 box, or when a side is down to
// one texel the mean of two, rounded down (as GLU halves a line).
Image HalveImage(const Image& source);
// Level 0 (scaled to powers of two at most `limit`) and every level down to 1 x 1.
std::vector<Image> MipmapLevels(const Image& source, int limit);

}  // namespace platform::web
