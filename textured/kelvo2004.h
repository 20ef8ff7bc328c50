// kelvo2004.h -- Kelvo2004's program: entry, window, context, window procedure and loop
#pragma once

#include <cstdint>

#include "platform/glcontext.h"
#include "platform/window.h"

namespace kelvo2004 {

constexpr const char* kClassName = "large seld";
// "Kelvo на конкурс-3 Кодер: Marwen" in Windows-1251.
constexpr const char* kCaption = "Kelvo \xED\xE0 \xEA\xEE\xED\xEA\xF3\xF0\xF1-3 \xCA\xEE\xE4\xE5\xF0: Marwen";
constexpr const char* kFullScreenSwitch = "/fullscreen";

// Registers the class, creates and shows the window (which builds the game), runs the
// loop; the wParam of the last message, or -1 when no window could be made.
std::int32_t WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Device context, pixel format, rendering context and the initial GL state; false when
// the context cannot be made current.
bool SetUpContext(HWND window);
void ResizeView(std::int32_t width, std::int32_t height);
// The message loop until Done; the last message's wParam.
std::int32_t RunLoop();
// What main runs: WinMain with this process's command line. 0, or 1 without a window.
int ProgramMain();

}  // namespace kelvo2004
