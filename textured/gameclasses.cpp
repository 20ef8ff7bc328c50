// gameclasses.cpp -- Kelvo2004's field, balls and game object, the step timer and the text
#include "gameclasses.h"

#include <cmath>
#include <cstring>

#include "gamer.h"
#include "platform/clock.h"
#include "platform/font.h"

namespace kelvo2004 {

// Runs a game in which the player cuts land out of an open field while balls bounce about in it.
// TGama::Frame drives it: depending on State it steps the player and the balls, lets CheckHits
// decide on loss or win, and draws. The objects reach each other through these globals, so the
// order of creation matters: the field comes before the cell size, and the enemies before the
// first ball. The ball code also writes to Game, which must therefore be assigned before the first
// Frame.
TPole* Pole = nullptr;
TEnemies* Enemies = nullptr;
TGama* Game = nullptr;
TGamer* Player = nullptr;

namespace {

void Vertex(float fieldX, float fieldY, float z, float s, float t) {
  glTexCoord2f(s, t);
  glVertex3f(WorldX(fieldX), WorldY(fieldY), z);
}

std::int64_t ReadCounter() {
  std::int64_t now = 0;
  QueryPerformanceCounter(&now);
  return now;
}

// White texels show what lies behind, every other texel is drawn opaque.
void KeyedBlend() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  // The factors are the reverse of the usual pair because white carries alpha 1 and the other
  // texels 0: the result is texel * (1 - a) + behind * a, so a = 1 leaves only what lies behind.
  glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
}

}  // namespace

// --- TPole ---

TPole::TPole() {
  LoadTexture("navy.bmp", SeaTexture);
  LoadTexture("green.bmp", LandTexture);
  LoadTexture("black.bmp", TrailTexture);
  LoadTexture("fon.bmp", BackTexture);
  FillValue = CellMark;
  Reset();
}

void TPole::Reset() {
  for (std::int32_t x = 0; x < W; ++x) {
    for (std::int32_t y = 0; y < H; ++y) Cells[x][y] = CellSea;
  }
  // The land border goes on after the sea, so of 70 x 40 cells the inner 68 x 38 stay open.
  for (std::int32_t x = 0; x < W; ++x) Cells[x][0] = Cells[x][H - 1] = CellLand;
  for (std::int32_t y = 0; y < H; ++y) Cells[0][y] = Cells[W - 1][y] = CellLand;
}

// source must differ from FillValue, since the changed value is what keeps a cell from being
// visited again. A start outside the field or on another kind of cell changes nothing.
void TPole::Fill(TCellPos start, std::uint8_t source) {
  // Breadth first through a ring of 501 slots; on this field the cells waiting at any
  // time stay far below that.
  constexpr std::int32_t kSlots = 501;
  if (start.x < 0 || start.x >= W || start.y < 0 || start.y >= H) return;
  if (Cells[start.x][start.y] != source) return;
  TCellPos queue[kSlots];
  Cells[start.x][start.y] = FillValue;
  queue[0] = start;
  std::int32_t head = 0, tail = 1;
  do {
    const TCellPos p = queue[head];
    const TCellPos next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
    for (const TCellPos& n : next) {
      if (n.x < 0 || n.x >= W || n.y < 0 || n.y >= H || Cells[n.x][n.y] != source) continue;
      Cells[n.x][n.y] = FillValue;  // marked before it is queued: never queued twice
      queue[tail] = n;
      // Wraps from slot 500 to 0. Equal indexes mean an empty ring, so at most 500 cells may be
      // waiting when the loop condition is tested.
      tail = (tail + 1) % kSlots;
    }
    head = (head + 1) % kSlots;
  } while (head != tail);
}

// The regions to be kept open must have been marked by Fill first, as all sea still unmarked turns
// to land. Each cell is rewritten once, so a mark that becomes sea is not taken for uncaptured sea
// in the same pass.
void TPole::Settle() {
  for (std::int32_t x = 0; x < W; ++x) {
    for (std::int32_t y = 0; y < H; ++y) {
      std::uint8_t& c = Cells[x][y];
      if (c == CellTrail || c == CellSea) {
        c = CellLand;
      } else if (c == CellMark) {
        c = CellSea;
      }
    }
  }
}

