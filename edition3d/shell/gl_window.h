// gl_window.h -- prismat's window, OpenGL context, message loop and keyboard state
#pragma once

#include <cstdint>

#include "platform/glcontext.h"
#include "platform/window.h"

namespace prismat {

// Input-state codes: what the held keys ask the menu and the game to do.
constexpr std::int32_t kInputNone = -1;  // set by the consumers after use
constexpr std::int32_t kInputUp = 1;
constexpr std::int32_t kInputDown = 2;
constexpr std::int32_t kInputLeft = 3;
constexpr std::int32_t kInputRight = 4;
constexpr std::int32_t kInputSpace = 5;

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kColorBits = 32;
constexpr const char* kClassName = "OpenGL";
constexpr const char* kWindowTitle = "Ringfall";
constexpr std::uintptr_t kCaptionTimer = 1;
constexpr unsigned kCaptionPeriodMs = 500;

// The shell's state: one instance for the whole program, owned by the main thread.
struct ShellState {
  HINSTANCE hInstance = nullptr;
  HWND hWnd = nullptr;
  HDC hDC = nullptr;
  HGLRC hRC = nullptr;
  bool Keys[256] = {};         // true while the key with this virtual-key code is held
  std::int32_t InputState = 0;  // last command derived from the keys
  std::int32_t FrameCount = 0;  // frames drawn since the last caption update
};

extern ShellState Shell;

// Back to the state at program start; for tests.
void ResetShell();

// Registers the class, creates the window and the context and sets up rendering. On
// failure it has torn down what it built and shown one message.
bool OpenGameWindow(std::int32_t width, std::int32_t height, std::int32_t colorBits);
// Teardown; safe on a partly built window.
void CloseGameWindow();
void ResizeView(std::int32_t width, std::int32_t height);
LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sets InputState from the held keys (the last of up, down, left, right, space wins).
void PollInputState();
// The caption with the frame rate of the last half second: "Ringfall   [N FPS]".
void UpdateCaption();
// Opens the window and runs the loop until Escape or WM_QUIT, then tears down.
std::int32_t WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine,
                     int showMode);

}  // namespace prismat
