// window_internal.h -- what the web backend's window, context and font services share
// (not for games). The one window of a page is the canvas "#canvas".
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/wintypes.h"

struct DeviceContextObject {
  HWND window = nullptr;
  HGDIOBJ font = nullptr;  // selected font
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
  int pixelFormat = 0;
  DeviceContextObject dc;
  struct Timer {
    std::uint32_t period;  // ms
    std::uint32_t due;     // tick count at which it next fires
  };
  std::map<std::uintptr_t, Timer> timers;
};

namespace platform {

// The live window behind a handle, or null for a handle that is not (or no longer) one.
WindowObject* LiveWindow(HWND window);
// The live window whose device context this is, or null.
WindowObject* WindowOfDC(HDC dc);
// Called by DeleteObject: no device context keeps a font that is about to go.
void DeselectEverywhere(HGDIOBJ object);

}  // namespace platform
