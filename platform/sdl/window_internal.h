// window_internal.h -- what the window, queue, context and font services share (not for games)
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/wintypes.h"

struct DeviceContextObject {
  HWND window = nullptr;
  HGDIOBJ font = nullptr;  // selected font
};

struct WindowObject {
  SDL_Window* sdl = nullptr;
  WNDPROC proc = nullptr;
  std::string className;
  std::string caption;  // Windows-1251
  DWORD style = 0;
  DWORD exStyle = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  bool shownOnce = false;
  bool minimized = false;
  bool maximizePending = false;  // maximised, the new size not yet known
  int pixelFormat = 0;
  DeviceContextObject dc;
  struct Timer {
    std::uint32_t period;  // ms
    std::uint32_t due;     // tick count at which it next fires
  };
  std::map<std::uintptr_t, Timer> timers;
};

namespace platform {

// Every live window.
const std::set<WindowObject*>& Windows();
// True once SDL's video subsystem runs (a window was created).
bool VideoUp();
// The live window SDL knows by this id, or null.
WindowObject* WindowBySdlId(std::uint32_t id);

// The live window behind a handle, or null for a handle that is not (or no longer) one.
WindowObject* LiveWindow(HWND window);
// The live window whose device context this is, or null.
WindowObject* WindowOfDC(HDC dc);
// Called by DeleteObject: no device context keeps a font that is about to go.
void DeselectEverywhere(HGDIOBJ object);

// The queue's side: a message posted at the end of the queue, the messages of a window
// that goes, and an empty queue for a fresh start.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ForgetMessagesOf(HWND window);
void ResetQueue();
// Called by SwapBuffers: the program drew, so its next empty look does not wait.
void NoteFrameShown();

}  // namespace platform
