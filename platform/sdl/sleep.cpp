// sleep.cpp -- Sleep on the desktop: the thread sleeps on the system's clock
#include <ctime>

#include "platform/clock.h"

namespace platform {

void SystemClock::Sleep(std::uint32_t milliseconds) {
  timespec ts{static_cast<time_t>(milliseconds / 1000),
              static_cast<long>(milliseconds % 1000) * 1000000};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace platform
