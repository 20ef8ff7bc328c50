// prismat_soak.cpp -- prismat's game rules and flow for many ticks of random input, with
// every invariant of the field, the objects and the counters checked after each tick.
//   prismat_soak [TICKS [SEED]]   (default 1000000 ticks, seed 1)
#include <array>
#include <memory>
#include <string>

#include "game/game.h"
#include "game/random.h"
#include "soak.h"

namespace {

using namespace prismat;

// Longest stretch of ticks without a life lost, a level won or land captured that random
// input may take; past it the level is taken to be stuck. The random player below has
// never come near a tenth of it.
constexpr std::uint64_t kStuckTicks = 50000;

std::unique_ptr<GameState> Game = std::make_unique<GameState>();

std::string Describe() {
  const GameState& g = *Game;
  std::string s = "level " + std::to_string(g.Level) + ", lives " + std::to_string(g.Lives) +
                  ", captured " + std::to_string(g.Captured) + "\n";
  for (const GameObject& o : g.Objects) {
    s += "  object " + std::to_string(o.Id) + " kind " + std::to_string(o.Kind) + " at (" +
         std::to_string(o.X) + ", " + std::to_string(o.Y) + ") step (" + std::to_string(o.DX) +
         ", " + std::to_string(o.DY) + ")\n";
  }
  for (std::int32_t y = 0; y < FieldHeight; ++y) {
    for (std::int32_t x = 0; x < FieldWidth; ++x) {
      const std::uint16_t k = g.Cells[x + FieldWidth * y].Kind;
      s += k == WallCell.Kind ? '#' : k == OpenCell.Kind ? '.' : k == TrailCell.Kind ? 'o' : '?';
    }
    s += '\n';
  }
  return s;
}

struct FieldCounts {
  std::int32_t walls = 0, open = 0, trail = 0;
  bool kindsValid = true;   // only the three stored values
  bool ownersValid = true;  // trail owned by the player, everything else by nobody
  bool borderWall = true;
};

FieldCounts CountField(const GameState& g) {
  FieldCounts c;
  for (std::int32_t i = 0; i < FieldCells; ++i) {
    const Cell& cell = g.Cells[i];
    const std::int32_t x = i % FieldWidth, y = i / FieldWidth;
    const bool border = x == 0 || y == 0 || x == FieldWidth - 1 || y == FieldHeight - 1;
    if (cell.Kind == WallCell.Kind) {
      ++c.walls;
      c.ownersValid = c.ownersValid && cell.Owner == -1;
    } else if (cell.Kind == OpenCell.Kind) {
      ++c.open;
      c.ownersValid = c.ownersValid && cell.Owner == -1;
    } else if (cell.Kind == TrailCell.Kind) {
      ++c.trail;
      c.ownersValid = c.ownersValid && cell.Owner == 1;
    } else {
      c.kindsValid = false;
    }
    if (border) c.borderWall = c.borderWall && cell.Kind == WallCell.Kind;
  }
  return c;
}

// The share as a player would count it: captured interior cells over interior cells.
float ShareOf(const FieldCounts& c) {
  return static_cast<float>(c.walls - BorderCells) / static_cast<float>(InteriorCells);
}

// The player walks on wall only cell by cell along the axes: all wall must hang together
// for every open cell next to it to stay within its reach.
bool WallsConnected(const GameState& g, std::int32_t walls) {
  std::array<bool, FieldCells> seen{};
  std::array<std::int32_t, FieldCells> stack{};
  std::int32_t top = 0, reached = 0;
  stack[top++] = 0;
  seen[0] = true;
  while (top > 0) {
    const std::int32_t i = stack[--top];
    ++reached;
    const std::int32_t x = i % FieldWidth, y = i / FieldWidth;
    const std::int32_t next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[0] >= FieldWidth || n[1] < 0 || n[1] >= FieldHeight) continue;
      const std::int32_t j = n[0] + FieldWidth * n[1];
      if (!seen[j] && g.Cells[j].Kind == WallCell.Kind) {
        seen[j] = true;
        stack[top++] = j;
      }
    }
  }
  return reached == walls;
}

