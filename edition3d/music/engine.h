// engine.h -- the sequencer: ticks, rows, envelopes and the channel-to-voice step
#pragma once

#include <cstdint>

#include "music/song.h"

namespace prismat {

// Restarts playback state from order 0, row 0, so that a restart replays the first
// playback exactly (the voices are reset by ResetVoices).
void SongReset(MusicSong* song);
// Samples per tick for a BPM; a BPM below 1 counts as 1.
void SetBpm(MusicSong* song, std::int32_t bpm);
// One tick; the song's tickRoutine.
void SongTick(MusicSong* song);
void UpdateRow(MusicSong* song);
void UpdateTick(MusicSong* song);

// Which envelope EnvelopeStep works on.
enum class Envelope { Volume, Panning };
void EnvelopeStep(MusicChannel* channel, const MusicInstrument* instrument, Envelope which);
void AutoVibrato(MusicChannel* channel, const MusicInstrument* instrument);
void ResetToSample(MusicChannel* channel, const MusicSample* sample);
void ApplyToVoice(MusicChannel* channel, const MusicSample* sample, MusicSong* song);

std::int32_t LinearPeriod(std::int32_t realNote, std::int32_t finetune);
std::int32_t AmigaPeriod(std::int32_t realNote, std::int32_t finetune);

// The instrument and sample a channel plays for a note (EmptyInstrument/EmptySample
// when out of range).
struct SampleLookup {
  const MusicInstrument* instrument;
  MusicSample* sample;
};
SampleLookup LookupSample(const MusicSong* song, const MusicChannel* channel);

}  // namespace prismat
