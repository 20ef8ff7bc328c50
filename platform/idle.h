// idle.h -- when a program that polls its queue may be made to wait (not for games)
//
// The games' loops look at the queue without waiting and do their work when it is empty.
// A program that looks at an empty queue twice in a row and has shown no frame in between
// has nothing to do until the next input or timer: its empty look may wait for either
// instead of answering at once. Any message handed out, any frame shown and any look that
// is not the plain one (PM_REMOVE, no window, no filter) starts the count again, so a
// program that draws on every empty look, or that changed its mind on a message, never
// waits.
#pragma once

#include <cstdint>

namespace platform {

class IdleRule {
 public:
  // A frame was shown (a buffer swap).
  void FrameShown() { emptyBefore_ = false; }
  // A look handed out a message, or was not a plain look.
  void Busy() { emptyBefore_ = false; }
  // A plain look found the queue empty: true when it may wait.
  bool EmptyLook() {
    bool wait = emptyBefore_;
    emptyBefore_ = true;
    return wait;
  }

 private:
  bool emptyBefore_ = false;
};

// The longest wait: a signal that lands just before a wait begins is seen only when it
// ends.
constexpr std::uint32_t kIdleWaitCapMs = 100;

// How long an idle look may wait at tick count `now` (milliseconds), given the earliest
// timer deadline if there is one. It wakes a millisecond early and the looks after it
// do not wait, so a timer is handed out on its tick and not a tick late. 0: no wait.
std::uint32_t IdleWaitMs(std::uint32_t now, bool haveDeadline, std::uint32_t deadline);

}  // namespace platform