void CheckNoise(soak::Checker& check, const NoiseTables& n) {
  std::array<bool, 256> present{};
  bool gradients = true;
  for (int i = 0; i < 256; ++i) {
    present[n.Permutation[i]] = true;
    for (float v : {n.GradientX[i], n.GradientY[i], n.GradientZ[i]}) {
      gradients = gradients && std::isfinite(v) && v >= -1.0f && v < 1.0f;
    }
  }
  bool permutation = true;
  for (bool p : present) permutation = permutation && p;
  check(permutation, "the noise permutation holds every value 0..255 once");
  check(gradients, "the noise gradients are finite and within [-1, 1)");
}

// The counters of the game in progress, kept by the soak as the flow should keep them.
struct Flow {
  std::int32_t wins = 0;    // levels won in this game
  std::int32_t losses = 0;  // lives lost in this game
  std::uint64_t offWall = 0;  // player steps since it last stood on wall
};

void CheckState(soak::Checker& check, const GameState& g, const Flow& flow, const FieldCounts& c) {
  check(c.kindsValid, "every cell is wall, open or trail");
  check(c.ownersValid, "trail cells belong to the player, no other cell to anybody");
  check(c.borderWall, "the border is wall");
  check(c.walls + c.open + c.trail == FieldCells, "the counts add up to the field");
  check(WallsConnected(g, c.walls), "all wall is one 4-connected piece with the border");
  check.Finite(g.Captured, "the captured share is a number");
  check(g.Captured >= 0.0f && g.Captured < g.Target, "the share lies in [0, target) while playing");
  check(g.Captured <= ShareOf(c), "the share never exceeds the wall on the field");
  check(g.Target == 0.5f, "the target is one half");
  check(g.Level == flow.wins, "the level counts the levels won in this game");
  check(g.Lives == 1 + flow.wins - flow.losses && g.Lives >= 1,
        "lives = 1 + levels won - lives lost, at least 1 while playing");
  check(static_cast<std::int32_t>(g.Objects.size()) == g.Level + 1 &&
            g.LastId == g.Level + 1,
        "one player and as many enemies as the level number");
  bool ids = true, kinds = true;
  for (std::size_t k = 0; k < g.Objects.size(); ++k) {
    ids = ids && g.Objects[k].Id == static_cast<std::int32_t>(k) + 1;
    kinds = kinds && g.Objects[k].Kind == (k == 0 ? PlayerKind : EnemyKind);
  }
  check(ids, "object ids are 1, 2, 3, ... in order");
  check(kinds, "the player comes first, the rest are enemies");
  if (g.Objects.empty()) return;
  const GameObject& p = g.Objects[0];
  check(p.X >= 0 && p.X < FieldWidth && p.Y >= 0 && p.Y < FieldHeight, "the player is on the field");
  check((p.DX == 0 || p.DY == 0) && std::abs(p.DX) <= 1 && std::abs(p.DY) <= 1,
        "the player moves along one axis by one cell, or stands");
  const CellClass under = ClassifyCell(g, p.X, p.Y);
  check(under == CellClass::Open || under == CellClass::Wall || under == CellClass::Trail,
        "the player stands on open area, wall or its trail");
  if (under == CellClass::Wall) check(c.trail == 0, "no trail while the player stands on wall");
  check(static_cast<std::uint64_t>(c.trail) <= flow.offWall,
        "the trail is no longer than the steps since the player left wall");
  bool inside = true, diagonal = true, cells = true;
  for (std::size_t k = 1; k < g.Objects.size(); ++k) {
    const GameObject& e = g.Objects[k];
    inside = inside && e.X >= 1 && e.X <= FieldWidth - 2 && e.Y >= 1 && e.Y <= FieldHeight - 2;
    diagonal = diagonal && std::abs(e.DX) == 1 && std::abs(e.DY) == 1;
    const CellClass at = ClassifyCell(g, e.X, e.Y);
    // Wall too: an enemy may stand on a trail cell that the closing turned into wall.
    cells = cells && (at == CellClass::Open || at == CellClass::Trail || at == CellClass::Wall);
  }
  check(inside, "every enemy is inside the border");
  check(diagonal, "every enemy moves diagonally");
  check(cells, "every enemy stands on open area, trail or wall");
}

}  // namespace

