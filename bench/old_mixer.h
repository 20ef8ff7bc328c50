// old_mixer.h -- the mixer's rendering as it was before the per-target kernels, for the
// side-by-side benchmark only. Same interface and state as music/mixer.h.
#pragma once

#include <cstdint>

#include "music/mixer.h"

namespace prismat::old_mixer {

void FillBlock();
void MixVoices(MusicVoice* voices, float* destination, std::int32_t frames);
void ConvertBlock(std::int16_t* target, const float* source, std::int32_t frames);

}  // namespace prismat::old_mixer
