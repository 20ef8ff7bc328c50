// player.h -- what the rest of prismat calls of the music player
#pragma once

namespace prismat {

// Loads the module from the program resource (name, type). True unless a song is
// already loaded, also when the module is missing or malformed (then nothing plays).
bool MusicLoad(const char* resourceName, const char* resourceType);
// Starts the loaded song from its beginning; false without a song or a sound device.
bool MusicStart();
// Stops playback and releases the device; false without a song.
bool MusicStop();

}  // namespace prismat
