// _ogl_test.cpp -- the frame drawn for real under Xvfb and read back; the bonus tick
#include "classic/_ogl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "classic/_objects.h"
#include "classic/_other.h"
#include "classic/test_fixture.h"
#include "classic/text.h"
#include "tests/support/gl_test_window.h"

namespace kelvo {
namespace {

using testing_support::Rgb;

// The client area of the 800 x 570 window: 8-pixel cells, cell (x, y) centred on pixel
// (396 + 8 (x - 41), 110 + 8 y) counted from the top.
constexpr int Width = 792, Height = 542;
// Column 41 falls on the centre of the client area: ComputeLayout makes FieldX + 41 CellW zero,
// and view 0 is pixel 396. Column 1 is therefore centred on 76 and column 80 on 708.
int PixelX(int column) { return 396 + 8 * (column - 41); }
// Comes from FieldY = 23.5 CellH - 0.1: with 271 pixels to a view unit, row y lies at 271 - 188 +
// 27.1 + 8 y = 110.1 + 8 y, rounded down to a whole pixel.
int PixelY(int row) { return 110 + 8 * row; }

// Rounds half away from zero, so a channel of 0.3 (76.5) becomes 77. The driver may store 76 for
// the same value, which is why colours are compared through Near.
Rgb Expected(const RGBColor& c) {
  auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  return Rgb{byte(c.R), byte(c.G), byte(c.B)};
}

bool Near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

std::string Show(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Platform-independent seed search: a seed whose first Random(9) gives `kind`.
std::uint32_t SeedFor(std::int32_t kind) {
  // The loop has no upper bound and ends at the first match, so `kind` must lie in 0..8. It draws
  // from a local source and leaves Rand untouched; a test has to seed Rand directly before the
  // tick whose draw it wants to fix.
  for (std::uint32_t s = 1;; ++s) {
    platform::RandomSource r(s);
    if (r.Random(9) == kind) return s;
  }
}

// One window with its font serves a whole suite, while the game state is set up again for each
// test. BonusTest is an alias of this class but a suite of its own to gtest, so the window is
// created and destroyed once more for it.
class SceneTest : public testing_kelvo::FreshGame {
 protected:
  static void SetUpTestSuite() {
    window_ = new testing_support::GlTestWindow(Width, Height);
    // The font is built from the window's DC, so it is skipped when there is no context; SetUp
    // then reports the failure for each test.
    if (window_->ok()) BuildFont(window_->dc());
  }
  static void TearDownTestSuite() {
    delete window_;
    // Cleared so that the next suite using this fixture starts from null and not from a dangling
    // pointer.
    window_ = nullptr;
  }
  void SetUp() override {
    FreshGame::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test draws without a context.
    ASSERT_TRUE(window_->ok()) << "no OpenGL context: drawing tests need a display";
    DC = window_->dc();
    // The size has to be in place before NewLevel, whose ComputeLayout derives the cell size from
    // it (542 / 70 = 7.74, rounded to 8), and before ResizeView, which uses it for the viewport.
    WinWidth = Width;
    WinHeight = Height;
    // Raises Level to 1, which puts two rhomb slots in play and lays the four corner islands that
    // the tests below rely on.
    NewLevel();
    Rombes = new TRombes;
    ResizeView();
    // As bytes this is (26, 0, 51), the colour expected beside the field at pixel (20, 300);
    // column 1 begins at pixel 72.
    glClearColor(0.1f, 0.0f, 0.2f, 0.1f);
  }
  Rgb At(int x, int y) const { return window_->Pixel(x, y); }
  Rgb Cell(int column, int row) const { return At(PixelX(column), PixelY(row)); }
  // White pixels of the last frame inside x0..x1, y0..y1 (from the top).
  int WhiteIn(int x0, int y0, int x1, int y1) const {
    // Copies the whole frame on each call: three bytes per pixel, rows without padding, the top
    // row first. The upper bounds x1 and y1 are exclusive.
    auto all = window_->ReadAll();
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::uint8_t* p = &all[(static_cast<std::size_t>(y) * Width + x) * 3];
        // Counts pure white, which none of the field, rhomb or cutter colours reaches, so the
        // result measures text alone.
        n += p[0] == 255 && p[1] == 255 && p[2] == 255;
      }
    }
    return n;
  }
  // The leftmost and rightmost white columns of the last frame inside x0..x1, y0..y1
  // (from the top); -1 for both when there is none.
  std::pair<int, int> WhiteSpan(int x0, int y0, int x1, int y1) const {
    auto all = window_->ReadAll();
    int left = -1, right = -1;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const std::uint8_t* p = &all[(static_cast<std::size_t>(y) * Width + x) * 3];
        if (p[0] != 255 || p[1] != 255 || p[2] != 255) continue;
        // Rows are scanned one after another, so a lower row can still move the left edge further
        // out; the first hit in a row is not enough.
        if (left < 0 || x < left) left = x;
        right = std::max(right, x);
      }
    }
    return {left, right};
  }
  // Positions are in view units relative to the field's own offset, which RenderScene adds by
  // translation. Rows grow downwards and view y upwards, hence the negative CellH. The slot must
  // hold a rhomb, since it is dereferenced unchecked.
  void PutRomb(int slot, int column, int row) {
    TRomb& r = *Rombes->Rombs[slot];
    r.X = static_cast<float>(column) * CellW;
    r.Y = static_cast<float>(row) * -CellH;
  }

  static testing_support::GlTestWindow* window_;
};

