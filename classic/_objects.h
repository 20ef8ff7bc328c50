// _objects.h -- Kelvo's cutter Tresac, the rhombs TRomb and TRombes, and the capture
#pragma once

#include <cstdint>
#include <memory>

#include "classic/globvars.h"

namespace kelvo {

// The player's marker: free on land while an arrow is held, cutting trail through sea.
class Tresac {
 public:
  Tresac();  // Reset, 3 lives, speed 0.7; also zeroes Level, Percent and Score

  void Reset();  // start cell (40, 45), at rest, 1800 ticks
  void Move();   // one tick, after the rhombs have moved
  void LoseLife();
  void Draw();  // inside the field's translation

  std::uint8_t Lives;
  std::int32_t Time;  // ticks left for this life
  float X;            // column, fractional
  float Y;            // row, fractional
  std::int32_t DX;    // -1, 0, +1
  std::int32_t DY;    // -1 up, 0, +1 down
  std::int32_t CellX;  // X to the nearest integer
  std::int32_t CellY;  // Y to the nearest integer
  float Speed;         // cells per tick

 private:
  void StepOnSea(std::int32_t x, std::int32_t y);
};

// One rhomb: flies diagonally in view units, turns by the edge code under it.
class TRomb {
 public:
  TRomb();  // a random place (column 5..79, row 5..44) and directions, with CellW, CellH

  void Move();
  void Draw();  // the diamond in the current colour, inside the field's translation

  float X;            // view units in the field's frame
  float Y;            // view units; row r lies at -r * CellH
  std::int32_t DX;    // +1 right, -1 left
  std::int32_t DY;    // +1 up the screen, -1 down
  float Speed;        // view units per tick on each axis
  std::int32_t CellX;  // nearest integer of X / CellW
  std::int32_t CellY;  // nearest integer of -Y / CellH
};

// The rhombs: slots 0..3 filled at creation, slot 4 always empty; RombCount slots play.
class TRombes {
 public:
  TRombes();

  void Move();
  void Draw();
  // The rhomb in slot i if that slot is in play and filled, else null.
  TRomb* InPlay(std::int32_t i) const;

  std::unique_ptr<TRomb> Rombs[5];
};

// The cutter is back on land after cutting: trail to land, rhomb-free sea captured.
void Capture();
// One point per cell in the colour of its code, inside the field's translation.
void DrawField();

}  // namespace kelvo