void TPole::DrawBackground() {
  KeyedBlend();
  glBindTexture(GL_TEXTURE_2D, BackTexture);
  // The picture reaches 11 cells past the field on each side: from -11 to 81 across and from -11
  // to 51 up.
  const float left = -11, bottom = -11;
  const float right = static_cast<float>(W) + 11, top = static_cast<float>(H) + 11;
  glBegin(GL_QUADS);
  glColor3f(1, 1, 1);
  Vertex(left, bottom, -3, 0, 0);
  Vertex(right, bottom, -3, 1, 0);
  Vertex(right, top, -3, 1, 1);
  Vertex(left, top, -3, 0, 1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

void TPole::DrawCells() {
  for (std::int32_t x = 0; x < W; ++x) {
    for (std::int32_t y = 0; y < H; ++y) {
      switch (Cells[x][y]) {
        case CellTrail: glBindTexture(GL_TEXTURE_2D, TrailTexture); break;
        case CellSea: glBindTexture(GL_TEXTURE_2D, SeaTexture); break;
        case CellLand: glBindTexture(GL_TEXTURE_2D, LandTexture); break;
        default: break;  // keeps the previous picture
      }
      // The texture is bound above, before glBegin, because binding is not allowed between glBegin
      // and glEnd.
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      glBegin(GL_QUADS);
      glColor3f(1, 1, 1);
      Vertex(fx, fy, -1, 0, 0);
      Vertex(fx + 1, fy, -1, 1, 0);
      Vertex(fx + 1, fy + 1, -1, 1, 1);
      Vertex(fx, fy + 1, -1, 0, 1);
      glEnd();
    }
  }
}

// With W = 70, field x 0 lies 35 cell widths left of the centre and x 70 lies 35 to the right.
// Pole and the cell size must be set before this is used.
float WorldX(float fieldX) { return (fieldX - static_cast<float>(Pole->W) / 2.0f) * CellWidth; }
float WorldY(float fieldY) { return (fieldY - static_cast<float>(Pole->H) / 2.0f) * CellHeight; }

void ComputeCellSize() {
  // Dividing by 1.3 makes the field take about 77 % of the view and leaves a margin around it.
  CellWidth = static_cast<float>(static_cast<double>(ViewWidth) / Pole->W / 1.3);
  CellHeight = static_cast<float>(static_cast<double>(ViewHeight) / Pole->H / 1.3);
}

// --- step timer and vectors ---

void CalibrateTimer() {
  // Blocks for about a second and takes the counts that pass as the counter's rate: 10,000,000
  // counts give 10,000 per ms. StartTimer multiplies by that figure, so this has to run first.
  const std::int64_t before = ReadCounter();
  Sleep(1000);
  CountsPerSecond = ReadCounter() - before;
  CountsPerMs = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(CountsPerSecond) / 1000.0));
}

void StartTimer(std::int32_t ms, TStepTimer& timer) {
  timer.Start = ReadCounter();
  // At 10,000 counts per ms, 10 ms become 100,000 counts. The product is kept in 32 bits.
  timer.Interval = static_cast<std::uint32_t>(ms) * static_cast<std::uint32_t>(CountsPerMs);
  timer.Factor = 1.0;
}

// Does not restart the timer, so it stays due until StartTimer is called. Factor tells how late
// the step is: 250,000 counts elapsed over an interval of 100,000 give 2.5. A call that is not yet
// due leaves Factor alone.
bool TimerDue(TStepTimer& timer) {
  const std::int64_t elapsed = ReadCounter() - timer.Start;
  if (elapsed < static_cast<std::int64_t>(timer.Interval)) return false;
  timer.Factor = timer.Interval == 0 ? 1.0 : static_cast<double>(elapsed) / timer.Interval;
  return true;
}

TVec2 MakeVector(float a, float b) { return TVec2{a, b}; }

long double ArcTan2(long double y, long double x) { return std::atan2(y, x); }

TVec2 UnitVector(TVec2 v) {
  // x is passed first, so the angle is counted from the y axis and sine gives x back: (3, 4)
  // becomes (0.6, 0.8). No length is divided by, so a vector of (0, 0) gives (0, 1) instead of
  // failing.
  const float angle = static_cast<float>(ArcTan2(v.x, v.y));
  return MakeVector(static_cast<float>(std::sin(static_cast<long double>(angle))),
                    static_cast<float>(std::cos(static_cast<long double>(angle))));
}

