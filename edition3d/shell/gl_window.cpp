// gl_window.cpp -- prismat's window, OpenGL context, message loop and keyboard state
#include "shell/gl_window.h"

#include <GL/gl.h>

#include <cmath>
#include <string>

#include "platform/msgbox.h"
#include "shell/flow.h"
#include "shell/text.h"

namespace prismat {

// Opens the game window with its OpenGL context, then alternates between handling messages and
// drawing frames until a quit message or Escape ends the loop. WndProc turns key messages into the
// Keys table, and PollInputState turns that table into one command. The functions share the global
// Shell, whose handles also record how far opening got, so that CloseGameWindow can undo a partly
// built window. Opening goes from class to window, device context, pixel format and rendering
// context; teardown runs backwards.
ShellState Shell;

namespace {

void ShowError(const char* text) { MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR); }

// Teardown first, then the one message: the user sees no half-built window behind it.
bool Fail(const char* text) {
  CloseGameWindow();
  ShowError(text);
  return false;
}

// Needs the new context to be current, since these calls set state in it; OpenGameWindow therefore
// calls it only after wglMakeCurrent.
void SetUpRenderState() {
  BuildFonts();
  glClearColor(0, 0, 0, 0);
  glShadeModel(GL_SMOOTH);
  glClearDepth(1.0);
  glDisable(GL_DEPTH_TEST);
  glBlendFunc(GL_ONE, GL_ONE);  // blending itself stays off: all drawing overwrites
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glLineWidth(2.0f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
}

}  // namespace

void ResetShell() { Shell = ShellState{}; }

// Resets both matrices, so drawing starts from OpenGL's own -1 to 1 coordinates over the whole
// view, and leaves modelview as the current matrix.
void ResizeView(std::int32_t width, std::int32_t height) {
  if (height == 0) height = 1;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

bool OpenGameWindow(std::int32_t width, std::int32_t height, std::int32_t colorBits) {
  Shell.hInstance = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = Shell.hInstance;
  wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) {
    // Nothing is built yet, so this skips Fail: its teardown would try to unregister the missing
    // class and show a second message.
    ShowError("Failed to register the window class!");
    return false;
  }

  DWORD exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  Shell.hWnd = CreateWindowExA(exStyle, kClassName, kWindowTitle, style, 0, 0, width, height,
                               nullptr, nullptr, Shell.hInstance, nullptr);
  if (!Shell.hWnd) return Fail("Unable to create window!");

  Shell.hDC = GetDC(Shell.hWnd);
  if (!Shell.hDC) return Fail("Unable to get a device context!");

  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = static_cast<BYTE>(colorBits);
  pfd.cDepthBits = 16;
  pfd.iLayerType = PFD_MAIN_PLANE;
  // The format must be set before wglCreateContext, which builds the context for the format the
  // device context has.
  int format = ChoosePixelFormat(Shell.hDC, &pfd);
  if (!format) return Fail("Unable to find a suitable pixel format");
  if (!SetPixelFormat(Shell.hDC, format, &pfd)) return Fail("Unable to set the pixel format");

  Shell.hRC = wglCreateContext(Shell.hDC);
  if (!Shell.hRC) return Fail("Unable to create an OpenGL rendering context");
  if (!wglMakeCurrent(Shell.hDC, Shell.hRC)) {
    return Fail("Unable to activate OpenGL rendering context");
  }

  // UpdateCaption divides by this period in milliseconds, so the two must change together.
  SetTimer(Shell.hWnd, kCaptionTimer, kCaptionPeriodMs, nullptr);
  ShowWindow(Shell.hWnd, SW_SHOW);
  SetForegroundWindow(Shell.hWnd);
  SetFocus(Shell.hWnd);

  SetUpRenderState();
  // The caption bar's height, as the window was asked for; the first WM_SIZE after this
  // sets the real client size.
  ResizeView(width, height - 28);
  return true;
}

// Each handle is cleared even when its step fails, so the later steps still run and a second call
// skips it. The device context is released before its window is destroyed, because ReleaseDC needs
// both.
void CloseGameWindow() {
  if (Shell.hRC) {
    if (!wglMakeCurrent(Shell.hDC, nullptr)) ShowError("Release of DC and RC failed!");
    if (!wglDeleteContext(Shell.hRC)) ShowError("Release of rendering context failed!");
    Shell.hRC = nullptr;
  }
  if (Shell.hDC) {
    if (!ReleaseDC(Shell.hWnd, Shell.hDC)) ShowError("Release of device context failed!");
    Shell.hDC = nullptr;
  }
  if (Shell.hWnd) {
    if (!DestroyWindow(Shell.hWnd)) ShowError("Unable to destroy window!");
    Shell.hWnd = nullptr;
  }
  // Runs whatever the handles say, because the class is registered even when no window could be
  // created. It comes after DestroyWindow, since a class with a live window cannot be
  // unregistered.
  if (!UnregisterClassA(kClassName, Shell.hInstance)) {
    ShowError("Unable to unregister window class!");
    Shell.hInstance = nullptr;
  }
}

void UpdateCaption() {
  // FrameCount * 1000 / 500.0 is twice the frames of the last half second.
  auto n = static_cast<long long>(
      std::nearbyint(static_cast<double>(static_cast<std::int64_t>(Shell.FrameCount) * 1000) /
                     500.0));
  std::string caption = std::string(kWindowTitle) + "   [" + std::to_string(n) + " FPS]";
  SetWindowTextA(Shell.hWnd, caption.c_str());
  Shell.FrameCount = 0;
}

LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_SIZE:
      ResizeView(LOWORD(lParam), HIWORD(lParam));
      return 0;
    // Handled here because the default handling would destroy the window while Shell still holds
    // its handles.
    case WM_CLOSE:
      // The loop ends on WM_QUIT and tears the window down itself.
      PostQuitMessage(0);
      return 0;
    case WM_KEYDOWN:
      Shell.Keys[wParam & 0xFF] = true;
      return 0;
    case WM_KEYUP:
      Shell.Keys[wParam & 0xFF] = false;
      return 0;
    case WM_TIMER:
      if (wParam == kCaptionTimer) UpdateCaption();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// With none of these keys held, the old command stays until a consumer clears it.
void PollInputState() {
  if (Shell.Keys[VK_UP]) Shell.InputState = kInputUp;
  if (Shell.Keys[VK_DOWN]) Shell.InputState = kInputDown;
  if (Shell.Keys[VK_LEFT]) Shell.InputState = kInputLeft;
  if (Shell.Keys[VK_RIGHT]) Shell.InputState = kInputRight;
  if (Shell.Keys[VK_SPACE]) Shell.InputState = kInputSpace;
}

std::int32_t WinMain(HINSTANCE, HINSTANCE, const char*, int) {
  if (!OpenGameWindow(kWindowWidth, kWindowHeight, kColorBits)) return 0;
  bool done = false;
  while (!done) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        done = true;
      } else {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      continue;  // no frame in an iteration that took a message
    }
    ++Shell.FrameCount;
    DrawFrame();
    SwapBuffers(Shell.hDC);
    // Tested after the swap, so the last frame is still shown. DrawFrame can set this key itself,
    // as the menu's exit entry does.
    if (Shell.Keys[VK_ESCAPE]) {
      done = true;
    } else {
      PollInputState();
    }
  }
  CloseGameWindow();
  return 0;
}

}  // namespace prismat
