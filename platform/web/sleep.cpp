// sleep.cpp -- Sleep in a page: the loop's gives the browser and the player their turns
// until it is over; the player's ends its turn
#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/web/player.h"
#include "platform/web/yield.h"

namespace platform {

void SystemClock::Sleep(std::uint32_t milliseconds) {
  if (web::InPlayer()) {
    web::EndPlayerTurn(milliseconds);
    return;
  }
  const double deadline = emscripten_get_now() + milliseconds;
  for (;;) {
    web::RunPlayerIfDue();
    const double left = deadline - emscripten_get_now();
    if (left <= 0) break;
    web::HandBack(std::min(left, web::UntilPlayer()));
  }
}

}  // namespace platform
