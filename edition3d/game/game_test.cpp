// game_test.cpp -- level set-up, objects, classification and the game's random source
#include "game/game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/random.h"

namespace prismat {
namespace {

// Checks level set-up, object handling, cell classification and the random sign against a freshly
// built game state. The random source is shared by the whole program, so tests that depend on
// exact draws reset or seed it first. Expected draws come from a separate generator run in step,
// or from working the generator backwards to a chosen result. Game states live on the heap because
// of their size.
int CountClass(const GameState& g, CellClass c) {
  int n = 0;
  for (int i = 0; i < FieldCells; ++i) n += ClassifyIndex(g, i) == c;
  return n;
}

// The state before s in the generator's sequence, so a test can pick the next draw.
std::uint32_t StateBefore(std::uint32_t s) {
  // The multiplier ends in binary 01, so 1 is already its inverse in the lowest 2 bits. Each pass
  // doubles the correct bits: 4, 8, 16, 32; the fifth changes nothing.
  std::uint32_t inverse = 1;  // of 134775813 mod 2^32, by Newton's iteration
  for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
  // Undoes the step next = state * 134775813 + 1: take off the 1, then multiply by the inverse.
  // Unsigned overflow supplies the mod 2^32.
  return (s - 1u) * inverse;
}

TEST(SetupLevel, NewGameLaysTheBorderAndOnlyThePlayer) {
  ResetRandom();
  auto g = std::make_unique<GameState>();
  g->Captured = 0.7f;  // leftovers of a finished game
  g->Objects.push_back({9, 1, 1, 1, 1, EnemyKind});
  g->LastId = 9;
  SetupLevel(*g, -1, -2);

  EXPECT_EQ(g->Level, 0);
  EXPECT_EQ(g->Lives, 1);
  EXPECT_EQ(g->Captured, 0.0f);
  EXPECT_EQ(g->Target, 0.5f);
  EXPECT_EQ(g->LastId, 1);
  ASSERT_EQ(g->Objects.size(), 1u);
  const GameObject& p = g->Objects[0];
  EXPECT_EQ(p.Id, 1);
  EXPECT_EQ(p.Kind, PlayerKind);
  EXPECT_EQ(p.X, 35);
  EXPECT_EQ(p.Y, 39);
  EXPECT_EQ(p.DX, 0);
  EXPECT_EQ(p.DY, 0);
  // Two rows of 70 and two columns of 38 make 216 border cells; the interior is 68 x 38 = 2584.
  // The player stands on the border without changing its cell.
  EXPECT_EQ(CountClass(*g, CellClass::Wall), 216);
  EXPECT_EQ(CountClass(*g, CellClass::Open), 2584);
  for (int i = 0; i < FieldCells; ++i) EXPECT_EQ(g->Cells[i].Owner, -1);
}

TEST(SetupLevel, ClampsLevelAndLives) {
  struct Case {
    std::int32_t level, lives;
    std::int32_t wantLevel, wantLives;
  };
  const Case cases[] = {
      {-1, -2, 0, 1},  {-7, -100, 0, 1}, {0, -1, 0, -1},  // only below -1 becomes 1
      {0, 0, 0, 0},    {2, 5, 2, 5},
  };
  auto g = std::make_unique<GameState>();
  for (const Case& c : cases) {
    SetupLevel(*g, c.level, c.lives);
    EXPECT_EQ(g->Level, c.wantLevel) << "SetupLevel(" << c.level << ", " << c.lives << ")";
    EXPECT_EQ(g->Lives, c.wantLives) << "SetupLevel(" << c.level << ", " << c.lives << ")";
    // One object per enemy plus the player, counted from the clamped level. The state is reused
    // between cases, so leftover objects would show here.
    EXPECT_EQ(g->Objects.size(), static_cast<std::size_t>(c.wantLevel) + 1);
  }
}

TEST(SetupLevel, PlacesEnemiesInTheInteriorMovingDiagonally) {
  ResetRandom();
  auto g = std::make_unique<GameState>();
  SetupLevel(*g, 3, 5);
  ASSERT_EQ(g->Objects.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(g->Objects[k].Id, static_cast<int>(k) + 1);
  EXPECT_EQ(g->LastId, 4);
  EXPECT_EQ(g->Objects[0].Kind, PlayerKind);

  // Many levels' worth of enemies, all inside columns 1..68 and rows 1..38.
  SetupLevel(*g, 400, 1);
  int seenX[70] = {}, seenY[40] = {};
  for (std::size_t k = 1; k < g->Objects.size(); ++k) {
    const GameObject& e = g->Objects[k];
    EXPECT_EQ(e.Kind, EnemyKind);
    EXPECT_TRUE(e.DX == 1 || e.DX == -1) << "dx " << e.DX;
    EXPECT_TRUE(e.DY == 1 || e.DY == -1) << "dy " << e.DY;
    // These bounds have to be fatal: the coordinates index the two arrays below.
    ASSERT_GE(e.X, 1);
    ASSERT_LE(e.X, 68);
    ASSERT_GE(e.Y, 1);
    ASSERT_LE(e.Y, 38);
    ++seenX[e.X];
    ++seenY[e.Y];
  }
  // With 400 enemies, no hit on either extreme column would point to a range drawn too narrow.
  EXPECT_GT(seenX[1] + seenX[68], 0) << "the extreme columns are reachable";
  EXPECT_GT(seenY[1] + seenY[38], 0) << "the extreme rows are reachable";
}

TEST(SetupLevel, DrawsNoiseThenFourValuesPerEnemyInOrder) {
  ResetRandom();
  auto g = std::make_unique<GameState>();
  SetupLevel(*g, 2, 1);

  // Seed 0 is the state ResetRandom leaves, so this generator runs level with the game's.
  platform::RandomSource r(0);
  // The noise set-up takes 256 whole numbers and then 768 reals, 1024 draws before the first
  // enemy.
  for (int i = 0; i < 256; ++i) r.Random(256);
  for (int i = 0; i < 768; ++i) r.RandomReal();
  for (std::size_t k = 1; k <= 2; ++k) {
    const std::int32_t dx = r.Random(65536) <= 32768 ? 1 : -1;
    const std::int32_t dy = r.Random(65536) <= 32768 ? 1 : -1;
    // Row before column: swapping the two draws would place the enemies elsewhere.
    const std::int32_t y = 1 + r.Random(38);
    const std::int32_t x = 1 + r.Random(68);
    const GameObject& e = g->Objects[k];
    EXPECT_EQ(e.DX, dx) << "enemy " << k;
    EXPECT_EQ(e.DY, dy) << "enemy " << k;
    EXPECT_EQ(e.X, x) << "enemy " << k;
    EXPECT_EQ(e.Y, y) << "enemy " << k;
  }
  // Equal states after 1024 + 2 * 4 = 1032 draws show that set-up took no extra draw, which
  // comparing positions alone would miss.
  EXPECT_EQ(GameRandom().State(), r.State()) << "1024 + 4 per enemy draws";
}

TEST(SetupLevel, EveryRunDealsTheSameLevels) {
  auto run = [] {
    ResetRandom();
    auto g = std::make_unique<GameState>();
    std::vector<GameObject> objects;
    std::vector<NoiseTables> noise;
    // The enemyless set-up draws noise as well, so it shifts everything dealt after it and belongs
    // to the sequence.
    SetupLevel(*g, -1, -2);
    for (int level = 1; level <= 4; ++level) {
      SetupLevel(*g, level, level + 1);
      objects.insert(objects.end(), g->Objects.begin(), g->Objects.end());
      noise.push_back(g->Noise);
    }
    return std::make_pair(objects, noise);
  };
  const auto first = run();
  const auto second = run();
  ASSERT_EQ(first.first.size(), second.first.size());
  for (std::size_t k = 0; k < first.first.size(); ++k) {
    const GameObject &a = first.first[k], &b = second.first[k];
    EXPECT_TRUE(a.Id == b.Id && a.X == b.X && a.Y == b.Y && a.DX == b.DX && a.DY == b.DY)
        << "object " << k;
  }
  for (std::size_t k = 0; k < first.second.size(); ++k) {
    // Compares the tables byte for byte, so even a difference in the last bit of a float fails.
    EXPECT_EQ(std::memcmp(&first.second[k], &second.second[k], sizeof(NoiseTables)), 0);
  }
  // Consecutive levels differ.
  EXPECT_NE(std::memcmp(&first.second[0], &first.second[1], sizeof(NoiseTables)), 0);
}

TEST(RandomSign, PlusOneUpToHalfwayInclusive) {
  struct Case {
    std::uint32_t next;  // the state the draw steps to; Random(65536) = next >> 16
    std::int32_t expected;
  };
  // 0x8000FFFF >> 16 is 32768, the last value that gives +1; 0x80010000 >> 16 is 32769, the first
  // that gives -1.
  const Case cases[] = {
      {0x00000000u, 1}, {0x8000FFFFu, 1},  // r = 32768
      {0x80010000u, -1}, {0xFFFFFFFFu, -1},
  };
  for (const Case& c : cases) {
    // Seeding one step back makes the single draw inside RandomSign land on the chosen state.
    GameRandom().Seed(StateBefore(c.next));
    EXPECT_EQ(RandomSign(), c.expected) << std::hex << "next state 0x" << c.next;
    EXPECT_EQ(GameRandom().State(), c.next);
  }
  // Leaves the shared source at its starting state instead of the last case's.
  ResetRandom();
}

TEST(ResetPlayer, PutsOnlyThePlayerBackStopped) {
  auto g = std::make_unique<GameState>();
  ResetPlayer(*g);  // no objects: nothing to do
  EXPECT_TRUE(g->Objects.empty());

  AddObject(*g, 10, 12, 1, 0, PlayerKind);
  AddObject(*g, 5, 6, -1, 1, EnemyKind);
  EXPECT_EQ(g->Objects[1].Id, 2);
  ResetPlayer(*g);
  // References are taken only after both objects are in, since a growing vector may move its
  // elements.
  const GameObject &p = g->Objects[0], &e = g->Objects[1];
  EXPECT_TRUE(p.X == 35 && p.Y == 39 && p.DX == 0 && p.DY == 0 && p.Id == 1);
  EXPECT_TRUE(e.X == 5 && e.Y == 6 && e.DX == -1 && e.DY == 1 && e.Id == 2);
}

TEST(Classify, RangeAndCellKindWord) {
  auto g = std::make_unique<GameState>();
  SetupLevel(*g, 0, 1);
  struct Place {
    std::int32_t x, y;
    CellClass expected;
  };
  const Place places[] = {
      {-1, 5, CellClass::Outside}, {70, 5, CellClass::Outside}, {5, -1, CellClass::Outside},
      {5, 40, CellClass::Outside}, {0, 0, CellClass::Wall},     {69, 39, CellClass::Wall},
      {1, 1, CellClass::Open},     {68, 38, CellClass::Open},
  };
  for (const Place& p : places) {
    EXPECT_EQ(ClassifyCell(*g, p.x, p.y), p.expected) << "(" << p.x << ", " << p.y << ")";
  }

  struct Word {
    std::uint16_t kind;
    CellClass expected;
  };
  // 383 is 256 + 127 and stays a wall, as the low bits matter only in class 1. 640 is 512 + 128:
  // 640 >> 7 is 5, and 5 & 3 is 1, so bit 9 drops out and the cell is open.
  const Word words[] = {
      {0, CellClass::Void},    {127, CellClass::Void},   {128, CellClass::Open},
      {129, CellClass::Trail}, {255, CellClass::Trail},  {256, CellClass::Wall},
      {383, CellClass::Wall},  {384, CellClass::Outside}, {511, CellClass::Outside},
      {512, CellClass::Void},  {640, CellClass::Open},   // only bits 7-8 count
  };
  for (const Word& w : words) {
    // Index 75 is column 5 of row 1 (5 + 70 * 1), so both lookups below must read this same cell.
    g->Cells[75].Kind = w.kind;
    EXPECT_EQ(ClassifyIndex(*g, 75), w.expected) << "Kind " << w.kind;
    EXPECT_EQ(ClassifyCell(*g, 5, 1), w.expected) << "Kind " << w.kind;
  }
}

}  // namespace
}  // namespace prismat
