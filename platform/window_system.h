// window_system.h -- what the window and queue services keep alike in every backend, and
// what each backend supplies to them (not for games)
//
// The class registry, the windows and their procedures, the posted queue, WM_QUIT, the
// timers and the idle rule are the same everywhere (platform/window.cpp, queue.cpp).
// A backend defines its `WindowObject` on top of `WindowCore`, and owns where events
// come from, the system's window behind a handle, and how an idle look waits.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "platform/window.h"

struct CursorObject {
  std::uintptr_t id;
};

namespace platform {

struct WindowCore {
  WNDPROC proc = nullptr;
  std::string className;
  std::string caption;  // Windows-1251
  DWORD style = 0;
  DWORD exStyle = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  bool shownOnce = false;
  HDC hdc = nullptr;  // the window's own device context, kept by the backend
};

// Every live window.
const std::set<WindowObject*>& Windows();
// The live window behind a handle, or null for a handle that is not (or no longer) one.
WindowObject* LiveWindow(HWND window);
// The live window whose device context this is, or null.
WindowObject* WindowOfDC(HDC dc);
// The name of the class registered last (the video system reports it as WM_CLASS).
const std::string& LastClassName();
// Empties the queue for a fresh start.
void ResetQueue();
// Sends WM_SIZE with the client size if the window was never shown before.
void SendFirstSize(HWND window);

// The queue's side: a message posted at the end of the queue, a window's timers, and
// the messages and timers of a window that goes.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void StartTimer(HWND window, std::uintptr_t id, std::uint32_t periodMs);
bool StopTimer(HWND window, std::uintptr_t id);
void ForgetWindow(HWND window);
// Called by SwapBuffers: the program drew, so its next empty look does not wait.
void NoteFrameShown();
// The earliest deadline of any timer at tick count `now`, false when none runs.
bool NextDeadline(std::uint32_t now, std::uint32_t* deadline);

// Supplied by each backend.
//
// The common part of a live window.
WindowCore* CoreOf(HWND window);
// A new window of the class with `wanted` as its common part and its system window
// open, or null when none can be opened.
WindowObject* OpenWindow(const WNDCLASSEXA& cls, const WindowCore& wanted, int x, int y);
// Closes the system window and frees the window.
void CloseWindow(WindowObject* window);
// Shows a new caption (UTF-8) where the system shows it.
void ShowCaption(WindowObject* window, const std::string& utf8);
// Called by ResetWindowSystem once the windows are gone: the backend's own state.
void ResetBackend();
// Brings what the system delivered into the queue.
void PumpEvents();
// Called when a look found nothing; `idle` says that the program has nothing to do
// (the idle rule). True when the look should be made once more.
bool LookedEmpty(bool idle);

}  // namespace platform
