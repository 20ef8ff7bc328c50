// parts.cpp -- accompaniment figures
#include "compose/parts.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "compose/synth.h"

namespace prismat::compose {

namespace {

struct Voicing {
  const char* chord;
  const char* low;
  const char* high;
};

// Close voicings that move by step from chord to chord.
constexpr Voicing kVoicings[] = {
    {"Am", "C4", "E4"}, {"F", "C4", "F4"}, {"C", "E4", "G4"},   {"G", "D4", "G4"},
    {"Dm", "D4", "F4"}, {"E", "E4", "G#4"}, {"Em", "E4", "G4"},
};

// The name must match exactly. A chord missing from the table throws rather than leaving the pads
// silent.
const Voicing& VoicingOf(const char* chord) {
  for (const Voicing& v : kVoicings)
    if (std::strcmp(v.chord, chord) == 0) return v;
  throw std::runtime_error(std::string("no pad voicing for ") + chord);
}

}  // namespace

// ChordNamed puts the root in octave 4, so Am in octave 2 is 58 - 24 = 34.
uint8_t Root(const char* chord, int octave) {
  return uint8_t(ChordNamed(chord).root + (octave - 4) * 12);
}

void Pads(Sheet& s, const Harmony& h, int volume, int fromHalf, int toHalf) {
  for (int half = fromHalf; half < toHalf; ++half) {
    // A repeated chord writes nothing and lets the notes ring on. The first half is exempt: it
    // must strike whatever came before the range.
    if (half > fromHalf && std::strcmp(h[half], h[half - 1]) == 0) continue;
    const Voicing& v = VoicingOf(h[half]);
    const int row = half * 8;
    const bool strike = half == fromHalf;
    // A change carries instrument 0 and volume byte 0xFF, so it needs the struck notes to be still
    // sounding.
    s.Note(row, kPadLowCh, NoteNumber(v.low), strike ? kPad : 0,
           strike ? Vol(volume) : kVolTonePorta | 0xF);
    s.Note(row, kPadHighCh, NoteNumber(v.high), strike ? kPad : 0,
           strike ? Vol(volume) : kVolTonePorta | 0xF);
  }
}

void DrivingBass(Sheet& s, const Harmony& h, int fromHalf, int toHalf) {
  for (int half = fromHalf; half < toHalf; ++half) {
    const uint8_t root = Root(h[half], 2);
    for (int i = 0; i < 4; ++i) {
      const int row = half * 8 + i * 2;
      const bool octave = i == 2;
      // The third eighth jumps an octave: Am in half 1 gives 34, 34, 46, 34 on rows 8, 10, 12, 14.
      s.Note(row, kBassCh, uint8_t(root + (octave ? 12 : 0)), kBass, Vol(i % 2 ? 40 : 50));
      if (i % 2) s.Fx(row, kBassCh, kExtended, kNoteCut | 3);  // staccato off-beats
    }
  }
}

void SlidingBass(Sheet& s, const Harmony& h, const char* nextChord) {
  for (int bar = 0; bar < 4; ++bar) {
    const int row = bar * kRowsPerBar;
    s.Note(row, kBassCh, Root(h[bar * 2], 2), kBass, Vol(52));
    s.Note(row + 6, kBassCh, Root(h[bar * 2], 2), kBass, Vol(40));
    s.Note(row + 8, kBassCh, Root(h[bar * 2 + 1], 3), kBass, Vol(46));
    // Glide to the next root without a new attack; the next bar strikes it.
    const char* next = bar < 3 ? h[bar * 2 + 2] : nextChord;
    // Volume byte 0 means no volume command, not silence, so the glide keeps its level. Without
    // the effect below, this cell would trigger a note instead of setting a target.
    s.Note(row + 14, kBassCh, Root(next, 2), 0, 0);
    s.Fx(row + 14, kBassCh, kTonePorta, 0x20);
  }
}

void Pluck(Sheet& s, const Harmony& h, int volume, int fromHalf, int toHalf) {
  for (int half = fromHalf; half < toHalf; ++half) {
    const Chord c = ChordNamed(h[half]);
    // A bar of eighths: low root, fifth, root, third, fifth, root, low third, fifth.
    const int bar[8] = {c.root - 12, c.fifth - 12, c.root, c.third,
                        c.fifth - 12, c.root, c.third - 12, c.fifth - 12};
    for (int i = 0; i < 4; ++i) {
      const int row = half * 8 + i * 2;
      // Odd halves take the last four notes, so a chord change in mid-bar keeps the figure going.
      // Am plays 46, 53, 58, 61, then 53, 58, 49, 53.
      const int n = bar[(half % 2) * 4 + i];
      s.Note(row, kArpCh, uint8_t(n), kPluck, Vol(i == 0 ? volume : volume - 8));
      s.Fx(row, kArpCh, kSetPan, i % 2 ? 0x58 : 0xA8);
    }
  }
}

void Drums(Sheet& s, int bar, Beat beat) {
  const int r = bar * kRowsPerBar;
  auto kick = [&](int row, int v) { s.Note(r + row, kDrumCh, kKick, kDrums, Vol(v)); };
  auto snare = [&](int row, int v) { s.Note(r + row, kDrumCh, kSnare, kDrums, Vol(v)); };
  auto hat = [&](int row, uint8_t volumeByte) {
    s.Note(r + row, kHatCh, kClosedHat, kDrums, volumeByte);
  };
  switch (beat) {
    case Beat::Basic:
      kick(0, 60), snare(4, 50), kick(8, 56), kick(10, 44), snare(12, 50);
      // The volume column holds one command, so the panned hats on rows 2, 6, 10 and 14 sound at
      // the sample's own volume.
      for (int i = 0; i < 16; i += 2) hat(i, i % 4 ? uint8_t(kVolPan | (i % 8 == 2 ? 0x5 : 0xB)) : Vol(22));
      break;
    case Beat::Drive:
      for (int i = 0; i < 16; i += 4) kick(i, 58);
      snare(4, 50), snare(12, 50), snare(14, 14);
      for (int i = 0; i < 16; ++i) hat(i, Vol(i % 2 ? 12 : 22));
      break;
    case Beat::Sparse:
      kick(0, 56), snare(8, 40);
      for (int i = 0; i < 16; i += 4) hat(i + 2, Vol(16));
      break;
  }
}

void SnareRoll(Sheet& s, int fromRow, int toRow, int startVolume) {
  for (int row = fromRow; row < toRow; ++row) {
    // Rises towards 48 without reaching it: 16 rows from volume 16 end at 16 + 15 * 32 / 16 = 46.
    // An empty range never gets to the division.
    const int v = startVolume + (row - fromRow) * (48 - startVolume) / (toRow - fromRow);
    s.Note(row, kDrumCh, kSnare, kDrums, Vol(v));
    s.Fx(row, kDrumCh, kRetrigger, 0x93);  // again on tick 3, one louder
  }
}

// Call it once the lead is written, since it copies the notes found there. Key-offs and effects
// are not copied, and a note on the last row gets no echo because there is no row after it.
void Echo(Sheet& s, int volume) {
  for (int row = 0; row + 1 < int(s.pattern.rows); ++row) {
    const XmCell& lead = s(row, kLeadCh);
    if (lead.note == 0 || lead.note == kKeyOff) continue;
    s.Note(row + 1, kEchoCh, lead.note, kLead, Vol(volume));
    s.Fx(row + 1, kEchoCh, kExtended, kNoteDelay | 3);
  }
}

}  // namespace prismat::compose
