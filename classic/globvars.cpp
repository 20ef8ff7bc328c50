// globvars.cpp -- the shared state of Kelvo
#include "classic/globvars.h"

#include <algorithm>

namespace kelvo {

// The starting size already gives the usual 8-pixel cells: 570 / 70 = 8.14.
std::int32_t WinWidth = 800;
std::int32_t WinHeight = 570;
std::int32_t BonusCountdown = 600;
bool Paused = false;
bool StopTicks = false;
bool LevelDone = false;
bool GameOver = false;
bool CapturePending = false;
bool SpeedBonusOn = false;
bool SlowBonusOn = false;
bool QuitFlag = false;
bool KeyLeft = false, KeyRight = false, KeyUp = false, KeyDown = false;
HDC DC = nullptr;
HGLRC RC = nullptr;
TRombes* Rombes = nullptr;
std::int32_t RombCount = 0;
Tresac* Cutter = nullptr;
// NewLevel increments before it does anything else, so 0 here makes the first level 1.
std::int32_t Level = 0;
std::int32_t Percent = 0;
std::int32_t TargetCells = 0;
std::int32_t Score = 0;
std::string MessageText;
std::int32_t MessageTimer = 0;
std::int32_t BonusKind = 0;
// The extra row and column let cells be indexed from 1. Zero is the code Land, so the grid reads
// as all land until SetupField runs.
std::int32_t Field[FieldCols + 1][FieldRows + 1] = {};
// Zero until the first ComputeLayout with a usable size fills in the layout values.
std::int32_t PointSize = 0;
float CellW = 0, CellH = 0;
float FieldX = 0, FieldY = 0;

// Land, trail and trail head share entry 0, so a laid trail shows in the land colour.
const RGBColor CellColors[4] = {
    {0.0f, 0.3f, 0.3f},  // land, trail, trail head
    {0.2f, 0.6f, 0.0f},  // sea
    {0.3f, 0.7f, 0.0f},  // edge codes
    {0.7f, 0.1f, 0.1f},  // burning
};
const RGBColor RombColors[4] = {
    {0.9f, 0.5f, 0.0f},
    {0.7f, 0.0f, 0.0f},
    {0.1f, 0.2f, 0.7f},
    {0.2f, 0.9f, 0.0f},
};
const RGBColor CutterColor = {0.9f, 0.7f, 0.9f};

platform::RandomSource Rand;

// Repeats the initial values above by hand, so a new global or a changed default has to be entered
// here too, or state leaks from one test to the next. The object pointers are dropped without a
// delete; whoever created the objects must still hold them.
void ResetGlobals() {
  WinWidth = 800;
  WinHeight = 570;
  BonusCountdown = 600;
  Paused = StopTicks = LevelDone = GameOver = CapturePending = false;
  SpeedBonusOn = SlowBonusOn = QuitFlag = false;
  KeyLeft = KeyRight = KeyUp = KeyDown = false;
  DC = nullptr;
  RC = nullptr;
  Rombes = nullptr;
  RombCount = 0;
  Cutter = nullptr;
  Level = Percent = TargetCells = Score = 0;
  MessageText.clear();
  MessageTimer = 0;
  BonusKind = 0;
  for (auto& column : Field) std::fill(std::begin(column), std::end(column), 0);
  PointSize = 0;
  CellW = CellH = FieldX = FieldY = 0;
  Rand.Seed(0);
}

}  // namespace kelvo
