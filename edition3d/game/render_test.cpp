// render_test.cpp -- the play screen drawn for real under Xvfb and read back
#include "game/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "game/random.h"
#include "game/shade.h"
#include "tests/support/gl_test_window.h"

namespace prismat {
namespace {

using testing_support::Rgb;

// 700 x 400 makes a cell 9 x 9 pixels: cell (x, y) starts at pixel (35 + 9x, 20 + 9y).
constexpr int Width = 700, Height = 400;

// The part of the unit square (x right, y down) that fills the window.
struct View {
  double left, top, right, bottom;
};
constexpr View WholeScreen{0, 0, 1, 1};

// A view in which one cell is cellPixels x cellPixels and the point (x, y) of the unit
// square lands on window pixel (px, py).
View Magnified(double x, double y, double px, double py, double cellPixels) {
  const double sx = CellWidth / cellPixels, sy = CellHeight / cellPixels;
  return View{x - px * sx, y - py * sy, x + (Width - px) * sx, y + (Height - py) * sy};
}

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

  // The frame as the play screen sets it up, then the field. A smaller view magnifies
  // part of the screen, so that details far below a pixel of the whole screen show.
  void Draw(View view = WholeScreen) {
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(view.left, view.right, view.bottom, view.top, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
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
    return CountNear(window_->ReadAll(), x0, y0, x1, y1, c, tolerance);
  }
  static int CountNear(const std::vector<std::uint8_t>& all, int x0, int y0, int x1, int y1,
                       Rgb c, int tolerance) {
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
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
  return text;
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

TEST_F(DrawFieldTest, EachQuadCornerShowsItsOwnShade) {
  // Steep noise, so that the four corners of a cell differ strongly: four times the
  // gradients of the level's tables.
  for (int h = 0; h < 256; ++h) {
    game_->Noise.GradientX[h] *= 4;
    game_->Noise.GradientY[h] *= 4;
    game_->Noise.GradientZ[h] *= 4;
  }
  for (int x = 3; x <= 12; ++x) game_->Cells[x + 70 * 5] = Cell{TrailCell.Kind, 1};
  // Cells of 35 x 35 pixels from the field's top-left corner: cell (x, y) covers pixels
  // 35x..35x+34 and 35y..35y+34.
  constexpr int S = 35;
  Draw(Magnified(FieldOffset, FieldOffset, 0, 0, S));
  const auto pixels = window_->ReadAll();
  ShadeGrid shade;
  ComputeShade(game_->Noise, game_->Time, shade);

  // For each pair of corners, the cells where the two differ clearly: there a corner
  // drawn with the other's shade shows.
  int distinct[4][4] = {};
  int wrong = 0;  // channels of pixels off their corner's colour
  std::string first;
  for (int y = 0; y <= 10; ++y) {
    for (int x = 0; x <= 19; ++x) {
      const CellClass c = ClassifyCell(*game_, x, y);
      const Base b = c == CellClass::Wall ? WallBase : c == CellClass::Trail ? TrailBase : OpenBase;
      const float base[3] = {b.r, b.g, b.b};
      // Corners in drawing order: (x, y), (x, y + 1), (x + 1, y + 1), (x + 1, y).
      const int ca[4] = {0, 0, 1, 1}, cb[4] = {0, 1, 1, 0};
      float want[4][3];
      for (int k = 0; k < 4; ++k) {
        for (int ch = 0; ch < 3; ++ch) {
          want[k][ch] = std::fmin(base[ch] * shade[y + cb[k]][x + ca[k]], 1.0f) * 255;
        }
      }
      float tolerance[3];
      for (int ch = 0; ch < 3; ++ch) {
        float lo = 255, hi = 0;
        for (int k = 0; k < 4; ++k) {
          lo = std::fmin(lo, want[k][ch]);
          hi = std::fmax(hi, want[k][ch]);
        }
        // A pixel next to a corner is 1.6 pixels from it: within about 6 % of the
        // cell's spread of that corner's colour, wherever the quad is split into
        // triangles; the rest is room for rounding.
        tolerance[ch] = 0.1f * (hi - lo) + 2.5f;
      }
      for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < k; ++j) {
          bool clear = false;
          for (int ch = 0; ch < 3; ++ch) {
            clear = clear || std::fabs(want[k][ch] - want[j][ch]) > 2 * tolerance[ch];
          }
          distinct[j][k] += clear;
        }
      }
      for (int k = 0; k < 4; ++k) {
        const int px = S * x + (S - 1) * ca[k], py = S * y + (S - 1) * cb[k];
        const int inX = ca[k] ? -1 : 1, inY = cb[k] ? -1 : 1;
        // One pixel along each of the two edges that meet at the corner.
        const int samples[2][2] = {{px + inX, py}, {px, py + inY}};
        for (const auto& p : samples) {
          const std::uint8_t* got = &pixels[(static_cast<std::size_t>(p[1]) * Width + p[0]) * 3];
          for (int ch = 0; ch < 3; ++ch) {
            if (std::fabs(got[ch] - want[k][ch]) <= tolerance[ch]) continue;
            if (++wrong == 1) {
              first = "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") corner " +
                      std::to_string(k + 1) + " pixel (" + std::to_string(p[0]) + ", " +
                      std::to_string(p[1]) + ") channel " + std::to_string(ch) +
                      ": expected " + std::to_string(want[k][ch]) + ", got " +
                      std::to_string(got[ch]);
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first: " << first;
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < k; ++j) {
      EXPECT_GE(distinct[j][k], 20) << "corners " << j + 1 << " and " << k + 1
                                    << " must differ clearly in enough cells";
    }
  }
}

TEST_F(DrawFieldTest, FiguresTakeTheirShapeInTheirCell) {
  game_->Noise = NoiseTables{};  // a flat grey field behind the figures
  game_->Objects[0].X = 40;
  game_->Objects[0].Y = 25;
  AddObject(*game_, 20, 15, 1, 1, EnemyKind);

  // Points in cell units from the cell's top-left corner, y down.
  struct Probe {
    double u, v;
    bool lit;
    std::string what;
  };
  std::vector<Probe> enemy = {
      {0.95, 0.05, true, "slash at the top right"},
      {0.75, 0.25, true, "slash"},
      {0.25, 0.75, true, "slash"},
      {0.05, 0.95, true, "slash at the bottom left"},
      {0.05, 0.05, false, "top-left corner"},
      {0.25, 0.25, false, "other diagonal"},
      {0.75, 0.75, false, "other diagonal"},
      {0.95, 0.95, false, "bottom-right corner"},
  };
  // The middle of every side of the 16-gon, the last one closing it at the bottom.
  const double step = 2 * std::numbers::pi / 16;
  for (int k = 0; k < 16; ++k) {
    const double a0 = k * step, a1 = (k + 1) * step;
    enemy.push_back({0.5 + 0.25 * (std::sin(a0) + std::sin(a1)),
                     0.5 + 0.25 * (std::cos(a0) + std::cos(a1)), true,
                     "ellipse side " + std::to_string(k + 1)});
  }
  // The Z: top edge, the diagonal from the top right to the bottom left, bottom edge.
  const std::vector<Probe> player = {
      {0.25, 0.0, true, "top edge"},       {0.5, 0.0, true, "top edge"},
      {0.75, 0.0, true, "top edge"},       {0.75, 0.25, true, "diagonal"},
      {0.25, 0.75, true, "diagonal"},      {0.25, 1.0, true, "bottom edge"},
      {0.5, 1.0, true, "bottom edge"},     {0.75, 1.0, true, "bottom edge"},
      {0.0, 0.5, false, "left edge"},      {1.0, 0.5, false, "right edge"},
      {0.25, 0.25, false, "other diagonal"}, {0.75, 0.75, false, "other diagonal"},
  };
  struct Figure {
    const char* name;
    int x, y;
    Rgb colour;
    const std::vector<Probe>& probes;
  };
  const Figure figures[] = {{"enemy", 20, 15, {255, 76, 76}, enemy},
                            {"player", 40, 25, {51, 229, 51}, player}};
  // 100 pixels to a cell, its top-left corner at pixel (300, 150).
  for (const Figure& f : figures) {
    Draw(Magnified(FieldOffset + f.x * CellWidth, FieldOffset + f.y * CellHeight, 300, 150, 100));
    const auto pixels = window_->ReadAll();
    for (const Probe& p : f.probes) {
      const int px = static_cast<int>(std::floor(300 + 100 * p.u));
      const int py = static_cast<int>(std::floor(150 + 100 * p.v));
      // A 2-pixel line passes within a pixel of the point; none comes within two.
      const int r = p.lit ? 1 : 2;
      const int n = CountNear(pixels, px - r, py - r, px + r, py + r, f.colour, 12);
      EXPECT_EQ(n > 0, p.lit) << f.name << " " << p.what << " at (" << p.u << ", " << p.v
                              << "): " << n << " pixels of its colour";
    }
  }
}

TEST_F(DrawFieldTest, LifeIconsStartACellWidthOfACellPastEvenCellWidths) {
  game_->Lives = 3;
  for (int k = 1; k <= 3; ++k) {
    // 400 pixels to a cell width, the point (2k cell widths, one cell height) at pixel
    // (100, 100): icon k starts at c = 2k + CellWidth cell widths, about 5 pixels right
    // of it, on its top edge.
    const float c = static_cast<float>(2 * k) + CellWidth;
    const double start = 100 + (static_cast<double>(c) - 2 * k) * 400;
    Draw(Magnified(2 * k * CellWidth, CellHeight, 100, 100, 400));
    const auto pixels = window_->ReadAll();
    int first = -1;
    for (int x = 0; x < 300 && first < 0; ++x) {
      if (CountNear(pixels, x, 99, x, 100, Rgb{51, 229, 51}, 12) > 0) first = x;
    }
    EXPECT_NEAR(first, start, 1.5) << "icon " << k << ": top edge starts at pixel " << first;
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
