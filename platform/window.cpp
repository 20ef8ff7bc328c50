// window.cpp -- window classes, windows with their procedures, timers and device
// contexts, as every backend keeps them; the system's window behind each is the backend's
#include "platform/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/codepage.h"
#include "platform/faults.h"
#include "platform/window_system.h"

// Has no content; its address alone serves as the module handle.
struct InstanceObject {};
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

// What the backends share. A window handle is valid exactly as long as it is in `windows`, and
// each window found its class in `classes` when it was created.
struct WindowSystem {
  std::map<std::string, WNDCLASSEXA> classes;
  std::set<WindowObject*> windows;
  std::string lastClassName;
};

// Built at the first call, so it is ready whichever file asks first.
WindowSystem& System() {
  static WindowSystem system;
  return system;
}

InstanceObject theInstance;

}  // namespace

// This is the live set and not a copy: creating or destroying a window changes it under a caller
// that is looping over it.
const std::set<WindowObject*>& Windows() { return System().windows; }

// Looks the pointer up without following it, so a handle whose window has been deleted can still
// be asked about.
WindowObject* LiveWindow(HWND window) {
  if (!window) return nullptr;
  return System().windows.count(window) ? window : nullptr;
}

// Searches the live windows, so the context of a destroyed window gives null instead of a dangling
// pointer.
WindowObject* WindowOfDC(HDC dc) {
  if (!dc) return nullptr;
  for (WindowObject* w : System().windows) {
    if (CoreOf(w)->hdc == dc) return w;
  }
  return nullptr;
}

const std::string& LastClassName() { return System().lastClassName; }

void SendFirstSize(HWND window) {
  WindowCore* w = CoreOf(window);
  if (w->shownOnce) return;
  // Set before the message goes out, so a procedure that shows the window again from WM_SIZE does
  // not get a second one.
  w->shownOnce = true;
  SendMessageA(window, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(static_cast<WORD>(w->clientWidth), static_cast<WORD>(w->clientHeight)));
}

void ResetWindowSystem() {
  WindowSystem& ws = System();
  // Starts from the front each time because the erase ends the iterator. No WM_DESTROY is sent and
  // no fault can stop it, unlike DestroyWindow.
  while (!ws.windows.empty()) {
    WindowObject* w = *ws.windows.begin();
    ws.windows.erase(w);
    CloseWindow(w);
  }
  ws.classes.clear();
  // After the windows have gone, so nothing that closing them might queue is left over.
  ResetQueue();
  ResetBackend();
}

}  // namespace platform

using platform::CoreOf;
using platform::LiveWindow;
using platform::System;

HINSTANCE GetModuleHandleA(const char*) { return &platform::theInstance; }

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  if (platform::FaultActive(platform::Fault::RegisterClass)) return 0;
  auto& classes = System().classes;
  if (classes.count(wc->lpszClassName)) return 0;
  // The key is a copy of the name, but the pointers inside the stored struct still point at the
  // caller's strings.
  classes[wc->lpszClassName] = *wc;
  System().lastClassName = wc->lpszClassName;
  // The first class gives 0xC001; a successful result is thus never the 0 that means failure.
  return static_cast<ATOM>(0xC000 + classes.size());
}

// Widens the struct and leaves all further checks to RegisterClassExA. The small icon, which the
// old struct lacks, stays null.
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
    // Compared by name, since a window keeps its class name and procedure but no link to the class
    // entry.
    if (CoreOf(w)->className == className) return FALSE;  // still in use
  }
  classes.erase(it);
  return TRUE;
}

// The cursors are static, so the same id gives the same handle each time and the caller has
// nothing to free. An unknown id gives null.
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
  // Only the address is used, as a handle that is not null; there is no brush object behind it to
  // read.
  static int blackBrush;
  return object == BLACK_BRUSH ? reinterpret_cast<HGDIOBJ>(&blackBrush) : nullptr;
}

// With a caption, 800 x 600 outside leaves 792 x 572 inside; without one the size stays as it is.
// Neither side falls below 1: a captioned width of 5 would give -3 and becomes 1.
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

  // Everything the backend needs is settled before it opens the window, so a failure there leaves
  // nothing to undo here.
  platform::WindowCore wanted;
  wanted.proc = cls->second.lpfnWndProc;
  wanted.className = className;
  wanted.caption = windowName ? windowName : "";
  wanted.style = style;
  wanted.exStyle = exStyle;
  ClientSizeForStyle(style, exStyle, width, height, &wanted.clientWidth, &wanted.clientHeight);
  WindowObject* w = platform::OpenWindow(cls->second, wanted, x, y);
  if (!w) return nullptr;
  // Must come before WM_CREATE: the procedure may already call GetDC or SetTimer, which refuse a
  // handle that is not in the set.
  ws.windows.insert(w);
  // An answer of -1 cancels the creation. The window then goes the usual way, so the procedure
  // sees WM_DESTROY as well.
  if (CoreOf(w)->proc(w, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(w);
    return nullptr;
  }
  return w;
}

