// synth.h -- the theme's instruments, synthesised from sine partials and noise
#pragma once

#include "xm/xm_writer.h"

namespace prismat::compose {

// Instrument numbers as the patterns name them (1-based, as in the file).
enum Instrument : uint8_t {
  kLead = 1,   // 16-bit, forward loop, volume and panning envelopes with sustain, auto-vibrato
  kPluck = 2,  // 16-bit, no loop, no envelope: its own decay
  kPad = 3,    // 16-bit, ping-pong loop, volume sustain, looping panning envelope, fadeout
  kBass = 4,   // 16-bit, forward loop, decaying volume envelope
  kDrums = 5,  // 8-bit kit chosen by the key map
  kChip = 6,   // 8-bit square, forward loop, looping volume envelope, fadeout
};

// Notes of the kit (XM note numbers): the key map sends each to its own sample.
constexpr uint8_t kKick = 49;       // C-4
constexpr uint8_t kSnare = 51;      // D-4
constexpr uint8_t kClosedHat = 55;  // F#4
constexpr uint8_t kOpenHat = 59;    // A#4

// Every instrument, in the order of the enum above.
std::vector<XmInstrument> MakeInstruments();

}  // namespace prismat::compose
