// render_test.cpp -- the play screen drawn for real under Xvfb and read back
#include "game/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "game/random.h"
#include "game/shade.h"
#include "tests/support/gl_test_window.h"

namespace prismat {
namespace {

using testing_support::Rgb;

// 700 x 400 makes a cell 9 x 9 pixels: cell (x, y) starts at pixel (35 + 9x, 20 + 9y).
constexpr int Width = 700, Height = 400;

class DrawFieldTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { window_ = new testing_support::GlTestWindow(Width, Height); }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(window_->ok()) << "no OpenGL context: drawing tests need a display";
    ResetRandom();
    game_ = std::make_unique<GameState>();
    SetupLevel(*game_, 0, 0);
    game_->Time = 3.5f;
  }

  // The frame as the play screen sets it up, then the field.
  void Draw() {
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(2, -2, 1);
    glTranslatef(-0.5f, -0.5f, 0);
    glShadeModel(GL_SMOOTH);
    glLineWidth(2);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DrawField(*game_);
    glFinish();
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  static Rgb CellCentre(int x, int y) { return window_->Pixel(35 + 9 * x + 4, 20 + 9 * y + 4); }

  // Pixels in [x0, x1] x [y0, y1] within tolerance of colour c.
  static int CountNear(int x0, int y0, int x1, int y1, Rgb c, int tolerance) {
    const auto all = window_->ReadAll();
    int n = 0;
    for (int y = std::max(y0, 0); y <= std::min(y1, Height - 1); ++y) {
      for (int x = std::max(x0, 0); x <= std::min(x1, Width - 1); ++x) {
        const std::uint8_t* p = &all[(static_cast<std::size_t>(y) * Width + x) * 3];
        n += std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance &&
             std::abs(p[2] - c.b) <= tolerance;
      }
    }
    return n;
  }

  static testing_support::GlTestWindow* window_;
  std::unique_ptr<GameState> game_;
};

testing_support::GlTestWindow* DrawFieldTest::window_ = nullptr;

std::string Str(Rgb c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
         ")";
}

struct Base {
  float r, g, b;
};
constexpr Base OpenBase{0.2f, 0.2f, 0.2f}, WallBase{0.1f, 0.6f, 0.1f},
    TrailBase{1.0f, 0.8f, 0.0f};

void LayTrail(GameState& g) {
  for (int x = 10; x <= 20; ++x) g.Cells[x + 70 * 20] = Cell{TrailCell.Kind, 1};
}

TEST_F(DrawFieldTest, UniformShadeShowsTheBaseColoursAtHalfBrightness) {
  // Zero gradients: the noise is 0 everywhere and every corner's shade is 0.5.
  game_->Noise = NoiseTables{};
  LayTrail(*game_);
  Draw();
  for (const auto& row : game_->Shade) {
    for (float v : row) ASSERT_EQ(v, 0.5f);
  }
  struct Case {
    int x, y;
    Base base;
  };
  const Case cases[] = {{0, 0, WallBase},  {69, 0, WallBase}, {10, 39, WallBase},
                        {0, 20, WallBase}, {69, 25, WallBase}, {1, 1, OpenBase},
                        {40, 10, OpenBase}, {68, 38, OpenBase}, {10, 20, TrailBase},
                        {20, 20, TrailBase}, {21, 20, OpenBase}};
  for (const Case& c : cases) {
    const Rgb got = CellCentre(c.x, c.y);
    const Base& b = c.base;
    const float want[3] = {b.r * 0.5f * 255, b.g * 0.5f * 255, b.b * 0.5f * 255};
    const std::uint8_t gotc[3] = {got.r, got.g, got.b};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(gotc[k], want[k], 1.5) << "cell (" << c.x << ", " << c.y << ") got " << Str(got);
    }
  }
  // Outside the field and below the bar nothing is drawn.
  EXPECT_EQ(window_->Pixel(10, 200), (Rgb{0, 0, 0}));
  EXPECT_EQ(window_->Pixel(690, 390), (Rgb{0, 0, 0}));
}