BOOL DestroyWindow(HWND window) {
  if (platform::FaultActive(platform::Fault::DestroyWindow)) return FALSE;
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  // Sent while the handle is still live, so the procedure can still use its context and stop its
  // timers.
  CoreOf(w)->proc(w, WM_DESTROY, 0, 0);
  // In that case the inner call has already closed the window, and `w` must not be touched again.
  if (!LiveWindow(window)) return TRUE;  // destroyed from inside WM_DESTROY
  // Out of the set first, so the handle is dead by the time its queue entries go; CloseWindow
  // comes last because it ends the object.
  System().windows.erase(w);
  platform::ForgetWindow(w);
  platform::CloseWindow(w);
  return TRUE;
}

BOOL IsWindow(HWND window) { return LiveWindow(window) ? TRUE : FALSE; }

BOOL UpdateWindow(HWND window) { return LiveWindow(window) ? TRUE : FALSE; }

BOOL SetWindowTextA(HWND window, const char* text) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  // The caption is kept in Windows-1251, and only what is shown is converted, so GetWindowTextA
  // gives back the bytes that were set. Null counts as an empty caption.
  CoreOf(w)->caption = text ? text : "";
  platform::ShowCaption(
      w, platform::CodePageToUtf8(platform::CodePage::Cyrillic1251, CoreOf(w)->caption));
  return TRUE;
}

int GetWindowTextA(HWND window, char* text, int maxCount) {
  WindowObject* w = LiveWindow(window);
  if (!w || !text || maxCount <= 0) return 0;
  const std::string& caption = CoreOf(w)->caption;
  // maxCount includes the closing zero: a buffer of 4 gets "Cap" from "Caption", and the result is
  // 3.
  int n = std::min<int>(static_cast<int>(caption.size()), maxCount - 1);
  std::memcpy(text, caption.data(), static_cast<std::size_t>(n));
  text[n] = '\0';
  return n;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A message may outlive its window in the caller's hands; it is then dropped with 0, as is one
  // that has no window.
  WindowObject* w = LiveWindow(msg->hwnd);
  if (!w) return 0;
  return CoreOf(w)->proc(w, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null is allowed and posts a message that belongs to no window; a handle that is no longer live
  // is refused.
  if (window && !LiveWindow(window)) return FALSE;
  platform::Post(window, message, wParam, lParam);
  return TRUE;
}

// Calls the procedure at once, past the queue, so its effects are complete on return. The window
// itself may be gone by then.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = LiveWindow(window);
  if (!w) return 0;
  return CoreOf(w)->proc(w, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      // Goes through the window's own procedure, so a program can catch WM_CLOSE and stay open. F4
      // without the Alt bit does nothing.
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
  // An elapse of 0 or 1 becomes 10 ms; 25 stays 25.
  std::uint32_t period = std::max<UINT>(elapse, 10);  // the system's shortest period
  platform::StartTimer(w, id, period);
  return id;
}

BOOL KillTimer(HWND window, std::uintptr_t id) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  // FALSE also when the window is live but has no timer with this id.
  return platform::StopTimer(w, id) ? TRUE : FALSE;
}

HDC GetDC(HWND window) {
  if (platform::FaultActive(platform::Fault::GetDC)) return nullptr;
  WindowObject* w = LiveWindow(window);
  // Each call gives the same context, which lives as long as the window, so nothing is allocated
  // here.
  return w ? CoreOf(w)->hdc : nullptr;
}

int ReleaseDC(HWND window, HDC dc) {
  if (platform::FaultActive(platform::Fault::ReleaseDC)) return 0;
  WindowObject* w = LiveWindow(window);
  // Nothing is freed; the answer just tells whether this context belongs to this window.
  return (w && CoreOf(w)->hdc == dc) ? 1 : 0;
}

// Deletes nothing, because the context is part of its window; any handle but null gets TRUE.
BOOL DeleteDC(HDC dc) { return dc ? TRUE : FALSE; }

HWND WindowFromDC(HDC dc) { return platform::WindowOfDC(dc); }
