// score.h -- writing music into patterns: note names, phrases, chords
#pragma once

#include <cstdint>

#include "xm/xm_writer.h"

namespace prismat::compose {

constexpr uint8_t kKeyOff = 97;

// Effect numbers of the file.
enum Effect : uint8_t {
  kArpeggio = 0x0, kPortaUp = 0x1, kPortaDown = 0x2, kTonePorta = 0x3, kVibrato = 0x4,
  kPortaVolSlide = 0x5, kVibratoVolSlide = 0x6, kTremolo = 0x7, kSetPan = 0x8,
  kSampleOffset = 0x9, kVolumeSlide = 0xA, kPositionJump = 0xB, kSetVolume = 0xC,
  kPatternBreak = 0xD, kExtended = 0xE, kSpeed = 0xF, kGlobalVolume = 0x10,
  kGlobalVolumeSlide = 0x11, kKeyOffFx = 0x14, kPanSlide = 0x19, kRetrigger = 0x1B,
  kTremor = 0x1D,
};
// Extended effects (Exy): x in the high nibble of the parameter.
constexpr uint8_t kFinePortaUp = 0x10, kFinePortaDown = 0x20, kPatternLoop = 0x60,
                  kRetrigNote = 0x90, kFineVolUp = 0xA0, kFineVolDown = 0xB0,
                  kNoteCut = 0xC0, kNoteDelay = 0xD0;

// Volume-column bytes.
constexpr uint8_t Vol(int v) { return uint8_t(0x10 + v); }  // set volume 0-64
constexpr uint8_t kVolSlideDown = 0x60, kVolSlideUp = 0x70, kVolFineDown = 0x80,
                  kVolFineUp = 0x90, kVolVibSpeed = 0xA0, kVolVibDepth = 0xB0, kVolPan = 0xC0,
                  kVolPanLeft = 0xD0, kVolPanRight = 0xE0, kVolTonePorta = 0xF0;

// "C-4", "C4", "C#4", "Bb3" -> XM note 1-96 (C-4 is 49); "==" -> key off; 0 otherwise.
uint8_t NoteNumber(const char* name);

// A pattern under construction, with a short way to set cells.
struct Sheet {
  XmPattern pattern;
  explicit Sheet(int channels, int rows = 64) : pattern(MakeXmPattern(rows, channels)) {}
  XmCell& operator()(int row, int channel) { return pattern.At(row, channel); }
  void Note(int row, int channel, uint8_t note, uint8_t instrument, uint8_t volume = 0);
  void Fx(int row, int channel, uint8_t effect, uint8_t param);
  void VolCol(int row, int channel, uint8_t volume) { pattern.At(row, channel).volume = volume; }
};

// Writes a phrase such as "A4:2 C5:2 E5:4 r:2 ==:2" (note or rest or key off, then
// its length in rows) from row on; each note gets the instrument and volume byte.
// Returns the row after the phrase.
int Phrase(Sheet& s, int channel, int row, uint8_t instrument, uint8_t volume, const char* text);

// Major or minor triads by name ("Am", "F", "C#m"): root, third and fifth as note
// numbers in the octave from C-4 up.
struct Chord {
  uint8_t root, third, fifth;
};
Chord ChordNamed(const char* name);

}  // namespace prismat::compose
