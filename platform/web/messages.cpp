// messages.cpp -- the page's side of the message queue: keys and focus changes from the
// page, and the browser's turn at an empty look
#include <emscripten/emscripten.h>

#include <limits>

#include "platform/clock.h"
#include "platform/web/yield.h"
#include "platform/window_system.h"

namespace {

HWND TheWindow() {
  const auto& windows = platform::Windows();
  return windows.empty() ? nullptr : *windows.begin();
}

}  // namespace

// Keys from the page. Alt combinations and F10 are system keys, as on the desktop.
extern "C" EMSCRIPTEN_KEEPALIVE void trilogy_web_key(int vk, int down, int repeat, int alt) {
  HWND w = TheWindow();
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
  if (HWND w = TheWindow()) platform::Post(w, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

namespace platform {

// The page calls in with its keys and focus changes as they come.
void PumpEvents() {}

// The browser's turn; a program with nothing to do waits for its next timer or for what
// the page delivers, then looks again.
bool LookedEmpty(bool idle) {
  std::uint32_t now = GetTickCount();
  std::uint32_t deadline = 0;
  std::uint32_t untilTimer = std::numeric_limits<std::uint32_t>::max();
  if (NextDeadline(now, &deadline)) {
    std::int32_t left = static_cast<std::int32_t>(deadline - now);
    untilTimer = left > 0 ? static_cast<std::uint32_t>(left) : 0;
  }
  web::QueueLookedEmpty(idle, untilTimer);
  return true;
}

}  // namespace platform
