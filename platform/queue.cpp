// queue.cpp -- the message queue as every backend keeps it: posted messages, WM_QUIT,
// window timers and the idle rule; events come from the backend, which also decides how
// an idle look waits
#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#include "platform/clock.h"
#include "platform/idle.h"
#include "platform/window.h"
#include "platform/window_system.h"

namespace platform {
namespace {

struct Timer {
  std::uint32_t period;  // ms
  std::uint32_t due;     // tick count at which it next fires
};

struct MessageQueue {
  std::deque<MSG> messages;
  bool quitPosted = false;
  int quitCode = 0;
  // By window, then by id.
  std::map<std::pair<HWND, std::uintptr_t>, Timer> timers;
  IdleRule idle;
};

MessageQueue& Queue() {
  static MessageQueue queue;
  return queue;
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
  HWND owner = nullptr;
  std::uintptr_t id = 0;
  Timer* chosen = nullptr;
  std::int32_t mostOverdue = -1;
  for (auto& [key, timer] : Queue().timers) {
    if (window && key.first != window) continue;
    std::int32_t overdue = static_cast<std::int32_t>(now - timer.due);
    if (overdue <= mostOverdue) continue;
    mostOverdue = overdue;
    owner = key.first;
    id = key.second;
    chosen = &timer;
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

void ForgetWindow(HWND window) {
  auto& messages = Queue().messages;
  messages.erase(std::remove_if(messages.begin(), messages.end(),
                                [window](const MSG& m) { return m.hwnd == window; }),
                 messages.end());
  auto& timers = Queue().timers;
  timers.erase(timers.lower_bound({window, 0}), timers.upper_bound({window, UINTPTR_MAX}));
}

void StartTimer(HWND window, std::uintptr_t id, std::uint32_t period) {
  Queue().timers[{window, id}] = Timer{period, GetTickCount() + period};
}

bool StopTimer(HWND window, std::uintptr_t id) { return Queue().timers.erase({window, id}) != 0; }

void ResetQueue() { Queue() = MessageQueue{}; }

void NoteFrameShown() { Queue().idle.FrameShown(); }

bool NextDeadline(std::uint32_t now, std::uint32_t* deadline) {
  bool any = false;
  for (const auto& [key, timer] : Queue().timers) {
    if (!any || static_cast<std::int32_t>(timer.due - now) <
                    static_cast<std::int32_t>(*deadline - now)) {
      *deadline = timer.due;
    }
    any = true;
  }
  return any;
}

}  // namespace platform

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
  bool nothingToDo = false;
  if (plain) {
    nothingToDo = idle.EmptyLook();
  } else {
    idle.Busy();
  }
  if (!platform::LookedEmpty(nothingToDo)) return FALSE;
  if (!platform::Take(msg, window, filterMin, filterMax, remove)) return FALSE;
  idle.Busy();
  return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
  return (msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
  platform::Queue().quitPosted = true;
  platform::Queue().quitCode = exitCode;
}

