// player.cpp -- the music player's interface (no song is ever loaded yet)
#include "music/player.h"

namespace prismat {

bool MusicLoad(const char*, const char*) { return false; }
bool MusicStart() { return false; }
bool MusicStop() { return false; }

}  // namespace prismat
