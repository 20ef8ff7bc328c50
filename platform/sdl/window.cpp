// window.cpp -- the system's windows behind the handles, over SDL's video subsystem
#include "platform/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/sdl/window_internal.h"

namespace platform {
namespace {

// Video state shared by all windows, reached through Video(). Windows keep their own state in
// WindowObject.
struct VideoSystem {
  bool videoUp = false;
  int cursorCount = 0;  // ShowCursor display count
  SDL_Cursor* cursor = nullptr;
};

VideoSystem& Video() {
  static VideoSystem video;
  return video;
}

// A variable that is set but empty counts as no request.
bool DriverWasRequested() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver != nullptr && *driver != '\0';
}

// Starts SDL's video subsystem; fails when there is no real display (SDL would fall
// back to its offscreen driver, unless a test asked for that driver).
bool EnsureVideo() {
  // Safe to call repeatedly: once video is up it returns at once, while a failure leaves videoUp
  // false, so the next call tries again.
  VideoSystem& vs = Video();
  if (vs.videoUp) return true;
  // SDL's X11 driver reads this variable while it starts, so it has to be set before
  // SDL_InitSubSystem.
  if (!LastClassName().empty()) {
    setenv("SDL_VIDEO_X11_WMCLASS", LastClassName().c_str(), 1);
  }
  // Otherwise SDL adds an SDL_QUIT when the last window is asked to close, and PumpEvents would
  // post a second WM_CLOSE for it.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool headless =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  // Undoes the successful init above, so a refused driver does not stay running with videoUp
  // false.
  if (headless && !DriverWasRequested()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  vs.videoUp = true;
  return true;
}

}  // namespace

WindowCore* CoreOf(HWND window) { return window; }

bool VideoUp() { return Video().videoUp; }

WindowObject* WindowBySdlId(std::uint32_t id) {
  for (WindowObject* w : Windows()) {
    if (w->sdl && SDL_GetWindowID(w->sdl) == id) return w;
  }
  return nullptr;
}

void DeselectEverywhere(HGDIOBJ object) {
  for (WindowObject* w : Windows()) {
    if (w->dc.font == object) w->dc.font = nullptr;
  }
}

// SDL numbers its windows from 1, so 0 can mean "no window"; MessageBoxA then shows its box
// without a parent.
std::uint32_t SdlWindowId(HWND window) {
  WindowObject* w = LiveWindow(window);
  return (w && w->sdl) ? SDL_GetWindowID(w->sdl) : 0;
}

// The window is created hidden and stays so until ShowWindow. Null means that video or the SDL
// window failed; otherwise the object lives until CloseWindow deletes it.
WindowObject* OpenWindow(const WNDCLASSEXA& cls, const WindowCore& wanted, int x, int y) {
  if (!EnsureVideo()) return nullptr;
  auto* w = new WindowObject;
  static_cast<WindowCore&>(*w) = wanted;
  // Must follow the copy of the core, which would overwrite it. It points into this very object,
  // so a WindowObject must not be copied or moved to another address.
  w->hdc = &w->dc;

  // Every format ChoosePixelFormat offers is met by this visual.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // SDL reads the GL attributes when it creates the window, so they are set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (!(w->style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
  if (w->style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  // A default x makes y default too: with x = CW_USEDEFAULT and y = 50, the 50 is ignored.
  int sx = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
  int sy = (x == CW_USEDEFAULT || y == CW_USEDEFAULT) ? SDL_WINDOWPOS_UNDEFINED : y;
  std::string title = CodePageToUtf8(CodePage::Cyrillic1251, w->caption);
  w->sdl = SDL_CreateWindow(title.c_str(), sx, sy, w->clientWidth, w->clientHeight, flags);
  if (!w->sdl) {
    delete w;
    return nullptr;
  }
  if (cls.hCursor) {
    SDL_SystemCursor kind =
        cls.hCursor->id == IDC_CROSS ? SDL_SYSTEM_CURSOR_CROSSHAIR : SDL_SYSTEM_CURSOR_ARROW;
    VideoSystem& vs = Video();
    // The cursor is shared by all windows: a later window whose class has one replaces it for the
    // earlier windows as well.
    if (vs.cursor) SDL_FreeCursor(vs.cursor);
    vs.cursor = SDL_CreateSystemCursor(kind);
    if (vs.cursor) SDL_SetCursor(vs.cursor);
  }
  return w;
}

void CloseWindow(WindowObject* window) {
  if (window->sdl) SDL_DestroyWindow(window->sdl);
  delete window;
}

void ShowCaption(WindowObject* window, const std::string& utf8) {
  SDL_SetWindowTitle(window->sdl, utf8.c_str());
}

// Only the cursor state is reset. videoUp stays true, so the next EnsureVideo does not initialise
// SDL again.
void ResetBackend() {
  VideoSystem& vs = Video();
  if (vs.cursor) SDL_FreeCursor(vs.cursor);
  vs.cursor = nullptr;
  vs.cursorCount = 0;
  // The video system stays up: shutting it down unloads the X libraries SDL opened,
  // which would hide their allocations from the leak checker's suppressions.
}

}  // namespace platform

using platform::LiveWindow;

int ShowCursor(BOOL show) {
  auto& vs = platform::Video();
  // The cursor shows while the count is 0 or more. From 0, two hides give -2, and it takes two
  // shows to bring it back.
  vs.cursorCount += show ? 1 : -1;
  if (vs.videoUp) SDL_ShowCursor(vs.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return vs.cursorCount;
}

BOOL ShowWindow(HWND window, int command) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  // Read before the switch changes it, because the result tells whether the window was visible
  // before the call.
  bool wasVisible = (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) != 0;
  switch (command) {
    case SW_HIDE:
      SDL_HideWindow(w->sdl);
      // Hiding returns here and so skips SendFirstSize below.
      return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      // The window may still be hidden from its creation, so it is shown before it is minimised.
      SDL_ShowWindow(w->sdl);
      SDL_MinimizeWindow(w->sdl);
      break;
    case SW_RESTORE:
      SDL_ShowWindow(w->sdl);
      SDL_RestoreWindow(w->sdl);
      break;
    default:
      SDL_ShowWindow(w->sdl);
      break;
  }
  platform::SendFirstSize(w);
  return wasVisible;
}

BOOL SetForegroundWindow(HWND window) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  SDL_RaiseWindow(w->sdl);
  return TRUE;
}

HWND SetFocus(HWND window) {
  WindowObject* w = LiveWindow(window);
  if (!w) return nullptr;
  SDL_SetWindowInputFocus(w->sdl);
  return nullptr;
}

// A minimised window reports an empty rectangle, though clientWidth and clientHeight keep their
// last values.
BOOL GetClientRect(HWND window, RECT* rect) {
  WindowObject* w = LiveWindow(window);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->minimized ? 0 : w->clientWidth, w->minimized ? 0 : w->clientHeight};
  return TRUE;
}

// Starts video itself, so the screen size can be asked before any window exists. Other indexes,
// and failures, give 0.
int GetSystemMetrics(int index) {
  if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
  if (!platform::EnsureVideo()) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
  return index == SM_CXSCREEN ? mode.w : mode.h;
}
