// theme.cpp -- the sections of the title music and their order
//
// A minor, 120 BPM, a sixteenth per row. The intro plays once; the rest loops from
// order 1 through a position jump at the end of the turnaround. README.md tells which
// bar uses which feature.
#include "compose/theme.h"

#include "compose/parts.h"
#include "compose/synth.h"

namespace prismat::compose {

namespace {

constexpr const char* kTheme =  // the four-bar theme over Am F C G
    "A4:2 C5:2 E5:4 D5:2 C5:2 D5:2 E5:2 F5:6 E5:2 C5:4 A4:4 "
    "G4:2 C5:2 E5:4 G5:4 E5:2 C5:2 D5:8 B4:4 G4:4";

constexpr Harmony kHomeChords = {"Am", "Am", "F", "F", "C", "C", "G", "G"};

// Tempo and global volume are set again at every entry to the theme, so the loop
// plays exactly like the first pass whatever came before.
void SongSettings(Sheet& s) {
  s.Fx(0, kHatCh, kSpeed, 6);
  s.Fx(0, kDrumCh, kSpeed, 120);
  s.Fx(0, kBassCh, kGlobalVolume, 64);
}

// Long notes of the lead get a delayed vibrato from the effect column.
void LeadVibrato(Sheet& s, int fromRow, int toRow, uint8_t param) {
  for (int row = fromRow; row < toRow; ++row) s.Fx(row, kLeadCh, kVibrato, param);
}

// Intro: pads swell in under the global volume, the chip arpeggiates the chords,
// bass and hats enter in bar 3, a snare roll leads into the theme.
XmPattern Intro() {
  Sheet s(kChannels);
  s.Fx(0, kHatCh, kSpeed, 6);
  s.Fx(0, kDrumCh, kSpeed, 120);
  s.Fx(0, kBassCh, kGlobalVolume, 16);
  for (int row = 1; row <= 10; ++row) s.Fx(row, kBassCh, kGlobalVolumeSlide, 0x10);
  Pads(s, kHomeChords, 20);
  for (int row : {2, 3}) {  // and swell from the volume column, six a row
    s.VolCol(row, kPadLowCh, kVolSlideUp | 1);
    s.VolCol(row, kPadHighCh, kVolSlideUp | 1);
  }
  const uint8_t arp[4] = {0x37, 0x47, 0x47, 0x47};  // minor, then major triads
  const char* roots[4] = {"A4", "F4", "C5", "G4"};
  for (int bar = 0; bar < 4; ++bar) {
    const int row = bar * kRowsPerBar;
    s.Note(row, kArpCh, NoteNumber(roots[bar]), kChip, Vol(16 + bar * 5));
    for (int i = 0; i < kRowsPerBar; ++i) s.Fx(row + i, kArpCh, kArpeggio, arp[bar]);
    if (bar > 0) s.VolCol(row + 8, kArpCh, kVolFineUp | 3);
  }
  s.Note(32, kBassCh, NoteNumber("C2"), kBass, Vol(44));
  s.Note(40, kBassCh, NoteNumber("C3"), kBass, Vol(36));
  s.Note(48, kBassCh, NoteNumber("G2"), kBass, Vol(48));
  s.Note(60, kBassCh, NoteNumber("A2"), 0, 0);
  s.Fx(60, kBassCh, kTonePorta, 0x08);  // G slides up to A as the theme begins
  for (int row = 32; row < 64; row += 2)
    s.Note(row, kHatCh, kClosedHat, kDrums, Vol(row < 48 ? 10 + (row - 32) / 2 : 20));
  s.Note(48, kDrumCh, kKick, kDrums, Vol(56));
  s.Note(52, kDrumCh, kKick, kDrums, Vol(40));
  SnareRoll(s, 56, 64, 14);
  return s.pattern;
}

// A1: the theme with the full band.
XmPattern ThemeA1() {
  Sheet s(kChannels);
  SongSettings(s);
  Phrase(s, kLeadCh, 0, kLead, Vol(44), kTheme);
  LeadVibrato(s, 50, 56, 0x52);
  s.Fx(0, kEchoCh, kSetPan, 0xD0);
  Echo(s, 18);
  Pluck(s, kHomeChords, 34);
  Pads(s, kHomeChords, 28);
  DrivingBass(s, kHomeChords);
  for (int bar = 0; bar < 4; ++bar) Drums(s, bar, Beat::Basic);
  s.Note(60, kDrumCh, kSnare, kDrums, Vol(36));
  s.Note(62, kDrumCh, kSnare, kDrums, Vol(44));
  s.Note(62, kHatCh, kOpenHat, kDrums, Vol(24));
  return s.pattern;
}

// A2: the answer: the theme rises to A5 and closes on the tonic.
XmPattern ThemeA2() {
  Sheet s(kChannels);
  constexpr Harmony chords = {"Am", "Am", "F", "F", "Dm", "E", "Am", "Am"};
  Phrase(s, kLeadCh, 0, kLead, Vol(44),
         "A4:2 C5:2 E5:4 D5:2 C5:2 D5:2 E5:2 A5:6 G5:2 F5:4 E5:4 "
         "D5:4 F5:4 E5:4 G#4:4 A4:12 E5:2 A5:2");
  s.VolCol(22, kLeadCh, kVolTonePorta | 0xF);  // G5 and F5 tied to the A5: no new attack
  s.VolCol(24, kLeadCh, kVolTonePorta | 0xF);
  s(22, kLeadCh).instrument = s(24, kLeadCh).instrument = 0;
  s.Fx(51, kLeadCh, kVibrato, 0x52);
  for (int row = 52; row < 60; ++row) s.Fx(row, kLeadCh, kVibratoVolSlide, 0x01);
  s.Fx(0, kEchoCh, kSetPan, 0xD0);
  Echo(s, 18);
  Pluck(s, chords, 34);
  Pads(s, chords, 28);
  DrivingBass(s, chords);
  for (int bar = 0; bar < 4; ++bar) Drums(s, bar, Beat::Basic);
  for (int row = 56; row < 64; row += 2) s.Note(row, kDrumCh, kSnare, kDrums, Vol(20 + row - 56));
  s.Note(61, kDrumCh, kSnare, kDrums, Vol(30));
  s.Note(63, kDrumCh, kSnare, kDrums, Vol(40));
  return s.pattern;
}

// B1: the lead sings long notes and slides between them; the bass glides.
XmPattern BridgeB1() {
  Sheet s(kChannels);
  constexpr Harmony chords = {"F", "F", "G", "G", "Em", "Em", "Am", "Am"};
  Phrase(s, kLeadCh, 0, kLead, Vol(46), "C6:8 A5:8 B5:8 G5:4 D5:4 E5:4 G5:4 B5:8 A5:16");
  for (int row : {8, 16}) {  // slide C6 down to A5, then up to B5
    s(row, kLeadCh).instrument = 0;
    s(row, kLeadCh).volume = 0;
    s.Fx(row, kLeadCh, kTonePorta, 0x10);
  }
  s.VolCol(36, kLeadCh, kVolTonePorta | 0xF);
  s(36, kLeadCh).instrument = 0;
  s.VolCol(42, kLeadCh, kVolVibSpeed | 6);  // vibrato from the volume column
  for (int row = 43; row < 48; ++row) s.VolCol(row, kLeadCh, kVolVibDepth | 3);
  LeadVibrato(s, 50, 56, 0x52);
  s.Note(60, kLeadCh, NoteNumber("G5"), 0, 0);  // slide down to G5 while fading
  for (int row = 60; row < 64; ++row) s.Fx(row, kLeadCh, kPortaVolSlide, 0x02);
  s.Fx(0, kEchoCh, kSetPan, 0x30);
  Echo(s, 16);
  Pluck(s, chords, 30);
  Pads(s, chords, 30);
  for (int row = 1; row < 16; ++row) s.Fx(row, kPadHighCh, kPanSlide, 0x01);  // drift aside
  SlidingBass(s, chords, "Dm");
  for (int bar = 0; bar < 4; ++bar) Drums(s, bar, bar == 3 ? Beat::Drive : Beat::Basic);
  return s.pattern;
}

// B2: the climax, four on the floor, hats in thirty-seconds, a roll into the break.
XmPattern BridgeB2() {
  Sheet s(kChannels);
  constexpr Harmony chords = {"Dm", "Dm", "G", "G", "C", "C", "E", "E"};
  Phrase(s, kLeadCh, 0, kLead, Vol(48),
         "F5:4 E5:2 D5:2 A5:8 G5:4 F5:2 E5:2 D5:8 E5:4 G5:4 C6:8 B5:8 G#5:4 E5:4");
  for (int row : {0, 16, 40}) s.Fx(row, kLeadCh, kSetVolume, 56);  // accents
  LeadVibrato(s, 10, 16, 0x42);
  LeadVibrato(s, 26, 32, 0x42);
  s.Fx(0, kEchoCh, kSetPan, 0xD0);
  Echo(s, 18);
  Pluck(s, chords, 36);
  Pads(s, chords, 30);
  DrivingBass(s, chords);
  Drums(s, 0, Beat::Basic);
  Drums(s, 1, Beat::Basic);
  Drums(s, 2, Beat::Drive);
  Drums(s, 3, Beat::Drive);
  for (int row = 48; row < 56; ++row) s.Fx(row, kHatCh, kExtended, kRetrigNote | 3);
  for (int row = 56; row < 64; ++row) s(row, kHatCh) = XmCell{};
  SnareRoll(s, 56, 64, 16);
  return s.pattern;
}

// Breakdown: one bar played twice (pattern loop), the chip arpeggiates and stutters,
// the pads tremble, the lead answers softly; the tempo holds back into a pattern break.
XmPattern Breakdown() {
  Sheet s(kChannels);
  constexpr Harmony chords = {"Am", "Am", "F", "F", "E", "E", "E", "E"};
  s.Note(0, kLeadCh, kKeyOff, 0);  // the climax's last note dies away
  s.Note(2, kEchoCh, kKeyOff, 0);
  s.Fx(0, kHatCh, kExtended, kPatternLoop | 0);
  s.Fx(15, kHatCh, kExtended, kPatternLoop | 1);
  Pads(s, chords, 34, 0, 6);
  for (int row = 1; row < 16; ++row) {
    s.Fx(row, kPadLowCh, kTremolo, 0x64);
    s.Fx(row, kPadHighCh, kTremolo, 0x64);
  }
  const char* roots[3] = {"A4", "F4", "E4"};
  const uint8_t arp[3] = {0x37, 0x47, 0x47};
  for (int bar = 0; bar < 3; ++bar) {
    const int row = bar * kRowsPerBar;
    s.Note(row, kArpCh, NoteNumber(roots[bar]), kChip, Vol(26));
    for (int i = 1; i < kRowsPerBar; ++i) {
      s.Fx(row + i, kArpCh, kArpeggio, arp[bar]);
      s.VolCol(row + i, kArpCh, uint8_t((bar == 1 ? kVolPanLeft : kVolPanRight) | 1));
    }
  }
  for (int row = 24; row < 32; ++row) s.Fx(row, kArpCh, kTremor, 0x11);  // stutter
  for (int row = 40; row < 47; ++row) s.Fx(row, kArpCh, kPortaUp, 0x02);  // riser
  Phrase(s, kLeadCh, 16, kLead, Vol(30), "C5:4 D5:4 E5:8 G#4:8 B4:6 ==:2");
  s.Fx(15, kEchoCh, kSetPan, 0x30);
  Echo(s, 14);
  s.Note(0, kBassCh, NoteNumber("A2"), kBass, Vol(46));
  s.Note(16, kBassCh, NoteNumber("F2"), kBass, Vol(46));
  s.Note(32, kBassCh, NoteNumber("E2"), kBass, Vol(46));
  for (int row = 40; row < 47; ++row) s.Fx(row, kBassCh, kPortaDown, 0x02);  // the dive
  s.Fx(47, kBassCh, kPatternBreak, 0x00);
  for (int row : {0, 8}) {  // heartbeat: the kick's tail only
    s.Note(row, kDrumCh, kKick, kDrums, Vol(56));
    s.Fx(row, kDrumCh, kSampleOffset, 0x10);
  }
  s.Note(16, kDrumCh, kKick, kDrums, Vol(50));
  s.Note(24, kDrumCh, kKick, kDrums, Vol(44));
  s.Note(28, kDrumCh, kSnare, kDrums, Vol(18));
  s.Fx(28, kDrumCh, kExtended, kNoteDelay | 2);
  for (int row = 32; row < 44; row += 2) s.Note(row, kDrumCh, kSnare, kDrums, Vol(10 + row - 32));
  SnareRoll(s, 44, 47, 26);
  // Hold back: 120, 116, 112, 108, 102 BPM over the last bar, then the theme resets it.
  const uint8_t bpm[4] = {116, 112, 108, 102};
  for (int i = 0; i < 4; ++i) s.Fx(40 + i * 2, kPadHighCh, kSpeed, bpm[i]);
  s.Note(44, kPadLowCh, kKeyOff, 0);
  s.Note(44, kPadHighCh, kKeyOff, 0);
  return s.pattern;
}

// A3: the theme again under a chip descant that swells and fades note by note.
XmPattern ThemeA3() {
  Sheet s(kChannels);
  Phrase(s, kLeadCh, 0, kLead, Vol(44), kTheme);
  LeadVibrato(s, 50, 56, 0x52);
  Phrase(s, kEchoCh, 0, kChip, Vol(18), "C6:8 B5:8 A5:8 C6:8 G5:8 E5:8 D5:8 G5:8");
  for (int row = 0; row < 64; row += 8) {
    for (int i = 1; i < 4; ++i) s.VolCol(row + i, kEchoCh, kVolFineUp | 2);
    s.Fx(row + 5, kEchoCh, kExtended, kFineVolDown | 3);
    s.Fx(row + 6, kEchoCh, kExtended, kFineVolDown);  // the same step again, from memory
    s.VolCol(row + 7, kEchoCh, kVolFineDown | 4);
  }
  s.Fx(2, kEchoCh, kExtended, kFineVolUp | 1);
  Pluck(s, kHomeChords, 32);
  Pads(s, kHomeChords, 28);
  DrivingBass(s, kHomeChords);
  for (int bar = 0; bar < 4; ++bar) Drums(s, bar, bar % 2 ? Beat::Drive : Beat::Basic);
  SnareRoll(s, 60, 64, 24);
  return s.pattern;
}

// Turnaround: F G Am E, the lead falls away and walks down into the theme, which the
// position jump on the last row starts again.
XmPattern Turnaround() {
  Sheet s(kChannels);
  constexpr Harmony chords = {"F", "F", "G", "G", "Am", "Am", "E", "E"};
  Phrase(s, kLeadCh, 0, kLead, Vol(44),
         "F5:8 E5:4 D5:4 D5:8 E5:4 G5:4 A5:8 r:8 E5:4 D5:4 C5:4 B4:4");
  LeadVibrato(s, 2, 8, 0x52);
  LeadVibrato(s, 33, 36, 0x52);
  s.Fx(36, kLeadCh, kPortaDown, 0x04);  // fall off the A5
  s.Fx(37, kLeadCh, kPortaDown, 0x00);  // ...from memory
  s.Fx(38, kLeadCh, kKeyOffFx, 0);      // release: envelope and fadeout
  s.Fx(0, kEchoCh, kSetPan, 0xD0);
  Echo(s, 16);
  for (int row = 38; row < 48; ++row) s.Fx(row, kEchoCh, kVolumeSlide, 0x02);  // echo fades too
  Pluck(s, chords, 32);
  for (int row = 32; row < 64; row += 2) s.Fx(row, kArpCh, kExtended, kNoteCut | 2);
  Pads(s, chords, 30);
  for (int row = 58; row < 62; ++row) {  // a breath before the theme strikes them again
    s.VolCol(row, kPadLowCh, kVolSlideDown | 1);
    s.VolCol(row, kPadHighCh, kVolSlideDown | 1);
  }
  DrivingBass(s, chords, 0, 4);
  s.Note(32, kBassCh, NoteNumber("A2"), kBass, Vol(50));
  s.Note(40, kBassCh, NoteNumber("A2"), kBass, Vol(40));
  s.Fx(44, kBassCh, kExtended, kFinePortaUp | 8);
  s.Fx(46, kBassCh, kExtended, kFinePortaDown | 8);
  s.Note(48, kBassCh, NoteNumber("E2"), kBass, Vol(50));
  s.Note(56, kBassCh, NoteNumber("E3"), kBass, Vol(44));
  s.Note(60, kBassCh, NoteNumber("G#2"), kBass, Vol(46));
  for (int bar = 0; bar < 3; ++bar) Drums(s, bar, Beat::Basic);
  Drums(s, 3, Beat::Sparse);
  SnareRoll(s, 56, 63, 12);
  s.Note(63, kDrumCh, kSnare, kDrums, Vol(48));
  s.Note(62, kHatCh, kOpenHat, kDrums, Vol(22));
  s.Fx(63, kArpCh, kPositionJump, 1);
  return s.pattern;
}

}  // namespace

XmModule ComposeTheme() {
  XmModule m;
  m.name = "Ringfall";
  m.tracker = "prismat compose";
  m.channels = kChannels;
  m.flags = 1;  // linear frequency table
  m.defaultSpeed = 6;
  m.defaultBpm = 120;
  m.restartPosition = 1;
  m.patterns = {Intro(), ThemeA1(), ThemeA2(), BridgeB1(), BridgeB2(), Breakdown(), ThemeA3(),
                Turnaround()};
  m.orders = {0, 1, 2, 3, 4, 5, 1, 6, 7};
  m.instruments = MakeInstruments();
  return m;
}

}  // namespace prismat::compose
