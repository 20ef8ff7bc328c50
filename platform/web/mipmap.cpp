// mipmap.cpp -- the levels gluBuild2DMipmaps makes, computed on the CPU
#include "platform/web/mipmap.h"

#include <algorithm>
#include <cmath>

namespace platform::web {

// Turns one RGBA picture into a complete mipmap chain on the CPU. MipmapLevels first scales the
// source so both sides are powers of two, then halves the newest level until both sides are 1, so
// each smaller level is built from already rounded texels. HalveImage depends on that first step:
// with power-of-two sides, pairing texels leaves no odd row or column over.
int PowerOfTwoBelow(int n, int limit) {
  int p = 1;
  while (p * 2 <= n && p * 2 <= limit) p *= 2;
  return p;
}

Image ScaleImage(const Image& src, int width, int height) {
  if (width == src.width && height == src.height) return src;
  Image out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  // Source texels per output texel. Going from 3 wide to 2 gives 1.5, so output texel 0 covers
  // source 0 to 1.5: texel 0 with weight 1 and half of texel 1.
  const double sx = static_cast<double>(src.width) / width;
  const double sy = static_cast<double>(src.height) / height;
  for (int y = 0; y < height; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < width; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double sum[4] = {0, 0, 0, 0}, area = 0;
      for (int j = static_cast<int>(y0); j < src.height && j < y1; ++j) {
        const double hy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
        for (int i = static_cast<int>(x0); i < src.width && i < x1; ++i) {
          const double w = hy * (std::min<double>(i + 1, x1) - std::max<double>(i, x0));
          const std::uint8_t* p = &src.rgba[(std::size_t(j) * src.width + i) * 4];
          for (int k = 0; k < 4; ++k) sum[k] += w * p[k];
          area += w;
        }
      }
      std::uint8_t* q = &out.rgba[(std::size_t(y) * width + x) * 4];
      // Dividing by the summed weights, not by sx * sy, keeps the mean right where the source edge
      // cuts a box short.
      for (int k = 0; k < 4; ++k) q[k] = static_cast<std::uint8_t>(std::lround(sum[k] / area));
    }
  }
  return out;
}

Image HalveImage(const Image& src) {
  const int w = std::max(1, src.width / 2), h = std::max(1, src.height / 2);
  Image out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  const int dx = src.width > 1 ? 1 : 0, dy = src.height > 1 ? 1 : 0;
  const int n = (1 + dx) * (1 + dy);
  auto at = [&](int x, int y, int k) {
    return static_cast<int>(src.rgba[(std::size_t(y) * src.width + x) * 4 + k]);
  };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int sx = x * (1 + dx), sy = y * (1 + dy);
      for (int k = 0; k < 4; ++k) {
        int sum = at(sx, sy, k);
        if (dx) sum += at(sx + 1, sy, k);
        if (dy) sum += at(sx, sy + 1, k);
        if (dx && dy) sum += at(sx + 1, sy + 1, k);
        // Four texels summing to 10 give (10 + 2) / 4 = 3, while two summing to 5 give 2.
        out.rgba[(std::size_t(y) * w + x) * 4 + k] =
            static_cast<std::uint8_t>(n == 4 ? (sum + 2) / 4 : sum / 2);
      }
    }
  }
  return out;
}

std::vector<Image> MipmapLevels(const Image& source, int limit) {
  std::vector<Image> levels;
  if (source.width < 1 || source.height < 1) return levels;
  levels.push_back(ScaleImage(source, PowerOfTwoBelow(source.width, limit),
                              PowerOfTwoBelow(source.height, limit)));
  // An 8 x 2 level is followed by 4 x 1, 2 x 1 and 1 x 1.
  while (levels.back().width > 1 || levels.back().height > 1) {
    levels.push_back(HalveImage(levels.back()));
  }
  return levels;
}

}  // namespace platform::web
