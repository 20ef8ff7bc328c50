// _ogl.cpp -- Kelvo's OpenGL context and the frame: field, rhombs, cutter, HUD, bonuses
#include "classic/_ogl.h"

#include <GL/gl.h>

#include "classic/_objects.h"
#include "classic/_other.h"
#include "classic/globvars.h"
#include "classic/text.h"
#include "platform/glcontext.h"
#include "platform/window.h"

namespace kelvo {
namespace {

constexpr const char* HelpLine =
    "Move :  Left, Right, Up, Bottom            Pause :  Space          Exit :  Esc";

// Every rhomb in play changes its speed by `delta` (the SLOW bonus and its end).
void ChangeRhombSpeed(double delta) {
  if (!Rombes) return;
  for (std::int32_t i = 0; i < RombCount && i < 5; ++i) {
    // InPlay yields null for slot 4, which RombCount can include although it is never filled.
    if (TRomb* r = Rombes->InPlay(i)) r->Speed = static_cast<float>(r->Speed + delta);
  }
}

// With `kind` drawn from 0 to 8, MONEY has four chances in nine, TIME two, and LIFE, SPEED and
// SLOW one each.
void GrantBonus(std::int32_t kind) {
  switch (kind) {
    case 0:
      MessageText = "Bonus :  LIFE";
      Cutter->Lives = static_cast<std::uint8_t>(Cutter->Lives + 1);
      break;
    case 1:
    case 2:
    case 3:
    case 4:
      MessageText = "Bonus :  MONEY";
      Score = Score + 50;
      break;
    case 5:
    case 6:
      MessageText = "Bonus :  TIME";
      // 600 ticks show as 30 more seconds, since TimeText counts 20 ticks to the second.
      Cutter->Time = Cutter->Time + 600;
      break;
    case 7:
      MessageText = "Bonus :  SPEED";
      Cutter->Speed = static_cast<float>(Cutter->Speed + 0.2);
      SpeedBonusOn = true;
      break;
    default:
      MessageText = "Bonus :  SLOW";
      // A rhomb starts at 0.02, so this halves its speed; BonusTick adds the same amount back.
      ChangeRhombSpeed(-0.01);
      SlowBonusOn = true;
      break;
  }
}

}  // namespace

void ChooseFormat(HDC dc) {
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
}

void SetUpContext(HWND window) {
  DC = GetDC(window);
  // The pixel format has to be set before wglCreateContext, and the context made current before
  // the GL calls below.
  ChooseFormat(DC);
  RC = wglCreateContext(DC);
  wglMakeCurrent(DC, RC);
  glClearColor(0.1f, 0.0f, 0.2f, 0.1f);
  ResizeView();
}

void ReleaseContext(HWND window) {
  // The context is detached before it is deleted, and the DC it was made on is given back last.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(RC);
  RC = nullptr;
  ReleaseDC(window, DC);
  DC = nullptr;
}

void ResizeView() {
  glViewport(0, 0, WinWidth, WinHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
}

std::string TimeText(std::int32_t ticks) {
  // Whole seconds only: 1800 ticks give 90, split into 1 and 30.
  const std::int32_t seconds = ticks / 20;
  return IntToText(seconds / 60) + " : " + IntToText(seconds % 60);
}

void RenderScene() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(FieldX, FieldY, 0);
  DrawField();
  Rombes->Draw();
  Cutter->Draw();  // last, so it lies on top
  // Takes back the field's shift, so the text below starts from an unshifted matrix.
  glTranslatef(-FieldX, -FieldY, 0);

  PrintAt(40, WinHeight - 40, "L I F E :  " + IntToText(Cutter->Lives));
  PrintAt(WinWidth / 2 - 60, WinHeight - 40, "L E V E L  " + IntToText(Level));
  PrintAt(WinWidth / 2 - 20, WinHeight - 70, IntToText(Percent) + " %");
  PrintAt(40, WinHeight - 70, "S C O R E :  " + IntToText(Score));
  PrintAt(WinWidth - 180, WinHeight - 40, "T I M E :  " + TimeText(Cutter->Time));
  PrintAt(50, 30, HelpLine);
  if (MessageTimer > 0) {
    PrintAt(WinWidth / 2 - 160, WinHeight - 100, MessageText);
    // Counted per rendered frame, so a message set to 60 stays for 60 frames.
    MessageTimer = MessageTimer - 1;
  }
}

void BonusTick() {
  BonusCountdown = BonusCountdown - 1;
  if (BonusCountdown > 0) return;
  // The previous bonus is undone before a new one is drawn, so SPEED or SLOW lasts one countdown
  // and never stacks.
  if (SpeedBonusOn) {
    Cutter->Speed = static_cast<float>(Cutter->Speed - 0.2);
    SpeedBonusOn = false;
  }
  if (SlowBonusOn) {
    ChangeRhombSpeed(0.01);
    SlowBonusOn = false;
  }
  BonusKind = Rand.Random(9);
  GrantBonus(BonusKind);
  MessageTimer = 60;
  // Bonuses come faster at higher levels: every 600 calls at level 1, every 150 at level 4.
  BonusCountdown = 600 / Level;
}

void DrawScene() {
  RenderScene();
  // Runs after the drawing, so a new bonus and its message first show in the next frame.
  BonusTick();
  SwapBuffers(DC);
}

}  // namespace kelvo
