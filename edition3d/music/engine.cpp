// engine.cpp -- the sequencer: rows and ticks, envelopes, auto-vibrato, voice updates
#include "music/engine.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "music/effects.h"

namespace prismat {

namespace {

// Amiga periods for every note the engine can ask for: real notes 0-255 plus an
// arpeggio offset of up to 15 and the neighbour used for finetune.
constexpr int kAmigaTableSize = 256 + 16 + 1;

// Octaves are 12 entries apart and halve the period: entry 48 is 13.375 x 2^7 = 1712, entry 60 is
// 856. From entry 189 up the value rounds to 0, so a very high note has period 0, and ApplyToVoice
// then has to skip its frequency step.
std::array<std::int32_t, kAmigaTableSize> MakeAmigaTable() {
  std::array<std::int32_t, kAmigaTableSize> table{};
  for (int k = 0; k < kAmigaTableSize; ++k) {
    const long double p = 13.375L * std::exp2l((132.0L - k) / 12.0L);
    table[k] = static_cast<std::int32_t>(std::nearbyintl(p));
  }
  return table;
}

// Filled at run time during static initialisation, so a static constructor in another source file
// must not ask for an Amiga period.
const std::array<std::int32_t, kAmigaTableSize> AmigaTable = MakeAmigaTable();

// Clamps to the ends of the table, so callers can pass a neighbouring note without checking it
// first.
std::int32_t AmigaNotePeriod(std::int32_t k) {
  if (k >= 0 && k < kAmigaTableSize) return AmigaTable[k];
  if (k < 0) return AmigaTable[0];
  return AmigaTable[kAmigaTableSize - 1];
}

// The pattern and cell of the current row, or null when the row has no cells: an empty
// pattern, or a row that a jump or loop placed beyond the pattern's last row. Such a row
// leaves every channel untouched and the song moves on to the next order after it.
const std::uint8_t* RowCells(const MusicSong* song) {
  if (song->order < 0 || song->order >= song->songLength || song->order >= kOrderTableSize)
    return nullptr;
  // The order table holds pattern numbers taken from the song, so the number is checked against
  // the slots that exist before it is used as an index.
  const std::uint32_t slot = song->orderTable[song->order];
  if (slot >= song->patternSlots || song->patterns == nullptr) return nullptr;
  const MusicPattern& pattern = song->patterns[slot];
  if (pattern.cells == nullptr || song->row < 0 ||
      static_cast<std::uint32_t>(song->row) >= pattern.rows)
    return nullptr;
  // Cells are stored row by row. The stride is the song's own channel count, not the clamped
  // ChannelCount, so that rows still line up when a song has more channels than the engine plays.
  return pattern.cells +
         std::size_t{static_cast<std::uint32_t>(song->row)} * song->channelCount * kCellBytes;
}

// A missing pattern counts as 0 rows. SongTick then finds the next row past the end at once and
// moves to the next order.
std::uint32_t CurrentPatternRows(const MusicSong* song) {
  if (song->order < 0 || song->order >= song->songLength || song->order >= kOrderTableSize)
    return 0;
  const std::uint32_t slot = song->orderTable[song->order];
  if (slot >= song->patternSlots || song->patterns == nullptr) return 0;
  return song->patterns[slot].rows;
}

// Bounds the channel loops to the fixed channel and voice arrays, and a negative count plays
// nothing.
int ChannelCount(const MusicSong* song) {
  if (song->channelCount < 0) return 0;
  return song->channelCount > kMaxChannels ? kMaxChannels : song->channelCount;
}

// Volume envelope, panning envelope and fadeout: the part both halves of a tick share.
void EnvelopesAndFadeout(MusicChannel* ch, const MusicInstrument* inst) {
  // A stopped envelope is no longer stepped, so its last output stays in the channel until
  // ResetToSample clears the stop mark.
  if ((inst->volumeType & kEnvelopeOn) && !ch->volumeEnvelopeStopped) {
    EnvelopeStep(ch, inst, Envelope::Volume);
  }
  if ((inst->panningType & kEnvelopeOn) && !ch->panningEnvelopeStopped) {
    EnvelopeStep(ch, inst, Envelope::Panning);
  }
}

// The fadeout starts at 65536 and falls only after key off. With a fadeout of 2000, three ticks
// leave 59536. The floor at 0 matters because a negative value would turn the voice volume
// negative in ApplyToVoice.
void Fadeout(MusicChannel* ch, const MusicInstrument* inst) {
  if (!ch->keyOff) return;
  ch->fadeoutVolume -= inst->fadeout;
  if (ch->fadeoutVolume < 0) ch->fadeoutVolume = 0;
  ch->flags |= kFlagVolume;
}

// Highest frequency sent to a voice: it keeps the step below 256 frames per output
// frame, which the mixer's end-point estimate needs (its 32-bit divisor) and which keeps
// one block's movement far below the range of the 32.32 position.
constexpr std::int64_t kMaxFrequency = 256LL * 44100 - 1;

}  // namespace

// Ticks per second are bpm x 0.4, so 125 BPM gives 50 ticks of 44100 / 50 = 882 frames. The
// rounding drops the fraction: 32 BPM is 3445.3 frames and plays as 3445.
void SetBpm(MusicSong* song, std::int32_t bpm) {
  if (bpm < 1) bpm = 1;  // a tempo of 0 would divide by zero
  const float f = static_cast<float>(static_cast<double>(bpm) * 2 * 0.2);
  const double frames = 44100.0 * (1000.0 / static_cast<double>(f)) * 0.001;
  song->samplesPerTick = static_cast<std::int32_t>(std::nearbyint(frames));
}

void SongReset(MusicSong* song) {
  song->globalVolume = song->defaultGlobalVolume;
  song->globalVolumeMemory = 0;
  song->speed = song->defaultSpeed;
  song->row = 0;
  song->order = 0;
  // -1 means that no position is requested, so the first SongTick keeps order 0 and row 0 set
  // above.
  song->nextRow = -1;
  song->nextOrder = -1;
  song->samplesLeft = 0;
  song->tick = 0;
  song->patternDelay = 0;
  song->elapsedTime = 0;
  SetBpm(song, song->defaultBpm);
  for (int c = 0; c < kMaxChannels; ++c) {
    // The channel is cleared before its voice is bound, because the assignment also wipes the
    // voice pointer. Channel c starts on voice c, whichever of its two voices it last used.
    song->channels[c] = MusicChannel{};
    song->channels[c].voice = &song->voices[c];
  }
  // What an earlier playback's E5y wrote into the shared samples.
  for (int i = 0; i < song->instrumentCount && song->instruments != nullptr; ++i) {
    const MusicInstrument& inst = song->instruments[i];
    for (std::uint32_t s = 0; s < inst.sampleCount && s < kSamplesPerInstrument; ++s) {
      MusicSample* sample = inst.samples[s];
      // EmptySample is one shared placeholder for missing samples, so it is left out of the
      // restore.
      if (sample != nullptr && sample != &EmptySample) sample->finetune = sample->loadedFinetune;
    }
  }
}

// Tick 0 of a row reads the cells and the later ticks run the continuing effects. The position for
// the next row is worked out on tick 0 but taken over only at the next tick 0, so order and row
// stay put while the row plays.
void SongTick(MusicSong* song) {
  if (song->tick == 0) {
    if (song->nextOrder >= 0) song->order = song->nextOrder;
    if (song->nextRow >= 0) song->row = song->nextRow;
    UpdateRow(song);
    // Still -1 after UpdateRow means no effect chose a row, so the song steps on by itself. In a
    // 64-row pattern, row 63 gives 64, which is past the end, and play goes to row 0 of the next
    // order.
    if (song->nextRow == -1) {
      song->nextRow = song->row + 1;
      if (static_cast<std::int64_t>(song->nextRow) >= CurrentPatternRows(song)) {
        song->nextOrder = song->order + 1;
        if (song->nextOrder >= song->songLength) song->nextOrder = song->restartPosition;
        // The restart position may itself lie outside the song, in which case the song starts over
        // from order 0.
        if (song->nextOrder < 0 || song->nextOrder >= song->songLength) song->nextOrder = 0;
        song->nextRow = 0;
      }
    }
  } else {
    UpdateTick(song);
  }
  song->tick += 1;
  // A pattern delay lengthens the row by that many ticks: speed 6 with a delay of 12 lasts 18
  // ticks, and the added ones go through UpdateTick without reading the row again. A speed of 0
  // still plays one tick per row.
  if (static_cast<std::int64_t>(song->tick) >=
      static_cast<std::int64_t>(song->speed) + song->patternDelay) {
    song->tick = 0;
    song->patternDelay = 0;
  }
}

// Gives back a usable pair in every case, so the row and tick code needs no null checks. The key
// map picks the sample from the channel's note, before any relative note is added.
SampleLookup LookupSample(const MusicSong* song, const MusicChannel* channel) {
  if (channel->instrument >= song->instrumentCount || song->instruments == nullptr) {
    return {&EmptyInstrument, &EmptySample};
  }
  const MusicInstrument* inst = &song->instruments[channel->instrument];
  if (channel->note >= kKeyMapSize) return {inst, &EmptySample};
  const std::uint8_t slot = inst->keyMap[channel->note];
  if (slot >= kSamplesPerInstrument || inst->samples[slot] == nullptr) {
    return {inst, &EmptySample};
  }
  return {inst, inst->samples[slot]};
}

void UpdateRow(MusicSong* song) {
  // Cleared before the early return for a row without cells. A request left over from the previous
  // row would otherwise stop SongTick from stepping on, and the same row would repeat.
  song->nextRow = -1;
  song->nextOrder = -1;
  const std::uint8_t* cells = RowCells(song);
  if (cells == nullptr) return;
  // One flag for the whole row: the context of each channel points to it, so what one channel's
  // effect sets is seen by the channels after it.
  bool jumped = false;
  const bool linear = UsesLinearTable(*song);
  for (int c = 0; c < ChannelCount(song); ++c) {
    MusicChannel* ch = &song->channels[c];
    if (ch->voice == nullptr) ch->voice = &song->voices[c];
    const std::uint8_t* cell = cells + c * kCellBytes;
    const std::uint8_t note = cell[0];
    const std::uint8_t instrument = cell[1];
    const std::uint8_t effect = cell[3];
    const bool hasNote = note != 0 && note != kNoteKeyOff;
    const bool portaRow = effect == 3 || effect == 5;

    // Instruments in cells count from 1, and 0 means none given. On a portamento row (effect 3 or
    // 5) the channel keeps its instrument and note, so the lookup below still finds the sample
    // already playing.
    if (instrument != 0 && !portaRow) ch->instrument = static_cast<std::uint8_t>(instrument - 1);
    // A note beyond the key map leaves the old one in place, which keeps the channel's note usable
    // as an index.
    if (hasNote && !portaRow && note <= kKeyMapSize) ch->note = static_cast<std::uint8_t>(note - 1);
    const SampleLookup found = LookupSample(song, ch);

    // Taken before the tremolo carry-over, the new note, the instrument reset and the volume
    // column can change the three values.
    ch->savedVolume = ch->volume;
    ch->savedPeriod = ch->period;
    ch->savedPan = ch->pan;

    // When effect 7 ends, its last offset becomes part of the volume, so the level goes on from
    // where it stood. This has to happen before the delta is cleared below.
    if (ch->lastEffect == 7 && effect != 7) ch->volume += ch->volumeDelta;
    ch->lastEffect = effect;
    ch->volumeDelta = 0;
    ch->flags = 0;

    if (hasNote) {
      // Note 49 with a relative note of 12 gives 48 + 12 = 60, which is linear period 3840. The
      // cast wraps the sum into 0-255, the range the Amiga table is sized for.
      ch->realNote = static_cast<std::uint8_t>(note - 1 + found.sample->relativeNote);
      ch->notePeriod = linear ? LinearPeriod(ch->realNote, found.sample->finetune)
                              : AmigaPeriod(ch->realNote, found.sample->finetune);
      // On a portamento row the new pitch goes to notePeriod alone, and the sounding period stays
      // as it was.
      if (!portaRow) ch->period = ch->notePeriod;
      ch->flags = kFlagTrigger;
    }
    ch->periodDelta = 0;
    ch->flags |= kFlagFrequency | kFlagVolume;

    // An instrument number without a note also restores volume, pan and envelopes. The reset comes
    // before the volume column, which may override the sample's volume, and before the key-off
    // test, which would otherwise be undone.
    if (instrument != 0) ResetToSample(ch, found.sample);

    const CellContext context{song, ch, found.instrument, found.sample, cell, &jumped};
    if (cell[2] != 0) VolumeColumnRow(context);
    if (note == kNoteKeyOff || effect == 20) ch->keyOff = 1;

    EnvelopesAndFadeout(ch, found.instrument);
    // Without a volume envelope, key off silences the channel at once instead of leaving it to the
    // fadeout.
    if (!(found.instrument->volumeType & kEnvelopeOn) && ch->keyOff) ch->envelopeVolume = 0;
    Fadeout(ch, found.instrument);

    EffectRow(context);
    // Adds to the period delta that the effect may have set, so it runs after EffectRow.
    // ApplyToVoice comes last because it turns the flags and values gathered above into voice
    // settings.
    AutoVibrato(ch, found.instrument);
    ApplyToVoice(ch, found.sample, song);
  }
}

void UpdateTick(MusicSong* song) {
  const std::uint8_t* cells = RowCells(song);
  if (cells == nullptr) return;
  bool jumped = false;
  for (int c = 0; c < ChannelCount(song); ++c) {
    MusicChannel* ch = &song->channels[c];
    if (ch->voice == nullptr) ch->voice = &song->voices[c];
    const std::uint8_t* cell = cells + c * kCellBytes;
    const SampleLookup found = LookupSample(song, ch);
    // Offsets are built afresh on each tick, so vibrato and tremolo swing around the base values
    // instead of piling up.
    ch->volumeDelta = 0;
    ch->periodDelta = 0;
    ch->flags = 0;
    EnvelopesAndFadeout(ch, found.instrument);
    Fadeout(ch, found.instrument);
    const CellContext context{song, ch, found.instrument, found.sample, cell, &jumped};
    VolumeColumnTick(context);
    EffectTick(context);
    AutoVibrato(ch, found.instrument);
    ApplyToVoice(ch, found.sample, song);
  }
}

// A small state machine per envelope: i is the point being approached, t the envelope's own tick,
// v the value in 16.16 and s its change per tick. From (0, 64) to (4, 32) the slope is -8, so the
// output runs 64, 56, 48, 40 and then 32 at the next point.
void EnvelopeStep(MusicChannel* ch, const MusicInstrument* inst, Envelope which) {
  const bool volume = which == Envelope::Volume;
  const EnvelopePoint* points = volume ? inst->volumeEnvelope : inst->panningEnvelope;
  const int count = volume ? inst->volumePoints : inst->panningPoints;
  const int sustain = volume ? inst->volumeSustain : inst->panningSustain;
  const int loopStart = volume ? inst->volumeLoopStart : inst->panningLoopStart;
  const int loopEnd = volume ? inst->volumeLoopEnd : inst->panningLoopEnd;
  const std::uint8_t type = volume ? inst->volumeType : inst->panningType;
  std::int32_t& i = volume ? ch->volumeEnvelopePoint : ch->panningEnvelopePoint;
  std::int32_t& t = volume ? ch->volumeEnvelopeTick : ch->panningEnvelopeTick;
  std::int32_t& v = volume ? ch->volumeEnvelopeValue : ch->panningEnvelopeValue;
  std::int32_t& s = volume ? ch->volumeEnvelopeStep : ch->panningEnvelopeStep;
  std::uint8_t& stopped = volume ? ch->volumeEnvelopeStopped : ch->panningEnvelopeStopped;
  std::int32_t& output = volume ? ch->envelopeVolume : ch->envelopePan;
  const std::uint8_t flag = volume ? kFlagVolume : kFlagPan;
  // Point indices from the file are not trusted beyond the points that exist.
  const int n = count < kEnvelopePoints ? count : kEnvelopePoints;
  // Points the file leaves out are zero, and so are those beyond the table: a loop that
  // starts at one goes on at zero.
  const auto point = [points](int k) {
    return k < kEnvelopePoints ? points[k] : EnvelopePoint{0, 0};
  };

  // An index at or past the point count, as a loop start beyond the points leaves it, skips the
  // block and holds the last value.
  if (i >= 0 && i < n) {
    if (t == points[i].x) {
      // The jump happens before the end point is output, and the checks below then see the loop
      // start. With points at ticks 2 and 4 valued 20 and 40, the output runs 20, 30, 20, 30 and
      // does not reach 40.
      if ((type & kEnvelopeLoop) && i == loopEnd) {
        i = loopStart < kEnvelopePoints ? loopStart : kEnvelopePoints - 1;
        t = points[i].x;
      }
      if (i == n - 1) {
        output = points[i].y;
        stopped = 1;
        ch->flags |= flag;
        return;
      }
      // Returns without advancing t, so the envelope still stands on this point when the key is
      // released and leaves it from there.
      if ((type & kEnvelopeSustain) && i == sustain && ch->keyOff == 0) {
        output = points[i].y;
        ch->flags |= flag;
        return;
      }
      const std::int32_t dx = point(i + 1).x - points[i].x;
      const std::int32_t dy = point(i + 1).y - points[i].y;
      // The 64-bit product holds any 16-bit value scaled by 65536, and two points on the same tick
      // give a flat slope instead of a division by zero.
      s = dx == 0 ? 0 : static_cast<std::int32_t>(std::int64_t{dy} * 65536 / dx);
      v = static_cast<std::int32_t>(std::int64_t{points[i].y} * 65536);
      i = i + 1;
    } else {
      // Wraps rather than overflows when badly ordered points never meet the tick.
      v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(s));
    }
  }
  output = v >> 16;
  if (output < 0) output = 0;
  if (output > 64) output = 64;
  t = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + 1u);
  ch->flags |= flag;
}