TEST_F(DrawFieldTest, CellsAreTheirBaseColourTimesTheCornerShades) {
  LayTrail(*game_);
  Draw();
  ShadeGrid expected;
  ComputeShade(game_->Noise, game_->Time, expected);
  EXPECT_EQ(std::memcmp(expected.data(), game_->Shade.data(), sizeof expected), 0)
      << "DrawField rebuilds the shade grid for the game time";

  // Smooth shading puts the centre between the four corner colours (clamped at 1).
  struct Case {
    int x, y;
    Base base;
  };
  const Case cases[] = {{0, 0, WallBase},   {35, 0, WallBase},  {69, 13, WallBase},
                        {5, 39, WallBase},  {3, 3, OpenBase},   {50, 30, OpenBase},
                        {30, 12, OpenBase}, {12, 20, TrailBase}, {17, 20, TrailBase}};
  for (const Case& c : cases) {
    const float s[4] = {expected[c.y][c.x], expected[c.y + 1][c.x], expected[c.y + 1][c.x + 1],
                        expected[c.y][c.x + 1]};
    const float lo = *std::min_element(s, s + 4), hi = *std::max_element(s, s + 4);
    const Rgb got = CellCentre(c.x, c.y);
    const std::uint8_t gotc[3] = {got.r, got.g, got.b};
    const float base[3] = {c.base.r, c.base.g, c.base.b};
    for (int k = 0; k < 3; ++k) {
      const float low = std::fmin(base[k] * lo, 1.0f) * 255 - 2;
      const float high = std::fmin(base[k] * hi, 1.0f) * 255 + 2;
      EXPECT_GE(gotc[k], low) << "cell (" << c.x << ", " << c.y << ") got " << Str(got);
      EXPECT_LE(gotc[k], high) << "cell (" << c.x << ", " << c.y << ") got " << Str(got);
    }
  }
}

TEST_F(DrawFieldTest, ProgressQuadReachesTheTargetShare) {
  struct Case {
    float captured;
    int x;       // pixel column sampled in the bar's middle row
    bool green;  // progress colour rather than the grey background
  };
  const Case cases[] = {
      {0.0f, 20, false},  {0.0f, 690, false},                      // no quad at all
      {0.25f, 170, true}, {0.25f, 530, false},                     // half the target
      {0.5f, 350, true},  {0.5f, 690, true},  {0.5f, 697, true},   // the full width
  };
  for (const Case& c : cases) {
    game_->Captured = c.captured;
    Draw();
    const Rgb got = window_->Pixel(c.x, 10);
    if (c.green) {
      EXPECT_GT(got.g, got.r + 60)
          << "captured " << c.captured << " at x " << c.x << ": " << Str(got);
      EXPECT_EQ(got.b, got.r) << Str(got);
    } else {
      EXPECT_LE(std::abs(got.g - got.r), 2)
          << "captured " << c.captured << " at x " << c.x << ": " << Str(got);
      EXPECT_GT(got.r, 20) << "the background strip is drawn: " << Str(got);
    }
  }
}

TEST_F(DrawFieldTest, OneIconPerLifeInTheBar) {
  game_->Lives = 3;
  Draw();
  const Rgb icon{51, 229, 51};
  // Icon k covers about x = 18k..18k+9 and y = 9..18 pixels.
  for (int k = 0; k <= 4; ++k) {
    const int n = CountNear(18 * k - 1, 7, 18 * k + 10, 20, icon, 12);
    if (k >= 1 && k <= 3) {
      EXPECT_GE(n, 12) << "icon " << k;
    } else {
      EXPECT_EQ(n, 0) << "no icon at slot " << k;
    }
  }
}

TEST_F(DrawFieldTest, PlayerAndEnemiesAreDrawnInTheirCells) {
  AddObject(*game_, 30, 15, 1, 1, EnemyKind);
  Draw();
  const Rgb enemy{255, 76, 76}, player{51, 229, 51};
  // The player stands on (35, 39), the enemy on (30, 15).
  EXPECT_GE(CountNear(35 + 9 * 35, 20 + 9 * 39, 35 + 9 * 36, 20 + 9 * 40, player, 12), 10);
  EXPECT_GE(CountNear(35 + 9 * 30, 20 + 9 * 15, 35 + 9 * 31, 20 + 9 * 16, enemy, 12), 10);
  EXPECT_EQ(CountNear(35 + 9 * 40, 20 + 9 * 15, 35 + 9 * 41, 20 + 9 * 16, enemy, 12), 0);
}

}  // namespace
}  // namespace prismat
