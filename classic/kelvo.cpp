// kelvo.cpp -- Kelvo's program module: the window class, the window, the loop, WndProc
#include "classic/kelvo.h"

#include <cstdio>

#include "classic/_objects.h"
#include "classic/_ogl.h"
#include "classic/_other.h"
#include "classic/globvars.h"
#include "classic/text.h"

namespace kelvo {
namespace {

void StartTimer(HWND window) { SetTimer(window, GameTimer, TickMs, nullptr); }

void OnCreate(HWND window) {
  SeedRandomFromClock();
  Cutter = new Tresac;
  NewLevel();
  Rombes = new TRombes;  // placed with the layout of level 1 at 800 x 570
  SetUpContext(window);
  BuildFont(DC);
  StartTimer(window);
}

void OnDestroy(HWND window) {
  KillTimer(window, GameTimer);
  ReleaseContext(window);
  delete Rombes;
  Rombes = nullptr;
  delete Cutter;
  Cutter = nullptr;
  PostQuitMessage(0);
}

void OnKeyDown(HWND window, WPARAM key) {
  switch (key) {
    case VK_RETURN:
      // A game over is final, even one in the tick Space gave after a won level.
      if (LevelDone && !GameOver) {
        StopTicks = false;
        LevelDone = false;
        Paused = false;
        NewLevel();
        StartTimer(window);
      }
      break;
    case VK_ESCAPE:
      QuitFlag = true;
      break;
    case VK_SPACE:
      // After a game over its frame stays: no more ticks, not even one per Space.
      if (GameOver) break;
      Paused = !Paused;
      if (Paused) {
        KillTimer(window, GameTimer);
      } else {
        StartTimer(window);
      }
      break;
    case VK_LEFT:
      Cutter->DX = -1;
      Cutter->DY = 0;
      KeyLeft = true;
      break;
    case VK_UP:
      Cutter->DX = 0;
      Cutter->DY = -1;
      KeyUp = true;
      break;
    case VK_RIGHT:
      Cutter->DX = 1;
      Cutter->DY = 0;
      KeyRight = true;
      break;
    case VK_DOWN:
      Cutter->DX = 0;
      Cutter->DY = 1;
      KeyDown = true;
      break;
    default:
      break;
  }
}

void OnKeyUp(WPARAM key) {
  switch (key) {
    case VK_LEFT:
      KeyLeft = false;
      break;
    case VK_UP:
      KeyUp = false;
      break;
    case VK_RIGHT:
      KeyRight = false;
      break;
    case VK_DOWN:
      KeyDown = false;
      break;
    default:
      break;
  }
}

// One tick: rhombs, then the cutter, then the frame.
void OnTimer(HWND window) {
  Rombes->Move();
  Cutter->Move();
  DrawScene();
  if (StopTicks) KillTimer(window, GameTimer);
}

}  // namespace

LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_DESTROY:
      OnDestroy(window);
      return 0;
    case WM_SIZE:
      WinHeight = HIWORD(lParam);
      WinWidth = LOWORD(lParam);
      ComputeLayout();
      ResizeView();
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(window, wParam);
      return 0;
    case WM_KEYUP:
      OnKeyUp(wParam);
      return 0;
    case WM_TIMER:
      if (wParam == GameTimer) OnTimer(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

HWND OpenWindow(HINSTANCE instance, int showCommand) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = ClassName;
  RegisterClassExA(&wc);

  // The size is the whole window, frame included; the frame is not added on.
  HWND window = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, ClassName, Caption,
                                WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                WinWidth, WinHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return nullptr;
  ShowCursor(FALSE);
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  return window;
}

WPARAM RunMessageLoop() {
  MSG msg{};
  while (!QuitFlag) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) {
      QuitFlag = true;
    } else {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return msg.wParam;
}

std::int32_t WinMain(HINSTANCE instance, HINSTANCE, const char*, int showCommand) {
  // Without a window no message would ever come: the loop would spin for good.
  if (!OpenWindow(instance, showCommand)) return -1;
  return static_cast<std::int32_t>(RunMessageLoop());
}

int ProgramMain() {
  if (WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWDEFAULT) < 0) {
    std::fputs("Kelvo: no window could be opened (is there a display?)\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace kelvo
