// _other.cpp -- Kelvo's field set-up, edge codes, percentage, layout, levels and small helpers
#include "classic/_other.h"

#include <GL/gl.h>

#include <cmath>

#include "classic/_objects.h"
#include "platform/clock.h"

namespace kelvo {
namespace {

constexpr std::int32_t InteriorCells = 78 * 43;

// Cells that become land at the start of a level, by level.
struct Cell {
  std::int32_t x, y;
};
constexpr Cell CornerCells[] = {{2, 2}, {2, 44}, {79, 2}, {79, 44}};
constexpr Cell BlocksAndPlus[] = {
    {2, 2},   {3, 2},   {2, 3},   {3, 3},     // top-left block
    {2, 43},  {3, 43},  {2, 44},  {3, 44},    // bottom-left block
    {78, 2},  {79, 2},  {78, 3},  {79, 3},    // top-right block
    {78, 43}, {79, 43}, {78, 44}, {79, 44},   // bottom-right block
    {40, 22}, {39, 22}, {41, 22}, {40, 21}, {40, 23},  // the plus in the middle
};

template <std::size_t N>
void LayIslands(const Cell (&cells)[N]) {
  for (const Cell& c : cells) Field[c.x][c.y] = Land;
}

std::int32_t InteriorLand() {
  std::int32_t count = 0;
  for (std::int32_t x = 2; x <= FieldCols - 1; ++x) {
    for (std::int32_t y = 2; y <= FieldRows - 1; ++y) count += Field[x][y] == Land;
  }
  return count;
}

// The edge code of a sea cell from the land beside it (pass 1), or Sea.
std::int32_t SideCode(std::int32_t x, std::int32_t y) {
  const bool left = CellAt(x - 1, y) == Land, up = CellAt(x, y - 1) == Land;
  const bool right = CellAt(x + 1, y) == Land, down = CellAt(x, y + 1) == Land;
  if (left) return up ? 17 : down ? 11 : 14;
  if (up) return right ? 19 : 18;
  if (right) return down ? 13 : 16;
  if (down) return 12;
  return Sea;
}

// The edge code of a sea cell with land only at a corner (pass 2), or Sea.
std::int32_t CornerCode(std::int32_t x, std::int32_t y) {
  if (CellAt(x - 1, y - 1) == Land) return 27;
  if (CellAt(x + 1, y - 1) == Land) return 29;
  if (CellAt(x + 1, y + 1) == Land) return 23;
  if (CellAt(x - 1, y + 1) == Land) return 21;
  return Sea;
}

}  // namespace

void SetupField() {
  for (std::int32_t x = 1; x <= FieldCols; ++x) {
    for (std::int32_t y = 1; y <= FieldRows; ++y) {
      const bool rim = x == 1 || x == FieldCols || y == 1 || y == FieldRows;
      Field[x][y] = rim ? Land : Sea;
    }
  }
  Percent = 0;
  const std::int32_t count = InteriorLand();
  TargetCells = count + static_cast<std::int32_t>(std::nearbyint((InteriorCells - count) / 1.1));
}

void SetTiles(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  for (std::int32_t x = x1; x <= x2; ++x) {
    for (std::int32_t y = y1; y <= y2; ++y) {
      if (!InField(x, y)) continue;
      std::int32_t& cell = Field[x][y];
      if (cell != Land) cell = SideCode(x, y);
    }
  }
  for (std::int32_t x = x1; x <= x2; ++x) {
    for (std::int32_t y = y1; y <= y2; ++y) {
      if (InField(x, y) && Field[x][y] == Sea) Field[x][y] = CornerCode(x, y);
    }
  }
}

std::int32_t CapturedPercent() { return InteriorLand() * 100 / TargetCells; }

void ComputeLayout() {
  const auto size = static_cast<std::int32_t>(std::nearbyint(WinHeight / 70.0));
  // A minimised window (0 x 0) or one lower than a cell gives no cell size to divide by.
  if (size <= 0 || WinWidth <= 0) return;
  PointSize = size;
  CellH = static_cast<float>(PointSize * 2.0 / WinHeight);
  CellW = static_cast<float>(static_cast<double>(WinHeight) * CellH / WinWidth);
  FieldX = static_cast<float>(-80.0 * CellW / 2 - CellW);
  FieldY = static_cast<float>(45.0 * CellH / 2 + CellH - 0.1);
}

void NewLevel() {
  ++Level;
  SetupField();
  ComputeLayout();
  Cutter->Reset();
  if (Level < 5) RombCount = Level + 1;
  Cutter->Speed = static_cast<float>(Cutter->Speed * 0.9);
  if (Level == 1) {
    LayIslands(CornerCells);
  } else if (Level == 2 || Level == 3 || Level == 5) {
    LayIslands(BlocksAndPlus);
  }
  SetTiles(2, 2, 79, 44);
}

std::string IntToText(std::int32_t n) { return std::to_string(n); }

void SetColor(const RGBColor& rgb) { glColor3f(rgb.R, rgb.G, rgb.B); }

void SeedRandomFromClock() {
  std::int64_t frequency = 0, counter = 0;
  if (QueryPerformanceFrequency(&frequency) && QueryPerformanceCounter(&counter)) {
    Rand.Seed(static_cast<std::uint32_t>(counter));
  } else {
    Rand.Seed(GetTickCount());
  }
}

}  // namespace kelvo
