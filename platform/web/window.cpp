// window.cpp -- the window in a page: the canvas, its caption the page title
#include "platform/window.h"

#include <string>

#include "platform/codepage.h"
#include "platform/web/dc.h"
#include "platform/web/page.h"
#include "platform/window_system.h"

struct DeviceContextObject {
  platform::web::DcState state;
};

struct WindowObject : platform::WindowCore {
  DeviceContextObject dc;
};

namespace platform {
namespace {

struct PageCursor {
  int count = 0;  // ShowCursor display count
  int kind = 1;   // of the class: 1 arrow, 2 crosshair
};

PageCursor& Cursor() {
  static PageCursor cursor;
  return cursor;
}

void ShowPageCursor() { trilogy_page_cursor(Cursor().count >= 0 ? Cursor().kind : 0); }

}  // namespace

namespace web {

DcState* StateOfDC(HDC dc) {
  WindowObject* w = WindowOfDC(dc);
  return w ? &w->dc.state : nullptr;
}

void DeselectEverywhere(HGDIOBJ object) {
  for (WindowObject* w : Windows()) {
    if (w->dc.state.font == object) w->dc.state.font = nullptr;
  }
}

}  // namespace web

WindowCore* CoreOf(HWND window) { return window; }

std::uint32_t SdlWindowId(HWND) { return 0; }

// A page holds one game window: the canvas. A second window has nowhere to go.
WindowObject* OpenWindow(const WNDCLASSEXA& cls, const WindowCore& wanted, int, int) {
  if (!Windows().empty()) return nullptr;
  auto* w = new WindowObject;
  static_cast<WindowCore&>(*w) = wanted;
  w->hdc = &w->dc;
  if (!trilogy_page_open(w->clientWidth, w->clientHeight)) {
    delete w;
    return nullptr;
  }
  ShowCaption(w, CodePageToUtf8(CodePage::Cyrillic1251, w->caption));
  Cursor().kind = (cls.hCursor && cls.hCursor->id == IDC_CROSS) ? 2 : 1;
  ShowPageCursor();
  return w;
}

void CloseWindow(WindowObject* window) { delete window; }

void ShowCaption(WindowObject*, const std::string& utf8) { trilogy_page_title(utf8.c_str()); }

void ResetBackend() { Cursor() = PageCursor{}; }

}  // namespace platform

using platform::LiveWindow;

int ShowCursor(BOOL show) {
  platform::Cursor().count += show ? 1 : -1;
  platform::ShowPageCursor();
  return platform::Cursor().count;
}

// The canvas is always on the page; the first show sends the client size, as the window
// system does.
BOOL ShowWindow(HWND window, int command) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  bool wasVisible = w->shownOnce;
  if (command == SW_HIDE) return wasVisible;
  platform::SendFirstSize(w);
  return wasVisible;
}

BOOL SetForegroundWindow(HWND window) { return LiveWindow(window) ? TRUE : FALSE; }
HWND SetFocus(HWND) { return nullptr; }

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
