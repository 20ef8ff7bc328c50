// random.h -- prismat's one random source, shared by the level set-up and the noise
//
// It starts from state 0 and the game never reseeds it, so every run deals the same
// levels. Main thread only.
#pragma once

#include <cstdint>

#include "platform/random.h"

namespace prismat {

// The program's instance; tests use it to seed or inspect the state.
platform::RandomSource& GameRandom();

// A whole number in 0..n-1.
std::int32_t Random(std::int32_t n);
// A value in [0, 1).
double RandomReal();
// Back to state 0, as at program start (for tests).
void ResetRandom();

}  // namespace prismat
