// song.h -- the in-memory XM song: loaded data, playback state, channels and voices
#pragma once

#include <cstdint>

namespace prismat {

// Engine limits. A loaded song never exceeds them (the loader clamps or refuses).
constexpr int kMaxChannels = 32;
constexpr int kVoiceCount = 64;
constexpr int kOrderTableSize = 256;
constexpr int kSamplesPerInstrument = 16;
constexpr int kKeyMapSize = 96;
constexpr int kEnvelopePoints = 20;  // the file fills the first 12
constexpr int kCellBytes = 5;        // note, instrument, volume byte, effect, parameter
constexpr int kSampleGuardFrames = 8;

// Channel flags: the work ApplyToVoice does for a channel on this tick.
constexpr std::uint8_t kFlagFrequency = 1 << 0;
constexpr std::uint8_t kFlagVolume = 1 << 1;
constexpr std::uint8_t kFlagPan = 1 << 2;
constexpr std::uint8_t kFlagTrigger = 1 << 3;
constexpr std::uint8_t kFlagRewind = 1 << 5;

// Sample loop modes.
constexpr std::uint8_t kLoopNone = 1;
constexpr std::uint8_t kLoopForward = 2;
constexpr std::uint8_t kLoopPingPong = 4;

// Envelope type bits.
constexpr std::uint8_t kEnvelopeOn = 1 << 0;
constexpr std::uint8_t kEnvelopeSustain = 1 << 1;
constexpr std::uint8_t kEnvelopeLoop = 1 << 2;

constexpr std::uint8_t kNoteKeyOff = 255;

struct MusicSample {
  std::int16_t* data;        // length + 8 entries, owned; null when length is 0
  std::uint32_t length;      // in frames
  std::uint32_t loopStart;   // in frames
  std::uint32_t loopLength;  // in frames; never 0 after loading
  std::uint8_t volume;       // 0-64
  std::int8_t finetune;
  std::int32_t pan;          // 0-255
  std::uint8_t bits;         // 16 after loading
  std::uint8_t loopMode;     // kLoopNone, kLoopForward, kLoopPingPong; 0 only for EmptySample
  std::int8_t relativeNote;
  std::int8_t loadedFinetune;  // E5y changes finetune for one playback; a restart restores it
};

struct EnvelopePoint {
  std::uint16_t x;  // tick
  std::uint16_t y;  // value 0-64
};

struct MusicInstrument {
  std::uint32_t sampleCount;                          // 0-16
  MusicSample* samples[kSamplesPerInstrument];        // never null after loading
  std::uint8_t keyMap[kKeyMapSize];                   // sample slot per note 0-95
  EnvelopePoint volumeEnvelope[kEnvelopePoints];
  EnvelopePoint panningEnvelope[kEnvelopePoints];
  std::uint8_t volumePoints;
  std::uint8_t panningPoints;
  std::uint8_t volumeSustain;
  std::uint8_t volumeLoopStart;
  std::uint8_t volumeLoopEnd;
  std::uint8_t panningSustain;
  std::uint8_t panningLoopStart;
  std::uint8_t panningLoopEnd;
  std::uint8_t volumeType;  // kEnvelope* bits
  std::uint8_t panningType;
  std::uint8_t vibratoType;
  std::uint8_t vibratoSweep;
  std::uint8_t vibratoDepth;
  std::uint8_t vibratoRate;
  std::uint16_t fadeout;  // twice the file's value
};

struct MusicPattern {
  std::uint32_t rows;
  std::uint8_t* cells;  // rows x channel count x 5 bytes, owned; null when empty
};

struct MusicVoice {
  std::int32_t index;  // own slot 0-63
  std::int32_t volume;  // 0-255 scale
  std::int32_t pan;     // 0-255
  std::uint32_t startOffset;  // frame at which the next trigger starts
  const MusicSample* sample;  // null: idle
  std::int32_t leftVolume;    // target gains 0-255
  std::int32_t rightVolume;
  std::uint32_t position;       // P = position.fraction, 32.32
  std::uint32_t fraction;
  std::uint32_t speedFraction;  // S = speed.speedFraction, 32.32
  std::uint32_t speed;
  std::int32_t direction;  // 1 forward, 2 backward
  std::int32_t lastLeftTarget;
  std::int32_t lastRightTarget;
  std::int32_t rampLeft;  // gain x 256, 0-65280
  std::int32_t rampRight;
  float rampLeftStep;  // gain change per frame, gain 1.0 = 1
  float rampRightStep;
  std::int32_t rampFramesLeft;
};

struct MusicChannel {
  std::uint8_t note;  // 0-95
  std::uint8_t flags;  // kFlag* bits
  MusicVoice* voice;   // voice c or c + 32
  std::int32_t period;
  std::int32_t volume;
  std::int32_t pan;
  std::int32_t volumeDelta;
  std::int32_t periodDelta;