testing_support::GlTestWindow* SceneTest::window_ = nullptr;

TEST_F(SceneTest, EachCellIsASquarePointOfPointSizeInTheColourOfItsCode) {
  // With no rhomb in play nothing but the cutter can cover a sampled cell.
  RombCount = 0;
  // Written straight into the grid after NewLevel has run SetTiles; another SetTiles would turn
  // these three cells back into sea.
  Field[10][10] = Burning;
  Field[20][20] = Trail;
  Field[21][20] = TrailHead;
  RenderScene();
  struct Case {
    int column, row;
    const RGBColor& colour;
  };
  // The CellColors[2] rows are edge codes laid by NewLevel: 16 at (79, 20), 14 at (2, 20), and 27
  // at (3, 3), which touches the corner island diagonally. (40, 45) is the cutter's start cell.
  const Case cases[] = {
      {1, 1, CellColors[0]},    {80, 45, CellColors[0]}, {1, 30, CellColors[0]},
      {2, 2, CellColors[0]},    // the corner island of level 1
      {20, 20, CellColors[0]},  {21, 20, CellColors[0]},  // a laid trail shows as land
      {30, 30, CellColors[1]},  {79, 20, CellColors[2]},   {2, 20, CellColors[2]},
      {3, 3, CellColors[2]},    {10, 10, CellColors[3]},  {40, 45, CutterColor},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Near(Cell(c.column, c.row), Expected(c.colour)))
        << "cell (" << c.column << ", " << c.row << "): expected " << Show(Expected(c.colour))
        << ", got " << Show(Cell(c.column, c.row));
  }
  // The burning point covers exactly its 8 x 8 pixels.
  const Rgb fire = Expected(CellColors[3]), sea = Expected(CellColors[1]);
  const int x = PixelX(10), y = PixelY(10);
  // A point of even size 8 cannot be symmetric about a pixel: it covers offsets -4..+3, so -5 and
  // +4 already belong to the neighbouring cells.
  for (int d : {-4, 3}) {
    EXPECT_TRUE(Near(At(x + d, y), fire)) << "column offset " << d;
    EXPECT_TRUE(Near(At(x, y + d), fire)) << "row offset " << d;
  }
  for (int d : {-5, 4}) {
    EXPECT_FALSE(Near(At(x + d, y), fire)) << "column offset " << d;
    EXPECT_FALSE(Near(At(x, y + d), fire)) << "row offset " << d;
  }
  EXPECT_TRUE(Near(At(x + 5, y), sea));
  // Outside the field only the clear colour.
  EXPECT_TRUE(Near(At(20, 300), (Rgb{26, 0, 51})));
}

