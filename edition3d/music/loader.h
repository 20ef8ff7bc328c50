// loader.h -- reads an XM module through the file layer into a MusicSong
#pragma once

#include "music/modfile.h"
#include "music/song.h"

namespace prismat {

// Opens name through the installed callbacks and loads it; null when the file cannot
// be opened or the module is refused.
MusicSong* SongLoad(const char* name);
// Reads the module into a zeroed song; false when refused. What was allocated stays in
// the song for SongFree.
bool LoadXm(MusicSong* song, ModuleFile* file);
// Stops playback of the song (waiting for the player thread) and frees it; false for null.
bool SongFree(MusicSong* song);

// How SongFree stops the song. The core knows no sound output: the output layer puts its
// SongStop here when it first plays. Until then (and in programs without sound output,
// such as xm2wav) nothing plays, and only the mixer's buffers are released.
using SongStopCall = bool (*)(MusicSong* song);
extern SongStopCall StopBeforeFree;

}  // namespace prismat
