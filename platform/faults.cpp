// faults.cpp -- fault switches
#include "faults.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace platform {
namespace {

// One switch per Fault value, indexed by the enum's number; atomics let one thread set a switch
// while another reads it.
std::array<std::atomic<bool>, static_cast<std::size_t>(Fault::Count)> faults{};

}  // namespace

void SetFault(Fault fault, bool on) { faults[static_cast<std::size_t>(fault)] = on; }

void ClearFaults() {
  for (auto& f : faults) f = false;
}

bool FaultActive(Fault fault) { return faults[static_cast<std::size_t>(fault)]; }

}  // namespace platform
