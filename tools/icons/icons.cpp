// icons.cpp -- each icon is a colour function over the unit square, sampled 4 x 4 times
// per pixel; the scenes recall the games' own pictures
#include "icons/icons.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace trilogy::icons {

namespace {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

Rgba Opaque(float r, float g, float b) { return {r, g, b, 1}; }
Rgba Scaled(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Rgba Mix(Rgba x, Rgba y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}

// A scene paints the inner square; (u, v) run from 0 to 1, v downwards.
using Scene = std::function<Rgba(float u, float v)>;

float Clamp01(float x) { return std::min(1.0f, std::max(0.0f, x)); }

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = Clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
  const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// A smooth drifting light, like prismat's clouds of shade: brightness about 0.6-1.6.
float CloudShade(float u, float v) {
  const float s = std::sin(u * 7.1f + 0.6f) * std::cos(v * 5.3f - 0.4f) +
                  0.5f * std::sin((u + v) * 11.0f + 1.3f);
  return 1.1f + 0.35f * s;
}

// prismat: green captured wall and grey open quads under moving light, a yellow trail
// cut up from the bottom, the player's green Z at its head and a red enemy.
Rgba Prismat(float u, float v) {
  const int cells = 10;
  const int cx = std::min(cells - 1, int(u * cells)), cy = std::min(cells - 1, int(v * cells));
  const float fx = u * cells - cx, fy = v * cells - cy;
  const bool border = cx == 0 || cy == 0 || cx == cells - 1 || cy == cells - 1;
  const bool captured = cx <= 4 && cy >= 5;
  const bool trail = cx == 6 && cy >= 3 && cy <= 8;
  Rgba base = border || captured ? Opaque(0.1f, 0.6f, 0.1f) : Opaque(0.2f, 0.2f, 0.2f);
  if (trail) base = Opaque(1.0f, 0.8f, 0.0f);
  Rgba c = Scaled(base, CloudShade(u, v));
  // Quad edges catch a little less light.
  const float edge = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy));
  if (edge < 0.06f) c = Scaled(c, 0.75f);

  const float cell = 1.0f / cells, line = 0.022f;
  // The player on the trail's head, a Z filling its cell.
  const float pl = 6 * cell, pr = 7 * cell, pt = 2 * cell, pb = 3 * cell;
  if (SegmentDistance(u, v, pl, pt, pr, pt) < line || SegmentDistance(u, v, pr, pt, pl, pb) < line ||
      SegmentDistance(u, v, pl, pb, pr, pb) < line) {
    return Opaque(0.2f, 0.9f, 0.2f);
  }
  // An enemy, its ellipse and slash drawn two cells large to read at 48 pixels.
  const float ex = 3.0f * cell, ey = 3.0f * cell, er = 1.0f * cell;
  const float d = std::sqrt((u - ex) * (u - ex) + (v - ey) * (v - ey));
  if (std::fabs(d - er) < line ||
      (d < er && SegmentDistance(u, v, ex + er * 0.7f, ey - er * 0.7f, ex - er * 0.7f,
                                 ey + er * 0.7f) < line)) {
    return Opaque(1.0f, 0.3f, 0.3f);
  }
  return c;
}

