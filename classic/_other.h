// _other.h -- Kelvo's field set-up, edge codes, percentage, layout, levels and small helpers
#pragma once

#include <cstdint>
#include <string>

#include "classic/globvars.h"

namespace kelvo {

// True for a cell of the 80 x 45 grid.
inline bool InField(std::int32_t x, std::int32_t y) {
  return x >= 1 && x <= FieldCols && y >= 1 && y <= FieldRows;
}
// The code of a cell; everything beyond the grid reads as land.
inline std::int32_t CellAt(std::int32_t x, std::int32_t y) {
  return InField(x, y) ? Field[x][y] : Land;
}

// A fresh field (land rim, sea inside), Percent 0 and TargetCells.
void SetupField();
// Clears trail, fire and old edge codes to sea over x1..x2, y1..y2 and derives the edge
// codes anew; every caller passes (2, 2, 79, 44).
void SetTiles(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
// Interior land cells as a whole percentage of TargetCells.
std::int32_t CapturedPercent();
// PointSize, CellW, CellH, FieldX, FieldY from WinWidth and WinHeight. A size that gives
// no usable layout (minimised, too low) keeps the previous values.
void ComputeLayout();
// Starts the next level: field, layout, cutter, rhomb slots, speed, islands, edge codes.
void NewLevel();
std::string IntToText(std::int32_t n);
void SetColor(const RGBColor& rgb);
// Seeds Rand with the low 32 bits of the performance counter, or the tick count.
void SeedRandomFromClock();

}  // namespace kelvo
