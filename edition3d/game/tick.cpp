// tick.cpp -- one game step: enemies bounce, the player moves, lays and closes trail

#include "game/game.h"

namespace prismat {

namespace {

struct TickFlags {
  bool closed = false;  // the player reached wall from its trail
  bool lost = false;    // a life is lost
};

bool BlocksEnemy(CellClass c) {
  return c == CellClass::Wall || c == CellClass::Outside || c == CellClass::Trail;
}

bool EnemyMayEnter(CellClass c) { return c == CellClass::Open || c == CellClass::Void; }

void SetMark(GameState& game, std::int32_t x, std::int32_t y, std::uint16_t flag) {
  if (x < 0 || x >= FieldWidth || y < 0 || y >= FieldHeight) return;
  game.Marks[x + FieldWidth * y].Flags |= flag;
}

void ReplaceClass(GameState& game, CellClass from, const Cell& to) {
  for (std::int32_t i = 0; i < FieldCells; ++i) {
    if (ClassifyIndex(game, i) == from) game.Cells[i] = to;
  }
}

void MoveEnemy(GameState& game, GameObject& e, TickFlags& tick) {
  const CellClass ahead = ClassifyCell(game, e.X + e.DX, e.Y + e.DY);
  if (BlocksEnemy(ahead)) {
    if (ahead == CellClass::Trail) tick.lost = true;
    // Reverse only the axes whose straight neighbour blocks; at an outer corner
    // neither is reversed and the enemy slides along one axis this tick.
    if (BlocksEnemy(ClassifyCell(game, e.X + e.DX, e.Y))) e.DX = -e.DX;
    if (BlocksEnemy(ClassifyCell(game, e.X, e.Y + e.DY))) e.DY = -e.DY;
  }
  if (EnemyMayEnter(ClassifyCell(game, e.X + e.DX, e.Y))) e.X += e.DX;
  if (EnemyMayEnter(ClassifyCell(game, e.X, e.Y + e.DY))) e.Y += e.DY;
  SetMark(game, e.X, e.Y, EnemyHere);
}

void MovePlayer(GameState& game, GameObject& p, std::int32_t input, TickFlags& tick) {
  CellClass here = ClassifyCell(game, p.X, p.Y);
  switch (input) {
    case 1: p.DX = 0; p.DY = -1; break;
    case 2: p.DX = 0; p.DY = 1; break;
    case 3: p.DX = -1; p.DY = 0; break;
    case 4: p.DX = 1; p.DY = 0; break;
    case 5: p.DX = 0; p.DY = 0; break;
    default: break;
  }
  const CellClass ahead = ClassifyCell(game, p.X + p.DX, p.Y + p.DY);
  // The cell the player leaves (or stands on) joins the trail now, after every enemy
  // has moved, so an enemy reaching it this tick costs nothing.
  if (here == CellClass::Open) {
    Cell trail = TrailCell;
    trail.Owner = p.Id;
    game.Cells[p.X + FieldWidth * p.Y] = trail;
    here = CellClass::Trail;
  }
  if (here == CellClass::Trail && ahead == CellClass::Trail && (p.DX != 0 || p.DY != 0)) {
    tick.lost = true;
  }
  if (here == CellClass::Trail && ahead == CellClass::Wall) {
    ReplaceClass(game, CellClass::Trail, WallCell);
    tick.closed = true;
  }
  if (ClassifyCell(game, p.X + p.DX, p.Y) == CellClass::Outside) p.DX = 0; else p.X += p.DX;
  if (ClassifyCell(game, p.X, p.Y + p.DY) == CellClass::Outside) p.DY = 0; else p.Y += p.DY;
  // Every step that arrives on wall stops the player.
  if (ahead == CellClass::Wall) {
    p.DX = 0;
    p.DY = 0;
  }
  SetMark(game, p.X, p.Y, PlayerHere);
}

}  // namespace

std::int32_t GameTick(GameState& game, std::int32_t& inputState) {
  std::int32_t result = 0;
  TickFlags tick;
  game.Marks.fill(Mark{});
  // Newest enemy first, the player (element 0) last.
  for (std::size_t k = game.Objects.size(); k-- > 0;) {
    GameObject& object = game.Objects[k];
    if (object.Kind == EnemyKind) {
      MoveEnemy(game, object, tick);
    } else if (object.Kind == PlayerKind) {
      MovePlayer(game, object, inputState, tick);
    }
  }
  if (tick.lost) {
    ReplaceClass(game, CellClass::Trail, OpenCell);
    result = -1;
  } else if (tick.closed) {
    CaptureRegions(game);
    game.Captured = CapturedShare(game);
    if (game.Captured >= game.Target) result = 1;
  }
  inputState = -1;
  return result;
}

}  // namespace prismat
