// messages.cpp -- the message queue: SDL's events translated, posted messages, WM_QUIT
// and window timers
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <deque>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/window_internal.h"

namespace platform {
namespace {

struct MessageQueue {
  std::deque<MSG> messages;
  bool quitPosted = false;
  int quitCode = 0;
  IdleRule idle;
};

MessageQueue& Queue() {
  static MessageQueue queue;
  return queue;
}

}  // namespace

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = window;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = GetTickCount();
  Queue().messages.push_back(msg);
}

void ForgetMessagesOf(HWND window) {
  auto& messages = Queue().messages;
  messages.erase(std::remove_if(messages.begin(), messages.end(),
                                [window](const MSG& m) { return m.hwnd == window; }),
                 messages.end());
}

void ResetQueue() { Queue() = MessageQueue{}; }

void NoteFrameShown() { Queue().idle.FrameShown(); }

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

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window && msg.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

// The due timer that is most overdue goes first, so a timer whose handler outlasts its
// period cannot starve the others.
bool TakeTimer(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  if (!(filterMin == 0 && filterMax == 0) && (WM_TIMER < filterMin || WM_TIMER > filterMax)) {
    return false;
  }
  std::uint32_t now = GetTickCount();
  WindowObject* owner = nullptr;
  std::uintptr_t id = 0;
  WindowObject::Timer* chosen = nullptr;
  std::int32_t mostOverdue = -1;
  for (WindowObject* w : Windows()) {
    if (window && w != window) continue;
    for (auto& [timerId, timer] : w->timers) {
      std::int32_t overdue = static_cast<std::int32_t>(now - timer.due);
      if (overdue <= mostOverdue) continue;
      mostOverdue = overdue;
      owner = w;
      id = timerId;
      chosen = &timer;
    }
  }
  if (!chosen) return false;
  *msg = MSG{};
  msg->hwnd = owner;
  msg->message = WM_TIMER;
  msg->wParam = id;
  msg->time = now;
  if (remove) {
    // Elapses missed while the program was busy fold into this one message.
    do {
      chosen->due += chosen->period;
    } while (static_cast<std::int32_t>(now - chosen->due) >= 0);
  }
  return true;
}

// The first message the look asks for: input and posted messages, then WM_QUIT, then
// a due timer.
bool Take(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  auto& q = Queue();
  for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *msg = *it;
    if (remove) q.messages.erase(it);
    return true;
  }
  if (q.quitPosted && !window &&
      ((filterMin == 0 && filterMax == 0) || (WM_QUIT >= filterMin && WM_QUIT <= filterMax))) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(q.quitCode);
    msg->time = GetTickCount();
    if (remove) q.quitPosted = false;
    return true;
  }
  return TakeTimer(msg, window, filterMin, filterMax, remove);
}

// The earliest deadline of any timer, false when none runs.
bool NextDeadline(std::uint32_t now, std::uint32_t* deadline) {
  bool any = false;
  for (WindowObject* w : Windows()) {
    for (const auto& [id, timer] : w->timers) {
      if (!any || static_cast<std::int32_t>(timer.due - now) <
                      static_cast<std::int32_t>(*deadline - now)) {
        *deadline = timer.due;
      }
      any = true;
    }
  }
  return any;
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
}  // namespace platform

using platform::LiveWindow;

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
  if (!msg) return FALSE;
  bool remove = (removeMessage & PM_REMOVE) != 0;
  bool plain = remove && !window && filterMin == 0 && filterMax == 0;
  auto& idle = platform::Queue().idle;
  platform::PumpEvents();
  if (platform::Take(msg, window, filterMin, filterMax, remove)) {
    idle.Busy();
    return TRUE;
  }
  if (!plain) {
    idle.Busy();
    return FALSE;
  }
  if (!idle.EmptyLook()) return FALSE;
  platform::WaitWhileIdle();
  // A poll ends at the marker SDL queued when the wait began: an event that came during
  // the wait sits behind it, so the second pump takes it.
  platform::PumpEvents();
  platform::PumpEvents();
  if (!platform::Take(msg, window, filterMin, filterMax, remove)) return FALSE;
  idle.Busy();
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  return (msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  WindowObject* w = LiveWindow(msg->hwnd);
  if (!w) return 0;
  return w->proc(w, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  platform::Queue().quitPosted = true;
  platform::Queue().quitCode = exitCode;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !LiveWindow(window)) return FALSE;
  platform::Post(window, message, wParam, lParam);
  return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = LiveWindow(window);
  if (!w) return 0;
  return w->proc(w, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & KEY_ALT_HELD)) SendMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}

std::uintptr_t SetTimer(HWND window, std::uintptr_t id, UINT elapse, void*) {
  WindowObject* w = LiveWindow(window);
  if (!w) return 0;
  std::uint32_t period = std::max<UINT>(elapse, 10);  // the system's shortest period
  w->timers[id] = WindowObject::Timer{period, GetTickCount() + period};
  return id;
}

BOOL KillTimer(HWND window, std::uintptr_t id) {
  WindowObject* w = LiveWindow(window);
  if (!w) return FALSE;
  return w->timers.erase(id) ? TRUE : FALSE;
}

