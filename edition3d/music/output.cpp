// output.cpp -- wave output streaming and the player thread (no device yet)
#include "music/output.h"

namespace prismat {

bool SongPlay(MusicSong* song) { return song != nullptr && false; }
bool SongStop(MusicSong* song) { return song != nullptr; }

}  // namespace prismat
