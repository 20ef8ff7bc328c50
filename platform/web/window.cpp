// window.cpp -- windows, the message queue and timers in a page: the window is the
// canvas, its caption the page title, its keys and focus the page's
#include "platform/window.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/faults.h"
#include "platform/web/dc.h"
#include "platform/web/idle.h"
#include "platform/web/page.h"

struct DeviceContextObject {
  HWND window = nullptr;
  platform::web::DcState state;
};

struct WindowObject {
  WNDPROC proc = nullptr;
  std::string className;
  std::string caption;  // Windows-1251
  DWORD style = 0;
  DWORD exStyle = 0;
  int clientWidth = 0;  // the canvas size
  int clientHeight = 0;
  bool shownOnce = false;
  DeviceContextObject dc;
  struct Timer {
    std::uint32_t period;  // ms
    std::uint32_t due;     // tick count at which it next fires
  };
  std::map<std::uintptr_t, Timer> timers;
};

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

// The client area is what the desktop would show for the same outer size: the frame of
// an overlapped window (caption bar and sizing border) is taken off; a popup has none.
constexpr int kFrameSide = 4;
constexpr int kFrameBottom = 4;
constexpr int kCaptionTop = 24;

struct WindowSystem {
  std::map<std::string, WNDCLASSEXA> classes;
  std::set<WindowObject*> windows;
  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;
  int cursorCount = 0;  // ShowCursor display count
  int cursorKind = 1;   // of the class: 1 arrow, 2 crosshair
};

WindowSystem& System() {
  static WindowSystem system;
  return system;
}

InstanceObject theInstance;

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = GetTickCount();
  System().queue.push_back(msg);
}

HWND TheWindow() { return System().windows.empty() ? nullptr : *System().windows.begin(); }

