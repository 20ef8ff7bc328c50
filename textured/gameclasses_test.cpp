// gameclasses_test.cpp -- field, vectors, balls, step timer and game object, in the real
// game window under a hand clock
#include "gameclasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "test_game.h"

namespace kelvo2004 {
namespace {

using testing::GameTest;

float Length(TVec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// --- the field ---

using FieldTest = GameTest;

// The field is dirtied with one trail and one land cell first, so a Reset that left either behind
// shows in the counts: 70 * 40 = 2800 cells less 68 * 38 = 2584 of sea leave 216 for the border.
TEST_F(FieldTest, ResetLeavesALandBorderAroundOpenSea) {
  Paint(20, 20, {"*#"});
  Pole->Reset();
  EXPECT_EQ(CountCells(CellLand), 216);
  EXPECT_EQ(CountCells(CellSea), 68 * 38);
  for (auto [x, y] : {std::pair{0, 0}, {69, 0}, {0, 39}, {69, 39}, {35, 0}, {0, 20}, {69, 20}, {35, 39}})
    EXPECT_EQ(Pole->Cells[x][y], CellLand) << x << "," << y;
  EXPECT_EQ(Pole->Cells[1][1], CellSea);
  EXPECT_EQ(Pole->Cells[68][38], CellSea);
}

// Fill spreads from the start through cells of the source value that touch by a side. What it
// reached is counted as CellMark, the value FillValue holds outside LoseLife.
TEST_F(FieldTest, FillMarksExactlyTheFourConnectedRegion) {
  const struct {
    const char* what;
    // The first row lands on y = 30 and the next on y = 29, since y grows upward, so (11, 29) is
    // the second character of the second row.
    std::vector<std::string> rows;  // at (10, 30) down
    TCellPos start;
    std::uint8_t source;
    int marked;
  } cases[] = {
      {"one enclosed cell", {"###", "#.#", "###"}, {11, 29}, CellSea, 1},
      {"diagonal gaps", {"#####", "#.###", "##.##", "###.#", "#####"}, {11, 29}, CellSea, 1},
      {"a land start with the sea as source", {"###", "#.#", "###"}, {10, 30}, CellSea, 0},
      {"a trail", {"#####", "#***#", "###*#", "#####"}, {11, 29}, CellTrail, 4},
  };
  for (const auto& c : cases) {
    Pole->Reset();
    // The open sea becomes land first, so the painted shape is the one place where a fill can
    // spread.
    for (int x = 1; x < 69; ++x)
      for (int y = 1; y < 39; ++y) Pole->Cells[x][y] = CellLand;
    Paint(10, 30, c.rows);
    Pole->Fill(c.start, c.source);
    // In the diagonal case (11, 29), (12, 28) and (13, 27) meet at corners alone, so one is
    // marked; the trail case marks (11..13, 29) and (13, 28).
    EXPECT_EQ(CountCells(CellMark), c.marked) << c.what;
  }
}

TEST_F(FieldTest, FillReachesEveryCellOfTheLargestRegionFromAnyStart) {
  // The whole open sea is the largest region there can be; the ring of 501 slots must
  // hold its front from every start.
  for (TCellPos start : {TCellPos{1, 1}, {68, 38}, {35, 20}, {1, 38}, {20, 5}}) {
    // Marks left by the previous start would stop this fill at once, so the sea is restored first.
    Pole->Reset();
    Pole->Fill(start, CellSea);
    EXPECT_EQ(CountCells(CellMark), 68 * 38) << start.x << "," << start.y;
    EXPECT_EQ(CountCells(CellSea), 0);
  }
}

TEST_F(FieldTest, SettleTurnsTrailAndUnmarkedSeaToLandAndMarksBackToSea) {
  Paint(10, 10, {"*"});
  Pole->Settle();
  EXPECT_EQ(CountCells(CellLand), 70 * 40) << "one trail cell, no marks: all land";

  Pole->Reset();
  Paint(10, 10, {"*"});
  Pole->Fill({20, 20}, CellSea);
  // Done after Fill, which would have marked this cell too. Of 2584 sea cells one is trail and one
  // unmarked, so 2582 marks remain to turn back to sea.
  Pole->Cells[5][5] = CellSea;  // left unmarked
  Pole->Settle();
  EXPECT_EQ(Pole->Cells[10][10], CellLand);
  EXPECT_EQ(Pole->Cells[5][5], CellLand);
  EXPECT_EQ(CountCells(CellSea), 68 * 38 - 2);
  EXPECT_EQ(CountCells(CellMark), 0);
}

TEST_F(FieldTest, CellSizeIsTheSameWhateverTheWindow) {
  const float width = static_cast<float>(20.0 / 91.0), height = static_cast<float>(5.0 / 13.0);
  EXPECT_EQ(CellWidth, width);
  EXPECT_EQ(CellHeight, height);
  // The message goes through WndProc, which calls ComputeCellSize and sets the viewport to 1000 x
  // 123; a cell size derived from the window's shape would now differ.
  SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1000, 123));
  ComputeCellSize();
  EXPECT_EQ(CellWidth, width);
  EXPECT_EQ(CellHeight, height);
}

// --- vectors ---

TEST(Vectors, UnitVectorAndReflect) {
  EXPECT_NEAR(UnitVector({3, 4}).x, 0.6f, 1e-6);
  EXPECT_NEAR(UnitVector({3, 4}).y, 0.8f, 1e-6);
  EXPECT_EQ(UnitVector({0, 0}).x, 0.0f);
  EXPECT_EQ(UnitVector({0, 0}).y, 1.0f) << "the zero vector points up";
  // The expected values follow d - 2 (d . u) u, with u = UnitVector(n). At the corner u is about
  // (0.707, 0.707) and d . u about 3.536, so (5, 0) loses (5, 5) and becomes (0, -5). A zero sum
  // counts as up, which flips y.
  const struct {
    const char* what;
    TVec2 d, n, expected;
  } cases[] = {
      {"straight into a wall on the right", {5, 0}, {1, 0}, {-5, 0}},
      {"down onto a floor", {3, -4}, {0, -1}, {3, 4}},
      {"opposite contacts summing to zero", {3, 4}, {0, 0}, {3, -4}},
      {"moving away still turns", {-3, 4}, {1, 0}, {3, 4}},
      {"a diagonal corner", {5, 0}, {1, 1}, {0, -5}},
  };
  for (const auto& c : cases) {
    const TVec2 r = TBall::Reflect(c.d, c.n);
    EXPECT_NEAR(r.x, c.expected.x, 1e-5) << c.what;
    EXPECT_NEAR(r.y, c.expected.y, 1e-5) << c.what;
  }
  // d has length 5 by construction while the length of n varies, so a bounce must keep the speed
  // however long the contact sum is.
  for (int i = 0; i < 100; ++i) {
    const TVec2 d{5 * std::sin(i * 0.7f), 5 * std::cos(i * 0.7f)};
    const TVec2 n{std::cos(i * 1.3f) - 0.2f, std::sin(i * 0.4f)};
    EXPECT_NEAR(Length(TBall::Reflect(d, n)), 5.0f, 1e-5) << i;
  }
}

// --- balls ---

class BallTest : public GameTest {
 protected:
  TBall& Ball(int i = 0) { return *Enemies->Balls[i]; }
  // Collide judges the ball by NextX and NextY and moves X and Y there when nothing is touched, so
  // a test that calls it directly must supply both places.
  void Propose(TBall& b, float x, float y) {
    b.X = b.NextX = x;
    b.Y = b.NextY = y;
  }
};

TEST_F(BallTest, PlaceLaysTheBallsOnAFourByFourGrid) {
  // The first direction comes from the random source seeded with the UTC time of day.
  platform::RandomSource expected(((12u * 60 + 34) * 60 + 56) * 1000 + 789);
  // One random number is the angle, in radians, for both components, which gives the direction its
  // length of 5.
  const long double a = expected.Random(100);
  EXPECT_FLOAT_EQ(Ball().Dir.x, static_cast<float>(5 * std::sin(a)));
  EXPECT_FLOAT_EQ(Ball().Dir.y, static_cast<float>(5 * std::cos(a)));

  // Ball i stands at x = 14 * (1 + i % 4), y = 8 * (1 + i / 4), so ball 5 is at (28, 16). The ball
  // counts must not fall from case to case, as the loop below can add balls but not remove them.
  const struct {
    int balls;
    int index;
    float x, y;
  } cases[] = {{1, 0, 14, 8}, {5, 4, 14, 16}, {5, 1, 28, 8}, {16, 5, 28, 16}, {16, 15, 56, 32}};
  for (const auto& c : cases) {
    while (static_cast<int>(Enemies->Balls.size()) < c.balls) Enemies->AddBall();
    ASSERT_EQ(static_cast<int>(Enemies->Balls.size()), c.balls);
    EXPECT_EQ(Ball(c.index).X, c.x) << c.balls << " balls, ball " << c.index;
    EXPECT_EQ(Ball(c.index).Y, c.y) << c.balls << " balls, ball " << c.index;
    for (TBall* b : Enemies->Balls) {
      EXPECT_NEAR(Length(b->Dir), 5.0f, 1e-5);
      EXPECT_EQ(b->Radius, 1.5f);
      // LastContact is the index of the last contact found, so -1 means none and the count is one
      // more.
      EXPECT_EQ(b->LastContact, -1);
    }
  }
  // A seventeenth is refused: nothing moves, the timer is not restarted.
  Advance(3);
  const TVec2 before = Ball(7).Dir;
  // Time has passed since the last ball was added, so a timer restarted by the refused call would
  // show a different Start.
  const std::int64_t start = Enemies->Timer.Start;
  Enemies->AddBall();
  EXPECT_EQ(Enemies->Balls.size(), 16u);
  EXPECT_EQ(Ball(7).Dir.x, before.x);
  EXPECT_EQ(Enemies->Timer.Start, start);
}

// A full 10 ms step moves a ball 0.2 cells and Factor stretches it: 16 ms give 1.6 * 0.2 = 0.32.
// The distance is taken with hypot because the direction is random.
TEST_F(BallTest, TimerScalesTheStepByTheTimeThatPassed) {
  const float x0 = Ball().X, y0 = Ball().Y;
  Advance(9);
  // This early step must leave the timer running: had it restarted the interval, the 7 ms that
  // follow would not make it due.
  Enemies->Step();
  EXPECT_EQ(Ball().X, x0) << "not due before 10 ms";
  Advance(7);  // 16 ms in all
  ASSERT_TRUE(TimerDue(Enemies->Timer));
  EXPECT_DOUBLE_EQ(Enemies->Timer.Factor, 1.6);
  Enemies->Step();
  EXPECT_NEAR(std::hypot(Ball().X - x0, Ball().Y - y0), 0.32, 1e-5);

  const float x1 = Ball().X, y1 = Ball().Y;
  // Uncapped, 2000 ms would mean a factor of 200 and a jump of 40 cells, straight over walls and
  // trails.
  Advance(2000);  // a stall
  Enemies->Step();  // capped at 2.5 times the step
  EXPECT_NEAR(std::hypot(Ball().X - x1, Ball().Y - y1), 0.5, 1e-5);
}

// The frequencies tell rounding rules apart: 1000.5 goes to the even 1000 where half-up gives
// 1001, and 999.999 goes to 1000 where truncation gives 999.
TEST_F(BallTest, CalibrationRoundsTheCountsPerMillisecondHalfToEven) {
  const struct {
    std::int64_t frequency;
    std::int32_t perMs;
  } cases[] = {{1000500, 1000}, {1001500, 1002}, {1000600, 1001}, {999999, 1000}};
  for (const auto& c : cases) {
    clock.frequency = c.frequency;
    CalibrateTimer();
    EXPECT_EQ(CountsPerSecond, c.frequency);
    EXPECT_EQ(CountsPerMs, c.perMs) << c.frequency;
    // StartTimer converts with the calibration just made, so it must follow CalibrateTimer: at
    // 1002 counts per ms, 10 ms are 10020 counts.
    StartTimer(10, Enemies->Timer);
    EXPECT_EQ(Enemies->Timer.Interval, 10u * static_cast<std::uint32_t>(c.perMs)) << c.frequency;
  }
}

TEST_F(BallTest, CollideFindsLandWithinTwoCellsAndTheTrailAnywhereInItsBlock) {
  const struct {
    const char* what;
    float x, y;
    TCellPos trail;  // {0, 0}: none
    int contacts;
    bool trailHit;
  } cases[] = {
      {"land centre exactly 2.0 away", 2.5f, 20.5f, {0, 0}, 1, false},
      {"land centre 2.01 away", 2.51f, 20.5f, {0, 0}, 0, false},
      {"a trail cell two cells off the ball's cell", 22.9f, 20.5f, {20, 20}, 0, true},
      {"a trail cell within reach", 21.5f, 20.5f, {20, 20}, 1, true},
      {"open sea all round", 30.5f, 20.5f, {0, 0}, 0, false},
  };
  for (const auto& c : cases) {
    Pole->Reset();
    if (c.trail.x) Pole->Cells[c.trail.x][c.trail.y] = CellTrail;
    Game->TrailHit = false;
    // X starts one cell behind NextX so the outcome is visible: a free ball takes over NextX, a
    // bouncing one stays where it was.
    Ball().X = c.x - 1;
    Ball().NextX = c.x;
    Ball().Y = Ball().NextY = c.y;
    Ball().Collide();
    EXPECT_EQ(Ball().LastContact + 1, c.contacts) << c.what;
    EXPECT_EQ(Game->TrailHit, c.trailHit) << c.what;
    EXPECT_EQ(Ball().X, c.contacts ? c.x - 1 : c.x) << c.what << ": a bounce does not advance";
  }
  // Every ball step starts with the flag down: one far from any trail leaves it so.
  Pole->Reset();
  Propose(Ball(), 30.5f, 20.5f);
  // Raised by hand, so a step that merely left the flag alone would fail.
  Game->TrailHit = true;
  Advance(10);
  Enemies->Step();
  EXPECT_FALSE(Game->TrailHit);
}

// The step of 0.2 proposes x = 67.5, which is 2.0 from the wall column's centre at 69.5. The
// contact turns the direction and the proposed place is dropped, so X stays at 67.3.
TEST_F(BallTest, ABallMovingRightIntoTheWallLeavesMovingLeft) {
  Propose(Ball(), 67.3f, 20.5f);
  Ball().Dir = {5, 0};
  Advance(10);
  Enemies->Step();
  EXPECT_EQ(Ball().X, 67.3f);
  EXPECT_NEAR(Ball().Dir.x, -5.0f, 1e-5);
  EXPECT_NEAR(Ball().Dir.y, 0.0f, 1e-5);
}

TEST_F(BallTest, BallsAtTheSamePlaceIgnoreEachOtherAndNearOnesBounce) {
  Enemies->Balls.push_back(new TBall);
  Propose(Ball(0), 30.5f, 20.5f);
  Propose(Ball(1), 30.5f, 20.5f);
  Ball(0).Collide();
  EXPECT_EQ(Ball(0).LastContact, -1);
  // The limit is the sum of two radii of 1.5, and a distance equal to it still counts as touching.
  Propose(Ball(1), 33.5f, 20.5f);  // exactly 3.0 away
  Ball(0).Collide();
  EXPECT_EQ(Ball(0).LastContact, 0);
  // The contact is kept as a unit vector toward the other ball, (3, 0) / 3, not as the distance
  // itself.
  EXPECT_NEAR(Ball(0).Contacts[0].x, 1.0f, 1e-6);
}

// Thirteen land cells and fifteen balls offer 28 contacts, one more than are kept, so the last
// index must stop at 26.
TEST_F(BallTest, NoMoreThan27ContactsAreKept) {
  for (int x = 8; x <= 12; ++x)
    for (int y = 8; y <= 12; ++y) Pole->Cells[x][y] = CellLand;  // 13 centres within 2.0
  Propose(Ball(), 10.5f, 10.5f);
  for (int k = 1; k <= 15; ++k) {  // 15 balls within 3.0
    Enemies->Balls.push_back(new TBall);
    // The farthest ball, k = 15, is 1.5 across and 2.0 up, so 2.5 away; none shares the tested
    // ball's place, where it would be ignored.
    Propose(*Enemies->Balls.back(), 10.5f + 0.1f * static_cast<float>(k), 12.5f);
  }
  Ball().Collide();
  EXPECT_EQ(Ball().LastContact, 26);
}

// --- the game object ---

using GameObjectTest = GameTest;

TEST_F(GameObjectTest, ANewGameStartsAtLevelOneWithOneBall) {
  EXPECT_EQ(Game->Level, 1);
  // LoseLife starts a new game when the count drops below zero, so with 2 lives the third loss
  // ends the game.
  EXPECT_EQ(Game->Lives, 2);
  EXPECT_EQ(Game->Score, 0);
  EXPECT_EQ(Game->Captured, 0);
  EXPECT_EQ(Game->Target, 2520);
  EXPECT_EQ(Game->State, StatePlay);
  EXPECT_EQ(Enemies->Balls.size(), 1u);
  EXPECT_EQ(CountsPerSecond, 1000000) << "one second of the hand clock's counter";
  EXPECT_EQ(CountsPerMs, 1000);
}

// The target is 84 * (31 - level), so 2520 at level 1 and 2436 at level 2. The percentage drops
// its fraction: 2519 * 100 / 2520 is 99.96 and gives 99. At level 31 the target is zero and the
// result must be 0 instead of a division by zero.
TEST_F(GameObjectTest, TargetAndPercentagePerLevel) {
  const struct {
    std::int32_t level, target, captured;
    std::int64_t percent;
  } cases[] = {
      {1, 2520, 2519, 99}, {1, 2520, 2520, 100}, {2, 2436, 1218, 50}, {3, 2352, 0, 0},
      {30, 84, 84, 100},   {31, 0, 500, 0},      {32, -84, 168, -200},
  };
  for (const auto& c : cases) {
    Game->Level = c.level;
    Game->StartLevel();
    EXPECT_EQ(Game->Target, c.target) << "level " << c.level;
    // Set after StartLevel, because a level begins with nothing captured.
    Game->Captured = c.captured;
    EXPECT_EQ(Game->Percent(), c.percent) << "level " << c.level << ", " << c.captured;
  }
}

// Off land, a ball nearer than 2.0 or a raised TrailHit loses the life; 2.0 itself is still
// allowed. The trail case keeps the ball 10 cells away so that the flag alone decides.
TEST_F(GameObjectTest, CheckHitsNearTheBallOffLandOnTheTrailAndAtTheTarget) {
  const struct {
    const char* what;
    float distance;
    std::uint8_t playerCell;
    bool trailHit;
    std::int32_t captured;
    std::uint8_t state;
  } cases[] = {
      {"1.99 from a ball on the sea", 1.99f, CellSea, false, 0, StateLost},
      {"2.0 from a ball", 2.0f, CellSea, false, 0, StatePlay},
      {"1.99 on the own trail", 1.99f, CellTrail, false, 0, StateLost},
      {"on land a ball may touch", 0.1f, CellLand, false, 0, StatePlay},
      {"a ball near the trail", 10, CellTrail, true, 0, StateLost},
      {"99 %", 10, CellLand, false, 2519, StatePlay},
      {"100 %", 10, CellLand, false, 2520, StateWon},
  };
  for (const auto& c : cases) {
    // A new game clears the level and score of the case before; the 2 and 100 expected after a win
    // rely on that.
    Game->NewGame();
    Game->State = StatePlay;
    Player->X = 30;
    Player->Y = 20;
    Pole->Cells[30][20] = c.playerCell;
    Enemies->Balls[0]->X = 30 + c.distance;
    Enemies->Balls[0]->Y = 20;
    Game->TrailHit = c.trailHit;
    Game->Captured = c.captured;
    // Moves the clock on, so StateTime matches below only if it is taken at the moment of the hit.
    Advance(7);
    Game->CheckHits();
    EXPECT_EQ(Game->State, c.state) << c.what;
    if (c.state != StatePlay) {
      EXPECT_EQ(Game->StateTime, clock.ticks) << c.what;
    }
    if (c.state == StateWon) {
      EXPECT_EQ(Game->Level, 2);
      EXPECT_EQ(Game->Score, 100);
    }
  }
}

// The pause is measured from the StateTime set by the first Frame: at 1999 ms it still holds, at
// 2000 ms it ends.
TEST_F(GameObjectTest, AWonLevelPausesTwoSecondsWhileTheBallsMoveThenTheNextBegins) {
  Game->Captured = 2520;
  Game->Frame();
  ASSERT_EQ(Game->State, StateWon);
  EXPECT_EQ(Game->Level, 2) << "the next level shows during the message";
  const float x = Enemies->Balls[0]->X, y = Enemies->Balls[0]->Y;
  Advance(1999);
  Game->Frame();
  EXPECT_EQ(Game->State, StateWon);
  // Compared as a pair, because a random direction might leave one coordinate almost unchanged.
  EXPECT_NE(std::make_pair(Enemies->Balls[0]->X, Enemies->Balls[0]->Y), std::make_pair(x, y));
  Keys[VK_UP] = Keys[VK_SPACE] = 1;  // held through the pause
  Advance(1);
  Game->Frame();
  EXPECT_EQ(Game->State, StatePlay);
  EXPECT_EQ(Keys[VK_UP] + Keys[VK_SPACE], 0) << "a new level forgets the keys";
  EXPECT_EQ(Game->StateTime, 0u);
  EXPECT_EQ(Enemies->Balls.size(), 2u);
  EXPECT_EQ(Game->Target, 2436);
  EXPECT_EQ(Game->Captured, 0);
}

TEST_F(GameObjectTest, ALostLifePausesEverythingThenErasesTheTrail) {
  Keys[VK_UP] = 1;
  // This is the walking delay, so the frame obeys the held key, steps from (35, 0) to the sea at
  // (35, 1) and starts the cut.
  Advance(100);
  Game->Frame();  // the player steps off the border and cuts
  ASSERT_TRUE(Player->Cutting);
  ASSERT_EQ(Pole->Cells[35][1], CellTrail);
  // The ball is put 1.5 from the player at (35, 1). No time passes before the next frame, so
  // neither moves first and the hit is judged from these places.
  Enemies->Balls[0]->X = 35;
  Enemies->Balls[0]->Y = 2.5f;
  Game->Frame();
  ASSERT_EQ(Game->State, StateLost);
  // Far longer than the 25 ms cutting delay and the 10 ms ball step, so whatever the lost state
  // failed to hold would have moved.
  Advance(1999);
  Game->Frame();
  EXPECT_EQ(Enemies->Balls[0]->Y, 2.5f) << "the balls stand still";
  EXPECT_EQ(Player->Y, 1) << "and so does the player";
  Advance(1);
  Game->Frame();
  EXPECT_EQ(Game->State, StatePlay);
  EXPECT_EQ(Game->Lives, 1);
  EXPECT_EQ(Pole->Cells[35][1], CellSea);
  EXPECT_EQ(Player->X, 35);
  EXPECT_EQ(Player->Y, 0);
  EXPECT_FALSE(Player->Cutting);
}

// --- drawing, read back from the window ---

using DrawTest = GameTest;

TEST_F(DrawTest, BackgroundAndClearColourShowInTheMargins) {
  DrawUnpresented();
  // The background's left half is white: the clear colour shows through it.
  EXPECT_PRED2(testing::Near, Pixel(30, 150), testing::kClear);
  EXPECT_EQ(Pixel(370, 150), testing::kBack);
}

TEST_F(DrawTest, CellsShowThePictureOfTheirCode) {
  Paint(10, 10, {"*#."});
  DrawUnpresented();
  EXPECT_EQ(Pixel(ScreenX(10.5f), ScreenY(10.5f)), testing::kTrail);
  EXPECT_EQ(Pixel(ScreenX(11.5f), ScreenY(10.5f)), testing::kLand);
  EXPECT_EQ(Pixel(ScreenX(12.5f), ScreenY(10.5f)), testing::kSea);
  EXPECT_EQ(Pixel(ScreenX(0.5f), ScreenY(20.5f)), testing::kLand) << "the border";
}

TEST_F(DrawTest, TheBallShowsItsPictureAndTheFieldThroughItsWhite) {
  Enemies->Balls[0]->X = 20;
  Enemies->Balls[0]->Y = 20;
  DrawUnpresented();
  EXPECT_EQ(Pixel(ScreenX(20), ScreenY(20)), testing::kBall);
  // This point is 1.3 left of and 1.3 above the centre: inside the square of half-width 1.5, but
  // 1.84 away and so outside the round figure.
  EXPECT_EQ(Pixel(ScreenX(18.7f), ScreenY(21.3f)), testing::kSea) << "a white corner of the ball";
}

// Draw mirrors the picture while bit 12 of the tick is set, from 4096 to 8191, so the cases sit on
// both sides of each change.
TEST_F(DrawTest, ThePlayerTurnsEveryFourThousandNinetySixMilliseconds) {
  const struct {
    std::uint32_t tick;
    bool mirrored;
  } cases[] = {{4095, false}, {4096, true}, {8191, true}, {8192, false}};
  for (const auto& c : cases) {
    clock.ticks = c.tick;
    DrawUnpresented();
    // The player at (35, 0) is drawn round (35.5, 0.5), 4 cells wide, so these points lie one cell
    // to either side of its middle.
    const testing::Rgb left = Pixel(ScreenX(34.5f), ScreenY(0.5f)), right = Pixel(ScreenX(36.5f), ScreenY(0.5f));
    EXPECT_EQ(left, c.mirrored ? testing::kManRight : testing::kManLeft) << c.tick;
    EXPECT_EQ(right, c.mirrored ? testing::kManLeft : testing::kManRight) << c.tick;
    EXPECT_EQ(Pixel(ScreenX(35.5f), ScreenY(2.3f)), testing::kSea) << "white above the figure";
  }
}

TEST_F(DrawTest, HudLinesAndMessagesInTheirPlacesAndColours) {
  // The text frame is 800 x 600 over the 400 x 300 window: halve every position.
  const struct {
    const char* what;
    int x0, y0, x1, y1;
  } hud[] = {
      {"level, bottom left", 2, 270, 100, 299},
      {"score, bottom, a third in", 133, 270, 230, 299},
      {"lives, bottom right", 335, 270, 399, 299},
      {"percentage, top left", 2, 0, 60, 30},
  };
  DrawUnpresented();
  for (const auto& h : hud) {
    EXPECT_GT(CountColour(h.x0, h.y0, h.x1, h.y1, testing::kHud, 1), 20) << h.what;
    // An empty strip just left of x0, together with the pixels counted inside the box, pins down
    // where the text begins.
    EXPECT_EQ(CountColour(h.x0 - 3, h.y0, h.x0 - 1, h.y1, testing::kHud, 1), 0) << h.what << " starts there";
  }
  EXPECT_EQ(CountColour(0, 0, 399, 299, testing::kWhite, 0), 0) << "no message in play";

  // Returns the last column with white in the top 30 rows, or -1 if there is none. Both messages
  // start at the middle, so their right ends compare their lengths.
  auto messageRight = [&] {
    int right = -1;
    for (int x = 195; x < 400; ++x)
      if (CountColour(x, 0, x, 30, testing::kWhite, 0) > 0) right = x;
    return right;
  };
  Game->State = StateLost;
  DrawUnpresented();
  const int lostRight = messageRight();
  EXPECT_GT(CountColour(200, 0, 320, 30, testing::kWhite, 0), 30);
  EXPECT_EQ(CountColour(0, 0, 199, 299, testing::kWhite, 0), 0) << "the message starts at the middle";
  Game->State = StateWon;
  DrawUnpresented();
  const int wonRight = messageRight();
  EXPECT_GT(CountColour(200, 0, 320, 30, testing::kWhite, 0), 30);
  EXPECT_GT(lostRight, wonRight) << "\" YOU LOST! \" is the longer text";
}

// The game draws its texts, the test draws the same ones directly, and the two pictures are
// compared pixel by pixel. The numbers differ from one another, so a value in the wrong place
// would show.
TEST_F(DrawTest, HudAndMessageReadAsTheirTexts) {
  Game->Level = 3;
  Game->Lives = 1;
  Game->Score = 1234;
  Game->Target = 2520;
  Game->Captured = 1437;  // 57.02 %
  Game->State = StateWon;
  DrawUnpresented();
  // Reduces the window to 1 for the HUD colour, 2 for white and 0 for the rest, so the field and
  // background, absent from the second drawing, do not count as differences.
  auto masks = [&] {
    std::vector<GLubyte> px(static_cast<std::size_t>(clientWidth) * clientHeight * 4);
    glReadPixels(0, 0, clientWidth, clientHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::vector<int> mask(px.size() / 4);
    for (std::size_t i = 0; i < mask.size(); ++i) {
      const testing::Rgb c{px[4 * i], px[4 * i + 1], px[4 * i + 2]};
      mask[i] = testing::Near(c, testing::kHud) ? 1 : c == testing::kWhite ? 2 : 0;
    }
    return mask;
  };
  // Must be taken before the clear below wipes the game's drawing.
  const std::vector<int> drawn = masks();

  // The same texts drawn by hand in the 800 x 600 text frame.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Texture, blending and depth test go off so the plain colours reach the window. Lighting needs
  // no call, as the game's first text has already switched it off.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 800, 0, 600, -1, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const struct {
    float x, y;
    const char* text;
    bool white;
  } texts[] = {{5, 6, "Level :3", false},    {670, 6, "Life :1", false}, {266, 6, "Score :1234", false},
               {5, 552, "% :57", false},     {400, 552, " YOU WIN! ", true}};
  // glCallLists adds the character code to this base, so a space, code 32, calls FontBase itself
  // and "L", code 76, calls FontBase + 44.
  glListBase(FontBase - 32);
  for (const auto& t : texts) {
    // The colour must be set before glRasterPos2f, which latches the current colour for the raster
    // drawing that follows.
    if (t.white) {
      glColor3f(1, 1, 1);
    } else {
      glColor3f(0, 1, 0.5f);
    }
    glRasterPos2f(t.x, t.y);
    glCallLists(static_cast<GLsizei>(std::strlen(t.text)), GL_UNSIGNED_BYTE, t.text);
  }
  glFinish();
  const std::vector<int> expected = masks();
  int hud = 0, differ = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    // Counts the expected text pixels, message included; without a lower limit on them two blank
    // pictures would pass as equal.
    hud += expected[i] != 0;
    differ += drawn[i] != expected[i];
  }
  EXPECT_GT(hud, 300);
  EXPECT_EQ(differ, 0) << "pixels where the HUD or the message differ from their texts";
}

}  // namespace
}  // namespace kelvo2004