// Wave values span -64 to 64 and are scaled by depth / 64. The shift rounds down, so at depth 8 a
// sine value of 45 gives 5 but -45 gives -6.
void AutoVibrato(MusicChannel* ch, const MusicInstrument* inst) {
  const std::int32_t p = ch->autoVibratoPosition & 255;
  std::int32_t w = 0;
  switch (inst->vibratoType) {
    case 0:
      w = static_cast<std::int32_t>(
          std::nearbyint(std::sin(p * 2 * 3.1415920257568359 / 256) * 64));
      break;
    case 1: w = p < 128 ? 64 : -64; break;
    case 2: w = (128 - ((p + 128) % 256)) >> 1; break;
    case 3: w = (128 - ((384 - p) % 256)) >> 1; break;
    default: w = 0; break;  // no waveform: no offset
  }
  w = w * inst->vibratoDepth;
  // Fades the vibrato in. With sweep 4, a square wave at depth 8 gives 0, 2, 4, 6 and then stays
  // at 8, since the sweep position is capped below.
  if (inst->vibratoSweep != 0) w = w * ch->autoVibratoSweepPosition / inst->vibratoSweep;
  ch->periodDelta += w >> 6;
  ch->autoVibratoSweepPosition += 1;
  if (ch->autoVibratoSweepPosition > inst->vibratoSweep) ch->autoVibratoSweepPosition = inst->vibratoSweep;
  ch->autoVibratoPosition = p + inst->vibratoRate;
  if (ch->autoVibratoPosition > 255) ch->autoVibratoPosition -= 256;
  // Set even when the offset is 0, so that the voice returns to its base pitch after a tick that
  // bent it.
  ch->flags |= kFlagFrequency;
}