// --- TBall ---

TBall::TBall() : Texture(Enemies->BallTexture) {}

void TBall::Place(std::int32_t index) {
  // Spreads up to 16 balls over a grid of 4 x 4: index 5 is column 2, row 2, so X = 14 * 2 = 28
  // and Y = 8 * 2 = 16.
  X = static_cast<float>((Pole->W / 5) * ((index % 4) + 1));
  Y = static_cast<float>((Pole->H / 5) * ((index / 4) + 1));
  Radius = 1.5f;
  Speed = 0.04f;
  const long double a = Random(100);  // radians, as drawn
  Dir = MakeVector(static_cast<float>(5 * std::sin(a)), static_cast<float>(5 * std::cos(a)));
  LastContact = -1;
}

// Computes only where the ball would go; Collide decides whether it gets there. With Dir of length
// 5 and Speed 0.04, a step at Factor 1 covers 0.2 cells.
void TBall::Move() {
  const double f = Enemies->Timer.Factor;
  NextX = static_cast<float>(static_cast<double>(Dir.x) * Speed * f + X);
  NextY = static_cast<float>(static_cast<double>(Dir.y) * Speed * f + Y);
}

void TBall::Record(TVec2 contact) {
  if (LastContact + 1 >= kMaxContacts) return;  // the rest of this step's contacts are dropped
  Contacts[++LastContact] = contact;
}

void TBall::Collide() {
  LastContact = -1;
  const std::int32_t cx = static_cast<std::int32_t>(NextX), cy = static_cast<std::int32_t>(NextY);
  const std::int32_t r = static_cast<std::int32_t>(Radius);
  // A cell counts as touched when its centre is within 1.5 + 0.5 = 2 of the ball's. With r = 1
  // this block is 5 x 5 cells, from cx - 2 to cx + 2, which holds every cell that near.
  for (std::int32_t i = cx - r - 1; i <= cx + r + 1; ++i) {
    for (std::int32_t j = cy - r - 1; j <= cy + r + 1; ++j) {
      if (i < 0 || i >= Pole->W || j < 0 || j >= Pole->H) continue;
      const std::uint8_t cell = Pole->Cells[i][j];
      if (cell == CellSea) continue;
      if (cell == CellTrail) Game->TrailHit = true;  // anywhere in the block, near or not
      const float f = (static_cast<float>(i) + 0.5f) - NextX;
      const float g = (static_cast<float>(j) + 0.5f) - NextY;
      const float d = std::sqrt(f * f + g * g);
      if (d <= Radius + 0.5f) Record(UnitVector(MakeVector(f, g)));
    }
  }
  for (const TBall* b : Enemies->Balls) {
    if (b->X == X && b->Y == Y) continue;  // itself, or a ball lying exactly on it
    const float f = b->NextX - NextX, g = b->NextY - NextY;
    const float d = std::sqrt(f * f + g * g);
    if (d <= Radius * 2) Record(UnitVector(MakeVector(f, g)));
  }
  // The turned direction first takes effect in the next step's Move, which starts again from the
  // unchanged X and Y.
  if (LastContact >= 0) {
    Dir = Reflect(Dir, SumContacts());  // and the ball stays where it is for this step
  } else {
    X = NextX;
    Y = NextY;
  }
}

// The sum is not brought to length 1, since Reflect uses only its angle. Contacts that cancel out
// to (0, 0) act like the normal (0, 1).
TVec2 TBall::SumContacts() const {
  TVec2 sum{0, 0};
  for (std::int32_t i = 0; i <= LastContact; ++i) {
    sum.x += Contacts[i].x;
    sum.y += Contacts[i].y;
  }
  return sum;
}

TVec2 TBall::Reflect(TVec2 d, TVec2 n) {
  // Turns the plane until the normal lies on the y axis, negates that component and turns back,
  // which keeps the length. For d = (3, 4) and n = (1, 0), s = 1 and c = 0 give u = -4 and v = -3,
  // so the result is (-3, 4).
  const float a = static_cast<float>(ArcTan2(n.x, n.y));
  const float s = static_cast<float>(std::sin(static_cast<long double>(a)));
  const float c = static_cast<float>(std::cos(static_cast<long double>(a)));
  const float u = d.x * c - d.y * s;
  const float v = -(d.x * s + d.y * c);
  return MakeVector(c * u + s * v, -s * u + c * v);
}

