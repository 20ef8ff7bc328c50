// game.h -- prismat's game state, level set-up and rules (capture and tick)
//
// The rules touch no window and no OpenGL. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/perlin.h"

namespace prismat {

inline constexpr std::int32_t FieldWidth = 70;
inline constexpr std::int32_t FieldHeight = 40;
inline constexpr std::int32_t FieldCells = FieldWidth * FieldHeight;  // row-major
inline constexpr std::int32_t BorderCells = 2 * FieldWidth + 2 * (FieldHeight - 2);
inline constexpr std::int32_t InteriorCells = (FieldWidth - 2) * (FieldHeight - 2);

// Kind: bits 7-8 are the class; in class 1 the low 7 bits tell open (0) from trail.
struct Cell {
  std::uint16_t Kind;
  std::int32_t Owner;  // id of the object that laid this trail cell, else -1
};

inline constexpr Cell WallCell{256, -1};   // border, closed trail, captured land
inline constexpr Cell OpenCell{128, -1};   // not yet captured
inline constexpr Cell TrailCell{255, -1};  // Owner set to the laying object's id

enum class CellClass : std::int32_t {
  Void = 0,     // class 0: defined by the encoding, never stored
  Open = 1,     // class 1, low bits 0
  Wall = 2,     // class 2
  Outside = 3,  // off the field, or class 3
  Trail = 4,    // class 1, low bits non-zero
};

// Mark flags, scratch of one tick.
inline constexpr std::uint16_t EnemyHere = 1;   // an enemy stands here after its move
inline constexpr std::uint16_t PlayerHere = 4;  // the player stands here after its move
inline constexpr std::uint16_t Visited = 8;     // found by the capture fill

struct Mark {
  std::uint16_t Flags;
  std::int32_t Link;  // next cell of a capture-fill list; 0 ends it
};

inline constexpr std::uint8_t EnemyKind = 1;
inline constexpr std::uint8_t PlayerKind = 69;  // 'E'

struct GameObject {
  std::int32_t Id;  // 1, 2, 3, ... within a level; the player is 1
  std::int32_t X;   // column
  std::int32_t Y;   // row
  std::int32_t DX;  // step per tick: -1, 0 or 1
  std::int32_t DY;
  std::uint8_t Kind;
};

// Corner grid of the field shading: 41 rows of 71 corners.
using ShadeGrid = std::array<std::array<float, FieldWidth + 1>, FieldHeight + 1>;

// The whole state of one game. Value-initialised ({}) it is all zero, as before the
// first new game. About 60 KB: hold it statically or on the heap.
struct GameState {
  NoiseTables Noise{};     // renewed by every level set-up
  ShadeGrid Shade{};       // rewritten by the renderer every frame
  float Time = 0;          // game time, in seconds
  std::int32_t Level = 0;  // = number of enemies placed at set-up
  std::int32_t Lives = 0;
  float Captured = 0;      // captured share of the interior, 0..1
  float Target = 0;        // share that wins the level
  std::array<Cell, FieldCells> Cells{};
  std::array<Mark, FieldCells> Marks{};  // cleared by every tick
  std::vector<GameObject> Objects;       // [0] is the player, the rest enemies
  std::int32_t LastId = 0;
};

// Lays out a new level: fresh noise, border and open interior, the player at the
// bottom middle, level enemies. A negative level counts as 0; lives below -1 as 1.
void SetupLevel(GameState& game, std::int32_t level, std::int32_t lives);
// Appends an object with the next id.
void AddObject(GameState& game, std::int32_t x, std::int32_t y, std::int32_t dx,
               std::int32_t dy, std::uint8_t kind);
// The player back on its start cell, stopped; the enemies keep going.
void ResetPlayer(GameState& game);
// +1 or -1 from the game's random source.
std::int32_t RandomSign();

// index must lie in 0..FieldCells-1. Inline: the capture fill and the tick call it for
// every cell they look at.
inline CellClass ClassifyIndex(const GameState& game, std::int32_t index) {
  const std::uint16_t kind = game.Cells[index].Kind;
  switch ((kind >> 7) & 3) {
    case 0: return CellClass::Void;
    case 1: return (kind & 0x7F) == 0 ? CellClass::Open : CellClass::Trail;
    case 2: return CellClass::Wall;
    default: return CellClass::Outside;
  }
}

// Off the field is Outside.
inline CellClass ClassifyCell(const GameState& game, std::int32_t x, std::int32_t y) {
  if (x < 0 || x >= FieldWidth || y < 0 || y >= FieldHeight) return CellClass::Outside;
  return ClassifyIndex(game, x + FieldWidth * y);
}

// Walls in every 4-connected open region on which no enemy stands (EnemyHere marks).
// Expects no Visited marks: the tick clears every mark before anything moves.
void CaptureRegions(GameState& game);
// Share of the interior that is wall.
float CapturedShare(const GameState& game);

// One step of every object. Returns -1 when a life is lost, 1 when the level is won,
// 0 otherwise. Reads inputState (1 up, 2 down, 3 left, 4 right, 5 stop, other values
// keep the direction) and leaves it at -1.
std::int32_t GameTick(GameState& game, std::int32_t& inputState);

}  // namespace prismat