  std::int32_t volumeEnvelopeTick;
  std::int32_t volumeEnvelopePoint;
  std::int32_t volumeEnvelopeValue;  // 16.16
  std::int32_t envelopeVolume;       // 0-64
  std::int32_t volumeEnvelopeStep;   // 16.16 per tick
  std::uint8_t volumeEnvelopeStopped;
  std::int32_t panningEnvelopeTick;
  std::int32_t panningEnvelopePoint;
  std::int32_t panningEnvelopeValue;
  std::int32_t envelopePan;  // 0-64, 32 centre
  std::int32_t panningEnvelopeStep;
  std::uint8_t panningEnvelopeStopped;

  std::int32_t fadeoutVolume;  // 65536 down to 0 after key off
  std::int32_t autoVibratoPosition;       // 0-255
  std::int32_t autoVibratoSweepPosition;  // capped at the sweep
  std::uint8_t keyOff;
  std::uint8_t instrument;  // cell instrument - 1
  std::uint8_t realNote;
  std::int32_t notePeriod;
  std::uint8_t lastEffect;

  // Remembered at the start of a row for note delay (EDy).
  std::int32_t savedVolume;
  std::int32_t savedPeriod;
  std::int32_t savedPan;

  // Effect memories and state.
  std::uint8_t portaUpMemory;
  std::uint8_t portaDownMemory;
  std::uint8_t finePortaUpMemory;
  std::uint8_t finePortaDownMemory;
  std::uint8_t extraFineUpMemory;
  std::uint8_t extraFineDownMemory;
  std::uint8_t volumeSlideMemory;
  std::uint8_t fineVolumeMemory;
  std::uint8_t panSlideMemory;
  std::uint8_t retriggerVolumeCode;
  std::uint8_t retriggerInterval;
  std::uint32_t sampleOffsetMemory;
  std::int32_t portaTarget;
  std::uint8_t portaSpeed;
  std::int8_t vibratoPosition;  // -32..31
  std::uint8_t vibratoSpeed;
  std::uint8_t vibratoDepth;
  std::int8_t tremoloPosition;  // -32..31
  std::uint8_t tremoloSpeed;
  std::uint8_t tremoloDepth;
  std::uint8_t tremorPosition;
  std::uint8_t tremorOn;
  std::uint8_t tremorOff;
  std::int32_t patternLoopRow;
  std::int32_t patternLoopCount;
  std::uint8_t waveControl;  // low nibble vibrato, high nibble tremolo waveform
};

struct MusicSong;
using TickRoutine = void (*)(MusicSong* song);

struct MusicSong {
  // Loaded part.
  MusicPattern* patterns;        // patternSlots entries
  MusicInstrument* instruments;  // instrumentCount entries
  std::int16_t songLength;       // 1-256 after loading
  std::int16_t restartPosition;  // below songLength after loading
  std::int16_t channelCount;     // 1-32 after loading
  std::uint32_t patternsUsed;
  std::uint32_t patternSlots;
  std::int16_t instrumentCount;
  std::uint16_t flags;  // bit 0: linear frequency table
  std::int16_t defaultSpeed;
  std::int16_t defaultBpm;
  std::uint8_t orderTable[kOrderTableSize];
  std::uint8_t defaultGlobalVolume;  // 64

  // Playback state.
  std::int32_t samplesLeft;     // frames still to mix in the current tick
  std::int32_t samplesPerTick;  // set by SetBpm
  std::int32_t globalVolume;    // 0-64
  std::uint8_t globalVolumeMemory;
  std::int32_t tick;
  std::int32_t speed;
  std::int32_t row;
  std::int32_t order;
  std::int32_t patternDelay;
  std::int32_t nextRow;    // -1 none
  std::int32_t nextOrder;  // -1 none
  std::uint32_t elapsedTime;  // ms of music mixed since the start
  TickRoutine tickRoutine;

  MusicChannel channels[kMaxChannels];
  MusicVoice voices[kVoiceCount];
};

// Slots at and beyond an instrument's sample count point here; never freed.
extern MusicSample EmptySample;
// Used when a channel's instrument is not below the instrument count.
extern const MusicInstrument EmptyInstrument;

constexpr bool UsesLinearTable(const MusicSong& song) { return (song.flags & 1) != 0; }

}  // namespace prismat
