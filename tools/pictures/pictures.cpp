// pictures.cpp -- the six pictures, painted with plain arithmetic so every build writes
// the same bytes (no libm transcendental functions, no randomness from outside)
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pictures {
namespace {

struct Colour {
  float r, g, b;
};

Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour Scale(Colour c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Colour Add(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

// Painted pixels stay clear of the key colour: no channel above 250.
Rgb ToRgb(Colour c) {
  auto channel = [](float v) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 250));
  };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float Hash01(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  return static_cast<float>(Hash(x, y, seed) & 0xFFFFFF) / 16777216.0f;
}

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise on a lattice of `cells` x `cells` over a picture of `size`, wrapping, so
// neighbouring cells of the field join without a seam.
float TileNoise(float x, float y, int size, int cells, std::uint32_t seed) {
  const float step = static_cast<float>(size) / static_cast<float>(cells);
  const float fx = x / step, fy = y / step;
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float tx = Smooth(fx - static_cast<float>(ix)), ty = Smooth(fy - static_cast<float>(iy));
  auto at = [&](int i, int j) {
    return Hash01(static_cast<std::uint32_t>(i % cells), static_cast<std::uint32_t>(j % cells), seed);
  };
  const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
  const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

// Octaves of TileNoise from `cells` upward, in 0..1.
float Fractal(float x, float y, int size, int cells, int octaves, std::uint32_t seed) {
  float sum = 0, weight = 1, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += TileNoise(x, y, size, cells << o, seed + static_cast<std::uint32_t>(o)) * weight;
    total += weight;
    weight *= 0.5f;
  }
  return sum / total;
}

float Power(float v, int n) {
  float r = 1;
  for (int i = 0; i < n; ++i) r *= v;
  return r;
}

// Light on the top and left edge, shade on the bottom and right: a raised tile.
float Bevel(int x, int y, int size, int width, float strength) {
  const int fromLeft = x, fromTop = y, fromRight = size - 1 - x, fromBottom = size - 1 - y;
  const int lit = std::min(fromLeft, fromTop), shaded = std::min(fromRight, fromBottom);
  if (shaded < width && shaded <= lit) {
    return 1.0f - strength * static_cast<float>(width - shaded) / static_cast<float>(width);
  }
  if (lit < width) return 1.0f + strength * static_cast<float>(width - lit) / static_cast<float>(width);
  return 1.0f;
}

}  // namespace

Picture Water() {
  constexpr int kSize = 64;
  Picture p(kSize, kSize);
  const Colour deep{14, 38, 104}, shallow{44, 104, 182}, crest{150, 204, 240};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float swell = Fractal(fx, fy, kSize, 2, 4, 11);
      // Level lines of a second noise read as the bright threads of light on waves.
      const float level = Fractal(fx + 7, fy * 1.0f, kSize, 4, 3, 23) * 6.0f;
      const float thread = 1.0f - Clamp01(std::fabs(level - std::floor(level) - 0.5f) * 9.0f - 3.2f);
      Colour c = Mix(deep, shallow, Clamp01(swell * 1.4f - 0.25f));
      c = Mix(c, crest, Clamp01(1.0f - thread) * 0.55f);
      p.At(x, y) = ToRgb(c);
    }
  }
  return p;
}

Picture Grass() {
  constexpr int kSize = 64;
  Picture p(kSize, kSize);
  const Colour dark{30, 92, 28}, light{96, 176, 58}, tip{170, 214, 96};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float turf = Fractal(fx, fy, kSize, 2, 3, 31);
      // Blades: noise stretched upright, cut into short strokes.
      const float blades = TileNoise(fx, fy * 0.25f, kSize, 32, 37);
      Colour c = Mix(dark, light, Clamp01(turf * 1.3f - 0.15f));
      if (blades > 0.72f) c = Mix(c, tip, (blades - 0.72f) * 2.5f);
      if (blades < 0.22f) c = Scale(c, 0.8f);
      p.At(x, y) = ToRgb(Scale(c, Bevel(x, y, kSize, 6, 0.28f)));
    }
  }
  return p;
}

