// game.cpp -- level set-up and cell classification
#include "game/game.h"

#include "game/random.h"

namespace prismat {

namespace {

// Builds the starting state of a level and manages its objects: a walled border round an open
// interior, the player, then one enemy per level number. Noise and enemies draw from one random
// source, so the order of calls decides what is dealt. The player has to be added first, because
// resetting it relies on index 0.
constexpr std::int32_t StartX = 35;  // middle of the bottom border
constexpr std::int32_t StartY = FieldHeight - 1;

}  // namespace

void SetupLevel(GameState& game, std::int32_t level, std::int32_t lives) {
  InitNoise(game.Noise);
  game.Objects.clear();
  game.LastId = 0;
  game.Level = level < 0 ? 0 : level;
  game.Target = 0.5f;
  game.Captured = 0.0f;
  game.Lives = lives < -1 ? 1 : lives;
  for (std::int32_t i = 0; i < FieldCells; ++i) {
    const std::int32_t y = i / FieldWidth, x = i % FieldWidth;
    const bool border = y == 0 || y == FieldHeight - 1 || x == 0 || x == FieldWidth - 1;
    game.Cells[i] = border ? WallCell : OpenCell;
  }
  AddObject(game, StartX, StartY, 0, 0, PlayerKind);
  // The drawing order is part of the level sequence every run deals.
  for (std::int32_t k = 0; k < game.Level; ++k) {
    const std::int32_t dx = RandomSign();
    const std::int32_t dy = RandomSign();
    // Gives rows 1 to 38, so no enemy starts in the border.
    const std::int32_t y = 1 + Random(FieldHeight - 2);
    const std::int32_t x = 1 + Random(FieldWidth - 2);
    AddObject(game, x, y, dx, dy, EnemyKind);
  }
}

void AddObject(GameState& game, std::int32_t x, std::int32_t y, std::int32_t dx,
               std::int32_t dy, std::uint8_t kind) {
  game.LastId += 1;
  game.Objects.push_back(GameObject{game.LastId, x, y, dx, dy, kind});
}

void ResetPlayer(GameState& game) {
  if (game.Objects.empty()) return;
  GameObject& player = game.Objects[0];
  player.X = StartX;
  player.Y = StartY;
  player.DX = 0;
  player.DY = 0;
}

// Zero to 32768 give +1, one value more than give -1.
std::int32_t RandomSign() { return Random(65536) <= 32768 ? 1 : -1; }

}  // namespace prismat
