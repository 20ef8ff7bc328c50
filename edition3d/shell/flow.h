// flow.h -- what each frame shows: the menu or the play screen, and the game flow
#pragma once

#include <cstdint>

#include "game/game.h"

namespace prismat {

constexpr std::int32_t kSceneMenu = 0;
constexpr std::int32_t kScenePlay = 1;
constexpr float kTickInterval = 0.03f;  // seconds between game ticks, at most

// Menu entries by index.
extern const char* const MenuItems[2];
// "Стрелки - управление, пробел - выбор, ESC - выход " in Windows-1251.
extern const char* const HelpLine;

struct FlowState {
  std::int32_t Scene = -1;  // 0 menu, 1 play; anything else becomes 0 on the next frame
  std::int32_t MenuSelection = 0;
  bool UpArmed = false;    // the up arrow was up at the previous menu frame
  bool DownArmed = false;  // likewise the down arrow
  GameState CurrentGame{};  // its Level and Lives are the flow's counters
};

extern FlowState Flow;

// Back to the state at program start; for tests.
void ResetFlow();

// Draws one frame; called by the main loop before the buffer swap.
void DrawFrame();
// The menu frame, with its keyboard handling.
void DrawMenu();
// The play frame: game time, field, gated tick and its consequences.
void PlayFrame();

}  // namespace prismat
