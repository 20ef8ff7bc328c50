// _objects_test.cpp -- the cutter, its trail and fire, lives, the capture and the rhombs
#include "classic/_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "classic/_other.h"
#include "classic/test_fixture.h"

namespace kelvo {
namespace {

class ObjectsTest : public testing_kelvo::FreshGame {
 protected:
  void SetUp() override {
    FreshGame::SetUp();
    WinWidth = 792;
    WinHeight = 542;
    NewLevel();  // level 1: the four corner islands
    Rombes = new TRombes;
  }
  // The cutter standing (speed 0 unless given) on cell (x, y).
  void PutCutter(std::int32_t x, std::int32_t y, float speed = 0.0f) {
    cutter->X = static_cast<float>(x);
    cutter->Y = static_cast<float>(y);
    cutter->CellX = x;
    cutter->CellY = y;
    cutter->Speed = speed;
  }
  // Rhomb `slot` standing still in the middle of cell (x, y), heading (dx, dy).
  TRomb& PutRomb(int slot, std::int32_t x, std::int32_t y, std::int32_t dx = 1,
                 std::int32_t dy = 1) {
    TRomb& r = *Rombes->Rombs[slot];
    r.X = static_cast<float>(x) * CellW;
    r.Y = static_cast<float>(y) * -CellH;
    r.DX = dx;
    r.DY = dy;
    r.Speed = 0.0f;
    r.CellX = x;
    r.CellY = y;
    return r;
  }
  static int Count(std::int32_t code) {
    int n = 0;
    for (std::int32_t x = 1; x <= FieldCols; ++x) {
      for (std::int32_t y = 1; y <= FieldRows; ++y) n += Field[x][y] == code;
    }
    return n;
  }
  // A cut through the whole height at column x: trail on rows 2..44.
  static void TrailDownColumn(std::int32_t x) {
    for (std::int32_t y = 2; y <= 44; ++y) Field[x][y] = Trail;
  }
};

TEST_F(ObjectsTest, MoveStopsOnLandWhenTheKeysAreReleasedAndGoesOnOffLand) {
  struct Case {
    const char* what;
    std::int32_t x, y, dx, dy;
    bool left, right, up, down;
    float speed;
    float wantX, wantY;
    std::int32_t wantCellX, wantCellY;
  };
  const Case cases[] = {
      {"land, keys released", 40, 45, 1, 0, false, false, false, false, 0.63f, 40, 45, 40, 45},
      {"land, right held", 40, 45, 1, 0, false, true, false, false, 0.63f, 40.63f, 45, 41, 45},
      {"land, up held", 40, 45, 0, -1, false, false, true, false, 0.63f, 40, 44.37f, 40, 44},
      {"land, only up held keeps no sideways step", 40, 45, 1, 0, false, false, true, false, 0.63f,
       40, 45, 40, 45},
      {"land, left held, clamped at column 1", 1, 20, -1, 0, true, false, false, false, 0.63f, 1, 20,
       1, 20},
      {"land, down held, clamped at row 45", 10, 45, 0, 1, false, false, false, true, 0.63f, 10, 45,
       10, 45},
      {"sea, keys released", 40, 30, 1, 0, false, false, false, false, 0.63f, 40.63f, 30, 41, 30},
      {"sea, keys released, upwards", 40, 30, 0, -1, false, false, false, false, 0.63f, 40, 29.37f,
       40, 29},
      {"half a cell rounds to even", 40, 30, 1, 0, false, false, false, false, 0.5f, 40.5f, 30, 40,
       30},
      {"half a cell rounds to even, odd column", 41, 30, 1, 0, false, false, false, false, 0.5f,
       41.5f, 30, 42, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupField();
    PutCutter(c.x, c.y, c.speed);
    cutter->Time = 1800;
    cutter->DX = c.dx;
    cutter->DY = c.dy;
    KeyLeft = c.left;
    KeyRight = c.right;
    KeyUp = c.up;
    KeyDown = c.down;
    cutter->Move();
    EXPECT_FLOAT_EQ(cutter->X, c.wantX);
    EXPECT_FLOAT_EQ(cutter->Y, c.wantY);
    EXPECT_EQ(cutter->CellX, c.wantCellX);
    EXPECT_EQ(cutter->CellY, c.wantCellY);
    EXPECT_EQ(cutter->Time, 1799);
    const bool onSea = c.y < 45 && c.x > 1;
    EXPECT_EQ(Field[c.x][c.y], onSea ? TrailHead : Land);
    EXPECT_EQ(CapturePending, onSea);
  }
}

TEST_F(ObjectsTest, TheTrailFollowsTheCutterAndACellHeldForSeveralTicksStaysItsHead) {
  KeyUp = true;
  PutCutter(40, 45, 0.25f);
  cutter->DY = -1;
  cutter->Move();  // 44.75: still the rim
  cutter->Move();  // 44.5 rounds to even: row 44 is entered ...
  ASSERT_EQ(cutter->CellY, 44);
  EXPECT_EQ(Count(TrailHead), 0) << "... and handled in the next tick";
  cutter->Move();
  cutter->Move();
  cutter->Move();  // 43.75: still row 44, held for three ticks
  ASSERT_EQ(cutter->CellY, 44);
  EXPECT_EQ(Field[40][44], TrailHead);
  EXPECT_EQ(Count(TrailHead), 1);
  EXPECT_EQ(Count(Trail), 0);
  while (cutter->CellY == 44) cutter->Move();
  cutter->Move();  // row 43 handled: the old head becomes trail
  EXPECT_EQ(Field[40][43], TrailHead);
  EXPECT_EQ(Field[40][44], Trail);
  EXPECT_EQ(Count(TrailHead), 1);
}

TEST_F(ObjectsTest, TurningBackOntoTheOwnTrailCostsALife) {
  KeyUp = true;
  PutCutter(40, 45, 0.63f);
  cutter->DY = -1;
  while (cutter->CellY > 40) cutter->Move();
  ASSERT_EQ(cutter->Lives, 3);
  KeyUp = false;
  KeyDown = true;
  cutter->DY = 1;
  int ticks = 0;
  while (cutter->Lives == 3 && ticks < 10) {
    cutter->Move();
    ++ticks;
  }
  EXPECT_EQ(cutter->Lives, 2);
  EXPECT_LE(ticks, 3);
  EXPECT_EQ(Count(Trail) + Count(TrailHead) + Count(Burning), 0);
  EXPECT_EQ(Field[40][42], Sea) << "trail back to plain sea";
  EXPECT_TRUE(CapturePending) << "a life lost leaves the pending capture";
}

TEST_F(ObjectsTest, TheFireRunsAnyDistanceTowardsHigherIndexesButOneCellTowardsLower) {
  struct Case {
    const char* what;
    std::int32_t fireX, fireY, stepX, stepY;  // from the fire along the trail to the cutter
    int burningAfterOneTick;
    int ticksToLoseALife;
  };
  // Twenty trail cells lie between the fire and the cutter.
  const Case cases[] = {
      {"towards higher columns", 10, 20, 1, 0, 22, 2},
      {"towards lower columns", 31, 20, -1, 0, 2, 22},
      {"towards higher rows", 20, 3, 0, 1, 22, 2},
      {"towards lower rows", 20, 24, 0, -1, 2, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupField();
    cutter->Lives = 3;
    Field[c.fireX][c.fireY] = Burning;
    for (int i = 1; i <= 20; ++i) Field[c.fireX + i * c.stepX][c.fireY + i * c.stepY] = Trail;
    const std::int32_t cx = c.fireX + 21 * c.stepX, cy = c.fireY + 21 * c.stepY;
    Field[cx][cy] = TrailHead;
    PutCutter(cx, cy);
    cutter->Move();
    EXPECT_EQ(Count(Burning), c.burningAfterOneTick);
    int ticks = 1;
    while (cutter->Lives == 3 && ticks < 40) {
      cutter->Move();
      ++ticks;
    }
    EXPECT_EQ(ticks, c.ticksToLoseALife);
    EXPECT_EQ(cutter->Lives, 2);
  }
}

TEST_F(ObjectsTest, LoseLifeRestartsOrEndsTheGameAndClearsTrailAndFire) {
  struct Case {
    const char* what;
    std::uint8_t lives;
    std::uint8_t wantLives;
    bool gameOver;
  };
  const Case cases[] = {
      {"lives left", 3, 2, false},
      {"the last life", 1, 0, true},
      {"a second hit in the tick that ended the game", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupField();
    StopTicks = false;
    MessageTimer = 0;
    MessageText.clear();
    CapturePending = true;
    for (std::int32_t y = 30; y <= 44; ++y) Field[50][y] = Trail;
    Field[50][35] = Burning;
    Field[50][29] = TrailHead;
    PutCutter(50, 29);
    cutter->Time = 700;
    cutter->DY = -1;
    cutter->Lives = c.lives;
    cutter->LoseLife();
    EXPECT_EQ(cutter->Lives, c.wantLives);
    EXPECT_EQ(Count(Trail) + Count(TrailHead) + Count(Burning), 0);
    EXPECT_EQ(Field[50][44], 12) << "edge codes derived again";
    EXPECT_TRUE(CapturePending);
    EXPECT_EQ(StopTicks, c.gameOver);
    if (c.gameOver) {
      EXPECT_EQ(MessageText, "Game Over.   Press <Esc>");
      EXPECT_EQ(MessageTimer, 100);
      EXPECT_EQ(cutter->CellX, 50) << "the cutter stays where it was";
      EXPECT_EQ(cutter->CellY, 29);
      EXPECT_EQ(cutter->Time, 700);
    } else {
      EXPECT_EQ(MessageTimer, 0);
      EXPECT_EQ(cutter->CellX, 40);
      EXPECT_EQ(cutter->CellY, 45);
      EXPECT_EQ(cutter->DY, 0);
      EXPECT_EQ(cutter->Time, 1800);
    }
  }
}

TEST_F(ObjectsTest, RunningOutOfTimeCostsALife) {
  PutCutter(40, 45, 0.63f);
  cutter->Time = 1;
  cutter->Move();
  EXPECT_EQ(cutter->Lives, 2);
  EXPECT_EQ(cutter->Time, 1800);

  cutter->Lives = 1;
  cutter->Time = 1;
  cutter->Move();
  EXPECT_EQ(cutter->Lives, 0);
  EXPECT_EQ(cutter->Time, 0);
  EXPECT_TRUE(StopTicks);
}

TEST_F(ObjectsTest, CaptureWallsInTheSeaWithoutRhombsAndScoresTheWholePercentTimesLevel) {
  Level = 3;
  Score = 5;
  PutRomb(0, 50, 20);
  PutRomb(1, 60, 30);
  TrailDownColumn(20);
  Field[20][44] = TrailHead;
  PutCutter(20, 1);
  CapturePending = true;
  cutter->Move();
  EXPECT_FALSE(CapturePending);
  // Columns 2..20 are land now: 19 x 43 cells, plus the two corner islands on the right.
  for (std::int32_t x = 2; x <= 20; ++x) {
    for (std::int32_t y = 2; y <= 44; ++y) ASSERT_EQ(Field[x][y], Land) << x << ", " << y;
  }
  EXPECT_EQ(Percent, (19 * 43 + 2) * 100 / 3049);
  EXPECT_EQ(Percent, 26);
  EXPECT_EQ(Score, 5 + 26 * 3);
  EXPECT_EQ(Field[21][20], 14) << "the new shore has its edge codes";
  EXPECT_EQ(Field[50][20], Sea) << "the rhomb's cell is sea again";
  EXPECT_EQ(Count(Seed), 0);
  EXPECT_FALSE(LevelDone);

  // A trail that closes nothing still becomes land, but adds no whole percent.
  Field[21][43] = Trail;
  Field[22][43] = TrailHead;
  PutCutter(22, 44);
  Field[22][44] = Land;
  CapturePending = true;
  cutter->Move();
  EXPECT_EQ(Field[21][43], Land);
  EXPECT_EQ(Percent, 26);
  EXPECT_EQ(Score, 5 + 26 * 3);
}

TEST_F(ObjectsTest, TheFloodRunsThroughFireAndFireOutsideItBecomesLand) {
  // A burning cell in the cut joins the two sides: the rhomb's sea reaches both.
  PutRomb(0, 50, 20);
  PutRomb(1, 55, 20);
  TrailDownColumn(20);
  Field[20][10] = Burning;
  Capture();
  EXPECT_EQ(Field[20][10], 18) << "reached by the flood: sea, on the shore of the cut";
  EXPECT_EQ(Field[20][11], Land);
  EXPECT_EQ(Field[10][10], Sea);
  EXPECT_EQ(Percent, (42 + 4) * 100 / 3049);

  // No rhomb in play: every cell that is not land is captured, fire included, and the
  // level is won.
  SetupField();
  RombCount = 0;
  TrailDownColumn(30);
  Field[30][10] = Burning;
  Capture();
  EXPECT_EQ(Count(Land), 80 * 45);
  EXPECT_EQ(Percent, 110);
  EXPECT_TRUE(LevelDone);
  EXPECT_TRUE(StopTicks);
  EXPECT_EQ(MessageText, "Cool! Press <Enter> to Next level");
  EXPECT_EQ(MessageTimer, 20);
}

TEST_F(ObjectsTest, ARhombOnTheRimSeedsItAndOneBeyondTheGridSeedsNothing) {
  // On the rim: its sea survives, and the rim cell itself turns to sea.
  PutRomb(0, 1, 20);
  PutRomb(1, 0, 20);  // beyond the grid
  TrailDownColumn(40);
  Capture();
  EXPECT_EQ(Field[1][20], Sea);
  EXPECT_EQ(Field[10][20], Sea);
  EXPECT_EQ(Field[60][20], Land);
  for (const auto& column : {Field[0]}) {
    for (std::int32_t y = 0; y <= FieldRows; ++y) EXPECT_EQ(column[y], 0);
  }

  // The cutter can now stand on that rim cell; its neighbours beyond the grid read as land.
  PutCutter(1, 20, 0.63f);
  cutter->DY = -1;
  cutter->Move();
  EXPECT_EQ(Field[1][20], TrailHead);
  cutter->Move();
  cutter->Move();
  EXPECT_EQ(Field[0][19], 0);

  // Only rhombs beyond the grid: everything is captured.
  SetupField();
  PutRomb(0, 0, 20);
  PutRomb(1, 81, 3);
  TrailDownColumn(40);
  Capture();
  EXPECT_EQ(Count(Land), 80 * 45);
}

TEST_F(ObjectsTest, ARhombTurnsByTheCodeUnderIt) {
  struct Case {
    std::int32_t code;
    std::int32_t dx, dy, wantDX, wantDY;
  };
  const Case cases[] = {
      {Land, 1, 1, -1, -1}, {Land, -1, 1, 1, -1},  {Trail, 1, -1, 1, -1}, {TrailHead, -1, 1, -1, 1},
      {11, -1, -1, 1, 1},   {21, -1, -1, 1, 1},    {12, 1, -1, 1, 1},     {12, -1, -1, -1, 1},
      {13, 1, -1, -1, 1},   {23, 1, -1, -1, 1},    {14, -1, 1, 1, 1},     {14, -1, -1, 1, -1},
      {16, 1, -1, -1, -1},  {16, 1, 1, -1, 1},     {17, -1, 1, 1, -1},    {27, -1, 1, 1, -1},
      {18, -1, 1, -1, -1},  {18, 1, 1, 1, -1},     {19, 1, 1, -1, -1},    {29, 1, 1, -1, -1},
      {Sea, 1, 1, 1, 1},    {Burning, -1, 1, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << ", heading " << c.dx << ", " << c.dy);
    SetupField();
    Field[40][22] = c.code;
    TRomb& r = PutRomb(0, 40, 22, c.dx, c.dy);
    r.Move();
    EXPECT_EQ(r.CellX, 40);
    EXPECT_EQ(r.CellY, 22);
    EXPECT_EQ(r.DX, c.wantDX);
    EXPECT_EQ(r.DY, c.wantDY);
    const bool trail = c.code == Trail || c.code == TrailHead;
    EXPECT_EQ(Field[40][22], trail ? Burning : c.code);
  }

  // Beyond the grid the cell reads as land: it turns back and nothing is written.
  for (std::int32_t x : {0, 81}) {
    TRomb& r = PutRomb(0, x, 22, 1, 1);
    r.Move();
    EXPECT_EQ(r.CellX, x);
    EXPECT_EQ(r.DX, -1);
    EXPECT_EQ(r.DY, -1);
  }
  EXPECT_EQ(Field[0][22], 0);
}

TEST_F(ObjectsTest, ARhombMovesDiagonallyInViewUnits) {
  TRomb& r = PutRomb(0, 40, 22, 1, -1);
  r.Speed = 0.02f;
  const float x = r.X, y = r.Y;
  r.Move();
  EXPECT_FLOAT_EQ(r.X, x + 0.02f);
  EXPECT_FLOAT_EQ(r.Y, y - 0.02f);
  // 0.02 view units: just under a cell across at 792 pixels, 0.68 of a cell down.
  EXPECT_EQ(r.CellX, 41);
  EXPECT_EQ(r.CellY, 23);
}

TEST_F(ObjectsTest, ARhombWithinOneCellOfTheCutterOffLandCostsALife) {
  for (std::int32_t dx = -2; dx <= 2; ++dx) {
    for (std::int32_t dy = -2; dy <= 2; ++dy) {
      SCOPED_TRACE(testing::Message() << "rhomb at offset " << dx << ", " << dy);
      SetupField();
      cutter->Lives = 3;
      Field[40][30] = TrailHead;
      PutCutter(40, 30);
      PutRomb(0, 40 + dx, 30 + dy).Move();
      const bool hit = std::abs(dx) <= 1 && std::abs(dy) <= 1;
      EXPECT_EQ(cutter->Lives, hit ? 2 : 3);
      // Entering the trail head: the life is lost first, so the cell is sea, not fire.
      if (dx == 0 && dy == 0) {
        EXPECT_EQ(Field[40][30], Sea);
      }
    }
  }
  // On land the same rhomb does nothing.
  SetupField();
  PutCutter(40, 45);
  cutter->Lives = 3;
  PutRomb(0, 41, 44).Move();
  EXPECT_EQ(cutter->Lives, 3);
}

TEST_F(ObjectsTest, TwoHitsInTheTickThatEndsTheGameLeaveNoLivesNot255) {
  cutter->Lives = 1;
  Field[40][30] = TrailHead;
  PutCutter(40, 30);
  PutRomb(0, 39, 30);
  PutRomb(1, 41, 31);
  Rombes->Move();
  EXPECT_EQ(cutter->Lives, 0);
  EXPECT_TRUE(StopTicks);
  EXPECT_EQ(MessageText, "Game Over.   Press <Esc>");
  EXPECT_EQ(MessageTimer, 100);
}

TEST_F(ObjectsTest, RhombsMoveInSlotOrder) {
  // Slot 0 takes a life, which turns the trail under slot 1 back into sea by the shore
  // (code 12): slot 1, moving after it, turns up off that shore instead of lighting it.
  Field[40][30] = TrailHead;
  Field[30][44] = Trail;
  PutCutter(40, 30);
  PutRomb(0, 41, 31);
  TRomb& second = PutRomb(1, 30, 44, 1, -1);
  Rombes->Move();
  EXPECT_EQ(cutter->Lives, 2);
  EXPECT_EQ(Field[30][44], 12);
  EXPECT_EQ(second.DY, 1);
}

TEST_F(ObjectsTest, TheSetDealsFourRhombsInSlotOrderAndMovesOnlyThoseInPlay) {
  delete Rombes;
  WinWidth = 800;
  WinHeight = 570;
  ComputeLayout();
  Rand.Seed(0xC0FFEE);
  Rombes = new TRombes;
  platform::RandomSource draw(0xC0FFEE);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "slot " << i);
    const TRomb& r = *Rombes->Rombs[i];
    const std::int32_t column = draw.Random(75) + 5, row = draw.Random(40) + 5;
    EXPECT_EQ(r.X, static_cast<float>(column) * CellW);
    EXPECT_EQ(r.Y, static_cast<float>(row) * -CellH);
    EXPECT_EQ(r.DX, draw.Random(2) * 2 - 1);
    EXPECT_EQ(r.DY, draw.Random(2) * 2 - 1);
    EXPECT_EQ(r.Speed, 0.02f);
    EXPECT_EQ(r.CellX, 0);
  }
  EXPECT_EQ(Rombes->Rombs[4], nullptr);

  RombCount = 2;
  const float x2 = Rombes->Rombs[2]->X, x1 = Rombes->Rombs[1]->X;
  Rombes->Move();
  EXPECT_EQ(Rombes->Rombs[2]->X, x2);
  EXPECT_NE(Rombes->Rombs[1]->X, x1);
  RombCount = 5;  // level 4 on: slot 4 is empty and skipped
  Rombes->Move();
  EXPECT_NE(Rombes->Rombs[2]->X, x2);
}

TEST_F(ObjectsTest, RhombsAreDealtOnColumns5To79AndRows5To44) {
  for (std::uint32_t seed = 1; seed < 400; seed += 7) {
    Rand.Seed(seed);
    TRomb r;
    const double column = r.X / CellW, row = -r.Y / CellH;
    EXPECT_GE(column, 4.999);
    EXPECT_LE(column, 79.001);
    EXPECT_GE(row, 4.999);
    EXPECT_LE(row, 44.001);
    EXPECT_EQ(std::abs(r.DX), 1);
    EXPECT_EQ(std::abs(r.DY), 1);
  }
}

}  // namespace
}  // namespace kelvo
