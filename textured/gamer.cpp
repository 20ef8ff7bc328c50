// gamer.cpp -- Kelvo2004's player: walks on land, cuts a trail through the sea
#include "gamer.h"

#include <cmath>
#include <cstring>

#include "gameclasses.h"
#include "platform/clock.h"

namespace kelvo2004 {

TGamer::TGamer() {
  LoadTexture("man.bmp", Texture);
  Reset();
}

void TGamer::Reset() {
  X = static_cast<float>(Pole->W / 2);
  Y = 0;
  Cutting = false;
  WalkDelay = 100;
  CutDelay = 25;
}

void TGamer::StartCut() { Cutting = true; }

void TGamer::Step() {
  const std::uint32_t now = GetTickCount();
  if (Game->State != StatePlay) return;
  if (!Cutting) {
    if (now - LastMove < static_cast<std::uint32_t>(WalkDelay)) return;
    LastMove = now;
    if (Keys[VK_DOWN]) {
      Y -= 1;
      Dir = DirDown;
    } else if (Keys[VK_UP]) {
      Y += 1;
      Dir = DirUp;
    } else if (Keys[VK_LEFT]) {
      X -= 1;
      Dir = DirLeft;
    } else if (Keys[VK_RIGHT]) {
      X += 1;
      Dir = DirRight;
    }
    X = std::fmax(0.0f, std::fmin(X, static_cast<float>(Pole->W - 1)));
    Y = std::fmax(0.0f, std::fmin(Y, static_cast<float>(Pole->H - 1)));
    // One step per key press: a held key walks on with the keyboard's auto-repeat.
    std::memset(Keys, 0, sizeof Keys);
    std::uint8_t& cell = Pole->Cells[static_cast<std::int32_t>(X)][static_cast<std::int32_t>(Y)];
    if (cell == CellLand) return;
    cell = CellTrail;
    Game->Score += 1;
    StartCut();
    return;
  }

  if (now - LastMove < static_cast<std::uint32_t>(CutDelay)) return;
  LastMove = now;
  // The arrows only turn the cutter, never straight back.
  if (Keys[VK_DOWN] && Dir != DirUp) {
    Dir = DirDown;
  } else if (Keys[VK_UP] && Dir != DirDown) {
    Dir = DirUp;
  } else if (Keys[VK_LEFT] && Dir != DirRight) {
    Dir = DirLeft;
  } else if (Keys[VK_RIGHT] && Dir != DirLeft) {
    Dir = DirRight;
  }
  switch (Dir) {
    case DirDown: Y -= 1; break;
    case DirUp: Y += 1; break;
    case DirLeft: X -= 1; break;
    case DirRight: X += 1; break;
    default: break;
  }
  std::uint8_t& cell = Pole->Cells[static_cast<std::int32_t>(X)][static_cast<std::int32_t>(Y)];
  if (cell == CellTrail) {
    Game->State = StateLost;
    Game->StateTime = now;
    return;
  }
  if (cell == CellLand) Capture();
  if (cell == CellSea) {
    Game->Score += 1;
    cell = CellTrail;
  }
}

void TGamer::Capture() {
  Cutting = false;
  // A ball whose nearest cell is not sea (one put back onto land) keeps nothing open.
  for (const TBall* b : Enemies->Balls) {
    Pole->Fill(TCellPos{static_cast<std::int32_t>(std::nearbyint(b->X)),
                        static_cast<std::int32_t>(std::nearbyint(b->Y))},
               CellSea);
  }
  Pole->Settle();
  // The last column is not counted: 69 columns of land, not 70.
  Game->Captured = 0;
  for (std::int32_t x = 0; x <= Pole->W - 2; ++x) {
    for (std::int32_t y = 0; y < Pole->H; ++y) {
      if (Pole->Cells[x][y] != CellLand) continue;
      ++Game->Captured;
      ++Game->Score;
    }
  }
}

void TGamer::LoseLife() {
  Game->Lives -= 1;
  if (Game->Lives < 0) {
    Game->NewGame();
    return;
  }
  Pole->FillValue = CellSea;
  Pole->Fill(TCellPos{static_cast<std::int32_t>(X), static_cast<std::int32_t>(Y)}, CellTrail);
  Pole->FillValue = CellMark;
  Reset();
}

void TGamer::Draw(std::uint32_t tick) {
  // Mirrored while bit 12 of the tick count is set: the figure turns every 4.1 s.
  const bool mirrored = (tick & 4096) != 0;
  const float left = mirrored ? 1.0f : 0.0f, right = 1.0f - left;
  const float cx = X + 0.5f, cy = Y + 0.5f;
  auto vertex = [](float fx, float fy, float s, float t) {
    glTexCoord2f(s, t);
    glVertex3f(WorldX(fx), WorldY(fy), 1);
  };
  glBindTexture(GL_TEXTURE_2D, Texture);
  glBegin(GL_QUADS);
  glColor3f(1, 1, 1);
  vertex(cx - 2, cy - 1.5f, left, 1);
  vertex(cx + 2, cy - 1.5f, right, 1);
  vertex(cx + 2, cy + 1.5f, right, 0);
  vertex(cx - 2, cy + 1.5f, left, 0);
  glEnd();
}

}  // namespace kelvo2004
