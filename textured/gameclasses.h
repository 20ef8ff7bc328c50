// gameclasses.h -- Kelvo2004's field, balls and game object, the step timer and the text
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "varez.h"

namespace kelvo2004 {

class TGamer;

// Cell codes.
constexpr std::uint8_t CellTrail = 1;  // laid by the player while cutting
constexpr std::uint8_t CellSea = 2;    // open: balls move here
constexpr std::uint8_t CellLand = 3;   // border and captured ground
constexpr std::uint8_t CellMark = 4;   // during a capture only

// Game states.
constexpr std::uint8_t StatePlay = 0;
constexpr std::uint8_t StateLost = 1;
constexpr std::uint8_t StateWon = 2;

constexpr int kMaxBalls = 16;
constexpr int kMaxContacts = 27;

struct TCellPos {
  std::int32_t x, y;
};

struct TVec2 {
  float x, y;
};

struct TStepTimer {
  std::int64_t Start = 0;     // performance-counter value
  std::uint32_t Interval = 0;  // in counts
  double Factor = 0;           // time really passed over Interval
};

class TPole {
 public:
  std::int32_t W = 70;  // cells; x runs 0..W-1
  std::int32_t H = 40;
  std::uint8_t Cells[71][41] = {};  // [x][y]; only x < W, y < H is used
  std::uint8_t FillValue = CellMark;
  GLuint SeaTexture = 0;
  GLuint LandTexture = 0;
  GLuint TrailTexture = 0;
  GLuint BackTexture = 0;

  TPole();  // loads navy, green, black and fon
  void Reset();
  // Replaces the four-connected region of `source` cells holding `start` by FillValue.
  void Fill(TCellPos start, std::uint8_t source);
  // After a capture: trail and unmarked open cells become land, marks open again.
  void Settle();
  void DrawBackground();
  void DrawCells();
};

// Sets CellWidth and CellHeight from Pole.
void ComputeCellSize();
// Field units to world units: the field lies centred in the view.
float WorldX(float fieldX);
float WorldY(float fieldY);

class TBall {
 public:
  float Speed = 0.04f;
  TVec2 Dir{0, 0};  // length 5
  std::array<TVec2, kMaxContacts> Contacts{};
  std::int32_t LastContact = -1;
  GLuint Texture = 0;
  float X = 0, Y = 0;  // field units
  float NextX = 0, NextY = 0;
  float Radius = 1.5f;

  TBall();  // takes the texture of Enemies
  void Place(std::int32_t index);
  void Move();
  void Collide();
  TVec2 SumContacts() const;
  static TVec2 Reflect(TVec2 direction, TVec2 normal);
  void Draw();

 private:
  void Record(TVec2 contact);
};

class TEnemies {
 public:
  std::vector<TBall*> Balls;  // owned
  TStepTimer Timer;
  GLuint BallTexture = 0;

  TEnemies();  // loads the ball picture
  ~TEnemies();
  TEnemies(const TEnemies&) = delete;
  TEnemies& operator=(const TEnemies&) = delete;
  void AddBall();
  void Step();
  void Draw();
  void Clear();  // releases every ball
};

class TGama {
 public:
  std::int32_t Level = 1;
  std::int32_t Lives = 2;     // spare lives; the game is over below 0
  std::int32_t Captured = 0;  // land cells counted at the last capture
  std::int32_t Target = 0;    // Captured that completes the level
  std::int32_t Score = 0;
  bool TrailHit = false;      // a ball came near the trail in the last ball step
  std::int32_t Delay = 2000;  // ms, both pauses
  std::uint32_t StateTime = 0;  // tick count at which the pause began
  std::uint8_t State = StatePlay;

  TGama();  // the whole game: timer calibration, field, player, balls, a new game
  ~TGama();
  TGama(const TGama&) = delete;
  TGama& operator=(const TGama&) = delete;
  void NewGame();
  void StartLevel();
  void CheckHits();
  void Frame();
  void Draw();
  // Percentage of Target captured, 0 while Target is 0.
  std::int64_t Percent() const;
};

extern TPole* Pole;
extern TEnemies* Enemies;
extern TGama* Game;
extern TGamer* Player;

// Step timer and vectors.
void CalibrateTimer();
void StartTimer(std::int32_t ms, TStepTimer& timer);
bool TimerDue(TStepTimer& timer);
TVec2 MakeVector(float a, float b);
long double ArcTan2(long double y, long double x);
TVec2 UnitVector(TVec2 v);

// Text of the edition: glyph lists of codes 32..127 and the 800 x 600 text frame.
void BuildFont(HDC dc);
void PrintText(const char* text);
void TextAt(std::int32_t x, std::int32_t y, const char* text);
std::string IntToText(std::int32_t n);

}  // namespace kelvo2004
