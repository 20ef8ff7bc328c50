// fixture.h -- one frame of what the editions draw, for the desktop and the web GL alike
//
// Drawn once by the desktop's OpenGL (Mesa) and once by the web backend's, then compared
// region by region: exact where the web GL chooses the pixels itself (points, bitmaps,
// flat colours, Kelvo's field), close where the GPU interpolates (smooth shading, wide
// lines, filtered textures).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace webgl_fixture {

constexpr int kWidth = 800, kHeight = 570;  // Kelvo's client area

// Exact: every pixel equal. Edges: every colour equal, but a pixel where a triangle's
// edge passes within a hair of its centre may fall to the other side (the GPU's
// rasteriser decides those). Close: a few pixels may stray far (wide-line ties), the
// rest by little (interpolation and filtering in the GPU's arithmetic).
enum class Match { Exact, Edges, Close };

struct Region {
  const char* name;
  int x, y, width, height;  // window pixels, y from the bottom
  Match match;
};
const std::vector<Region>& Regions();

// Compiles the fonts into display lists; needs the context current on dc.
bool Setup(HDC dc);
void Draw();

// The frame read back: RGBA, bottom row first.
std::vector<std::uint8_t> ReadFrame();

// Compares two frames region by region; the report has one line per region.
struct RegionResult {
  std::string name;
  Match match;
  int differing = 0, pixels = 0, maxDelta = 0;
  int far = 0;          // pixels differing by more than kCloseDelta in a channel
  int unexplained = 0;  // differing pixels whose colour is no neighbour's in the other frame
  double meanDelta = 0;
  bool pass = false;
};
constexpr int kCloseDelta = 8;
constexpr double kCloseFarShare = 0.005, kCloseMeanDelta = 1.0;
std::vector<RegionResult> Compare(const std::vector<std::uint8_t>& desktop,
                                  const std::vector<std::uint8_t>& web);

}  // namespace webgl_fixture
