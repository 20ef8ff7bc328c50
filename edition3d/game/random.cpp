// random.cpp -- prismat's one random source
#include "game/random.h"

namespace prismat {

platform::RandomSource& GameRandom() {
  // A function-local instance is ready whenever it is first asked for.
  static platform::RandomSource source(0);
  return source;
}

std::int32_t Random(std::int32_t n) { return GameRandom().Random(n); }

double RandomReal() { return GameRandom().RandomReal(); }

void ResetRandom() { GameRandom().Seed(0); }

}  // namespace prismat
