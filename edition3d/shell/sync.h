// sync.h -- the frame timing gate: game logic advances only when enough time has passed
#pragma once

#include <cstdint>

namespace prismat {

// Read once at start by the module's initialisation.
extern std::int64_t CounterFrequency;  // counts per second
extern bool CounterAvailable;

// Counter value at which the play scene's gate last opened; set at program start.
extern std::int64_t TickStamp;

// Queries the counter frequency; runs before the program's entry code, and again in
// tests after they change the clock.
void InitSync();

std::int64_t ReadCounter();

// True if more than `interval` seconds have passed since `stamp`; the stamp then moves
// to now (lost time is never made up).
bool GateElapsed(std::int64_t& stamp, float interval);

}  // namespace prismat