TEST_F(SceneTest, RhombsInPlayShowInTheirSlotColoursUnderTheCutter) {
  PutRomb(0, 20, 10);
  PutRomb(1, 60, 30);
  PutRomb(2, 30, 25);  // not in play in level 1
  // Puts the cutter on the cell of rhomb 1, so the colour at the centre shows which of the two is
  // drawn last.
  cutter->CellX = 60;
  cutter->CellY = 30;
  RenderScene();
  EXPECT_TRUE(Near(Cell(20, 10), Expected(RombColors[0]))) << Show(Cell(20, 10));
  EXPECT_TRUE(Near(Cell(30, 25), Expected(CellColors[1]))) << Show(Cell(30, 25));
  EXPECT_TRUE(Near(Cell(60, 30), Expected(CutterColor))) << "the cutter lies on top";
  // The diamond reaches a cell to each side; the cutter covers only its own cell.
  EXPECT_TRUE(Near(At(PixelX(60) + 6, PixelY(30)), Expected(RombColors[1])));
  // Six pixels out is beyond the cutter's square, which ends at -4 and +3, yet inside the diamond,
  // whose tips are about 8 pixels from the centre.
  EXPECT_TRUE(Near(At(PixelX(60), PixelY(30) - 6), Expected(RombColors[1])));
  // 6 across plus 6 up makes 12, more than the diamond's reach of 8, though a square of the same
  // reach would cover this pixel.
  EXPECT_TRUE(Near(At(PixelX(20) + 6, PixelY(10) - 6), Expected(CellColors[1])))
      << "a diamond, not a square";
}

TEST_F(SceneTest, HudLinesHelpLineAndMessageStandInTheirPlaces) {
  // Keeps a message from showing, which would break the check for white below the HUD.
  MessageTimer = 0;
  RenderScene();
  // Baselines at 40 and 70 pixels below the top, the help line 30 above the bottom.
  // Each line starts at its x: lives 40, level 396 - 60, share 396 - 20, score 40, time
  // 792 - 180, help 50. `from`..`to` is the stretch searched for its first white column.
  struct Line {
    const char* what;
    int x0, y0, x1, y1;
    int from, to;
  };
  const Line lines[] = {
      {"lives", 40, 20, 170, 46, 0, 200},      {"level", 336, 20, 480, 46, 200, 500},
      {"percent", 376, 50, 420, 76, 300, 500}, {"score", 40, 50, 170, 76, 0, 200},
      {"time", 612, 20, 760, 46, 500, Width},  {"help", 50, Height - 50, 600, Height - 24, 0, 200},
  };
  for (const Line& l : lines) {
    EXPECT_GT(WhiteIn(l.x0, l.y0, l.x1, l.y1), 40) << l.what;
    // The search starts left of the expected x, so a line that begins too early is caught as well.
    // A line with no white at all gives -1 and fails the lower bound; the 5 pixels of slack allow
    // for blank space at the left of the first glyph.
    const int first = WhiteSpan(l.from, l.y0, l.to, l.y1).first;
    EXPECT_GE(first, l.x0) << l.what;
    EXPECT_LE(first, l.x0 + 5) << l.what;
  }
  EXPECT_EQ(WhiteIn(0, 80, Width, Height - 60), 0) << "no text over the field";
  EXPECT_EQ(WhiteIn(200, 20, 330, 46), 0) << "between lives and level";

  MessageText = "Bonus :  TIME";
  // Each drawn frame takes one off, so the count goes 2, 1, 0; the third frame shows no text, and
  // the timer stays at 0 instead of going negative.
  MessageTimer = 2;
  RenderScene();
  EXPECT_GT(WhiteIn(236, 80, 420, 106), 40) << "the message under the HUD";
  const int first = WhiteSpan(100, 80, 500, 106).first;
  EXPECT_GE(first, 236) << "the message starts at 396 - 160";
  EXPECT_LE(first, 241);
  EXPECT_EQ(MessageTimer, 1);
  RenderScene();
  EXPECT_EQ(MessageTimer, 0);
  RenderScene();
  EXPECT_EQ(WhiteIn(236, 80, 420, 106), 0) << "the message is gone";
  EXPECT_EQ(MessageTimer, 0);
}