// Puts the channel at full, neutral levels: envelope volume 64, envelope pan 32 (no shift) and
// fadeout 65536. The period and the voice are left alone.
void ResetToSample(MusicChannel* ch, const MusicSample* sample) {
  ch->volume = sample->volume;
  ch->pan = sample->pan;
  ch->envelopeVolume = 64;
  ch->volumeEnvelopePoint = 0;
  ch->volumeEnvelopeTick = 0;
  ch->volumeEnvelopeStep = 0;
  ch->envelopePan = 32;
  ch->panningEnvelopePoint = 0;
  ch->panningEnvelopeTick = 0;
  ch->panningEnvelopeStep = 0;
  ch->keyOff = 0;
  ch->fadeoutVolume = 65536;
  ch->volumeEnvelopeStopped = 0;
  ch->panningEnvelopeStopped = 0;
  ch->autoVibratoSweepPosition = 0;
  ch->autoVibratoPosition = 0;
  // The low half of waveControl belongs to vibrato and the high half to tremolo. A value of 4 or
  // more lets that wave run on across notes.
  if ((ch->waveControl & 0x0F) < 4) ch->vibratoPosition = 0;
  if ((ch->waveControl >> 4) < 4) ch->tremoloPosition = 0;
  ch->tremorPosition = 0;
  ch->flags |= kFlagVolume | kFlagPan;
}

