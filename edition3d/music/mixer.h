// mixer.h -- the software mixer: renders the current song block by block into the ring
//
// Who calls what:
// - SongPlay (output.cpp) resets the voices (ResetVoices), calls SongReset, sets
//   Mixer.currentSong, allocates the block-info table, the ring and the accumulation
//   buffer (AllocateBlockInfo, AllocateRing, AllocateAccumulation), then pre-fills the
//   ring with FillBlock until Mixer.fillIndex is 0 again.
// - The player thread calls FillBlock for each block the device has left.
// - SongStop frees in its own order (FreeAccumulation, FreeRing, then currentSong =
//   null and FreeBlockInfo) and resets Mixer.fillIndex to 0.
// - xm2wav renders without a device: the same calls, reading Mixer.ring after each
//   FillBlock (block b at frame b * kBlockFrames).
// Nothing here is locked: only one thread renders at a time.
#pragma once

#include <cstdint>

#include "music/song.h"

namespace prismat {

constexpr int kMixRate = 44100;
constexpr int kBlockFrames = 884;  // (44100 * 20 / 1000 + 3) rounded down to 4
constexpr int kBlockCount = 100;
constexpr int kRingFrames = kBlockFrames * kBlockCount;  // 88400, about 2 s
constexpr int kRampFrames = 128;

struct BlockInfo {
  std::uint8_t order;  // low 8 bits
  std::uint8_t row;    // low 8 bits
  std::uint32_t elapsed;  // ms of music mixed up to the end of the block
};

struct MixerState {
  std::int16_t* ring;           // kRingFrames x 2 values, left then right
  float* accumulation;          // kRingFrames x 2 floats, 16-byte aligned
  void* accumulationStorage;    // what was allocated for it
  BlockInfo* blockInfo;         // kBlockCount entries
  std::int32_t fillIndex;       // next block to render, 0-99
  MusicSong* currentSong;       // the song FillBlock renders
};

// The mixer's module state; all null/zero at start.
extern MixerState Mixer;

// Each allocation is zeroed; each returns false when memory runs out. Allocating what
// already exists keeps it. Freeing what does not exist does nothing.
bool AllocateRing();
void FreeRing();
bool AllocateAccumulation();
void FreeAccumulation();
bool AllocateBlockInfo();
void FreeBlockInfo();
// Frees all three buffers in SongStop's order, forgets the current song and resets the
// fill index: what stopping means when no device and no player thread exist.
void ReleaseMixer();

// All 64 voices zeroed, then each voice's index = its slot and speed = 1.0.
void ResetVoices(MusicSong* song);

// Renders the block at the fill index of the current song into the ring and advances
// the fill index. Does nothing without a current song or any of the three buffers.
void FillBlock();

// Adds every sounding voice into frames x 2 floats at destination; nothing for frames <= 0.
void MixVoices(MusicVoice* voices, float* destination, std::int32_t frames);

// The instruction sets MixVoices has inner loops for; every one gives the same bits.
// kBaseline is SSE2 on x86-64. The best one the processor has is chosen at start.
enum class MixTarget : std::uint8_t { kBaseline, kAvx2 };
bool MixTargetSupported(MixTarget target);
// For tests and benchmarks: false (and nothing changes) when the processor lacks it.
bool SelectMixTarget(MixTarget target);
MixTarget SelectedMixTarget();

// Rounds (ties to even) and clips the floats into 16-bit frames.
void ConvertBlock(std::int16_t* target, const float* source, std::int32_t frames);

}  // namespace prismat
