// effects.cpp -- effect column and volume column: row commands (tick 0) and tick commands
#include <cmath>

#include "music/effects.h"
#include "music/engine.h"

namespace prismat {

namespace {

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// A zero parameter keeps the stored value, so a command repeats its last non-zero setting.
// Commands such as 4xy call this once per nibble, so each half is remembered on its own.
void Remember(std::uint8_t& memory, std::uint8_t value) {
  if (value != 0) memory = value;
}

// The sum is formed in 64 bits and only then bounded, so a long slide stops at the limit instead
// of overflowing.
void MovePeriod(MusicChannel* ch, std::int64_t by) {
  ch->period = Bounded(std::int64_t{ch->period} + by, kPeriodLimit);
}

void MovePan(MusicChannel* ch, std::int64_t by) {
  ch->pan = Bounded(std::int64_t{ch->pan} + by, kPanLimit);
}

// |sin| over 64 positions scaled to 0-256, as the vibrato and tremolo use it.
std::int32_t SineWave(std::int32_t q) {
  // The absolute value drops the direction, and the vibrato and tremolo steps put it back from the
  // sign of the position. Position 8 gives 181 and position 16 gives 256.
  return static_cast<std::int32_t>(
      std::nearbyint(std::fabs(std::sin(q * 2 * 3.141592 / 64)) * 256));
}

// The low five bits also work for negative positions: -24 & 31 is 8, which gives 64, inverted to
// 191. At -32 the result is 255.
std::int32_t RampWave(std::int32_t q) {
  std::int32_t w = ((q & 31) * 8) & 0xFF;
  if (q < 0) w = 255 - w;
  return w;
}

// Positions run from -32 to 31 and wrap: 24 plus 8 is 32, which becomes -32. Speeds come from one
// nibble, so a single subtraction of 64 is enough.
std::int8_t AdvancePosition(std::int8_t q, std::uint8_t speed) {
  std::int32_t next = q + speed;
  if (next > 31) next -= 64;
  return static_cast<std::int8_t>(next);
}

// Writes only the offset and leaves the period and the position alone, so tick 0 of 4xy or 6xy can
// show the current position without using it up.
void VibratoStep(MusicChannel* ch) {
  const std::int32_t q = ch->vibratoPosition;
  std::int32_t w;
  // Only two bits choose the wave, so 5 acts as 1. Here 3 falls to the square, while the tremolo
  // treats 3 as the sine.
  switch (ch->waveControl & 3) {
    case 0: w = SineWave(q); break;
    case 1: w = RampWave(q); break;
    default: w = 255; break;
  }
  // With depth 8 the sine peak of 256 gives (2048 >> 7) * 4 = 64.
  const std::int32_t d = ((w * ch->vibratoDepth) >> 7) * 4;
  ch->periodDelta = q >= 0 ? -d : d;
  ch->flags |= kFlagFrequency;
}

// The offset is taken before the position moves, so a vibrato starting at position 0 shows no
// offset on tick 0 or on tick 1.
void VibratoTick(MusicChannel* ch) {
  VibratoStep(ch);
  ch->vibratoPosition = AdvancePosition(ch->vibratoPosition, ch->vibratoSpeed);
}

// Works like the vibrato but on the volume offset, and moves the position in the same call. The
// offset is cut so that volume plus offset stays within 0-64, without changing the stored volume.
void TremoloStep(MusicChannel* ch) {
  const std::int32_t q = ch->tremoloPosition;
  std::int32_t w;
  switch ((ch->waveControl >> 4) & 3) {
    case 1: w = RampWave(q); break;
    case 2: w = 255; break;
    default: w = SineWave(q); break;
  }
  // Depth 8 at the sine peak gives (256 * 8) >> 6 = 32. From volume 16 the upper half reaches +32,
  // but the lower half is held to -16.
  std::int32_t delta = (w * ch->tremoloDepth) >> 6;
  if (q >= 0) {
    if (ch->volume + delta > 64) delta = 64 - ch->volume;
  } else {
    if (ch->volume - delta < 0) delta = ch->volume;
    delta = -delta;
  }
  ch->volumeDelta = delta;
  ch->tremoloPosition = AdvancePosition(ch->tremoloPosition, ch->tremoloSpeed);
  ch->flags |= kFlagVolume;
}

// The cycle is tremorOn ticks of sound, then tremorOff ticks of silence, made by an offset that
// cancels the whole volume. Both the row and the tick command call this, so tick 0 counts too.
void TremorStep(MusicChannel* ch) {
  if (ch->tremorPosition >= ch->tremorOn) ch->volumeDelta = -ch->volume;
  ch->tremorPosition = static_cast<std::uint8_t>(ch->tremorPosition + 1);
  // Also catches a position left beyond a shorter cycle by a new Txy.
  if (ch->tremorPosition >= ch->tremorOn + ch->tremorOff) ch->tremorPosition = 0;
  ch->flags |= kFlagVolume;
}

// The upper nibble wins: 0x30 and 0x32 both slide up by 3, and the lower nibble counts only when
// the upper is 0. Reading the shared memory lets Axy, 5xy and 6xy continue one another.
void VolumeSlide(MusicChannel* ch) {
  const std::uint8_t m = ch->volumeSlideMemory;
  if (m >> 4) ch->volume = ch->volume + (m >> 4) > 64 ? 64 : ch->volume + (m >> 4);
  else if (m & 15) ch->volume = ch->volume - (m & 15) < 0 ? 0 : ch->volume - (m & 15);
  ch->flags |= kFlagVolume;
}

// Moves towards the target from either side and lands on it rather than passing it: from 944 by
// 256 towards 856 the sum is 688, so the period becomes 856. At the target it stays put.
void PortaStep(MusicChannel* ch) {
  const std::int64_t step = ch->portaSpeed * 4;
  if (ch->period < ch->portaTarget) {
    const std::int64_t next = ch->period + step;
    ch->period = next > ch->portaTarget ? ch->portaTarget : static_cast<std::int32_t>(next);
  } else if (ch->period > ch->portaTarget) {
    const std::int64_t next = ch->period - step;
    ch->period = next < ch->portaTarget ? ch->portaTarget : static_cast<std::int32_t>(next);
  }
  ch->flags |= kFlagFrequency;
}

// The result can leave 0-64, so the caller must clamp it. Fractions are cut off: code 6 turns 32
// into 21, code 14 turns 21 into 31. Codes 0 and 8 change nothing.
std::int32_t RetriggerVolume(std::int32_t v, std::uint8_t code) {
  switch (code) {
    case 1: return v - 1;
    case 2: return v - 2;
    case 3: return v - 4;
    case 4: return v - 8;
    case 5: return v - 16;
    case 6: return v * 2 / 3;
    case 7: return v >> 1;
    case 9: return v + 1;
    case 10: return v + 2;
    case 11: return v + 4;
    case 12: return v + 8;
    case 13: return v + 16;
    case 14: return v * 3 / 2;
    case 15: return v * 2;
    default: return v;
  }
}

// An order past the end becomes 0, not the song's restart position.
std::int32_t ClampOrder(const MusicSong* song, std::int32_t order) {
  return order >= song->songLength ? 0 : order;
}

// Runs on tick 0 and covers the commands that act once per row. The delayed and repeated ones are
// finished by ExtendedTick.
void ExtendedRow(const CellContext& c, std::uint8_t x, std::uint8_t y) {
  MusicChannel* ch = c.channel;
  MusicSong* song = c.song;
  switch (x) {
    case 1:
      Remember(ch->finePortaUpMemory, y);
      // One step is 4 period units, so E13 takes 12 off the period, once per row.
      MovePeriod(ch, -std::int64_t{ch->finePortaUpMemory} * 4);
      break;
    case 2:
      Remember(ch->finePortaDownMemory, y);
      MovePeriod(ch, std::int64_t{ch->finePortaDownMemory} * 4);
      break;
    // One byte holds both waveforms, the vibrato's in the low nibble and the tremolo's in the high
    // one, so each command must keep the other half.
    case 4: ch->waveControl = static_cast<std::uint8_t>((ch->waveControl & 0xF0) | y); break;
    // The finetune is written into the sample itself, so it lasts beyond this row and applies to
    // later notes that use the sample.
    case 5:
      // The shared empty record stays all zero.
      if (c.sample != &EmptySample) c.sample->finetune = static_cast<std::int8_t>(y);
      break;
    case 6:
      if (y == 0) {
        ch->patternLoopRow = song->row;
      } else {
        // The count is loaded at the first visit and lowered at later ones, and the jump is made
        // while it is not 0. For E62 it goes 2, 1, 0: two jumps back, so the rows play three
        // times.
        if (ch->patternLoopCount == 0) ch->patternLoopCount = y;
        else ch->patternLoopCount -= 1;
        if (ch->patternLoopCount != 0) song->nextRow = ch->patternLoopRow;
      }
      break;
    case 7: ch->waveControl = static_cast<std::uint8_t>((ch->waveControl & 0x0F) | (y << 4)); break;
    case 8:
      ch->pan = y * 16;
      ch->flags |= kFlagPan;
      break;
    case 10:
      // EAx and EBx share this memory, so EA0 after EB3 raises the volume by 3.
      Remember(ch->fineVolumeMemory, y);
      ch->volume = ch->volume + ch->fineVolumeMemory > 64 ? 64 : ch->volume + ch->fineVolumeMemory;
      ch->flags |= kFlagVolume;
      break;
    case 11:
      Remember(ch->fineVolumeMemory, y);
      ch->volume = ch->volume - ch->fineVolumeMemory < 0 ? 0 : ch->volume - ch->fineVolumeMemory;
      ch->flags |= kFlagVolume;
      break;
    case 13:
      // Puts the channel back to its saved state and drops the flags, so the row's new note has no
      // effect yet. ExtendedTick applies it on tick y.
      ch->volume = ch->savedVolume;
      ch->period = ch->savedPeriod;
      ch->pan = ch->savedPan;
      ch->flags &= static_cast<std::uint8_t>(~(kFlagFrequency | kFlagVolume | kFlagPan | kFlagTrigger));
      break;
    case 14: song->patternDelay = y * song->speed; break;
    default: break;
  }
}

void ExtendedTick(const CellContext& c, std::uint8_t x, std::uint8_t y) {
  MusicChannel* ch = c.channel;
  const std::int32_t tick = c.song->tick;
  switch (x) {
    case 9:
      // The test for 0 must come first, because it also guards the modulo.
      if (y != 0 && tick % y == 0) ch->flags |= kFlagTrigger | kFlagVolume | kFlagFrequency;
      break;
    case 12:
      if (tick == y) {
        ch->volume = 0;
        ch->flags |= kFlagVolume;
      }
      break;
    case 13:
      if (tick == y) {
        // Order matters here: the sample's defaults go in first, so that the volume column can
        // override them. A y at or beyond the row's length never matches, and the note stays
        // silent.
        ResetToSample(ch, c.sample);
        ch->period = ch->notePeriod;
        ch->flags |= kFlagFrequency;
        if (c.cell[2] != 0) VolumeColumnRow(c);
        // Raised after the volume column has run, because that column's Fx command clears this
        // flag.
        ch->flags |= kFlagTrigger;
      } else {
        ch->flags &= static_cast<std::uint8_t>(~(kFlagFrequency | kFlagVolume | kFlagPan | kFlagTrigger));
      }
      break;
    default: break;
  }
}

// The volume column's slides: volume down (6y, 8y) and up (7y, 9y), capped at 0 and 64,
// and pan left (Dy) and right (Ey) without a limit. False for any other command.
bool VolumeColumnSlide(MusicChannel* ch, int command, int y) {
  switch (command) {
    case 0x6:
    case 0x8:
      ch->volume = ch->volume - y < 0 ? 0 : ch->volume - y;
      ch->flags |= kFlagVolume;
      return true;
    case 0x7:
    case 0x9:
      ch->volume = ch->volume + y > 64 ? 64 : ch->volume + y;
      ch->flags |= kFlagVolume;
      return true;
    case 0xD:
    case 0xE:
      MovePan(ch, command == 0xD ? -y : y);
      ch->flags |= kFlagPan;
      return true;
    default: return false;
  }
}

}  // namespace

// Values 0x10-0x50 set the volume 0-64 directly. 0x51-0x5F match no command and do nothing.
void VolumeColumnRow(const CellContext& c) {
  MusicChannel* ch = c.channel;
  const std::uint8_t v = c.cell[2];
  const std::uint8_t y = v & 15;
  if (v >= 0x10 && v <= 0x50) {
    ch->volume = v - 16;
    ch->flags |= kFlagVolume;
    return;
  }
  // All six slides act on tick 0. VolumeColumnTick leaves out 8y and 9y, which makes those two the
  // once-per-row slides.
  if (VolumeColumnSlide(ch, v >> 4, y)) return;
  switch (v >> 4) {
    // Speed and depth are stored directly, so here a 0 does overwrite the old value, unlike in
    // 4xy. By on the row only stores the depth; the vibrato itself runs on later ticks.
    case 0xA: ch->vibratoSpeed = y; break;
    case 0xB: ch->vibratoDepth = y; break;
    case 0xC:
      ch->pan = y * 16;
      ch->flags |= kFlagPan;
      break;
    case 0xF:
      // F1 gives speed 16, that is 64 units per tick. The trigger is dropped so that the playing
      // voice glides on instead of restarting. F0 changes nothing here, and later ticks go on with
      // the stored speed and target.
      if (y != 0) {
        ch->portaSpeed = static_cast<std::uint8_t>(y * 16);
        ch->portaTarget = ch->notePeriod;
        ch->flags &= static_cast<std::uint8_t>(~kFlagTrigger);
      }
      break;
    default: break;
  }
}

void VolumeColumnTick(const CellContext& c) {
  MusicChannel* ch = c.channel;
  const std::uint8_t v = c.cell[2];
  const std::uint8_t y = v & 15;
  switch (v >> 4) {
    case 0x6:  // the volume and pan slides do the same again on every tick
    case 0x7:
    case 0xD:
    case 0xE: VolumeColumnSlide(ch, v >> 4, y); break;
    case 0xB:
      ch->vibratoDepth = y;
      VibratoTick(ch);
      break;
    case 0xF: PortaStep(ch); break;
    default: break;
  }
}

// Runs on tick 0. Commands that act over time mostly just store their parameters here and leave
// the movement to EffectTick, so a slide starts on tick 1.
void EffectRow(const CellContext& c) {
  MusicChannel* ch = c.channel;
  MusicSong* song = c.song;
  const std::uint8_t effect = c.cell[3];
  const std::uint8_t p = c.cell[4];
  const std::uint8_t x = p >> 4;
  const std::uint8_t y = p & 15;
  switch (effect) {
    case 1: Remember(ch->portaUpMemory, p); break;
    case 2: Remember(ch->portaDownMemory, p); break;
    case 3:
      Remember(ch->portaSpeed, p);
      // The row's note becomes the target instead of starting. Without clearing both flags the
      // voice would restart or jump straight to the new pitch.
      ch->portaTarget = ch->notePeriod;
      ch->flags &= static_cast<std::uint8_t>(~(kFlagTrigger | kFlagFrequency));
      break;
    case 4:
      Remember(ch->vibratoSpeed, x);
      Remember(ch->vibratoDepth, y);
      VibratoStep(ch);
      break;
    case 5:
      ch->portaTarget = ch->notePeriod;
      // The parameter of 5xy belongs to the volume slide, so the portamento speed comes from the
      // last 3xx or volume column Fx.
      Remember(ch->volumeSlideMemory, p);
      ch->flags &= static_cast<std::uint8_t>(~(kFlagTrigger | kFlagFrequency));
      break;
    case 6:
      Remember(ch->volumeSlideMemory, p);
      VibratoStep(ch);
      break;
    case 7:
      Remember(ch->tremoloSpeed, x);
      Remember(ch->tremoloDepth, y);
      break;
    case 8:
      ch->pan = p;
      ch->flags |= kFlagPan;
      break;
    case 9: {
      if (p != 0) ch->sampleOffsetMemory = p;
      const std::uint64_t offset = std::uint64_t{ch->sampleOffsetMemory} * 256;
      // An offset at or beyond the loop end starts no new voice and rewinds the playing one
      // instead. Parameter 2 means frame 512, and the largest offset is 65280. The sum is done in
      // 64 bits so it cannot wrap.
      if (offset >= std::uint64_t{c.sample->loopStart} + c.sample->loopLength) {
        ch->flags &= static_cast<std::uint8_t>(~kFlagTrigger);
        ch->flags |= kFlagRewind;
      } else {
        ch->voice->startOffset = static_cast<std::uint32_t>(offset);
      }
      break;
    }
    case 10: Remember(ch->volumeSlideMemory, p); break;
    case 11:
      // Marking the jump lets a Dxy on a later channel of the row change only the row. If Dxy
      // comes first, this command overrides its order and puts the row back to 0.
      song->nextOrder = ClampOrder(song, p);
      song->nextRow = 0;
      *c.jumped = true;
      break;
    case 12:
      ch->volume = p;
      ch->flags |= kFlagVolume;
      break;
    case 13:
      // The parameter is read as two decimal digits, so 0x12 is row 12. 0x70 gives 70, which is
      // above 63 and becomes row 0.
      song->nextRow = x * 10 + y;
      if (song->nextRow > 63) song->nextRow = 0;
      if (!*c.jumped) song->nextOrder = ClampOrder(song, song->order + 1);
      break;
    case 14: ExtendedRow(c, x, y); break;
    case 15:
      // Values 0-31 set the ticks per row and 32 or more the tempo. Speed 0 is accepted.
      if (p < 32) song->speed = p;
      else SetBpm(song, p);
      break;
    case 16:
      // The value belongs to the whole song, but only this channel is flagged for a volume update.
      song->globalVolume = p > 64 ? 64 : p;
      ch->flags |= kFlagVolume;
      break;
    case 17: Remember(song->globalVolumeMemory, p); break;
    case 21:
      if (c.instrument->volumeType & kEnvelopeOn) SetVolumeEnvelopePosition(ch, c.instrument, p);
      break;
    case 25:
      Remember(ch->panSlideMemory, p);
      ch->flags |= kFlagPan;
      break;
    case 27:
      // Both halves are replaced together, so R02 also clears the volume code. Only R00 keeps the
      // earlier settings.
      if (p != 0) {
        ch->retriggerVolumeCode = x;
        ch->retriggerInterval = y;
      }
      break;
    case 29:
      if (p != 0) {
        // Each half counts one tick more than its nibble: T21 sounds for 3 ticks and is silent for
        // 2.
        ch->tremorOn = static_cast<std::uint8_t>(x + 1);
        ch->tremorOff = static_cast<std::uint8_t>(y + 1);
      }
      TremorStep(ch);
      break;
    case 33:
      // X1y and X2y move by single period units, a quarter of the E1y and E2y step.
      if (x == 1) {
        Remember(ch->extraFineUpMemory, y);
        MovePeriod(ch, -std::int64_t{ch->extraFineUpMemory});
      } else if (x == 2) {
        Remember(ch->extraFineDownMemory, y);
        MovePeriod(ch, ch->extraFineDownMemory);
      }
      break;
    default: break;  // 0, 20 (handled with the note) and unlisted numbers
  }
}

// Runs on the ticks after tick 0, using the memories and targets that EffectRow stored for the
// row.
void EffectTick(const CellContext& c) {
  MusicChannel* ch = c.channel;
  MusicSong* song = c.song;
  const std::uint8_t effect = c.cell[3];
  const std::uint8_t p = c.cell[4];
  const std::uint8_t x = p >> 4;
  const std::uint8_t y = p & 15;
  switch (effect) {
    case 0:
      if (p != 0) {
        // The phase cycles through base note, x and y. Phase 0 writes no offset.
        const std::int32_t phase = song->tick % 3;
        if (phase != 0) {
          const std::int32_t d = phase == 1 ? x : y;
          if (UsesLinearTable(*song)) {
            // The linear table has 64 units per semitone, so 3 semitones give 192. Amiga semitones
            // differ in size with the pitch, so there the offset is the difference of two periods
            // with the same finetune.
            ch->periodDelta = d * 64;
          } else {
            ch->periodDelta = AmigaPeriod(ch->realNote + d, c.sample->finetune) -
                              AmigaPeriod(ch->realNote, c.sample->finetune);
          }
        }
        ch->flags |= kFlagFrequency;
      }
      break;
    case 1: {
      const std::int64_t next = std::int64_t{ch->period} - ch->portaUpMemory * 4;
      // The slide up stops at 56: by 1020 per tick from 1712 it goes 692, then 56. The slide down
      // has only the general period limit.
      ch->period = next < 56 ? 56 : static_cast<std::int32_t>(next);
      ch->flags |= kFlagFrequency;
      break;
    }
    case 2:
      MovePeriod(ch, ch->portaDownMemory * 4);
      ch->flags |= kFlagFrequency;
      break;
    case 3: PortaStep(ch); break;
    case 4: VibratoTick(ch); break;
    case 5:
      PortaStep(ch);
      VolumeSlide(ch);
      break;
    case 6:
      VibratoTick(ch);
      VolumeSlide(ch);
      break;
    case 7: TremoloStep(ch); break;
    case 10: VolumeSlide(ch); break;
    case 14: ExtendedTick(c, x, y); break;
    case 17: {
      const std::uint8_t m = song->globalVolumeMemory;
      // As in the other slides the upper nibble wins. No flag is raised, so this does not ask any
      // voice for a volume update.
      if (m >> 4) song->globalVolume = song->globalVolume + (m >> 4) > 64 ? 64 : song->globalVolume + (m >> 4);
      else if (m & 15) song->globalVolume = song->globalVolume - (m & 15) < 0 ? 0 : song->globalVolume - (m & 15);
      break;
    }
    case 25: {
      const std::uint8_t m = ch->panSlideMemory;
      if (m >> 4) ch->pan = ch->pan + (m >> 4) > 255 ? 255 : ch->pan + (m >> 4);
      else if (m & 15) ch->pan = ch->pan - (m & 15) < 0 ? 0 : ch->pan - (m & 15);
      ch->flags |= kFlagPan;
      break;
    }
    case 27:
      // Interval 0 switches the retrigger off and must be caught before the modulo.
      if (ch->retriggerInterval != 0 && song->tick % ch->retriggerInterval == 0) {
        if (ch->retriggerVolumeCode != 0) {
          ch->volume = Clamp(RetriggerVolume(ch->volume, ch->retriggerVolumeCode), 0, 64);
          ch->flags |= kFlagVolume;
        }
        ch->flags |= kFlagTrigger;
      }
      break;
    case 29: TremorStep(ch); break;
    default: break;
  }
}

void SetVolumeEnvelopePosition(MusicChannel* ch, const MusicInstrument* inst, std::int32_t p) {
  // The stored count may exceed the array, so it is capped before it is used as an index.
  const int n = inst->volumePoints < kEnvelopePoints ? inst->volumePoints : kEnvelopePoints;
  if (n == 0) return;
  const EnvelopePoint* pts = inst->volumeEnvelope;
  int i = 0;
  while (i < n && i + 1 < kEnvelopePoints && pts[i + 1].x < p) ++i;
  ch->volumeEnvelopePoint = i;
  // At or past the last point the envelope holds that point's value and is marked stopped. The
  // search can step beyond the last used point, so the value is read from n - 1.
  if (i >= n - 1) {
    ch->envelopeVolume = pts[n - 1].y;
    ch->volumeEnvelopeStopped = 1;
    return;
  }
  ch->volumeEnvelopeStopped = 0;
  ch->volumeEnvelopeTick = p;
  const std::int32_t dx = pts[i + 1].x - pts[i].x;
  const std::int32_t dy = pts[i + 1].y - pts[i].y;
  // Values carry 16 fraction bits. Two points at the same x give step 0 instead of a division by
  // zero.
  const std::int64_t step = dx == 0 ? 0 : std::int64_t{dy} * 65536 / dx;
  ch->volumeEnvelopeStep = static_cast<std::int32_t>(step);
  // With points (10, 40) and (20, 20), position 15 has a step of -2 per tick, so the value is 40 -
  // 5 * 2 = 30.
  const std::int64_t value = std::int64_t{pts[i].y} * 65536 + (std::int64_t{p} - pts[i].x) * step;
  ch->volumeEnvelopeValue = static_cast<std::int32_t>(value);
  std::int64_t out = value >> 16;
  ch->envelopeVolume = static_cast<std::int32_t>(out < 0 ? 0 : (out > 64 ? 64 : out));
  // The stored index names the point the envelope is heading for, not the one it left.
  ch->volumeEnvelopePoint = i + 1;
}

}  // namespace prismat
