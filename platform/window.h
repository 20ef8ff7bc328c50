// window.h -- window classes, top-level windows, the message queue and window timers
//
// Windows live on SDL. Sizes given at creation are outer sizes: the client area is the
// outer size less the frame that the style implies (see ClientSizeForStyle), and that
// client area is what appears on the screen.
#pragma once

#include "wintypes.h"

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
  HICON hIconSm;
};

// Called once by every program before it registers its class.
HINSTANCE GetModuleHandleA(const char* moduleName);

// Class registration. A class name is what the window system shows as the window's
// class (WM_CLASS). Registering a name twice fails (returns 0).
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
BOOL UnregisterClassA(const char* className, HINSTANCE instance);

HCURSOR LoadCursorA(HINSTANCE instance, std::uintptr_t cursorId);
HICON LoadIconA(HINSTANCE instance, std::uintptr_t iconId);
HGDIOBJ GetStockObject(int object);
// Hides (FALSE) or shows (TRUE) the mouse cursor over the program's windows; returns
// the display count as the system keeps it.
int ShowCursor(BOOL show);

// Creates a top-level window; WM_CREATE reaches the window procedure before it
// returns. Null when the class is unknown or no display can be opened.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menu,
                     HINSTANCE instance, void* param);
// Sends WM_DESTROY, then removes the window and its timers.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// The first show sends WM_SIZE with the client size, as the window system does.
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SetForegroundWindow(HWND window);
HWND SetFocus(HWND window);
BOOL SetWindowTextA(HWND window, const char* text);  // the caption, in Windows-1251
int GetWindowTextA(HWND window, char* text, int maxCount);
BOOL GetClientRect(HWND window, RECT* rect);
int GetSystemMetrics(int index);

// Client size for an outer size under the given styles (frame and caption removed).
void ClientSizeForStyle(DWORD style, DWORD exStyle, int outerWidth, int outerHeight,
                        int* clientWidth, int* clientHeight);

// The message queue. PeekMessageA takes input, posted messages, then WM_QUIT once
// PostQuitMessage has been called, and a due timer as one WM_TIMER when nothing else
// waits (never a backlog; of several due timers the most overdue first).
//
// A key still held when the window loses focus or is minimised gets its WM_KEYUP before
// WM_ACTIVATEAPP 0. The desktop the games were written for sends none there, so the key
// would stay set in a game's key table; released, no cutter runs on after a switch of
// windows. With NumLock off the keypad gives the arrows, Home, End, Page Up/Down, Insert
// and Delete.
//
// The games poll: their loops look without waiting. A plain look (PM_REMOVE, no window,
// no filter) that finds the queue empty for the second time in a row, with no frame
// shown (SwapBuffers) and no message handed out since the first, waits on the machine's
// clock for the next window-system event or until a millisecond before the next timer,
// 100 ms at most; the looks in that last millisecond answer at once. A program that draws
// between its looks never waits.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exitCode);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Alt+F4 becomes WM_CLOSE, WM_CLOSE destroys the window; everything else returns 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window timers: a due timer yields WM_TIMER (wParam = id). Periods in milliseconds.
std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT elapse, void* timerProc);
BOOL KillTimer(HWND window, std::uintptr_t id);

// The device context of a window (one private context per window).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
BOOL DeleteDC(HDC dc);
HWND WindowFromDC(HDC dc);

namespace platform {

// Raw id of the SDL window behind a handle (0 for none); for tests.
std::uint32_t SdlWindowId(HWND window);
// Destroys every window and class and empties the queue, so a test starts clean.
void ResetWindowSystem();

}  // namespace platform
