// kelvo2004.cpp -- Kelvo2004's program: entry, window, context, window procedure and loop
#include "kelvo2004.h"

#include <GL/gl.h>

#include <cstdio>

#include "gameclasses.h"
#include "kelvx.h"
#include "platform/cmdline.h"

namespace kelvo2004 {

std::int32_t WinMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int show) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  RegisterClassExA(&wc);

  // Only the first argument counts, and only spelt exactly so.
  const auto args = platform::SplitCommandLine(commandLine ? commandLine : "");
  if (!args.empty() && args[0] == kFullScreenSwitch) FullScreen = true;

  // The switch changes the style and the height only; the display mode stays.
  const DWORD style = FullScreen ? WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
                                 : WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  const DWORD exStyle = FullScreen ? WS_EX_APPWINDOW : WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
  const int width = WinWidth / 2;
  const int height = WinHeight / 2 + (FullScreen ? 0 : 26);  // room for the caption bar
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - WinWidth / 4;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - WinHeight / 4;
  // The whole game is built inside this call, while WM_CREATE runs.
  hWnd = CreateWindowExA(exStyle, kClassName, kCaption, style, x, y, width, height, nullptr,
                         nullptr, instance, nullptr);
  if (!hWnd) return -1;  // the loop never runs without a window
  ShowWindow(hWnd, show);
  UpdateWindow(hWnd);
  Active = true;
  return RunLoop();
}

std::int32_t RunLoop() {
  MSG msg{};
  while (!Done) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        Done = true;
      } else {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else if (Active && Game) {
      Game->Frame();
    }
  }
  return static_cast<std::int32_t>(msg.wParam);
}

LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Without a current context there is nothing to draw with: no window then.
      if (!SetUpContext(window)) return -1;
      BuildFont(hDC);
      CreateGame();
      return 0;
    case WM_DESTROY:
      FreeGame();
      wglDeleteContext(hRC);
      wglMakeCurrent(nullptr, nullptr);
      ReleaseDC(window, hDC);
      DeleteDC(hDC);
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        ComputeCellSize();
        ResizeView(LOWORD(lParam), HIWORD(lParam));
      }
      return 0;
    case WM_ACTIVATEAPP:
      Active = wParam == 1 || wParam == 2;
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && Enemies) Enemies->AddBall();
      if (wParam == VK_ESCAPE) Done = true;
      if (wParam < 256) Keys[wParam] = 1;
      return 0;
    case WM_KEYUP:
      if (wParam < 256) Keys[wParam] = 0;
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

bool SetUpContext(HWND window) {
  hDC = GetDC(window);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = static_cast<BYTE>(ColorBits & 0xFF);
  pfd.cDepthBits = 16;
  pfd.iLayerType = PFD_MAIN_PLANE;
  SetPixelFormat(hDC, ChoosePixelFormat(hDC, &pfd), &pfd);
  hRC = wglCreateContext(hDC);
  if (!wglMakeCurrent(hDC, hRC)) return false;

  glClearColor(0.3f, 0, 0, 0);  // dark red, seen through the background's white texels
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LIGHTING);  // switched off by the first text and never on again
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClearDepth(1.0);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glShadeModel(GL_FLAT);
  ResizeView(WinWidth, WinHeight);
  return true;
}

void ResizeView(std::int32_t width, std::int32_t height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(ViewLeft, ViewRight, ViewBottom, ViewTop, -10, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

int ProgramMain() {
  if (WinMain(GetModuleHandleA(nullptr), nullptr, platform::CommandTail(), SW_SHOWDEFAULT) == -1) {
    std::fprintf(stderr, "Kelvo2004: no window could be opened (is there a display?)\n");
    return 1;
  }
  return 0;
}

}  // namespace kelvo2004