void TBall::Draw() {
  glBindTexture(GL_TEXTURE_2D, Texture);
  glBegin(GL_QUADS);
  glColor3f(1, 1, 1);
  Vertex(X - Radius, Y - Radius, -1, 0, 0);
  Vertex(X + Radius, Y - Radius, -1, 1, 0);
  Vertex(X + Radius, Y + Radius, 1, 1, 1);
  Vertex(X - Radius, Y + Radius, 1, 0, 1);
  glEnd();
}

// --- TEnemies ---

TEnemies::TEnemies() { LoadTexture("\xF8\xE0\xF0\xE8\xEA.bmp", BallTexture); }

TEnemies::~TEnemies() { Clear(); }

// The vector holds plain pointers, so each ball has to be deleted before the list is emptied.
void TEnemies::Clear() {
  for (TBall* b : Balls) delete b;
  Balls.clear();
}

void TEnemies::AddBall() {
  if (static_cast<int>(Balls.size()) > kMaxBalls - 1) return;
  Balls.push_back(new TBall);
  // The older balls are placed again too, each with a new random direction. With 16 balls present
  // the early return skips this and the timer start.
  for (std::size_t i = 0; i < Balls.size(); ++i) Balls[i]->Place(static_cast<std::int32_t>(i));
  StartTimer(10, Timer);
}

void TEnemies::Step() {
  if (!TimerDue(Timer)) return;
  // Limits a step after a long frame to 5 * 0.04 * 2.5 = 0.5 cells, so a ball cannot jump over a
  // cell.
  if (Timer.Factor > 2.5) Timer.Factor = 2.5;
  // Cleared only when a step really runs, so a hit stays visible to CheckHits in frames between
  // steps.
  Game->TrailHit = false;
  for (TBall* b : Balls) {
    b->Move();
    b->Collide();
  }
  StartTimer(10, Timer);
}

void TEnemies::Draw() {
  for (TBall* b : Balls) b->Draw();
}

// --- TGama ---

TGama::TGama() {
  // The order counts: StartTimer needs the calibrated rate, ComputeCellSize reads Pole, and
  // NewGame uses the field, the player and the enemies.
  CalibrateTimer();
  Delay = 2000;
  Pole = new TPole;
  ComputeCellSize();
  Player = new TGamer;
  Enemies = new TEnemies;
  NewGame();
  State = StatePlay;
}

TGama::~TGama() {
  delete Pole;
  Pole = nullptr;
  delete Player;
  Player = nullptr;
  delete Enemies;
  Enemies = nullptr;
}

void TGama::NewGame() {
  Level = 1;
  Score = 0;
  Lives = 2;
  StateTime = 0;
  // StartLevel adds one ball, so the old ones must go first for a new game to begin with a single
  // ball.
  Enemies->Clear();
  StartLevel();
}

void TGama::StartLevel() {
  // For the 70 x 40 field the target below is 28 * 90 = 2520 cells at level 1 and 28 * 87 = 2436
  // at level 2.
  Captured = 0;
  // 90 % of the field at level 1, 3 % less each level; 0 at level 31, negative beyond.
  Target = static_cast<std::int32_t>(static_cast<long double>(Pole->W) * Pole->H / 100 *
                                     (90 - 3 * (static_cast<long double>(Level) - 1)));
  Pole->Reset();
  Enemies->AddBall();
  Player->Reset();
  // Forgets keys held at the end of the last level.
  std::memset(Keys, 0, sizeof Keys);
}

std::int64_t TGama::Percent() const {
  if (Target == 0) return 0;
  // The fraction is cut off, not rounded: 2519 of 2520 cells give 99, so the level is not won one
  // cell early.
  return static_cast<std::int64_t>(static_cast<long double>(Captured) /
                                   (static_cast<long double>(Target) / 100));
}