TEST_F(SceneTest, LongerNumbersWidenTheirLine) {
  auto rightmostWhite = [&](int x0, int y0, int x1, int y1) {
    return WhiteSpan(x0, y0, x1, y1).second;
  };
  RenderScene();
  // The box ends at 330, left of the level line at 336, so the rightmost white pixel belongs to
  // the lives line.
  const int short3 = rightmostWhite(40, 20, 330, 46);
  cutter->Lives = 255;
  RenderScene();
  const int long255 = rightmostWhite(40, 20, 330, 46);
  EXPECT_GT(long255 - short3, 10) << "\"255\" takes two more digits than \"3\"";
}

TEST(TimeText, MinutesAndSecondsWithoutLeadingZeros) {
  // 20 ticks make a second: 1800 / 20 = 90 s. Part seconds are dropped, so 1219 ticks count as 60
  // s and 19 ticks as 0.
  EXPECT_EQ(TimeText(1800), "1 : 30");
  EXPECT_EQ(TimeText(1300), "1 : 5");
  EXPECT_EQ(TimeText(1219), "1 : 0");
  EXPECT_EQ(TimeText(19), "0 : 0");
  EXPECT_EQ(TimeText(0), "0 : 0");
  EXPECT_EQ(TimeText(2400), "2 : 0");
}

using BonusTest = SceneTest;