Picture Trail() {
  constexpr int kSize = 64;
  Picture p(kSize, kSize);
  const Colour soot{16, 13, 22}, ember{88, 40, 104};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float dx = (static_cast<float>(x) - 31.5f) / 32.0f;
      const float dy = (static_cast<float>(y) - 31.5f) / 32.0f;
      const float glow = Power(Clamp01(1.0f - std::sqrt(dx * dx + dy * dy)), 2);
      const float grain = Fractal(static_cast<float>(x), static_cast<float>(y), kSize, 8, 2, 41);
      Colour c = Add(Scale(soot, 0.8f + grain * 0.5f), Scale(ember, glow * 0.9f));
      p.At(x, y) = ToRgb(Scale(c, Bevel(x, y, kSize, 5, 0.35f)));
    }
  }
  return p;
}

Picture Background() {
  constexpr int kSize = 256;
  Picture p(kSize, kSize);
  const Colour zenith{6, 8, 30}, horizon{58, 22, 74}, nebula{70, 36, 110};
  for (int y = 0; y < kSize; ++y) {
    const float t = static_cast<float>(y) / static_cast<float>(kSize - 1);
    const Colour sky = Mix(zenith, horizon, t * t);
    for (int x = 0; x < kSize; ++x) {
      const float cloud = Fractal(static_cast<float>(x), static_cast<float>(y), kSize, 4, 5, 53);
      Colour c = Add(sky, Scale(nebula, Power(Clamp01(cloud * 1.6f - 0.55f), 2) * 1.2f));
      const float star = Hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 59);
      if (star > 0.9965f) c = Mix(c, Colour{236, 232, 250}, 0.5f + (star - 0.9965f) * 140.0f);
      p.At(x, y) = ToRgb(c);
    }
  }
  // A few bright stars with rays, placed by the hash, not by hand.
  for (std::uint32_t i = 0; i < 14; ++i) {
    const int cx = 4 + static_cast<int>(Hash(i, 0, 61) % (kSize - 8));
    const int cy = 4 + static_cast<int>(Hash(i, 1, 61) % (kSize - 8));
    for (int d = -3; d <= 3; ++d) {
      const float k = 1.0f - static_cast<float>(std::abs(d)) / 4.0f;
      for (auto [x, y] : {std::pair{cx + d, cy}, std::pair{cx, cy + d}}) {
        Rgb& px = p.At(x, y);
        Colour c = Mix(Colour{float(px.r), float(px.g), float(px.b)}, Colour{248, 244, 224}, k);
        px = ToRgb(c);
      }
    }
  }
  return p;
}

Picture Figure() {
  constexpr int kSize = 64;
  Picture p(kSize, kSize, kKey);
  std::vector<int> part(kSize * kSize, 0);  // 0 empty, else an index into `colours`
  const Colour colours[] = {{0, 0, 0},     {232, 184, 142}, {36, 78, 168},  {240, 168, 36},
                            {44, 62, 120}, {82, 46, 24},    {30, 24, 30},   {200, 200, 214}};
  enum { Empty, Skin, Cap, Shirt, Trousers, Boots, Eye, Blade };
  auto fill = [&](auto inside, int kind) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (inside(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) part[y * kSize + x] = kind;
  };
  auto box = [](float x0, float y0, float x1, float y1) {
    return [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
  };
  auto disc = [](float cx, float cy, float r) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
  };
  // A little digger facing right, a spade over the shoulder.
  fill(box(42, 8, 45, 40), Boots);                   // spade handle
  fill(box(39, 4, 48, 12), Blade);                   // spade blade
  fill(box(24, 44, 31, 57), Trousers);               // back leg
  fill(box(33, 44, 40, 57), Trousers);               // front leg
  fill(box(22, 55, 32, 60), Boots);
  fill(box(32, 55, 44, 60), Boots);
  fill(box(23, 25, 41, 46), Shirt);                  // body
  fill(box(18, 27, 24, 42), Shirt);                  // back arm
  fill(box(39, 27, 46, 33), Shirt);                  // front arm up to the handle
  fill(disc(44, 30, 3.2f), Skin);                    // hand
  fill(box(23, 40, 41, 43), Trousers);               // belt
  fill(disc(32, 16, 8.5f), Skin);                    // head
  fill([](float x, float y) { return y < 15 && (x - 32) * (x - 32) + (y - 16) * (y - 16) <= 90; },
       Cap);
  fill(box(34, 12, 44, 15), Cap);                    // visor, to the front
  fill(disc(36.5f, 17.5f, 1.6f), Eye);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int kind = part[y * kSize + x];
      if (kind == Empty) continue;
      // Light from the upper left: a soft gradient across every part.
      const float shade = 1.12f - 0.004f * static_cast<float>(x) - 0.004f * static_cast<float>(y);
      p.At(x, y) = ToRgb(Scale(colours[kind], shade));
    }
  }
  // A dark outline two pixels wide keeps the figure readable on any ground.
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (part[y * kSize + x] != Empty) continue;
      bool near = false;
      for (int dy = -2; dy <= 2 && !near; ++dy)
        for (int dx = -2; dx <= 2 && !near; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (dx * dx + dy * dy > 5 || nx < 0 || ny < 0 || nx >= kSize || ny >= kSize) continue;
          near = part[ny * kSize + nx] != Empty;
        }
      if (near) p.At(x, y) = Rgb{28, 20, 24};
    }
  }
  return p;
}