void TGama::CheckHits() {
  const std::uint32_t now = GetTickCount();
  // The player's position indexes the cells unchecked and so must lie inside the field. On land
  // the player cannot be hit by a ball.
  const bool onLand = Pole->Cells[static_cast<std::int32_t>(Player->X)]
                                 [static_cast<std::int32_t>(Player->Y)] == CellLand;
  for (const TBall* b : Enemies->Balls) {
    const long double dx = static_cast<long double>(Player->X) - b->X;
    const long double dy = static_cast<long double>(Player->Y) - b->Y;
    const long double d = std::sqrt(dx * dx + dy * dy);
    if (b->Radius + 0.5L > d && !onLand) {
      State = StateLost;
      StateTime = now;
      return;
    }
  }
  if (TrailHit) {
    State = StateLost;
    StateTime = now;
    return;
  }
  // Tested last, so a loss in the same frame goes before a win. Level goes up here, but the next
  // field is laid out only after the pause; Frame does not call this during the pause, so nothing
  // is counted twice.
  if (Percent() >= 100) {
    ++Level;
    Score += 100;
    State = StateWon;
    StateTime = now;
  }
}

void TGama::Frame() {
  const std::uint32_t now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 4294967290 to 4 is 10 ms. The
  // value matters only in the two pauses.
  const std::uint32_t elapsed = now - StateTime;
  switch (State) {
    case StatePlay:
      Player->Step();
      Enemies->Step();
      CheckHits();
      Draw();
      break;
    case StateLost:
      Draw();  // everything stands still
      if (elapsed >= static_cast<std::uint32_t>(Delay)) {
        State = StatePlay;
        StateTime = 0;
        Player->LoseLife();
      }
      break;
    case StateWon:
      Enemies->Step();  // the balls keep moving, the player stands
      Draw();
      if (elapsed >= static_cast<std::uint32_t>(Delay)) {
        State = StatePlay;
        StateTime = 0;
        StartLevel();
      }
      break;
    default:
      break;
  }
}

void TGama::Draw() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPushMatrix();
  Pole->DrawBackground();
  // The colour must be set before TextAt, because glRasterPos takes over the current colour for
  // the bitmaps that follow.
  glColor3f(0, 1, 0.5f);
  TextAt(5, 5, ("Level :" + IntToText(Level)).c_str());
  TextAt(WinWidth - 130, 5, ("Life :" + IntToText(Lives)).c_str());
  TextAt(WinWidth / 3, 5, ("Score :" + IntToText(Score)).c_str());
  TextAt(5, WinHeight - 140, ("% :" + IntToText(static_cast<std::int32_t>(Percent()))).c_str());
  // Needed again because TextAt switches blending off and does not restore it. The cells, balls
  // and player are drawn after this.
  KeyedBlend();
  Pole->DrawCells();
  const std::uint32_t t = GetTickCount();
  Enemies->Draw();
  Player->Draw(t);
  if (State == StateLost) {
    glColor3f(1, 1, 1);
    TextAt(WinWidth / 2, WinHeight - 140, " YOU LOST! ");
  } else if (State == StateWon) {
    glColor3f(1, 1, 1);
    TextAt(WinWidth / 2, WinHeight - 140, " YOU WIN! ");
  }
  glPopMatrix();
  SwapBuffers(hDC);
}

// --- text ---

void BuildFont(HDC dc) {
  FontBase = glGenLists(96);
  HFONT font = CreateFontA(24, 10, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "arial");
  SelectObject(dc, font);
  wglUseFontBitmapsA(dc, 32, 96, FontBase);
  DeleteObject(font);
}

void PrintText(const char* text) {
  if (!text) return;
  glPushAttrib(GL_LIST_BIT);
  // Code 32 is the first list, so 'A' (65) calls FontBase + 33. Text must keep to codes 32 to 127,
  // as others would reach lists outside the font. The attribute push and pop give the caller's
  // list base back.
  glListBase(FontBase - 32);
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

void TextAt(std::int32_t x, std::int32_t y, const char* text) {
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, WinWidth, 0, WinHeight, -1, 10);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // The raster position goes through both matrices, hence the identity and the flat projection set
  // above. Heights are stretched by 1.2: y = 5 lands at 6.
  glRasterPos2f(static_cast<float>(x), static_cast<float>(y * 1.2));
  PrintText(text);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // Depth test and texturing are switched on whatever they were before; blending and lighting stay
  // off.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
}

std::string IntToText(std::int32_t n) { return std::to_string(n); }

}  // namespace kelvo2004