int main(int argc, char** argv) {
  const soak::Options options = soak::ParseOptions(argc, argv, 1000000);
  soak::Checker check(Describe);
  GameState& game = *Game;
  GameRandom().Seed(options.seed);
  // Arrows most of the time, sometimes space (stop) or no key; held as a player holds them.
  soak::HeldInput keys(options.seed, 10, 40);
  const std::int32_t commands[10] = {1, 2, 3, 4, 1, 2, 3, 4, 5, -1};

  std::uint64_t games = 0, won = 0, lost = 0, captures = 0, quiet = 0, longestQuiet = 0;
  std::int32_t highestLevel = 0;
  Flow flow;
  auto newGame = [&] {
    SetupLevel(game, -1, -2);  // as the menu's NEW GAME
    flow = Flow{};
    ++games;
    CheckNoise(check, game.Noise);
  };
  newGame();
  FieldCounts counts = CountField(game);
  const auto start = soak::SteadyClock::now();
  for (std::uint64_t tick = 1; tick <= options.ticks; ++tick) {
    check.SetTick(tick);
    const float capturedBefore = game.Captured;
    const FieldCounts before = counts;
    const auto cellsBefore = game.Cells;
    const std::int32_t playerCellBefore = game.Objects[0].X + FieldWidth * game.Objects[0].Y;
    std::int32_t input = commands[keys.Next()];
    const std::int32_t result = GameTick(game, input);
    counts = CountField(game);
    check(input == -1, "the tick leaves the input at -1");
    check(result >= -1 && result <= 1, "the tick reports -1, 0 or 1");
    check(counts.walls >= before.walls, "wall never turns back into anything else");
    const bool landTaken = counts.walls > before.walls;
    if (landTaken) {
      // Open land turns into wall only where no enemy stands, or where the player stood
      // (its cell joins the trail that closed).
      bool enemyFree = true;
      for (std::size_t k = 1; k < game.Objects.size(); ++k) {
        const std::int32_t i = game.Objects[k].X + FieldWidth * game.Objects[k].Y;
        enemyFree = enemyFree && !(cellsBefore[i].Kind == OpenCell.Kind &&
                                   game.Cells[i].Kind == WallCell.Kind && i != playerCellBefore);
      }
      check(enemyFree, "no land is captured under an enemy");
    }
    if (result == -1) {
      check(counts.trail == 0, "a lost life takes the whole trail");
      check(game.Captured == capturedBefore, "a lost life leaves the share as it was");
    } else if (landTaken) {
      check(game.Captured == ShareOf(counts), "after a capture the share is the field's");
      check((result == 1) == (game.Captured >= game.Target), "the level is won exactly at the target");
    } else {
      check(result == 0 && game.Captured == capturedBefore, "nothing captured, nothing changes");
    }
    const GameObject& player = game.Objects[0];
    if (ClassifyCell(game, player.X, player.Y) == CellClass::Wall) flow.offWall = 0;
    else ++flow.offWall;

    // The flow around the tick, as the play frame and the menu apply it.
    if (result == -1) {
      ++lost;
      ++flow.losses;
      ResetPlayer(game);
      game.Lives -= 1;
      flow.offWall = 0;
      if (game.Lives <= 0) newGame();
    } else if (result == 1) {
      ++won;
      ++flow.wins;
      game.Lives += 1;
      game.Level += 1;
      SetupLevel(game, game.Level, game.Lives);
      flow.offWall = 0;
      CheckNoise(check, game.Noise);
      if (game.Level > highestLevel) highestLevel = game.Level;
    }
    if (landTaken) ++captures;
    if (result != 0 || landTaken) {
      counts = CountField(game);
      quiet = 0;
    } else if (++quiet > kStuckTicks) {
      check.Fail("no life lost, no level won and no land captured for " +
                 std::to_string(kStuckTicks) + " ticks: the level is stuck");
    }
    if (quiet > longestQuiet) longestQuiet = quiet;
    CheckState(check, game, flow, counts);
  }
  const double seconds = soak::SecondsSince(start);
  soak::Report("prismat", options, check, seconds,
               std::to_string(games) + " games, " + std::to_string(won) + " levels won (highest " +
                   std::to_string(highestLevel) + "), " + std::to_string(lost) + " lives lost, " +
                   std::to_string(captures) + " captures, longest quiet stretch " +
                   std::to_string(longestQuiet) + " ticks");
  return 0;
}
