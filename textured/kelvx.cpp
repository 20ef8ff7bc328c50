// kelvx.cpp -- creates and frees Kelvo2004's game object
#include "kelvx.h"

#include "gameclasses.h"
#include "platform/clock.h"

namespace kelvo2004 {

void CreateGame() {
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  GameRandom().Seed(((static_cast<std::uint32_t>(utc.wHour) * 60 + utc.wMinute) * 60 + utc.wSecond) *
                        1000 +
                    utc.wMilliseconds);
  Game = new TGama;
}

void FreeGame() {
  delete Game;
  Game = nullptr;
}

}  // namespace kelvo2004
