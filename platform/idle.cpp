// idle.cpp -- the length of an idle wait
#include "platform/idle.h"

#include <algorithm>

namespace platform {

std::uint32_t IdleWaitMs(std::uint32_t now, bool haveDeadline, std::uint32_t deadline) {
  if (!haveDeadline) return kIdleWaitCapMs;
  // Tick counts wrap; the difference is what counts.
  std::int32_t left = static_cast<std::int32_t>(deadline - now);
  if (left <= 1) return 0;
  return std::min(static_cast<std::uint32_t>(left - 1), kIdleWaitCapMs);
}

}  // namespace platform
