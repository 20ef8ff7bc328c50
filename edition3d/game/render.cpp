// render.cpp -- the play screen: shaded field, objects, progress bar and lives
#include "game/render.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

#include "game/shade.h"

namespace prismat {

namespace {

// Paints one frame of the play screen in OpenGL immediate mode. DrawField first rebuilds the shade
// grid from the game's noise and time, and DrawCells then multiplies it into each cell's base
// colour. Objects, bar and life icons follow in that order at the same depth, so later figures are
// meant to cover earlier ones. Cell indices become unit-square coordinates through FieldOffset,
// CellWidth and CellHeight.
struct Rgb {
  float r, g, b;
};

constexpr Rgb OpenColour{0.2f, 0.2f, 0.2f};
constexpr Rgb TrailColour{1.0f, 0.8f, 0.0f};
constexpr Rgb WallColour{0.1f, 0.6f, 0.1f};
constexpr Rgb EnemyColour{1.0f, 0.3f, 0.3f};
constexpr Rgb PlayerColour{0.2f, 0.9f, 0.2f};

Rgb BaseColour(CellClass c) {
  switch (c) {
    case CellClass::Open: return OpenColour;
    case CellClass::Trail: return TrailColour;
    case CellClass::Wall: return WallColour;
    default: return Rgb{0.0f, 0.0f, 0.0f};  // never stored
  }
}

// Corner indices run one past the last cell: with 70 columns, corner 70 lies at 0.05 + 0.9 = 0.95.
float CornerX(int a) { return FieldOffset + static_cast<float>(a) * CellWidth; }
float CornerY(int b) { return FieldOffset + static_cast<float>(b) * CellHeight; }

void ShadedCorner(const Rgb& base, float shade, int a, int b) {
  // Values above 1 are clamped by OpenGL.
  const GLfloat colour[3] = {base.r * shade, base.g * shade, base.b * shade};
  // The colour must be set before the vertex, because glVertex takes whatever colour is current.
  glColor3fv(colour);
  glVertex3f(CornerX(a), CornerY(b), 0.0f);
}

void DrawCells(const GameState& game) {
  glBegin(GL_QUADS);
  for (int y = 0; y < FieldHeight; ++y) {
    for (int x = 0; x < FieldWidth; ++x) {
      // Shade holds one value per corner, indexed row first, so neighbouring cells read the same
      // value where they meet. Cell (3, 5) uses [5][3], [6][3], [6][4] and [5][4]. The corners go
      // round the perimeter; swapping two would fold the quad over itself.
      const Rgb base = BaseColour(ClassifyCell(game, x, y));
      ShadedCorner(base, game.Shade[y][x], x, y);
      ShadedCorner(base, game.Shade[y + 1][x], x, y + 1);
      ShadedCorner(base, game.Shade[y + 1][x + 1], x + 1, y + 1);
      ShadedCorner(base, game.Shade[y][x + 1], x + 1, y);
    }
  }
  glEnd();
}

void DrawEnemy(float x, float y, float left, float right, float top, float bottom) {
  glColor3f(EnemyColour.r, EnemyColour.g, EnemyColour.b);
  const float cx = (x + 0.5f) * CellWidth + FieldOffset;
  const float cy = (y + 0.5f) * CellHeight + FieldOffset;
  // Closed: starts and ends at the middle of the cell's bottom edge.
  glBegin(GL_LINE_STRIP);
  // 17 points make 16 sides, since k = 16 repeats the point of k = 0. With y down, k = 4 is the
  // middle of the right edge.
  for (int k = 0; k <= 16; ++k) {
    const float a = static_cast<float>(k) / 16.0f * 2.0f * std::numbers::pi_v<float>;
    glVertex2f(cx + 0.5f * CellWidth * std::sin(a), cy + 0.5f * CellHeight * std::cos(a));
  }
  glEnd();
  glBegin(GL_LINE_STRIP);
  glVertex2f(right, top);
  glVertex2f(left, bottom);
  glEnd();
}

// The player's Z, also used for the life icons.
void DrawZ(float left, float right, float top, float bottom) {
  glColor3f(PlayerColour.r, PlayerColour.g, PlayerColour.b);
  glBegin(GL_LINE_STRIP);
  glVertex2f(left, top);
  glVertex2f(right, top);
  glVertex2f(left, bottom);
  glVertex2f(right, bottom);
  glEnd();
}

void DrawObjects(const GameState& game) {
  for (const GameObject& o : game.Objects) {
    // X and Y are cell indices: an object on (35, 39) has its top-left corner at (0.5, 0.9275). A
    // kind other than enemy or player draws nothing.
    const float x = static_cast<float>(o.X), y = static_cast<float>(o.Y);
    const float left = FieldOffset + x * CellWidth;
    const float right = FieldOffset + (x + 1.0f) * CellWidth;
    const float top = FieldOffset + y * CellHeight;
    const float bottom = FieldOffset + (y + 1.0f) * CellHeight;
    if (o.Kind == EnemyKind) {
      DrawEnemy(x, y, left, right, top, bottom);
    } else if (o.Kind == PlayerKind) {
      DrawZ(left, right, top, bottom);
    }
  }
}

void DrawHeadUpBar(const GameState& game) {
  glBegin(GL_QUADS);
  glColor3f(0.2f, 0.2f, 0.2f);
  glVertex2f(0.0f, 0.0f);
  glColor3f(0.45f, 0.45f, 0.45f);
  glVertex2f(1.0f, 0.0f);
  glColor3f(0.35f, 0.35f, 0.35f);
  glVertex2f(1.0f, 0.05f);
  glColor3f(0.13f, 0.13f, 0.13f);
  glVertex2f(0.0f, 0.05f);
  // With a target of 0.5, a share of 0.25 gives p = 0.5, half the bar. This quad joins the open
  // glBegin batch and covers the background.
  if (game.Captured > 0.0f) {
    // Reaches the right edge when the share reaches the target.
    const float p = game.Captured / game.Target;
    glColor3f(0.3f, 0.3f, 0.3f);
    glVertex2f(0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(p, 0.0f);
    glColor3f(0.0f, 0.8f, 0.0f);
    glVertex2f(p, 0.05f);
    glColor3f(0.5f, 0.5f, 0.5f);
    glVertex2f(0.0f, 0.05f);
  }
  glEnd();
}

void DrawLives(const GameState& game) {
  // Counted in cell heights: the icons span y = 0.0225 to 0.045, and the bar ends at 0.05.
  const float r = 1.0f;
  for (std::int32_t k = 1; k <= game.Lives; ++k) {
    // Icon k sits near 2k cell widths from the window's left edge, inside the bar.
    const float c = static_cast<float>(2 * k) + CellWidth;
    DrawZ(c * CellWidth, (c + 1.0f) * CellWidth, r * CellHeight, (r + 1.0f) * CellHeight);
  }
}

}  // namespace

void DrawField(GameState& game) {
  ComputeShade(game.Noise, game.Time, game.Shade);
  DrawCells(game);
  DrawObjects(game);
  DrawHeadUpBar(game);
  DrawLives(game);
}

}  // namespace prismat