void ShowPageCursor() {
  auto& ws = System();
  trilogy_page_cursor(ws.cursorCount >= 0 ? ws.cursorKind : 0);
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window && msg.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

bool TakeTimer(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  if (!(filterMin == 0 && filterMax == 0) && (WM_TIMER < filterMin || WM_TIMER > filterMax)) {
    return false;
  }
  std::uint32_t now = GetTickCount();
  for (WindowObject* w : System().windows) {
    if (window && w != window) continue;
    for (auto& [id, timer] : w->timers) {
      if (static_cast<std::int32_t>(now - timer.due) < 0) continue;
      *msg = MSG{};
      msg->hwnd = w;
      msg->message = WM_TIMER;
      msg->wParam = id;
      msg->time = now;
      if (remove) {
        // Elapses missed while the program was busy fold into this one message.
        do {
          timer.due += timer.period;
        } while (static_cast<std::int32_t>(now - timer.due) >= 0);
      }
      return true;
    }
  }
  return false;
}

// Milliseconds until the first timer is due (0 when one is), or the largest value.
std::uint32_t UntilNextTimer() {
  std::uint32_t now = GetTickCount();
  std::uint32_t wait = std::numeric_limits<std::uint32_t>::max();
  for (WindowObject* w : System().windows) {
    for (auto& entry : w->timers) {
      std::int32_t left = static_cast<std::int32_t>(entry.second.due - now);
      wait = std::min<std::uint32_t>(wait, left > 0 ? static_cast<std::uint32_t>(left) : 0);
    }
  }
  return wait;
}

bool Look(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  auto& ws = System();
  for (auto it = ws.queue.begin(); it != ws.queue.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *msg = *it;
    if (remove) ws.queue.erase(it);
    return true;
  }
  if (ws.quitPosted && !window &&
      ((filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(ws.quitCode);
    msg->time = GetTickCount();
    if (remove) ws.quitPosted = false;
    return true;
  }
  return TakeTimer(msg, window, filterMin, filterMax, remove);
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

}  // namespace

namespace web {

DcState* StateOfDC(HDC dc) {
  WindowObject* w = WindowOfDC(dc);
  return w ? &w->dc.state : nullptr;
}

void DeselectEverywhere(HGDIOBJ object) {
  for (WindowObject* w : System().windows) {
    if (w->dc.state.font == object) w->dc.state.font = nullptr;
  }
}

}  // namespace web

std::uint32_t SdlWindowId(HWND) { return 0; }

void ResetWindowSystem() {
  WindowSystem& ws = System();
  for (WindowObject* w : ws.windows) delete w;
  ws = WindowSystem{};
  web::QueueLooked(true);  // no empty look before this one
}

}  // namespace platform

using platform::LiveWindow;
using platform::System;
using platform::WindowOfDC;

// Keys from the page. Alt combinations and F10 are system keys, as on the desktop.
extern "C" EMSCRIPTEN_KEEPALIVE void trilogy_web_key(int vk, int down, int repeat, int alt) {
  HWND w = platform::TheWindow();
  if (!w) return;
  bool held = alt != 0 || vk == VK_MENU;
  bool system = held || vk == VK_F10;
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM lParam = 1;
  if (held) lParam |= KEY_ALT_HELD;
  if (!down) lParam |= KEY_PREVIOUSLY_DOWN | KEY_TRANSITION_UP;
  if (down && repeat) lParam |= KEY_PREVIOUSLY_DOWN;
  platform::Post(w, message, static_cast<WPARAM>(vk), lParam);
}

extern "C" EMSCRIPTEN_KEEPALIVE void trilogy_web_activate(int active) {
  if (HWND w = platform::TheWindow()) platform::Post(w, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

HINSTANCE GetModuleHandleA(const char*) { return &platform::theInstance; }

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  if (platform::FaultActive(platform::Fault::RegisterClass)) return 0;
  auto& classes = System().classes;
  if (classes.count(wc->lpszClassName)) return 0;
  classes[wc->lpszClassName] = *wc;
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
  platform::ShowPageCursor();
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

// A page holds one game window: the canvas. A second window has nowhere to go.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int, int, int width, int height, HWND, HMENU, HINSTANCE, void*) {
  if (platform::FaultActive(platform::Fault::CreateWindow)) return nullptr;
  if (!className) return nullptr;
  auto& ws = System();
  auto cls = ws.classes.find(className);
  if (cls == ws.classes.end() || !ws.windows.empty()) return nullptr;

  auto* w = new WindowObject;
  w->proc = cls->second.lpfnWndProc;
  w->className = className;
  w->caption = windowName ? windowName : "";
  w->style = style;
  w->exStyle = exStyle;
  w->dc.window = w;
  ClientSizeForStyle(style, exStyle, width, height, &w->clientWidth, &w->clientHeight);
  if (!trilogy_page_open(w->clientWidth, w->clientHeight)) {
    delete w;
    return nullptr;
  }
  std::string title = platform::CodePageToUtf8(platform::CodePage::Cyrillic1251, w->caption);
  trilogy_page_title(title.c_str());
  ws.cursorKind = (cls->second.hCursor && cls->second.hCursor->id == IDC_CROSS) ? 2 : 1;
  platform::ShowPageCursor();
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
  ws.queue.erase(std::remove_if(ws.queue.begin(), ws.queue.end(),
                                [w](const MSG& m) { return m.hwnd == w; }),
                 ws.queue.end());
  delete w;
  return TRUE;
}

BOOL IsWindow(HWND window) { return LiveWindow(window) ? TRUE : FALSE; }

// The canvas is always on the page; the first show sends the client size, as the window
// system does.
BOOL ShowWindow(HWND window, int command) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  bool wasVisible = w->shownOnce;
  if (command == SW_HIDE) return wasVisible;
  if (!w->shownOnce) {
    w->shownOnce = true;
    SendMessageA(w, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(w->clientWidth), static_cast<WORD>(w->clientHeight)));
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND window) { return LiveWindow(window) ? TRUE : FALSE; }
BOOL SetForegroundWindow(HWND window) { return LiveWindow(window) ? TRUE : FALSE; }
HWND SetFocus(HWND) { return nullptr; }

BOOL SetWindowTextA(HWND window, const char* text) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  w->caption = text ? text : "";
  std::string title = platform::CodePageToUtf8(platform::CodePage::Cyrillic1251, w->caption);
  trilogy_page_title(title.c_str());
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
  *rect = RECT{0, 0, w->clientWidth, w->clientHeight};
  return TRUE;
}

// The page is the screen: a window centred on it sits where the canvas is.
int GetSystemMetrics(int index) {
  if (index == SM_CXSCREEN) return trilogy_page_size(0);
  if (index == SM_CYSCREEN) return trilogy_page_size(1);
  return 0;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
  if (!msg) return FALSE;
  bool remove = (removeMessage & PM_REMOVE) != 0;
  bool found = platform::Look(msg, window, filterMin, filterMax, remove);
  if (!found) {
    // The browser's turn; a program with nothing to do waits here for its next timer
    // or for what comes in, then looks again.
    platform::web::QueueLookedEmpty(platform::UntilNextTimer());
    found = platform::Look(msg, window, filterMin, filterMax, remove);
  }
  platform::web::QueueLooked(found);
  return found ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  return (msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  WindowObject* w = LiveWindow(msg->hwnd);
  if (!w) return 0;
  return w->proc(w, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  System().quitPosted = true;
  System().quitCode = exitCode;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !LiveWindow(window)) return FALSE;
  platform::Post(window, message, wParam, lParam);
  return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = LiveWindow(window);
  if (!w) return 0;
  return w->proc(w, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & KEY_ALT_HELD)) SendMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}

std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT elapse, void*) {
  WindowObject* w = LiveWindow(window);
  if (!w) return 0;
  std::uint32_t period = std::max<UINT>(elapse, 10);  // the system's shortest period
  w->timers[id] = WindowObject::Timer{period, GetTickCount() + period};
  return id;
}

BOOL KillTimer(HWND window, std::uintptr_t id) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  return w->timers.erase(id) ? TRUE : FALSE;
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

HWND WindowFromDC(HDC dc) { return WindowOfDC(dc); }