Picture Ball() {
  constexpr int kSize = 64;
  Picture p(kSize, kSize, kKey);
  // The ball's quad shows a third taller than wide in the 4:3 window, so the disc is
  // painted a quarter flatter and appears round.
  const float cx = 31.5f, cy = 31.5f, rx = 31.0f, ry = 23.5f;
  const Colour body{214, 40, 36}, rim{70, 8, 12};
  const float lx = -0.45f, ly = -0.55f, lz = 0.70f;  // towards the upper left, in front
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float u = (static_cast<float>(x) - cx) / rx, v = (static_cast<float>(y) - cy) / ry;
      const float rr = u * u + v * v;
      if (rr > 1.0f) continue;
      const float nz = std::sqrt(1.0f - rr);
      const float diffuse = std::max(0.0f, u * lx + v * ly + nz * lz);
      // Highlight: the reflected view ray against the light.
      const float rz = 2.0f * nz * nz - 1.0f, rxv = 2.0f * nz * u, ryv = 2.0f * nz * v;
      const float shine = Power(std::max(0.0f, rxv * lx + ryv * ly + rz * lz), 24);
      Colour c = Mix(rim, body, Clamp01(0.2f + diffuse));
      c = Add(c, Scale(Colour{255, 230, 220}, shine * 0.85f));
      p.At(x, y) = ToRgb(c);
    }
  }
  return p;
}

std::vector<PictureFile> AllPictures() {
  return {
      {"navy.bmp", Water(), true},        {"green.bmp", Grass(), true},
      {"black.bmp", Trail(), true},       {"fon.bmp", Background(), true},
      {"man.bmp", Figure(), false},       {"шарик.bmp", Ball(), true},
  };
}

std::vector<std::uint8_t> EncodeBmp(const Picture& picture, bool upsideDown) {
  const int w = picture.width, h = picture.height;
  const std::uint32_t rowBytes = static_cast<std::uint32_t>((3 * w + 3) / 4 * 4);
  const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(h);
  std::vector<std::uint8_t> out;
  auto u16 = [&](std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  out.push_back('B');
  out.push_back('M');
  u32(54 + pixelBytes);  // file size
  u32(0);                // reserved
  u32(54);               // pixel-data offset
  u32(40);               // info header size
  u32(static_cast<std::uint32_t>(w));
  u32(static_cast<std::uint32_t>(h));  // positive: bottom row first
  u16(1);                              // planes
  u16(24);                             // bits per pixel
  u32(0);                              // no compression
  u32(pixelBytes);
  u32(2835);  // 72 dpi
  u32(2835);
  u32(0);
  u32(0);
  for (int k = 0; k < h; ++k) {
    // The file's first row is the viewer's bottom row; upside down it is the screen's top.
    const int y = upsideDown ? k : h - 1 - k;
    for (int x = 0; x < w; ++x) {
      const Rgb& c = picture.At(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    for (std::uint32_t pad = static_cast<std::uint32_t>(3 * w); pad < rowBytes; ++pad) out.push_back(0);
  }
  return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace pictures
