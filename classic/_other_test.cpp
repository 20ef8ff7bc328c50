// _other_test.cpp -- field set-up, edge codes, percentage, layout and levels
#include "classic/_other.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "classic/_objects.h"
#include "classic/test_fixture.h"

namespace kelvo {
namespace {

using OtherTest = testing_kelvo::FreshGame;

// The interior has 78 x 43 = 3354 cells, all sea here, and 3354 / 1.1 = 3049.09 rounds to 3049.
TEST_F(OtherTest, SetupFieldLaysLandRimAndSeaInsideWithATargetOf3049) {
  Percent = 57;
  // Leaves stale codes in row 7 of each column, so a cell that SetupField missed would show.
  for (auto& column : Field) column[7] = 17;
  SetupField();
  for (std::int32_t x = 1; x <= FieldCols; ++x) {
    for (std::int32_t y = 1; y <= FieldRows; ++y) {
      const bool rim = x == 1 || x == 80 || y == 1 || y == 45;
      ASSERT_EQ(Field[x][y], rim ? Land : Sea) << "cell (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(Percent, 0);
  EXPECT_EQ(TargetCells, 3049);
}

TEST_F(OtherTest, SetTilesGivesEachSeaCellTheCodeOfTheLandAroundIt) {
  // Land placed around the cell (40, 22) of a fresh field.
  enum Around { L = 1, U = 2, R = 4, D = 8, UL = 16, UR = 32, DR = 64, DL = 128 };
  struct Case {
    int land;
    std::int32_t code;
  };
  // With several sides the left one is tested first, then up, right and down, so land on all four
  // sides gives 17, the code of left and up. Opposite sides fall back to a single side: left and
  // right give 14, up and down 18. Corners are tried in the order upper left, upper right, lower
  // right, lower left.
  const Case cases[] = {
      {L | U, 17},  {L | D, 11},       {L, 14},      {L | U | R | D, 17}, {L | R, 14},
      {U | R, 19},  {U, 18},           {U | D, 18},  {R | D, 13},         {R, 16},
      {D, 12},      {UL, 27},          {UR, 29},     {DR, 23},            {DL, 21},
      {UL | DR, 27}, {UR | DL, 29},    {DR | DL, 23}, {0, Sea},
      {UL | UR, 27}, {UR | DR, 29},    {UL | UR | DR | DL, 27},  // corners in their order
      {L | UR, 14},  // a side beats a corner: pass 1 decides before pass 2 runs
      {D | UL, 12},
  };
  const struct {
    int bit, dx, dy;
  } offsets[] = {{L, -1, 0},  {U, 0, -1},  {R, 1, 0},  {D, 0, 1},
                 {UL, -1, -1}, {UR, 1, -1}, {DR, 1, 1}, {DL, -1, 1}};
  for (const Case& c : cases) {
    // A fresh field for each row removes the land of the previous one. The cell (40, 22) is far
    // enough from the rim that the placed land alone decides its code.
    SetupField();
    for (const auto& o : offsets) {
      if (c.land & o.bit) Field[40 + o.dx][22 + o.dy] = Land;
    }
    SetTiles(2, 2, 79, 44);
    EXPECT_EQ(Field[40][22], c.code) << "land around: " << c.land;
  }
}

TEST_F(OtherTest, SetTilesClearsTrailFireAndOldCodesAndDerivesTheRim) {
  SetupField();
  // Trail and fire do not count as land, so these neighbours give each other no edge code and the
  // whole run returns to sea.
  Field[30][20] = Trail;
  Field[31][20] = TrailHead;
  Field[32][20] = Burning;
  Field[33][20] = 19;  // stale edge code: no land near it any more
  // Fire beside the left rim, and a trail cell under the top rim, take the code of that rim rather
  // than plain sea.
  Field[2][30] = Burning;
  Field[40][2] = Trail;
  SetTiles(2, 2, 79, 44);
  for (std::int32_t x = 30; x <= 33; ++x) EXPECT_EQ(Field[x][20], Sea) << "column " << x;
  EXPECT_EQ(Field[2][30], 14);
  EXPECT_EQ(Field[40][2], 18);
  // The rim of the interior: corners and sides.
  EXPECT_EQ(Field[2][2], 17);
  EXPECT_EQ(Field[2][44], 11);
  EXPECT_EQ(Field[79][2], 19);
  EXPECT_EQ(Field[79][44], 13);
  EXPECT_EQ(Field[79][20], 16);
  EXPECT_EQ(Field[20][44], 12);
  // Its diagonal neighbour (2, 2) holds an edge code and not land, so codes do not spread further
  // inwards.
  EXPECT_EQ(Field[3][3], Sea);
  for (std::int32_t x = 1; x <= 80; ++x) EXPECT_EQ(Field[x][1], Land);
}

TEST_F(OtherTest, CapturedPercentIsWholeInteriorLandShareOfTheTarget) {
  struct Case {
    std::int32_t landCells, percent;
  };
  // The division truncates: 3000 / 3049 gives 0, 3100 / 3049 gives 1, and 3048 cells still give
  // 99. The target is below the 3354 interior cells, so a full interior reads 110.
  const Case cases[] = {{0, 0}, {30, 0}, {31, 1}, {1525, 50}, {3048, 99}, {3049, 100}, {3354, 110}};
  for (const Case& c : cases) {
    SetupField();
    std::int32_t n = 0;
    for (std::int32_t x = 2; x <= 79 && n < c.landCells; ++x) {
      // Fills column by column from the left; n counts cells across both loops and stops them at
      // the wanted number.
      for (std::int32_t y = 2; y <= 44 && n < c.landCells; ++y, ++n) Field[x][y] = Land;
    }
    EXPECT_EQ(CapturedPercent(), c.percent) << c.landCells << " land cells";
  }
}

TEST_F(OtherTest, ComputeLayoutMakesSquareCellsOfPointSizePixelsAndKeepsItForUnusableSizes) {
  struct Case {
    std::int32_t width, height, pointSize;
  };
  // The point size is the height / 70 rounded to the nearest whole number: 542 / 70 = 7.74 gives 8
  // and 36 / 70 = 0.51 gives 1. Exact halves go to the even neighbour, so both 1.5 and 2.5 give 2.
  const Case cases[] = {
      {800, 570, 8},   // before the first size message
      {792, 542, 8},   // the client area of that window
      {792, 543, 8},
      {640, 105, 2},   // 1.5: halves go to even
      {640, 175, 2},   // 2.5
      {1024, 36, 1},
      {1600, 1140, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    WinWidth = c.width;
    WinHeight = c.height;
    ComputeLayout();
    EXPECT_EQ(PointSize, c.pointSize);
    // One cell is PointSize pixels on both axes (the client area spans 2 view units).
    EXPECT_NEAR(CellW * c.width / 2, c.pointSize, 1e-4);
    EXPECT_NEAR(CellH * c.height / 2, c.pointSize, 1e-4);
    // Columns 1..80 centred to within a cell; the field's middle row 0.1 below centre.
    EXPECT_NEAR(FieldX + 41 * CellW, 0.0, 1e-6);
    EXPECT_NEAR(FieldY - 23.5 * CellH, -0.1, 1e-6);
  }

  // Minimised, or lower than one cell: the last usable layout stays.
  WinWidth = 792;
  WinHeight = 542;
  ComputeLayout();
  const float w = CellW, h = CellH, fx = FieldX, fy = FieldY;
  // 34 / 70 rounds to 0, and 35 / 70 is exactly 0.5, which goes to the even 0. In the last row the
  // height is usable, but the width of 0 would be a divisor for CellW.
  const Case unusable[] = {{0, 0, 8}, {792, 0, 8}, {792, 34, 8}, {792, 35, 8}, {0, 542, 8}};
  for (const Case& c : unusable) {
    WinWidth = c.width;
    WinHeight = c.height;
    ComputeLayout();
    EXPECT_EQ(PointSize, 8) << c.width << " x " << c.height;
    // Exact comparison is right here, because ComputeLayout returns before it writes any of the
    // layout values.
    EXPECT_EQ(CellW, w);
    EXPECT_EQ(CellH, h);
    EXPECT_EQ(FieldX, fx);
    EXPECT_EQ(FieldY, fy);
  }
}

TEST_F(OtherTest, NewLevelLaysTheIslandsOfEachLevelAndSlowsTheCutter) {
  const std::vector<std::pair<int, int>> corners = {{2, 2}, {2, 44}, {79, 2}, {79, 44}};
  const std::vector<std::pair<int, int>> blocksAndPlus = {
      {2, 2},   {3, 2},   {2, 3},   {3, 3},   {2, 43},  {3, 43},  {2, 44},
      {3, 44},  {78, 2},  {79, 2},  {78, 3},  {79, 3},  {78, 43}, {79, 43},
      {78, 44}, {79, 44}, {40, 22}, {39, 22}, {41, 22}, {40, 21}, {40, 23}};
  const std::vector<std::pair<int, int>> none;
  struct Case {
    std::int32_t level;
    const std::vector<std::pair<int, int>>* islands;
    std::int32_t rombCount;
    double speed;  // cells per tick: 0.7 less a tenth per level
  };
  // The rows must stay in level order: each NewLevel call builds on the one before, so the speed
  // is 0.7 x 0.9 to the power of the level. RombCount is Level + 1 up to level 4 and keeps its 5
  // afterwards.
  const Case cases[] = {
      {1, &corners, 2, 0.63},       {2, &blocksAndPlus, 3, 0.567}, {3, &blocksAndPlus, 4, 0.5103},
      {4, &none, 5, 0.45927},       {5, &blocksAndPlus, 5, 0.413343}, {6, &none, 5, 0.3720087},
      {7, &none, 5, 0.33480783}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    NewLevel();
    ASSERT_EQ(Level, c.level);
    EXPECT_NEAR(cutter->Speed, c.speed, 1e-6);
    EXPECT_EQ(RombCount, c.rombCount);
    // Stays the same with islands too, because SetupField fixes the target before they are laid.
    EXPECT_EQ(TargetCells, 3049);
    EXPECT_EQ(Percent, 0);
    std::int32_t interiorLand = 0;
    for (std::int32_t x = 2; x <= 79; ++x) {
      for (std::int32_t y = 2; y <= 44; ++y) interiorLand += Field[x][y] == Land;
    }
    EXPECT_EQ(interiorLand, static_cast<std::int32_t>(c.islands->size()));
    for (auto [x, y] : *c.islands) EXPECT_EQ(Field[x][y], Land) << x << ", " << y;
    // The edge codes are laid around the islands.
    if (c.islands == &corners) {
      EXPECT_EQ(Field[3][3], 27);
    } else if (c.islands == &blocksAndPlus) {
      // Directly below the plus's lower arm at (40, 23), so its land lies above.
      EXPECT_EQ(Field[40][24], 18);
      // Touches the plus's right arm (41, 22) at the upper left corner alone; its four sides are
      // sea.
      EXPECT_EQ(Field[42][23], 27);
    } else {
      EXPECT_EQ(Field[40][22], Sea);
    }
  }
}

TEST_F(OtherTest, NewLevelResetsTheCutterAndKeepsWhatCarriesOver) {
  NewLevel();
  // Moves the cutter off its start and changes the counters, so that the second NewLevel shows
  // which values it resets and which it leaves.
  cutter->X = 12.3f;
  cutter->Y = 7.0f;
  cutter->CellX = 12;
  cutter->CellY = 7;
  cutter->DX = 1;
  cutter->Time = 5;
  cutter->Lives = 2;
  Score = 321;
  Percent = 100;
  BonusCountdown = 17;
  SpeedBonusOn = true;
  NewLevel();
  EXPECT_EQ(Level, 2);
  EXPECT_EQ(cutter->CellX, 40);
  EXPECT_EQ(cutter->CellY, 45);
  EXPECT_EQ(cutter->X, 40.0f);
  EXPECT_EQ(cutter->DX, 0);
  // 1800 ticks, 90 seconds at 20 ticks each.
  EXPECT_EQ(cutter->Time, 1800);
  EXPECT_EQ(cutter->Lives, 2);
  EXPECT_EQ(Score, 321);
  EXPECT_EQ(Percent, 0);
  EXPECT_EQ(BonusCountdown, 17);
  EXPECT_TRUE(SpeedBonusOn);
}

TEST_F(OtherTest, IntToTextIsPlainDecimal) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(1800), "1800");
  EXPECT_EQ(IntToText(-45), "-45");
  // The lowest value has no positive counterpart in 32 bits, so a conversion that negated first
  // would overflow.
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

TEST_F(OtherTest, LookupsBeyondTheGridReadAsLand) {
  SetupField();
  Field[2][2] = Trail;
  EXPECT_EQ(CellAt(2, 2), Trail);
  // One step past each of the four edges, then two far points. Index 0 exists in the array but is
  // outside the grid, and CellAt checks the range before it indexes.
  for (auto [x, y] : {std::pair{0, 10}, {81, 10}, {10, 0}, {10, 46}, {-5, -5}, {1000, 3}}) {
    EXPECT_EQ(CellAt(x, y), Land) << x << ", " << y;
    EXPECT_FALSE(InField(x, y));
  }
}

TEST_F(OtherTest, TheSeedIsTheCounterLow32BitsOrTheTickCountWithoutACounter) {
  // Wider than 32 bits on purpose: the cast keeps the low half, 0x89ABCDEF.
  clock.counter = 0x123456789ABCDEFll;
  SeedRandomFromClock();
  EXPECT_EQ(Rand.State(), 0x89ABCDEFu);
  // Without a counter SeedRandomFromClock takes its other branch and seeds from GetTickCount.
  clock.hasCounter = false;
  clock.ticks = 4242;
  SeedRandomFromClock();
  EXPECT_EQ(Rand.State(), 4242u);
}

}  // namespace
}  // namespace kelvo
