// wave.h -- what every backend's wave-out device checks the same way (not for games)
#pragma once

#include "platform/audio.h"

namespace platform {

// The one format the devices play: 16-bit PCM, stereo, 44100 frames a second.
bool WaveFormatSupported(const WAVEFORMATEX& format);

}  // namespace platform
