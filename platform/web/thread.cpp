// thread.cpp -- the player thread as a fiber
//
// A page runs one thread. The music player's thread is a fiber on it: it runs until its
// Sleep, and the loop gives it its turn at each hand-back and in its own Sleep. Threads
// proper would need a cross-origin isolated page, which a plain static host does not give.
#include "platform/thread.h"

#include <emscripten/emscripten.h>
#include <emscripten/fiber.h>

#include <algorithm>
#include <limits>

#include "platform/faults.h"
#include "platform/web/player.h"

namespace platform::web {
namespace {

struct Player {
  emscripten_fiber_t mainFiber{};
  emscripten_fiber_t playerFiber{};
  bool fibersReady = false;
  bool alive = false;
  bool running = false;
  double due = 0;  // performance.now at which its Sleep ends
  void (*body)() = nullptr;
  alignas(16) char mainAsyncStack[64 * 1024];
  alignas(16) char playerStack[256 * 1024];
  alignas(16) char playerAsyncStack[64 * 1024];
};

Player& P() {
  static Player p;
  return p;
}

[[noreturn]] void PlayerEntry(void*) {
  P().body();
  P().alive = false;
  for (;;) emscripten_fiber_swap(&P().playerFiber, &P().mainFiber);
}

}  // namespace

bool InPlayer() { return P().running; }

double UntilPlayer() {
  if (!P().alive) return std::numeric_limits<double>::infinity();
  return std::max(0.0, P().due - emscripten_get_now());
}

void RunPlayerIfDue() {
  Player& p = P();
  if (!p.alive || p.running || emscripten_get_now() < p.due) return;
  p.running = true;
  emscripten_fiber_swap(&p.mainFiber, &p.playerFiber);
  p.running = false;
}

void EndPlayerTurn(double milliseconds) {
  Player& p = P();
  p.due = emscripten_get_now() + milliseconds;
  emscripten_fiber_swap(&p.playerFiber, &p.mainFiber);
}

}  // namespace platform::web

namespace platform {

// A thread that was started before and is still asleep is dropped: SongStop had asked it
// to end, which it would do at its next turn without touching anything, so its turn is
// simply never given and its stack serves the new one.
bool StartThread(std::thread&, void (*body)()) {
  if (FaultActive(Fault::ThreadStart)) return false;
  web::Player& p = web::P();
  if (p.running) return false;
  if (!p.fibersReady) {
    emscripten_fiber_init_from_current_context(&p.mainFiber, p.mainAsyncStack,
                                               sizeof p.mainAsyncStack);
    p.fibersReady = true;
  }
  p.body = body;
  emscripten_fiber_init(&p.playerFiber, web::PlayerEntry, nullptr, p.playerStack,
                        sizeof p.playerStack, p.playerAsyncStack, sizeof p.playerAsyncStack);
  p.alive = true;
  p.due = emscripten_get_now();
  return true;
}

// A page has no thread priorities; the player's turns come at every hand-back.
bool RaiseThreadPriority(std::thread&) { return false; }

}  // namespace platform
