// entry.cpp -- prismat's program entry
#include "shell/entry.h"

#include "music/player.h"
#include "shell/gl_window.h"
#include "shell/sync.h"

namespace prismat {

int ProgramMain() {
  // Without a performance counter the game cannot keep its pace: end at once.
  if (!CounterAvailable) return 0;
  TickStamp = ReadCounter();
  // Music is optional: a missing module or sound device means a silent game.
  MusicLoad("TITLE", "ZZZ");
  MusicStart();
  WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWDEFAULT);
  MusicStop();
  return 0;
}

}  // namespace prismat
