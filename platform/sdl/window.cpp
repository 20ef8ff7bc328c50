// window.cpp -- window classes, windows and their device contexts over SDL's video subsystem
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/faults.h"
#include "platform/sdl/window_internal.h"

struct InstanceObject {};
struct CursorObject {
  std::uintptr_t id;
};
struct IconObject {
  std::uintptr_t id;
};
struct GdiObject;

namespace platform {
namespace {

// Frame of an overlapped window: caption bar and sizing border, as a desktop of the
// games' era draws them. A popup has none.
constexpr int kFrameSide = 4;
constexpr int kFrameBottom = 4;
constexpr int kCaptionTop = 24;  // caption bar plus top border

struct ClassRecord {
  WNDCLASSEXA wc;
  HINSTANCE instance;
};

struct WindowSystem {
  std::map<std::string, ClassRecord> classes;
  std::set<WindowObject*> windows;
  bool videoUp = false;
  std::string lastClassName;  // the class name the video system reports as WM_CLASS
  int cursorCount = 0;        // ShowCursor display count
  SDL_Cursor* cursor = nullptr;
};

WindowSystem& System() {
  static WindowSystem system;
  return system;
}

InstanceObject theInstance;

bool DriverWasRequested() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver != nullptr && *driver != '\0';
}

// Starts SDL's video subsystem; fails when there is no real display (SDL would fall
// back to its offscreen driver, unless a test asked for that driver).
bool EnsureVideo() {
  WindowSystem& ws = System();
  if (ws.videoUp) return true;
  if (!ws.lastClassName.empty()) {
    setenv("SDL_VIDEO_X11_WMCLASS", ws.lastClassName.c_str(), 1);
  }
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool headless =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (headless && !DriverWasRequested()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  ws.videoUp = true;
  return true;
}

}  // namespace

const std::set<WindowObject*>& Windows() { return System().windows; }

bool VideoUp() { return System().videoUp; }

WindowObject* WindowBySdlId(std::uint32_t id) {
  for (WindowObject* w : System().windows) {
    if (w->sdl && SDL_GetWindowID(w->sdl) == id) return w;
  }
  return nullptr;
}

WindowObject* LiveWindow(HWND window) {
  if (!window) return nullptr;
  return System().windows.count(window) ? window : nullptr;
}

WindowObject* WindowOfDC(HDC dc) {
  if (!dc) return nullptr;
  WindowObject* w = LiveWindow(dc->window);
  return (w && &w->dc == dc) ? w : nullptr;
}

void DeselectEverywhere(HGDIOBJ object) {
  for (WindowObject* w : System().windows) {
    if (w->dc.font == object) w->dc.font = nullptr;
  }
}

std::uint32_t SdlWindowId(HWND window) {
  WindowObject* w = LiveWindow(window);
  return (w && w->sdl) ? SDL_GetWindowID(w->sdl) : 0;
}

void ResetWindowSystem() {
  WindowSystem& ws = System();
  while (!ws.windows.empty()) {
    WindowObject* w = *ws.windows.begin();
    ws.windows.erase(w);
    if (w->sdl) SDL_DestroyWindow(w->sdl);
    delete w;
  }
  ws.classes.clear();
  ResetQueue();
  if (ws.cursor) SDL_FreeCursor(ws.cursor);
  ws.cursor = nullptr;
  ws.cursorCount = 0;
  // The video system stays up: shutting it down unloads the X libraries SDL opened,
  // which would hide their allocations from the leak checker's suppressions.
}

}  // namespace platform

using platform::LiveWindow;
using platform::System;

HINSTANCE GetModuleHandleA(const char*) { return &platform::theInstance; }

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  if (platform::FaultActive(platform::Fault::RegisterClass)) return 0;
  auto& classes = System().classes;
  if (classes.count(wc->lpszClassName)) return 0;
  classes[wc->lpszClassName] = platform::ClassRecord{*wc, wc->hInstance};
  System().lastClassName = wc->lpszClassName;
  return static_cast<ATOM>(0xC000 + classes.size());
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
  if (platform::FaultActive(platform::Fault::UnregisterClass)) return FALSE;
  if (!className) return FALSE;
  auto& classes = System().classes;
  auto it = classes.find(className);
  if (it == classes.end()) return FALSE;
  for (WindowObject* w : System().windows) {
    if (w->className == className) return FALSE;  // still in use
  }
  classes.erase(it);
  return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE, std::uintptr_t cursorId) {
  static CursorObject arrow{IDC_ARROW};
  static CursorObject cross{IDC_CROSS};
  if (cursorId == IDC_ARROW) return &arrow;
  if (cursorId == IDC_CROSS) return &cross;
  return nullptr;
}

HICON LoadIconA(HINSTANCE, std::uintptr_t iconId) {
  static IconObject application{IDI_APPLICATION};
  return iconId == IDI_APPLICATION ? &application : nullptr;
}

HGDIOBJ GetStockObject(int object) {
  static int blackBrush;
  return object == BLACK_BRUSH ? reinterpret_cast<HGDIOBJ>(&blackBrush) : nullptr;
}

