// gamer_test.cpp -- the player walking, cutting, capturing and losing, under a hand clock
#include "gamer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_game.h"

namespace kelvo2004 {
namespace {

// Drives the player by hand: a test sets keys, moves the clock and calls Player->Step or its other
// methods instead of Game->Frame. The balls therefore stay where they are put, and a lost state
// comes from the player's own step.
class GamerTest : public testing::GameTest {
 protected:
  // Holds exactly these keys, lets `ms` pass and runs one player step.
  void StepWith(std::initializer_list<int> keys, std::uint32_t ms) {
    // Cutting does not clear the keys, so those of the step before would otherwise still steer.
    std::memset(Keys, 0, sizeof Keys);
    for (int k : keys) Keys[k] = 1;
    Advance(ms);
    Player->Step();
  }
  void ExpectAt(float x, float y, const char* what = "") {
    EXPECT_EQ(Player->X, x) << what;
    EXPECT_EQ(Player->Y, y) << what;
  }
  // Keeps the ball far from the action, in the left part of the field.
  void BallAt(float x, float y) {
    Enemies->Balls[0]->X = x;
    Enemies->Balls[0]->Y = y;
  }
};

TEST_F(GamerTest, WalkingTakesTheFirstHeldArrowInTheOrderDownUpLeftRight) {
  const struct {
    std::initializer_list<int> keys;
    float x, y;
    std::int32_t dir;
  } cases[] = {
      {{VK_DOWN}, 35, 0, DirDown},  // the clamp keeps it on the border
      {{VK_LEFT}, 34, 0, DirLeft},
      {{VK_RIGHT}, 36, 0, DirRight},
      {{VK_RIGHT, VK_LEFT}, 34, 0, DirLeft},
      {{VK_LEFT, VK_DOWN, VK_UP}, 35, 0, DirDown},
      {{VK_RIGHT, VK_UP}, 35, 1, DirUp},
      {{VK_LEFT, VK_UP}, 35, 1, DirUp},
  };
  for (const auto& c : cases) {
    // Reset returns the player to (35, 0) but leaves LastMove alone, so each case still needs the
    // full 100 ms. The field is reset too, because an upward case leaves trail at (35, 1).
    Player->Reset();
    Pole->Reset();
    StepWith(c.keys, 100);
    ExpectAt(c.x, c.y);
    // Dir takes the key's direction even when the clamp undoes the move, as in the first case.
    EXPECT_EQ(Player->Dir, c.dir);
    for (int k : c.keys) EXPECT_EQ(Keys[k], 0) << "a step on land clears the keys";
  }
}

TEST_F(GamerTest, WalkingStepsAtMostEveryHundredMillisecondsAndStaysOnTheField) {
  StepWith({VK_LEFT}, 100);
  ExpectAt(34, 0);
  StepWith({VK_LEFT}, 99);
  ExpectAt(34, 0, "99 ms later");
  // A refused step leaves LastMove unchanged, so 99 + 1 ms add up to the 100 needed.
  StepWith({VK_LEFT}, 1);
  ExpectAt(33, 0);
  Player->X = 0;
  StepWith({VK_LEFT}, 100);
  ExpectAt(0, 0, "the left edge");
  EXPECT_EQ(Game->Score, 0);
  EXPECT_FALSE(Player->Cutting);
}

TEST_F(GamerTest, UpFromTheStartCutsAndTheCutterMovesOnByItself) {
  BallAt(10, 30);
  StepWith({VK_UP}, 100);
  ExpectAt(35, 1);
  EXPECT_EQ(Pole->Cells[35][1], CellTrail);
  EXPECT_EQ(Game->Score, 1);
  EXPECT_TRUE(Player->Cutting);
  StepWith({}, 24);
  ExpectAt(35, 1, "24 ms later");
  StepWith({}, 1);
  ExpectAt(35, 2, "25 ms later, no key held");
  EXPECT_EQ(Pole->Cells[35][2], CellTrail);
  StepWith({VK_DOWN}, 25);
  ExpectAt(35, 3, "never straight back");
  // Down is straight back from up and is passed over, so left is tried within the same step.
  StepWith({VK_DOWN, VK_LEFT}, 25);
  ExpectAt(34, 3, "left turns");
  EXPECT_EQ(Player->Dir, DirLeft);
  EXPECT_EQ(Keys[VK_LEFT], 1) << "cutting leaves the keys alone";
  // One point for each sea cell turned to trail: (35, 1), (35, 2), (35, 3) and (34, 3).
  EXPECT_EQ(Game->Score, 4);
}

// Keys are tried in the order down, up, left, right, passing over the one opposite to Dir. Moving
// down with up, right and left held, up is refused and left comes before right, so the step ends
// at (34, 20).
TEST_F(GamerTest, WhileCuttingTheFirstArrowThatIsNoStraightTurnBackTurns) {
  const struct {
    std::int32_t dir;
    std::initializer_list<int> keys;
    std::int32_t turned;
    float x, y;  // from (35, 20)
  } cases[] = {
      {DirUp, {}, DirUp, 35, 21},
      {DirUp, {VK_DOWN}, DirUp, 35, 21},
      {DirDown, {VK_UP}, DirDown, 35, 19},
      {DirLeft, {VK_RIGHT}, DirLeft, 34, 20},
      {DirRight, {VK_LEFT}, DirRight, 36, 20},
      {DirLeft, {VK_RIGHT, VK_UP, VK_DOWN}, DirDown, 35, 19},
      {DirRight, {VK_LEFT, VK_UP}, DirUp, 35, 21},
      {DirDown, {VK_UP, VK_RIGHT, VK_LEFT}, DirLeft, 34, 20},
      {DirUp, {VK_DOWN, VK_RIGHT}, DirRight, 36, 20},
  };
  BallAt(10, 30);
  for (const auto& c : cases) {
    Pole->Reset();
    Player->X = 35;
    Player->Y = 20;
    Pole->Cells[35][20] = CellTrail;
    Player->Cutting = true;
    Player->Dir = c.dir;
    StepWith(c.keys, 25);
    EXPECT_EQ(Player->Dir, c.turned) << "from " << c.dir;
    ExpectAt(c.x, c.y);
    EXPECT_EQ(Pole->Cells[static_cast<int>(c.x)][static_cast<int>(c.y)], CellTrail);
  }
}

TEST_F(GamerTest, CuttingIntoTheOwnTrailIsLostBeforeAnyCapture) {
  BallAt(10, 30);
  StepWith({VK_UP}, 100);                           // (35, 1)
  StepWith({}, 25);                                 // (35, 2)
  StepWith({VK_LEFT}, 25);                          // (34, 2)
  StepWith({VK_DOWN}, 25);                          // (34, 1)
  // The move is made before the cell is examined, so the player ends on the trail. Step returns at
  // that point, and Capture, which would turn the trail to land, does not run.
  StepWith({VK_RIGHT}, 25);                         // into (35, 1): own trail
  ExpectAt(35, 1);
  EXPECT_EQ(Game->State, StateLost);
  EXPECT_EQ(Game->StateTime, clock.ticks);
  EXPECT_EQ(Game->Captured, 0);
  EXPECT_EQ(CountCells(CellTrail), 4);
  StepWith({VK_RIGHT}, 25);
  ExpectAt(35, 1, "no step outside play");
}

TEST_F(GamerTest, ATrailAcrossTheFieldCapturesTheSideWithoutTheBall) {
  BallAt(10, 20);
  StepWith({VK_UP}, 100);
  // These 38 steps lay trail on rows 2 to 38, and the last reaches the border at y = 39, which
  // triggers Capture.
  for (int y = 2; y <= 39; ++y) StepWith({}, 25);
  ExpectAt(35, 39);
  EXPECT_FALSE(Player->Cutting);
  EXPECT_EQ(Game->State, StatePlay);
  for (int x = 35; x < 70; ++x)
    for (int y = 0; y < 40; ++y) EXPECT_EQ(Pole->Cells[x][y], CellLand) << x << "," << y;
  EXPECT_EQ(CountCells(CellSea), 34 * 38);
  // Land of columns 0..68: the left border, bottom and top of 1..34, and 35..68 whole.
  const int captured = 40 + 34 * 2 + 34 * 40;
  // The sum is 40 + 68 + 1360 = 1468. Column 69 is land as well, but Capture leaves it out of its
  // count.
  EXPECT_EQ(Game->Captured, captured);
  EXPECT_EQ(Game->Score, 38 + captured) << "one per trail cell, then the land count";
  EXPECT_EQ(Game->Percent(), captured * 100 / 2520);
}

TEST_F(GamerTest, OnlyABallWhoseNearestCellIsSeaKeepsItsRegionOpen) {
  // Land at x 14..20, y 8..12, a trail up the whole of column 30, a second ball right of
  // it. The sea left of the trail stays open only when ball 0's nearest cell is sea.
  // Land of columns 0..68 before the capture: 40 + 68 * 2 of the border, 35 of the block.
  const int landBefore = 40 + 68 * 2 + 35, trail = 38, seaLeft = 29 * 38 - 35, seaRight = 38 * 38;
  // Capture rounds with nearbyint, which by default takes ties to even: (20.5, 10.5) becomes (20,
  // 10) on land, where rounding up would give the sea cell (21, 11). (29.6, 20.4) becomes (30, 20)
  // on the trail, and a fill looking for sea marks nothing from there.
  const struct {
    const char* what;
    float x, y;
    bool leftKept;
  } cases[] = {
      {"nearest cell open", 13.4f, 8.3f, true},
      {"a tie going to the even number, onto land", 20.5f, 10.5f, false},
      {"on land at the block's corner", 14, 8, false},
      {"nearest cell land, the sea beside it", 13.6f, 7.6f, false},
      {"nearest cell the trail", 29.6f, 20.4f, false},
  };
  for (const auto& c : cases) {
    Pole->Reset();
    for (int x = 14; x <= 20; ++x)
      for (int y = 8; y <= 12; ++y) Pole->Cells[x][y] = CellLand;
    for (int y = 1; y <= 38; ++y) Pole->Cells[30][y] = CellTrail;
    while (Enemies->Balls.size() < 2) Enemies->AddBall();
    // Placed after AddBall, which lays the balls out on their grid again.
    BallAt(c.x, c.y);
    Enemies->Balls[1]->X = 50;
    Enemies->Balls[1]->Y = 20;
    Player->X = 30;
    Player->Y = 39;
    Player->Cutting = true;
    Game->Captured = 0;
    Player->Capture();
    EXPECT_EQ(CountCells(CellSea), seaRight + (c.leftKept ? seaLeft : 0)) << c.what;
    // With the left side closed this is 211 + 38 + 1067 = 1316; kept open, it is 249.
    EXPECT_EQ(Game->Captured, landBefore + trail + (c.leftKept ? 0 : seaLeft)) << c.what;
    EXPECT_EQ(Pole->Cells[1][1], c.leftKept ? CellSea : CellLand) << c.what;
    EXPECT_EQ(Pole->Cells[50][20], CellSea) << c.what;
  }
}

TEST_F(GamerTest, LoseLifeErasesTheTrailOrStartsANewGame) {
  BallAt(10, 30);
  StepWith({VK_UP}, 100);  // a trail of one cell
  Player->LoseLife();
  EXPECT_EQ(Pole->Cells[35][1], CellSea);
  // LoseLife switches FillValue to sea to erase the trail. Unless it is put back, the next Capture
  // would leave no marks for Settle to keep open.
  EXPECT_EQ(Pole->FillValue, CellMark);
  EXPECT_EQ(Game->Lives, 1);
  ExpectAt(35, 0);
  EXPECT_FALSE(Player->Cutting);

  // From zero the count falls to -1, so LoseLife calls NewGame. Level, score, ball count and one
  // field cell are changed beforehand to show that each is put back.
  Game->Lives = 0;
  Game->Level = 4;
  Game->Score = 1234;
  Enemies->AddBall();
  Pole->Cells[20][20] = CellLand;
  Player->LoseLife();
  EXPECT_EQ(Game->Level, 1);
  EXPECT_EQ(Game->Lives, 2);
  EXPECT_EQ(Game->Score, 0);
  EXPECT_EQ(Enemies->Balls.size(), 1u);
  EXPECT_EQ(Pole->Cells[20][20], CellSea);
}

}  // namespace
}  // namespace kelvo2004
