// parts.h -- the accompaniment figures the sections of the theme are built from
#pragma once

#include "compose/score.h"

namespace prismat::compose {

// The eight channels of the theme.
enum Channel : int {
  kLeadCh = 0, kEchoCh = 1, kArpCh = 2, kPadLowCh = 3, kPadHighCh = 4, kBassCh = 5,
  kDrumCh = 6, kHatCh = 7, kChannels = 8,
};

constexpr int kRowsPerBar = 16;  // sixteenth notes of a 4/4 bar
constexpr int kHalfBars = 8;     // a 64-row pattern holds four bars

// The harmony of a pattern: one chord name per half bar.
using Harmony = const char* const[kHalfBars];

// Pad chords on the two pad channels; the first chord is struck (with the instrument),
// the changes glide without a new attack (volume-column portamento).
void Pads(Sheet& s, const Harmony& h, int volume, int fromHalf = 0, int toHalf = kHalfBars);

// Driving bass: eighths on the chord root, the off-beats cut short.
void DrivingBass(Sheet& s, const Harmony& h, int fromHalf = 0, int toHalf = kHalfBars);
// Long bass notes that slide into the next chord on the last sixteenth of each bar.
void SlidingBass(Sheet& s, const Harmony& h, const char* nextChord);

// Broken chords in eighths on the pluck, thrown left and right.
void Pluck(Sheet& s, const Harmony& h, int volume, int fromHalf = 0, int toHalf = kHalfBars);

enum class Beat { Basic, Drive, Sparse };
// One bar of drums (kick and snare on the drum channel, hats on the hat channel).
void Drums(Sheet& s, int bar, Beat beat);
// A snare roll in thirty-seconds (note plus retrigger) with a crescendo.
void SnareRoll(Sheet& s, int fromRow, int toRow, int startVolume);

// The lead echoed on the echo channel: one row and three ticks later, quieter.
void Echo(Sheet& s, int volume);

uint8_t Root(const char* chord, int octave);

}  // namespace prismat::compose
