// flow.cpp -- what each frame shows: the menu or the play screen, and the game flow
#include "shell/flow.h"

#include <GL/gl.h>

#include "game/render.h"
#include "shell/gl_window.h"
#include "shell/sync.h"
#include "shell/text.h"

namespace prismat {

const char* const MenuItems[2] = {"NEW GAME", "> EXIT <"};
const char* const HelpLine =
    "\xD1\xF2\xF0\xE5\xEB\xEA\xE8 - \xF3\xEF\xF0\xE0\xE2\xEB\xE5\xED\xE8\xE5, "
    "\xEF\xF0\xEE\xE1\xE5\xEB - \xE2\xFB\xE1\xEE\xF0, ESC - \xE2\xFB\xF5\xEE\xE4 ";

// Static: the game state is too large for a stack.
FlowState Flow;

void ResetFlow() {
  Flow.Scene = -1;
  Flow.MenuSelection = 0;
  Flow.UpArmed = false;
  Flow.DownArmed = false;
  Flow.CurrentGame = GameState{};
}

void DrawFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The unit square onto the whole viewport, y down.
  glLoadIdentity();
  glScalef(2, -2, 1);
  glTranslatef(-0.5f, -0.5f, 0);
  if (Flow.Scene == kSceneMenu) {
    DrawMenu();
  } else if (Flow.Scene == kScenePlay && Flow.CurrentGame.Lives > 0) {
    PlayFrame();
  } else {
    Flow.Scene = kSceneMenu;  // this frame stays black
  }
}

void DrawMenu() {
  glColor3f(1, 1, 1);
  PrintText("Ringfall | PRISMAT", LargeFontBase, 0.35f, 0.3f);
  for (int i = 0; i < 2; ++i) {
    if (i == Flow.MenuSelection) {
      glColor3f(1, 1, 0.5f);
    } else {
      glColor3f(0.5f, 0.5f, 0.5f);
    }
    PrintText(MenuItems[i], SmallFontBase, 0.47f, 0.4f + 0.05f * static_cast<float>(i));
  }

  // Arrows act on the edge of a press; space acts while held.
  Shell.InputState = kInputNone;
  if (Flow.UpArmed && Shell.Keys[VK_UP]) Shell.InputState = kInputUp;
  Flow.UpArmed = !Shell.Keys[VK_UP];
  if (Flow.DownArmed && Shell.Keys[VK_DOWN]) Shell.InputState = kInputDown;
  Flow.DownArmed = !Shell.Keys[VK_DOWN];
  if (Shell.Keys[VK_SPACE]) Shell.InputState = kInputSpace;
  if (Shell.InputState == kInputUp || Shell.InputState == kInputDown) {
    Flow.MenuSelection = (Flow.MenuSelection + 1) % 2;  // two entries: both go to the other
  } else if (Shell.InputState == kInputSpace) {
    if (Flow.MenuSelection == 0) {
      SetupLevel(Flow.CurrentGame, -1, -2);  // level 0, no enemy, one life
      Flow.Scene = kScenePlay;
    } else {
      Shell.Keys[VK_ESCAPE] = true;  // the main loop ends after this frame
    }
  }

  glColor3f(0.9f, 0.69f, 0.13f);
  PrintText(HelpLine, SmallFontBase, 0.05f, 0.97f);
}

void PlayFrame() {
  GameState& game = Flow.CurrentGame;
  // The time of the last tick: the shading moves in steps of one tick.
  game.Time = static_cast<float>(static_cast<double>(TickStamp) /
                                 static_cast<double>(CounterFrequency));
  DrawField(game);
  if (!GateElapsed(TickStamp, kTickInterval)) return;
  std::int32_t result = GameTick(game, Shell.InputState);
  if (result == -1) {
    ResetPlayer(game);
    game.Lives -= 1;
  } else if (result == 1) {
    game.Lives += 1;
    game.Level += 1;
    SetupLevel(game, game.Level, game.Lives);
  }
}

}  // namespace prismat
