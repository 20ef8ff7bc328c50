// kelvo.h -- Kelvo's program module: the window class, the window, the loop, WndProc
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace kelvo {

constexpr const char* ClassName = "KELVO";
constexpr const char* Caption = "KELVO";

// Registers the class, creates the window (the whole game is set up by its WM_CREATE),
// hides the cursor and shows the window. Null when no window could be made.
HWND OpenWindow(HINSTANCE instance, int showCommand);
// Takes messages until QuitFlag is set; never waits. Returns the wParam of the last one.
WPARAM RunMessageLoop();
// OpenWindow, then the loop. Without a window there is nothing to run: returns -1.
std::int32_t WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine,
                     int showCommand);
LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The program entry: WinMain with the process's instance and show command.
int ProgramMain();

}  // namespace kelvo
