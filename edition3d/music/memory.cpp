// memory.cpp -- the refusal switch of the load path's allocations
#include "music/memory.h"

namespace prismat {
namespace {

// The load path runs on the main thread only.
std::int64_t Refused = -1;
std::int64_t Counted = 0;

}  // namespace

bool AllocationRefused() { return Counted++ == Refused; }

void RefuseAllocation(std::int64_t number) {
  Refused = number;
  Counted = 0;
}

}  // namespace prismat
