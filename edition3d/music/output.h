// output.h -- wave output streaming and the player thread
#pragma once

namespace prismat {

struct MusicSong;

// Opens the device, pre-fills the whole ring and starts the player thread.
bool SongPlay(MusicSong* song);
// Ends the thread, releases the device and the buffers; harmless when not playing.
bool SongStop(MusicSong* song);

}  // namespace prismat