// A cheap, fixed hash of a lattice point, for the grass blades.
float Hash(int x, int y) {
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Kelvo2004: a grass shore around water with ripples, a cut trail, and a glossy ball.
Rgba Kelvo2004(float u, float v) {
  const bool land = u < 0.14f || u > 0.86f || v < 0.14f || v > 0.86f || (u > 0.62f && v > 0.5f);
  Rgba c;
  if (land) {
    const float blade = Hash(int(u * 48), int(v * 20 + std::sin(u * 30) * 0.5f));
    c = Scaled(Opaque(0.25f, 0.62f, 0.18f), 0.75f + 0.45f * blade);
  } else {
    const float ripple = 0.5f + 0.5f * std::sin(v * 40.0f + std::sin(u * 9.0f) * 2.5f);
    c = Mix(Opaque(0.05f, 0.22f, 0.55f), Opaque(0.25f, 0.5f, 0.85f), ripple * ripple);
  }
  // The trail being cut, from the bottom shore upwards and to the right.
  if (SegmentDistance(u, v, 0.4f, 0.86f, 0.4f, 0.5f) < 0.025f ||
      SegmentDistance(u, v, 0.4f, 0.5f, 0.62f, 0.5f) < 0.025f) {
    c = Opaque(0.08f, 0.08f, 0.1f);
  }
  // The ball: a sphere lit from the upper left, with a highlight and a soft shadow.
  const float bx = 0.42f, by = 0.32f, br = 0.16f;
  const float sx = u - (bx + 0.03f), sy = v - (by + 0.04f);
  if (sx * sx + sy * sy < br * br && !land) c = Scaled(c, 0.6f);
  const float dx = (u - bx) / br, dy = (v - by) / br, rr = dx * dx + dy * dy;
  if (rr < 1) {
    const float nz = std::sqrt(1 - rr);
    const float light = Clamp01(-0.5f * dx - 0.6f * dy + 0.62f * nz);
    const float shine = std::pow(Clamp01(-0.35f * dx - 0.45f * dy + 0.82f * nz), 24.0f);
    Rgba ball = Mix(Opaque(0.35f, 0.05f, 0.05f), Opaque(0.95f, 0.25f, 0.2f), light);
    ball = Mix(ball, Opaque(1, 1, 1), shine);
    // Anti-aliased rim.
    ball.a = Clamp01((1 - std::sqrt(rr)) * br * 200.0f);
    c = Mix(c, Opaque(ball.r, ball.g, ball.b), ball.a);
  }
  return c;
}

// Kelvo at level 1, in the game's own colours: the land rim and a captured corner, the
// sea with its lighter ring of edge cells along the land, a trail (drawn in the land
// colour, as the game draws it) up from the rim to the cutter, and the level's two
// rhombs in the colours of their slots, flat as the game fills them.
Rgba Kelvo(float u, float v) {
  const int cells = 12;
  const auto land = [](int x, int y) {
    return x <= 0 || y <= 0 || x >= cells - 1 || y >= cells - 1 || (x >= 8 && y <= 4);
  };
  const int cx = std::min(cells - 1, int(u * cells)), cy = std::min(cells - 1, int(v * cells));
  const bool trail = cx == 5 && cy >= 8 && cy <= 10;
  const Rgba landColour = Opaque(0.0f, 0.3f, 0.3f), sea = Opaque(0.2f, 0.6f, 0.0f),
             edge = Opaque(0.3f, 0.7f, 0.0f), cutter = Opaque(0.9f, 0.7f, 0.9f);
  Rgba c = sea;
  if (land(cx, cy) || trail) {
    c = landColour;
  } else {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (land(cx + dx, cy + dy)) c = edge;
      }
    }
  }
  if (cx == 5 && cy == 7) c = cutter;

  struct Rhomb {
    float x, y, r;
    Rgba colour;
  };
  const Rhomb rhombs[] = {{0.36f, 0.3f, 0.17f, Opaque(0.9f, 0.5f, 0.0f)},
                          {0.7f, 0.72f, 0.14f, Opaque(0.7f, 0.0f, 0.0f)}};
  for (const Rhomb& r : rhombs) {
    if (std::fabs(u - r.x) + std::fabs(v - r.y) < r.r) c = r.colour;
  }
  return c;
}

const Scene* FindScene(const std::string& name) {
  static const std::vector<std::pair<std::string, Scene>> scenes = {
      {"prismat", Prismat}, {"kelvo2004", Kelvo2004}, {"kelvo", Kelvo}};
  for (const auto& [n, scene] : scenes) {
    if (n == name) return &scene;
  }
  return nullptr;
}

// The common frame: a rounded square with a dark rim, transparent outside.
Rgba Framed(const Scene& scene, float x, float y) {
  const float margin = 0.04f, radius = 0.16f, rim = 0.035f;
  const float lo = margin + radius, hi = 1 - margin - radius;
  const float qx = std::max(std::max(lo - x, x - hi), 0.0f);
  const float qy = std::max(std::max(lo - y, y - hi), 0.0f);
  const float outside = std::sqrt(qx * qx + qy * qy) - radius;  // < 0 inside the square
  if (outside > 0) return {};
  if (outside > -rim) return Opaque(0.08f, 0.08f, 0.1f);
  const float inner = margin + rim;
  return scene((x - inner) / (1 - 2 * inner), (y - inner) / (1 - 2 * inner));
}

std::uint8_t Byte(float x) { return std::uint8_t(std::lround(Clamp01(x) * 255.0f)); }

}  // namespace

const std::vector<std::string>& IconNames() {
  static const std::vector<std::string> names = {"prismat", "kelvo2004", "kelvo"};
  return names;
}

bool DrawIcon(const std::string& name, int size, Picture& out) {
  const Scene* scene = FindScene(name);
  if (scene == nullptr || size <= 0) return false;
  constexpr int kSamples = 4;
  out.size = size;
  out.rgba.assign(std::size_t(size) * size * 4, 0);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      // Premultiplied sums, so that the rim's transparent samples do not darken it.
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float x = (px + (sx + 0.5f) / kSamples) / size;
          const float y = (py + (sy + 0.5f) / kSamples) / size;
          const Rgba c = Framed(*scene, x, y);
          r += Clamp01(c.r) * c.a;
          g += Clamp01(c.g) * c.a;
          b += Clamp01(c.b) * c.a;
          a += c.a;
        }
      }
      std::uint8_t* p = &out.rgba[(std::size_t(py) * size + px) * 4];
      if (a > 0) {
        p[0] = Byte(r / a);
        p[1] = Byte(g / a);
        p[2] = Byte(b / a);
      }
      p[3] = Byte(a / (kSamples * kSamples));
    }
  }
  return true;
}

}  // namespace trilogy::icons
