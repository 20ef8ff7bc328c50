// messages.cpp -- the desktop's side of the message queue: SDL's events translated into
// messages, and the idle look's wait for the next event or timer
#include <SDL.h>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/window_internal.h"

namespace platform {
namespace {

void PostSize(WindowObject* w, WPARAM kind, int width, int height) {
  Post(w, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
}

void TranslateKey(const SDL_KeyboardEvent& key) {
  WindowObject* w = WindowBySdlId(key.windowID);
  if (!w) {
    if (Windows().empty()) return;
    w = *Windows().begin();
  }
  int vk = VirtualKey(key.keysym.sym, (key.keysym.mod & KMOD_NUM) != 0);
  if (vk == 0) return;
  bool down = key.type == SDL_KEYDOWN;
  bool alt = (key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
  // Alt combinations and F10 are system keys; they do not reach WM_KEYDOWN.
  bool system = alt || vk == VK_F10;
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  LPARAM lParam = 1 | (static_cast<LPARAM>(key.keysym.scancode & 0xFF) << 16);
  if (alt) lParam |= KEY_ALT_HELD;
  if (!down) lParam |= KEY_PREVIOUSLY_DOWN | KEY_TRANSITION_UP;
  if (down && key.repeat) lParam |= KEY_PREVIOUSLY_DOWN;
  Post(w, message, static_cast<WPARAM>(vk), lParam);
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
  WindowObject* w = WindowBySdlId(e.windowID);
  if (!w) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (!w->minimized && (e.data1 != w->clientWidth || e.data2 != w->clientHeight)) {
        w->clientWidth = e.data1;
        w->clientHeight = e.data2;
        PostSize(w, w->maximizePending ? SIZE_MAXIMIZED : SIZE_RESTORED, w->clientWidth,
                 w->clientHeight);
        w->maximizePending = false;
      }
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!w->minimized) {
        w->minimized = true;
        PostSize(w, SIZE_MINIMIZED, 0, 0);
      }
      break;
    case SDL_WINDOWEVENT_RESTORED:
      w->maximizePending = false;
      if (w->minimized) {
        w->minimized = false;
        SDL_GetWindowSize(w->sdl, &w->clientWidth, &w->clientHeight);
        PostSize(w, SIZE_RESTORED, w->clientWidth, w->clientHeight);
      }
      break;
    case SDL_WINDOWEVENT_MAXIMIZED: {
      // The window system may tell of the new state before the new size: SIZE_MAXIMIZED
      // then waits for the size, so that it goes once and with the size the window has.
      w->minimized = false;
      int width = 0, height = 0;
      SDL_GetWindowSize(w->sdl, &width, &height);
      if (width != w->clientWidth || height != w->clientHeight) {
        w->clientWidth = width;
        w->clientHeight = height;
        PostSize(w, SIZE_MAXIMIZED, width, height);
      } else {
        w->maximizePending = true;
      }
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      Post(w, WM_ACTIVATEAPP, TRUE, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      Post(w, WM_ACTIVATEAPP, FALSE, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      Post(w, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

// SDL leaves the event it waited for in its queue for the pump.
bool WaitForEvent(std::uint32_t ms) {
  return SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 1;
}

// A program with nothing to do waits for the next event or timer, whichever comes first.
void WaitWhileIdle() {
  if (!VideoUp()) return;  // without a window no event comes
  std::uint32_t now = GetTickCount();
  std::uint32_t deadline = 0;
  bool haveDeadline = NextDeadline(now, &deadline);
  std::uint32_t ms = IdleWaitMs(now, haveDeadline, deadline);
  if (ms > 0) IdleWait(ms, WaitForEvent);
}

}  // namespace

void PumpEvents() {
  if (!VideoUp()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        TranslateKey(e.key);
        break;
      case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window);
        break;
      case SDL_QUIT:  // a signal (SIGINT, SIGTERM): close every window as a session end would
        for (WindowObject* w : Windows()) Post(w, WM_CLOSE, 0, 0);
        break;
      default:
        break;
    }
  }
}

bool LookedEmpty(bool idle) {
  if (!idle) return false;
  WaitWhileIdle();
  // A poll ends at the marker SDL queued when the wait began: an event that came during
  // the wait sits behind it, so the second pump takes it.
  PumpEvents();
  PumpEvents();
  return true;
}

}  // namespace platform
