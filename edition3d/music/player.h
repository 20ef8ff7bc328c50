// player.h -- what the rest of prismat calls of the music player
#pragma once

#include <cstdint>

namespace prismat {

struct MusicSong;

// Loads the module from the program resource (name, type). True unless a song is
// already loaded, also when the module is missing or malformed (then nothing plays).
bool MusicLoad(const char* resourceName, const char* resourceType);
// Starts the loaded song from its beginning; false without a song or a sound device.
bool MusicStart();
// Stops playback and releases the device; false without a song.
bool MusicStop();

// Where the music being heard stands, to within one block (about 20 ms); 0 for null or
// while the song is not playing. May be called while the player thread runs.
std::uint8_t SongGetOrder(MusicSong* song);
std::uint8_t SongGetRow(MusicSong* song);
std::uint32_t SongGetTime(MusicSong* song);  // ms since the start of playback

// The song MusicLoad loaded, or null.
MusicSong* MusicLoadedSong();
// For tests: stops playback, frees the song and forgets it, as at program start.
void MusicReset();

}  // namespace prismat