void ApplyToVoice(MusicChannel* ch, const MusicSample* sample, MusicSong* song) {
  const std::int64_t sum = std::int64_t{ch->period} + ch->periodDelta;
  // A zero sum would divide by zero in the Amiga branch, so the voice keeps its previous step
  // instead.
  if (sum == 0) ch->flags &= static_cast<std::uint8_t>(~kFlagFrequency);

  if (ch->flags & kFlagTrigger) {
    MusicVoice* voice = ch->voice;
    // A voice that already holds a sample hands over to its partner 32 slots away, such as 1 to 33
    // and back. The copy also carries over a start offset set for the new note. The old record
    // keeps its sample, position and ramp levels while its target volumes drop to 0.
    if (voice->sample != nullptr) {
      // The slot comes from where the record lives, so a voice whose index field was
      // never set still hands over to its true partner.
      const std::ptrdiff_t own = voice - song->voices;
      const int index = (own >= 0 && own < kVoiceCount) ? static_cast<int>(own) : (voice->index & 63);
      const int slot = index < 32 ? index + 32 : index - 32;
      MusicVoice* partner = &song->voices[slot];
      *partner = *voice;
      partner->index = slot;
      voice->volume = 0;
      voice->leftVolume = 0;
      voice->rightVolume = 0;
      ch->voice = partner;
      voice = partner;
    }
    voice->sample = sample;
    // An offset at or past the end of the loop starts the note from the beginning. The sum is
    // 64-bit so that two large 32-bit values cannot wrap.
    if (voice->startOffset >= std::uint64_t{sample->loopStart} + sample->loopLength) {
      voice->startOffset = 0;
    }
    voice->position = voice->startOffset;
    voice->fraction = 0;
    voice->direction = 1;
    voice->startOffset = 0;
    voice->rampLeft = 0;
    voice->rampRight = 0;
    voice->rampFramesLeft = 0;
  }
  // Read again because the trigger step may have moved the channel to the partner voice.
  MusicVoice* voice = ch->voice;

  if (ch->flags & kFlagVolume) {
    const float a = static_cast<float>(ch->envelopeVolume * (ch->volume + ch->volumeDelta));
    const float b = a * static_cast<float>(ch->fadeoutVolume);
    const float c = b * static_cast<float>(song->globalVolume);
    // Full levels are 64 x 64 x 65536 x 64 = 2^34, which scales to 127.5 and rounds to 128.
    float d = c * (255.0f / 34359738368.0f);  // 255 x 2^-35
    // Only a corrupted state could leave this range (a real voice stays below 600);
    // the bound keeps the conversion and the mixer's gain arithmetic defined.
    if (!(d > -1.0e6f)) d = -1.0e6f;
    if (d > 1.0e6f) d = 1.0e6f;
    const std::int32_t v = static_cast<std::int32_t>(std::nearbyint(d));
    voice->volume = v;
    // Pan 255 puts the whole volume into leftVolume. At volume 128 and pan 128 the two sides are
    // 64 and 63.
    voice->leftVolume = static_cast<std::int32_t>(std::int64_t{voice->pan} * v / 255);
    voice->rightVolume = static_cast<std::int32_t>(std::int64_t{255 - voice->pan} * v / 255);
  }

  if (ch->flags & kFlagPan) {
    const std::int64_t pan = ch->pan;
    // The envelope may move the pan only as far as the nearer side allows. Pan 128 has room 4 and
    // pan 100 has room 3, so an envelope value of 64 takes pan 100 to 100 + 3 x 32 = 196.
    const std::int64_t room = (128 - std::llabs(pan - 128)) / 32;
    std::int64_t p = pan + room * (ch->envelopePan - 32);
    if (p < 0) p = 0;
    if (p > 255) p = 255;
    voice->pan = static_cast<std::int32_t>(p);
    voice->leftVolume = static_cast<std::int32_t>(std::int64_t{voice->volume} * p / 255);
    voice->rightVolume = static_cast<std::int32_t>(std::int64_t{voice->volume} * (255 - p) / 255);
  }

  if (ch->flags & kFlagFrequency) {
    std::int64_t f;
    if (UsesLinearTable(*song)) {
      // 768 units make an octave, and period 4608 plays at 8363 Hz. A positive delta raises the
      // pitch here but lowers it in the Amiga branch, where it is part of the divisor.
      const double exponent = static_cast<double>(4608 - std::int64_t{ch->period} + ch->periodDelta) / 768.0;
      const double hz = std::nearbyint(8363.0 * std::exp2(exponent));
      // The limit is tested while the value is still a double, since a huge one would not fit the
      // integer conversion.
      f = hz > static_cast<double>(kMaxFrequency) ? kMaxFrequency : static_cast<std::int64_t>(hz);
    } else {
      f = 14317056 / sum;  // sum is not 0 here: the flag was dropped above
    }
    // Also catches the negative result of a negative Amiga sum before the unsigned conversion
    // below.
    if (f < 100) f = 100;
    if (f > kMaxFrequency) f = kMaxFrequency;
    const auto hz = static_cast<std::uint64_t>(f);
    voice->speed = static_cast<std::uint32_t>(hz / 44100);
    voice->speedFraction = static_cast<std::uint32_t>(((hz % 44100) << 32) / 44100);
  }

  // Runs after the trigger step, so a rewind wins over a start offset.
  if (ch->flags & kFlagRewind) {
    voice->position = 0;
    voice->fraction = 0;
    voice->startOffset = 0;
  }
}

// A semitone is 64 units and finetune counts 128ths of one. The division truncates toward zero, so
// finetune -3 adds 1: note 48 gives 4609.
std::int32_t LinearPeriod(std::int32_t realNote, std::int32_t finetune) {
  return 7680 - realNote * 64 - finetune / 2;
}

// Moves linearly toward the neighbouring note's period. Note 48 with finetune 127 is 1712 + (1616
// - 1712) x 127 / 128 = 1617. Note 0 has no lower neighbour, so a negative finetune there extends
// the line from note 1.
std::int32_t AmigaPeriod(std::int32_t realNote, std::int32_t finetune) {
  const std::int32_t base = AmigaNotePeriod(realNote);
  if (finetune < 0 && realNote != 0) {
    return base + (AmigaNotePeriod(realNote - 1) - base) * -finetune / 128;
  }
  return base + (AmigaNotePeriod(realNote + 1) - base) * finetune / 128;
}

}  // namespace prismat
