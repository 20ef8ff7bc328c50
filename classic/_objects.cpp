// _objects.cpp -- Kelvo's cutter Tresac, the rhombs TRomb and TRombes, and the capture
#include "classic/_objects.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "classic/_other.h"

namespace kelvo {
namespace {

std::int32_t Nearest(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

bool IsTrail(std::int32_t code) { return code == Trail || code == TrailHead; }

// Every cell of the field whose code satisfies `match` gets `code`.
template <typename Match>
void ReplaceAll(Match match, std::int32_t code) {
  for (std::int32_t x = 1; x <= FieldCols; ++x) {
    for (std::int32_t y = 1; y <= FieldRows; ++y) {
      if (match(Field[x][y])) Field[x][y] = code;
    }
  }
}

// The four neighbours in their fixed order: left, up, right, down.
constexpr std::int32_t NeighbourDX[4] = {-1, 0, 1, 0};
constexpr std::int32_t NeighbourDY[4] = {0, -1, 0, 1};

// Marks every cell reachable from a Seed through cells that are not land. What is
// reached does not depend on the order, so a work list replaces repeated full passes
// (a winding sea would need one pass per turn).
void Flood() {
  std::vector<std::pair<std::int32_t, std::int32_t>> todo;
  for (std::int32_t x = 1; x <= FieldCols; ++x) {
    for (std::int32_t y = 1; y <= FieldRows; ++y) {
      if (Field[x][y] == Seed) todo.emplace_back(x, y);
    }
  }
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    for (int n = 0; n < 4; ++n) {
      const std::int32_t nx = x + NeighbourDX[n], ny = y + NeighbourDY[n];
      const std::int32_t code = CellAt(nx, ny);
      if (code != Land && code != Seed) {
        Field[nx][ny] = Seed;
        todo.emplace_back(nx, ny);
      }
    }
  }
}

const RGBColor& ColorOf(std::int32_t code) {
  switch (code) {
    case Land:
    case Trail:
    case TrailHead:
      return CellColors[0];
    case Sea:
      return CellColors[1];
    case Burning:
      return CellColors[3];
    default:
      return CellColors[2];
  }
}

}  // namespace

Tresac::Tresac() {
  Reset();
  Lives = 3;
  Speed = 0.7f;
  Level = 0;
  Percent = 0;
  Score = 0;
}

void Tresac::Reset() {
  X = 40.0f;
  Y = 45.0f;
  DX = 0;
  DY = 0;
  CellX = 40;
  CellY = 45;
  Time = 1800;
}

void Tresac::Move() {
  // The cell reached in the previous tick, now that the rhombs have moved.
  if (CellAt(CellX, CellY) != Land) {
    StepOnSea(CellX, CellY);
  } else {
    if (!KeyLeft && !KeyRight) DX = 0;
    if (!KeyDown && !KeyUp) DY = 0;
    if (CapturePending) Capture();
  }
  X = X + static_cast<float>(DX) * Speed;
  Y = Y + static_cast<float>(DY) * Speed;
  X = std::clamp(X, 1.0f, static_cast<float>(FieldCols));
  Y = std::clamp(Y, 1.0f, static_cast<float>(FieldRows));
  CellX = Nearest(X);
  CellY = Nearest(Y);
  Time = Time - 1;
  if (Time <= 0) LoseLife();
}

void Tresac::StepOnSea(std::int32_t x, std::int32_t y) {
  if (Field[x][y] == Trail || Field[x][y] == Burning) {
    LoseLife();
    return;
  }
  Field[x][y] = TrailHead;
  for (int n = 0; n < 4; ++n) {
    const std::int32_t nx = x + NeighbourDX[n], ny = y + NeighbourDY[n];
    if (CellAt(nx, ny) == TrailHead) {
      Field[nx][ny] = Trail;
      break;
    }
  }
  // The fire, in place in scan order: any distance towards higher columns and rows in
  // one pass, one cell towards lower ones.
  for (std::int32_t fx = 2; fx <= FieldCols - 1; ++fx) {
    for (std::int32_t fy = 2; fy <= FieldRows - 1; ++fy) {
      if (Field[fx][fy] != Burning) continue;
      for (int n = 0; n < 4; ++n) {
        std::int32_t& next = Field[fx + NeighbourDX[n]][fy + NeighbourDY[n]];
        if (IsTrail(next)) next = Burning;
      }
    }
  }
  CapturePending = true;
}

void Tresac::LoseLife() {
  // Two hits in the tick that ends the game must not wrap the count to 255.
  if (Lives > 0) Lives = static_cast<std::uint8_t>(Lives - 1);
  if (Lives == 0) {
    MessageTimer = 100;
    MessageText = "Game Over.   Press <Esc>";
    StopTicks = true;
    GameOver = true;
  } else {
    Reset();
  }
  ReplaceAll(IsTrail, Sea);
  SetTiles(2, 2, 79, 44);
}

void Tresac::Draw() {
  SetColor(CutterColor);
  glPointSize(static_cast<GLfloat>(PointSize));
  glBegin(GL_POINTS);
  glVertex2f(static_cast<float>(CellX) * CellW, static_cast<float>(-CellY) * CellH);
  glEnd();
}

TRomb::TRomb() {
  X = static_cast<float>(Rand.Random(75) + 5) * CellW;
  Y = static_cast<float>(Rand.Random(40) + 5) * -CellH;
  DX = Rand.Random(2) * 2 - 1;
  DY = Rand.Random(2) * 2 - 1;
  Speed = 0.02f;
  CellX = 0;
  CellY = 0;
}

void TRomb::Move() {
  X = X + static_cast<float>(DX) * Speed;
  Y = Y + static_cast<float>(DY) * Speed;
  CellX = Nearest(static_cast<double>(X) / CellW);
  CellY = Nearest(static_cast<double>(-Y) / CellH);
  if (std::abs(Cutter->CellX - CellX) <= 1 && std::abs(Cutter->CellY - CellY) <= 1 &&
      CellAt(Cutter->CellX, Cutter->CellY) != Land) {
    Cutter->LoseLife();
  }
  // Read after the hit test: a life lost has already turned the trail back into sea.
  switch (CellAt(CellX, CellY)) {
    case Land:
      DX = -DX;
      DY = -DY;
      break;
    case Trail:
    case TrailHead:
      Field[CellX][CellY] = Burning;
      break;
    case 11:
    case 21:
      DX = 1;
      DY = 1;
      break;
    case 12:
      DY = 1;
      break;
    case 13:
    case 23:
      DX = -1;
      DY = 1;
      break;
    case 14:
      DX = 1;
      break;
    case 16:
      DX = -1;
      break;
    case 17:
    case 27:
      DX = 1;
      DY = -1;
      break;
    case 18:
      DY = -1;
      break;
    case 19:
    case 29:
      DX = -1;
      DY = -1;
      break;
    default:
      break;
  }
}

void TRomb::Draw() {
  glBegin(GL_TRIANGLE_FAN);
  glVertex2f(X - CellW, Y);
  glVertex2f(X, Y + CellH);
  glVertex2f(X + CellW, Y);
  glVertex2f(X, Y - CellH);
  glEnd();
}

TRombes::TRombes() {
  for (int i = 0; i < 4; ++i) Rombs[i] = std::make_unique<TRomb>();
}

TRomb* TRombes::InPlay(std::int32_t i) const {
  return (i >= 0 && i < RombCount && i < 5) ? Rombs[i].get() : nullptr;
}

void TRombes::Move() {
  for (std::int32_t i = 0; i < RombCount && i < 5; ++i) {
    if (Rombs[i]) Rombs[i]->Move();
  }
}

void TRombes::Draw() {
  for (std::int32_t i = 0; i < RombCount && i < 4; ++i) {
    if (!Rombs[i]) continue;
    SetColor(RombColors[i]);
    Rombs[i]->Draw();
  }
}

void Capture() {
  CapturePending = false;
  ReplaceAll(IsTrail, Land);
  if (Rombes) {
    for (std::int32_t i = 0; i < RombCount && i < 5; ++i) {
      const TRomb* r = Rombes->InPlay(i);
      // A rhomb that stepped beyond the grid seeds nothing.
      if (r && InField(r->CellX, r->CellY)) Field[r->CellX][r->CellY] = Seed;
    }
  }
  Flood();
  ReplaceAll([](std::int32_t code) { return code != Land && code != Seed; }, Land);
  ReplaceAll([](std::int32_t code) { return code == Seed; }, Sea);
  const std::int32_t p = CapturedPercent();
  Score = Score + (p - Percent) * Level;
  Percent = p;
  if (Percent >= 100) {
    LevelDone = true;
    StopTicks = true;
    MessageTimer = 20;
    MessageText = "Cool! Press <Enter> to Next level";
  }
  SetTiles(2, 2, 79, 44);
}

void DrawField() {
  glPointSize(static_cast<GLfloat>(PointSize));
  glBegin(GL_POINTS);
  for (std::int32_t x = 1; x <= FieldCols; ++x) {
    for (std::int32_t y = 1; y <= FieldRows; ++y) {
      SetColor(ColorOf(Field[x][y]));
      glVertex2f(static_cast<float>(x) * CellW, static_cast<float>(-y) * CellH);
    }
  }
  glEnd();
}

}  // namespace kelvo
