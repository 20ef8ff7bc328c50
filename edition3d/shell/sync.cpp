// sync.cpp -- the frame timing gate over the performance counter
#include "shell/sync.h"

#include "platform/clock.h"

namespace prismat {

std::int64_t CounterFrequency = 0;
bool CounterAvailable = false;
std::int64_t TickStamp = 0;

void InitSync() { CounterAvailable = QueryPerformanceFrequency(&CounterFrequency) != 0; }

namespace {

const bool syncInitialised = (InitSync(), true);

}  // namespace

std::int64_t ReadCounter() {
  std::int64_t now = 0;
  QueryPerformanceCounter(&now);
  return now;
}

bool GateElapsed(std::int64_t& stamp, float interval) {
  std::int64_t now = ReadCounter();
  // Two's-complement difference: a counter behind the stamp gives a negative value.
  auto difference = static_cast<std::int64_t>(static_cast<std::uint64_t>(now) -
                                              static_cast<std::uint64_t>(stamp));
  double elapsed = static_cast<double>(difference) / static_cast<double>(CounterFrequency);
  if (elapsed > interval) {
    stamp = now;
    return true;
  }
  return false;
}

}  // namespace prismat
