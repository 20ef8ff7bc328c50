// yield.cpp -- the hand-back to the browser and the player thread as a fiber
//
// A page runs one thread. The games' loops keep it for ever, so with ASYNCIFY their
// stack is put aside at a buffer swap and at an empty look at the queue, and the
// browser takes its turn: it shows the frame, delivers keys and plays sound. The music
// player's thread is a fiber on the same thread: it runs until its Sleep, and the loop
// gives it its turn at each hand-back and in its own Sleep. Threads proper would need a
// cross-origin isolated page, which a plain static host does not give.
#include "platform/web/yield.h"

#include <emscripten/emscripten.h>
#include <emscripten/fiber.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/faults.h"
#include "platform/web/idle.h"
#include "platform/web/page.h"

namespace platform::web {
namespace {

// A program that draws gets the browser's turn at a swap once a display frame has gone
// by since the last: the browser shows one frame per display refresh anyway, and every
// turn costs a present (in a software WebGL a copy of the canvas), which a program that
// draws faster than the display would pay for frames nobody sees.
constexpr double kLongestFrameTurnMs = 16.0;
// A program that only takes messages gets it at least this often, so keys and frames
// never wait on it.
constexpr double kLongestTurnMs = 4.0;
// A program with nothing to do and no timer still looks again this often.
constexpr double kLongestIdleMs = 1000.0;

struct Scheduler {
  double lastHandBack = 0;     // performance.now of the last hand-back
  bool lastLookEmpty = false;  // the previous look at the queue found nothing
  bool drew = false;           // a frame was presented since the last empty look

  // The player thread.
  emscripten_fiber_t mainFiber{};
  emscripten_fiber_t playerFiber{};
  bool fibersReady = false;
  bool playerAlive = false;
  bool inPlayer = false;
  double playerDue = 0;  // performance.now at which its Sleep ends
  void (*playerBody)() = nullptr;
  alignas(16) char mainAsyncStack[64 * 1024];
  alignas(16) char playerStack[256 * 1024];
  alignas(16) char playerAsyncStack[64 * 1024];
};

Scheduler& S() {
  static Scheduler s;
  return s;
}

double Now() { return emscripten_get_now(); }

void HandBack(double waitMs) {
  int ms = waitMs <= 0 ? 0 : static_cast<int>(std::ceil(waitMs));
  S().lastHandBack = Now();
  trilogy_hand_back(ms);
  S().lastHandBack = Now();
}

double UntilPlayer() {
  if (!S().playerAlive) return std::numeric_limits<double>::infinity();
  return std::max(0.0, S().playerDue - Now());
}

[[noreturn]] void PlayerEntry(void*) {
  S().playerBody();
  S().playerAlive = false;
  for (;;) emscripten_fiber_swap(&S().playerFiber, &S().mainFiber);
}

// The player's turn, when its Sleep is over: it runs up to its next Sleep.
void RunPlayerIfDue() {
  Scheduler& s = S();
  if (!s.playerAlive || s.inPlayer || Now() < s.playerDue) return;
  s.inPlayer = true;
  emscripten_fiber_swap(&s.mainFiber, &s.playerFiber);
  s.inPlayer = false;
}

}  // namespace

void FramePresented() {
  trilogy_frame_presented();
  S().drew = true;
  if (Now() - S().lastHandBack >= kLongestFrameTurnMs) HandBack(0);
  RunPlayerIfDue();
}

void QueueLookedEmpty(std::uint32_t untilTimerMs) {
  Scheduler& s = S();
  if (s.inPlayer) return;
  if (s.lastLookEmpty && !s.drew) {
    // Nothing drawn since the last empty look: nothing to do until the next timer or
    // whatever the page delivers.
    double wait = std::min({static_cast<double>(untilTimerMs), UntilPlayer(), kLongestIdleMs});
    HandBack(wait);
  } else if (Now() - s.lastHandBack >= kLongestTurnMs) {
    HandBack(0);
  }
  RunPlayerIfDue();
}

void QueueLooked(bool found) {
  S().lastLookEmpty = !found;
  if (!found) S().drew = false;
}

}  // namespace platform::web

namespace platform {

using web::S;

// The loop's Sleep gives the browser and the player their turns until it is over; the
// player's Sleep ends its turn.
void SystemClock::Sleep(std::uint32_t milliseconds) {
  web::Scheduler& s = S();
  if (s.inPlayer) {
    s.playerDue = web::Now() + milliseconds;
    emscripten_fiber_swap(&s.playerFiber, &s.mainFiber);
    return;
  }
  const double deadline = web::Now() + milliseconds;
  for (;;) {
    web::RunPlayerIfDue();
    const double left = deadline - web::Now();
    if (left <= 0) break;
    web::HandBack(std::min(left, web::UntilPlayer()));
  }
}

// A thread that was started before and is still asleep is dropped: SongStop had asked it
// to end, which it would do at its next turn without touching anything, so its turn is
// simply never given and its stack serves the new one.
bool StartThread(std::thread&, void (*body)()) {
  if (FaultActive(Fault::ThreadStart)) return false;
  web::Scheduler& s = S();
  if (s.inPlayer) return false;
  if (!s.fibersReady) {
    emscripten_fiber_init_from_current_context(&s.mainFiber, s.mainAsyncStack,
                                               sizeof s.mainAsyncStack);
    s.fibersReady = true;
  }
  s.playerBody = body;
  emscripten_fiber_init(&s.playerFiber, web::PlayerEntry, nullptr, s.playerStack,
                        sizeof s.playerStack, s.playerAsyncStack, sizeof s.playerAsyncStack);
  s.playerAlive = true;
  s.playerDue = web::Now();
  return true;
}

// A page has no thread priorities; the player's turns come at every hand-back.
bool RaiseThreadPriority(std::thread&) { return false; }

}  // namespace platform
