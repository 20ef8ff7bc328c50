// capture.cpp -- walls in the open regions that hold no enemy
#include "game/game.h"

namespace prismat {

namespace {

constexpr std::int32_t FirstInterior = FieldWidth + 1;

// Both lists are threaded through Marks[].Link; cell 0 is a border corner and never
// enters a list, so 0 can mean empty.
struct Fill {
  GameState& game;
  std::int32_t work = 0;    // found, not yet expanded (last in, first out)
  std::int32_t region = 0;  // cells of the region being explored

  void Push(std::int32_t& list, std::int32_t i) {
    game.Marks[i].Link = list;
    list = i;
  }
  std::int32_t Pop(std::int32_t& list) {
    const std::int32_t i = list;
    if (i != 0) list = game.Marks[i].Link;
    return i;
  }
  bool TryVisit(std::int32_t i) {
    if (i < 0 || i >= FieldCells) return false;
    if (ClassifyIndex(game, i) != CellClass::Open) return false;
    if (game.Marks[i].Flags & Visited) return false;
    Push(work, i);
    game.Marks[i].Flags |= Visited;
    return true;
  }
};

}  // namespace

void CaptureRegions(GameState& game) {
  Fill fill{game};
  for (std::int32_t s = FirstInterior; s < FieldCells; ++s) {
    if (!fill.TryVisit(s)) continue;
    bool enemyInside = false;
    // The border never changes within a level, so c +- 1 never joins two rows.
    while (fill.work != 0) {
      const std::int32_t c = fill.Pop(fill.work);
      fill.Push(fill.region, c);
      if (game.Marks[c].Flags & EnemyHere) enemyInside = true;
      fill.TryVisit(c + 1);
      fill.TryVisit(c + FieldWidth);
      fill.TryVisit(c - 1);
      fill.TryVisit(c - FieldWidth);
    }
    if (enemyInside) fill.region = 0;
    while (fill.region != 0) game.Cells[fill.Pop(fill.region)] = WallCell;
  }
}

float CapturedShare(const GameState& game) {
  std::int32_t walls = 0;
  for (std::int32_t i = 0; i < FieldCells; ++i) {
    if (ClassifyIndex(game, i) == CellClass::Wall) ++walls;
  }
  return static_cast<float>(walls - BorderCells) / static_cast<float>(InteriorCells);
}

}  // namespace prismat
