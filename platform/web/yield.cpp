// yield.cpp -- the hand-back to the browser
//
// A page runs one thread. The games' loops keep it for ever, so with ASYNCIFY their
// stack is put aside at a buffer swap and at an empty look at the queue, and the
// browser takes its turn: it shows the frame, delivers keys and plays sound. The player
// thread (thread.cpp) gets its turns from here too.
#include "platform/web/yield.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/web/page.h"
#include "platform/web/player.h"
#include "platform/window_system.h"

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

double lastHandBack = 0;  // performance.now of the last hand-back

double Now() { return emscripten_get_now(); }

}  // namespace

void HandBack(double waitMs) {
  int ms = waitMs <= 0 ? 0 : static_cast<int>(std::ceil(waitMs));
  lastHandBack = Now();
  trilogy_hand_back(ms);
  lastHandBack = Now();
}

void FramePresented() {
  trilogy_frame_presented();
  NoteFrameShown();
  if (Now() - lastHandBack >= kLongestFrameTurnMs) HandBack(0);
  RunPlayerIfDue();
}

void QueueLookedEmpty(bool idle, std::uint32_t untilTimerMs) {
  if (InPlayer()) return;
  if (idle) {
    // Nothing to do until the next timer or whatever the page delivers.
    // The wait goes through the clock, as on the desktop, so a test's clock sees it.
    double wait = std::min({static_cast<double>(untilTimerMs), UntilPlayer(), kLongestIdleMs});
    IdleWait(static_cast<std::uint32_t>(std::ceil(wait)), [](std::uint32_t ms) {
      HandBack(ms);
      return false;  // the page does not tell whether something came
    });
  } else if (Now() - lastHandBack >= kLongestTurnMs) {
    HandBack(0);
  }
  RunPlayerIfDue();
}

}  // namespace platform::web
