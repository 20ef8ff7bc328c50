// globvars.h -- the shared state of Kelvo: plain globals, one tick = one 50 ms timer message
#pragma once

#include <cstdint>
#include <string>

#include "platform/random.h"
#include "platform/wintypes.h"

namespace kelvo {

class Tresac;
class TRombes;

struct RGBColor {
  float R, G, B;  // 0..1
};

// The field: 80 columns x 45 rows, indexed from 1 (index 0 unused), column by column.
constexpr std::int32_t FieldCols = 80;
constexpr std::int32_t FieldRows = 45;

// Cell codes; 11..19 and 21..29 are the edge codes SetTiles derives (second digit: where
// the land lies, as on a numeric keypad).
constexpr std::int32_t Land = 0;
constexpr std::int32_t Sea = 1;
constexpr std::int32_t Trail = 2;
constexpr std::int32_t TrailHead = 3;
constexpr std::int32_t Burning = 4;
constexpr std::int32_t Seed = 5;

constexpr std::uintptr_t GameTimer = 1;
constexpr unsigned TickMs = 50;  // 20 ticks to the second

extern std::int32_t WinWidth;   // outer width asked for; from the first WM_SIZE the client width
extern std::int32_t WinHeight;  // likewise the height
extern std::int32_t BonusCountdown;  // frames until the next bonus
extern bool Paused;
extern bool StopTicks;       // stop the timer after the current frame
extern bool LevelDone;       // level won: Enter starts the next one
extern bool GameOver;        // the last life is lost: no tick runs again
extern bool CapturePending;  // the cutter has been off land since the last capture
extern bool SpeedBonusOn;
extern bool SlowBonusOn;
extern bool QuitFlag;  // leave the message loop
extern bool KeyLeft, KeyRight, KeyUp, KeyDown;  // the arrow is held
extern HDC DC;
extern HGLRC RC;
extern TRombes* Rombes;
extern std::int32_t RombCount;  // rhomb slots in play
extern Tresac* Cutter;
extern std::int32_t Level;        // 1 for the first level
extern std::int32_t Percent;      // captured share shown in the HUD
extern std::int32_t TargetCells;  // interior land cells that count as 100 %
extern std::int32_t Score;
extern std::string MessageText;
extern std::int32_t MessageTimer;  // frames the message stays visible
extern std::int32_t BonusKind;     // the last bonus drawn, 0..8
extern std::int32_t Field[FieldCols + 1][FieldRows + 1];  // [x][y]
extern std::int32_t PointSize;  // pixels per cell
extern float CellW, CellH;      // cell size in view units (the client area spans -1..+1)
extern float FieldX, FieldY;    // offset of the field drawing in view units
extern const RGBColor CellColors[4];
extern const RGBColor RombColors[4];
extern const RGBColor CutterColor;

// The program's one random source, seeded once at window creation.
extern platform::RandomSource Rand;

// Everything back to its value at program start (the objects are not freed); for tests.
void ResetGlobals();

}  // namespace kelvo