TEST_F(BonusTest, EachKindHasItsMessageAndEffect) {
  struct Case {
    std::int32_t kind;
    const char* message;
    int lives, score, time;
    double speed, rhombSpeed;
    bool speedOn, slowOn;
  };
  // MONEY is checked at kinds 1 and 4 and TIME at 5 and 6. TIME adds 600 ticks (30 s), SPEED adds
  // 0.2 to the cutter, and SLOW takes 0.01 from the rhombs in play.
  const Case cases[] = {
      {0, "Bonus :  LIFE", 4, 0, 1800, 0.63, 0.02, false, false},
      {1, "Bonus :  MONEY", 3, 50, 1800, 0.63, 0.02, false, false},
      {4, "Bonus :  MONEY", 3, 50, 1800, 0.63, 0.02, false, false},
      {5, "Bonus :  TIME", 3, 0, 2400, 0.63, 0.02, false, false},
      {6, "Bonus :  TIME", 3, 0, 2400, 0.63, 0.02, false, false},
      {7, "Bonus :  SPEED", 3, 0, 1800, 0.83, 0.02, true, false},
      {8, "Bonus :  SLOW", 3, 0, 1800, 0.63, 0.01, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    cutter->Lives = 3;
    cutter->Time = 1800;
    cutter->Speed = 0.63f;
    Score = 0;
    // Effects add up and a running SPEED or SLOW is ended by the next bonus, so without this reset
    // the SLOW row would first lose the 0.2 of the SPEED row before it.
    SpeedBonusOn = SlowBonusOn = false;
    for (auto& r : Rombes->Rombs) {
      if (r) r->Speed = 0.02f;
    }
    Rand.Seed(SeedFor(c.kind));
    // One frame to go, so the single tick below grants the bonus with the first draw after
    // seeding.
    BonusCountdown = 1;
    BonusTick();
    EXPECT_EQ(BonusKind, c.kind);
    EXPECT_EQ(MessageText, c.message);
    EXPECT_EQ(MessageTimer, 60);
    EXPECT_EQ(BonusCountdown, 600);
    EXPECT_EQ(cutter->Lives, c.lives);
    EXPECT_EQ(Score, c.score);
    EXPECT_EQ(cutter->Time, c.time);
    EXPECT_NEAR(cutter->Speed, c.speed, 1e-6);
    EXPECT_NEAR(Rombes->Rombs[0]->Speed, c.rhombSpeed, 1e-7);
    EXPECT_NEAR(Rombes->Rombs[1]->Speed, c.rhombSpeed, 1e-7);
    EXPECT_EQ(Rombes->Rombs[2]->Speed, 0.02f) << "slot 2 is not in play in level 1";
    EXPECT_EQ(SpeedBonusOn, c.speedOn);
    EXPECT_EQ(SlowBonusOn, c.slowOn);
  }
}

TEST_F(BonusTest, TheFirstComesAfter600FramesThenEvery600DivLevel) {
  // 599 ticks bring the countdown from 600 to 1; the tick after the loop is the one that grants.
  for (int i = 1; i < 600; ++i) BonusTick();
  EXPECT_EQ(MessageTimer, 0) << "no bonus before frame 600";
  EXPECT_EQ(BonusCountdown, 1);
  BonusTick();
  EXPECT_EQ(MessageTimer, 60);
  EXPECT_EQ(BonusCountdown, 600);
  // The interval is a whole-number division: 600 / 7 = 85.7 gives 85.
  for (auto [level, interval] : {std::pair{2, 300}, {3, 200}, {4, 150}, {7, 85}}) {
    Level = level;
    BonusCountdown = 1;
    BonusTick();
    EXPECT_EQ(BonusCountdown, interval) << "level " << level;
  }
}

TEST_F(BonusTest, SpeedAndSlowEndAtTheNextBonusTickEvenAcrossALevel) {
  // SPEED in level 1, then the level is won: 0.83 x 0.9 - 0.2.
  Rand.Seed(SeedFor(7));
  BonusCountdown = 1;
  BonusTick();
  EXPECT_NEAR(cutter->Speed, 0.83, 1e-6);
  // NewLevel multiplies the raised speed by 0.9 and leaves SpeedBonusOn set, so the fixed 0.2
  // comes off after the scaling: 0.747 - 0.2 = 0.547, below the 0.567 of a level 2 without the
  // bonus.
  NewLevel();
  EXPECT_NEAR(cutter->Speed, 0.747, 1e-6);
  // MONEY touches no speed, so the change seen here is the ending of SPEED alone.
  Rand.Seed(SeedFor(1));
  BonusCountdown = 1;
  BonusTick();
  EXPECT_FALSE(SpeedBonusOn);
  EXPECT_NEAR(cutter->Speed, 0.547, 1e-6);

  // SLOW in force when a level with one more rhomb starts: the newcomer ends at 0.03.
  Level = 1;
  RombCount = 2;
  Rand.Seed(SeedFor(8));
  BonusCountdown = 1;
  BonusTick();
  EXPECT_NEAR(Rombes->Rombs[0]->Speed, 0.01, 1e-7);
  // Level goes from 1 to 2 and brings slot 2 into play at its full 0.02. Ending SLOW adds 0.01 to
  // each slot in play at that moment, including the one that was not slowed.
  NewLevel();
  ASSERT_EQ(RombCount, 3);
  EXPECT_EQ(Rombes->Rombs[2]->Speed, 0.02f);
  Rand.Seed(SeedFor(1));
  BonusCountdown = 1;
  BonusTick();
  EXPECT_FALSE(SlowBonusOn);
  EXPECT_NEAR(Rombes->Rombs[0]->Speed, 0.02, 1e-7);
  EXPECT_NEAR(Rombes->Rombs[2]->Speed, 0.03, 1e-7);
}

TEST_F(BonusTest, ABonusInTheFrameThatWinsReplacesTheMessageAfterItWasDrawn) {
  MessageText = "Cool! Press <Enter> to Next level";
  MessageTimer = 20;
  BonusCountdown = 1;
  Rand.Seed(SeedFor(5));
  // RenderScene takes the timer from 20 to 19 before BonusTick sets it to 60. The opposite order
  // would leave 59.
  DrawScene();
  EXPECT_EQ(MessageText, "Bonus :  TIME");
  EXPECT_EQ(MessageTimer, 60);
}

}  // namespace
}  // namespace kelvo