int ShowCursor(BOOL show) {
  auto& ws = System();
  ws.cursorCount += show ? 1 : -1;
  if (ws.videoUp) SDL_ShowCursor(ws.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return ws.cursorCount;
}

void ClientSizeForStyle(DWORD style, DWORD, int outerWidth, int outerHeight, int* clientWidth,
                        int* clientHeight) {
  int w = outerWidth, h = outerHeight;
  if (style & WS_CAPTION) {
    w -= 2 * platform::kFrameSide;
    h -= platform::kCaptionTop + platform::kFrameBottom;
  }
  *clientWidth = std::max(w, 1);
  *clientHeight = std::max(h, 1);
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND, HMENU, HINSTANCE, void*) {
  if (platform::FaultActive(platform::Fault::CreateWindow)) return nullptr;
  if (!className) return nullptr;
  auto& ws = System();
  auto cls = ws.classes.find(className);
  if (cls == ws.classes.end()) return nullptr;
  if (!platform::EnsureVideo()) return nullptr;

  auto* w = new WindowObject;
  w->proc = cls->second.wc.lpfnWndProc;
  w->className = className;
  w->caption = windowName ? windowName : "";
  w->style = style;
  w->exStyle = exStyle;
  w->dc.window = w;
  ClientSizeForStyle(style, exStyle, width, height, &w->clientWidth, &w->clientHeight);

  // Every format ChoosePixelFormat offers is met by this visual.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (!(style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  int sx = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
  int sy = (x == CW_USEDEFAULT || y == CW_USEDEFAULT) ? SDL_WINDOWPOS_UNDEFINED : y;
  std::string title = platform::CodePageToUtf8(platform::CodePage::Cyrillic1251, w->caption);
  w->sdl = SDL_CreateWindow(title.c_str(), sx, sy, w->clientWidth, w->clientHeight, flags);
  if (!w->sdl) {
    delete w;
    return nullptr;
  }
  if (cls->second.wc.hCursor) {
    SDL_SystemCursor kind = cls->second.wc.hCursor->id == IDC_CROSS ? SDL_SYSTEM_CURSOR_CROSSHAIR
                                                                      : SDL_SYSTEM_CURSOR_ARROW;
    if (ws.cursor) SDL_FreeCursor(ws.cursor);
    ws.cursor = SDL_CreateSystemCursor(kind);
    if (ws.cursor) SDL_SetCursor(ws.cursor);
  }
  ws.windows.insert(w);
  if (w->proc(w, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(w);
    return nullptr;
  }
  return w;
}

BOOL DestroyWindow(HWND window) {
  if (platform::FaultActive(platform::Fault::DestroyWindow)) return FALSE;
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  w->proc(w, WM_DESTROY, 0, 0);
  auto& ws = System();
  if (!LiveWindow(window)) return TRUE;  // destroyed from inside WM_DESTROY
  ws.windows.erase(w);
  platform::ForgetMessagesOf(w);
  if (w->sdl) SDL_DestroyWindow(w->sdl);
  delete w;
  return TRUE;
}

BOOL IsWindow(HWND window) { return LiveWindow(window) ? TRUE : FALSE; }

BOOL ShowWindow(HWND window, int command) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  bool wasVisible = (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) != 0;
  switch (command) {
    case SW_HIDE:
      SDL_HideWindow(w->sdl);
      return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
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
  if (!w->shownOnce) {
    w->shownOnce = true;
    SendMessageA(w, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(w->clientWidth), static_cast<WORD>(w->clientHeight)));
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND window) { return LiveWindow(window) ? TRUE : FALSE; }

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

BOOL SetWindowTextA(HWND window, const char* text) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  w->caption = text ? text : "";
  std::string title = platform::CodePageToUtf8(platform::CodePage::Cyrillic1251, w->caption);
  SDL_SetWindowTitle(w->sdl, title.c_str());
  return TRUE;
}

int GetWindowTextA(HWND window, char* text, int maxCount) {
  WindowObject* w = LiveWindow(window);
  if (!w || !text || maxCount <= 0) return 0;
  int n = std::min<int>(static_cast<int>(w->caption.size()), maxCount - 1);
  std::memcpy(text, w->caption.data(), static_cast<std::size_t>(n));
  text[n] = '\0';
  return n;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  WindowObject* w = LiveWindow(window);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->minimized ? 0 : w->clientWidth, w->minimized ? 0 : w->clientHeight};
  return TRUE;
}

int GetSystemMetrics(int index) {
  if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
  if (!platform::EnsureVideo()) return 0;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
  return index == SM_CXSCREEN ? mode.w : mode.h;
}

HDC GetDC(HWND window) {
  if (platform::FaultActive(platform::Fault::GetDC)) return nullptr;
  WindowObject* w = LiveWindow(window);
  return w ? &w->dc : nullptr;
}

int ReleaseDC(HWND window, HDC dc) {
  if (platform::FaultActive(platform::Fault::ReleaseDC)) return 0;
  WindowObject* w = LiveWindow(window);
  return (w && &w->dc == dc) ? 1 : 0;
}

BOOL DeleteDC(HDC dc) { return dc ? TRUE : FALSE; }

HWND WindowFromDC(HDC dc) { return platform::WindowOfDC(dc); }
