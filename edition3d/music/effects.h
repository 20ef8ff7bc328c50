// effects.h -- the effect and volume-column commands, called by the engine only
#pragma once

#include <cstdint>

#include "music/song.h"

namespace prismat {

// What a command sees of the cell and the row it belongs to.
struct CellContext {
  MusicSong* song;
  MusicChannel* channel;
  const MusicInstrument* instrument;
  MusicSample* sample;  // the sample found for the cell
  const std::uint8_t* cell;
  bool* jumped;  // shared by the channels of one row
};

void VolumeColumnRow(const CellContext& c);
void VolumeColumnTick(const CellContext& c);
void EffectRow(const CellContext& c);
void EffectTick(const CellContext& c);

// Lxx, also used directly by tests.
void SetVolumeEnvelopePosition(MusicChannel* channel, const MusicInstrument* instrument,
                               std::int32_t position);

// Periods and pans move by at most a few units per tick; these bounds only keep years
// of sliding in one direction from overflowing.
constexpr std::int32_t kPeriodLimit = 1 << 30;
constexpr std::int32_t kPanLimit = 1 << 30;

inline std::int32_t Bounded(std::int64_t value, std::int32_t limit) {
  if (value > limit) return limit;
  if (value < -limit) return -limit;
  return static_cast<std::int32_t>(value);
}

}  // namespace prismat
