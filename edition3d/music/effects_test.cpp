// effects_test.cpp -- effect and volume-column commands, row by row and tick by tick
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "music/core_test_util.h"
#include "music/effects.h"

namespace prismat {
namespace {

using testing::LoadModule;
using testing::Start;
using testing::Ticks;
using testing::TinyModule;

struct Placed {
  int pattern, row, channel;
  XmCell cell;
};

// Three orders over three 16-row patterns, two channels, one tick per row.
XmModule JumpModule(const std::vector<Placed>& cells) {
  XmModule m = TinyModule(2, 16);
  m.defaultSpeed = 1;
  m.patterns.push_back(MakeXmPattern(16, 2));
  m.patterns.push_back(MakeXmPattern(4, 2));
  m.orders = {0, 1, 2};
  m.restartPosition = 1;
  for (const Placed& p : cells) m.patterns[p.pattern].At(p.row, p.channel) = p.cell;
  return m;
}

XmCell Fx(int effect, int param) {
  return XmCell{0, 0, 0, static_cast<std::uint8_t>(effect), static_cast<std::uint8_t>(param)};
}

std::vector<std::pair<int, int>> Visit(MusicSong* song, int rows) {
  std::vector<std::pair<int, int>> seen;
  for (int i = 0; i < rows; ++i) {
    SongTick(song);
    seen.emplace_back(song->order, song->row);
  }
  return seen;
}

TEST(Effects, Jumps) {
  using Path = std::vector<std::pair<int, int>>;
  struct Case {
    const char* why;
    std::vector<Placed> cells;
    Path path;
  };
  const Case cases[] = {
      {"B then D in one row: row xy of the jumped-to order",
       {{0, 0, 0, Fx(11, 2)}, {0, 0, 1, Fx(13, 0x02)}},
       {{0, 0}, {2, 2}, {2, 3}, {1, 0}}},
      {"D then B on a later channel: row 0",
       {{0, 0, 0, Fx(13, 0x05)}, {0, 0, 1, Fx(11, 2)}},
       {{0, 0}, {2, 0}, {2, 1}}},
      {"D at the last order goes to order 0, not to the restart",
       {{2, 0, 0, Fx(13, 0x00)}, {0, 0, 0, Fx(11, 2)}},
       {{0, 0}, {2, 0}, {0, 0}, {2, 0}}},
      {"B beyond the song goes to order 0",
       {{0, 1, 1, Fx(11, 9)}},
       {{0, 0}, {0, 1}, {0, 0}, {0, 1}}},
      {"D above 63 goes to row 0", {{0, 0, 0, Fx(13, 0x70)}}, {{0, 0}, {1, 0}}},
      {"D past a short pattern's end: one empty row, then the next order",
       {{1, 0, 0, Fx(13, 0x09)}, {0, 0, 0, Fx(11, 1)}},
       {{0, 0}, {1, 0}, {2, 9}, {1, 0}}},
  };
  for (const Case& c : cases) {
    auto song = LoadModule(JumpModule(c.cells));
    ASSERT_TRUE(song) << c.why;
    Start(song.get());
    EXPECT_EQ(Visit(song.get(), static_cast<int>(c.path.size())), c.path) << c.why;
  }
}

TEST(Effects, PatternLoopPlaysTheRowsThreeTimes) {
  auto song = LoadModule(JumpModule({{0, 8, 0, Fx(14, 0x60)}, {0, 15, 0, Fx(14, 0x62)}}));
  ASSERT_TRUE(song);
  Start(song.get());
  std::vector<int> rows;
  for (int i = 0; i < 8 + 3 * 8 + 1; ++i) {
    SongTick(song.get());
    rows.push_back(song->row);
  }
  std::vector<int> expected;
  for (int r = 0; r < 8; ++r) expected.push_back(r);
  for (int pass = 0; pass < 3; ++pass)
    for (int r = 8; r < 16; ++r) expected.push_back(r);
  expected.push_back(0);
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(song->order, 1);
}

TEST(Effects, SpeedZeroMakesEveryTickARowTick) {
  XmModule m = TinyModule(1, 8);
  m.patterns[0].At(0, 0) = Fx(15, 0);
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  Start(song.get());
  for (int r = 0; r < 5; ++r) {
    SongTick(song.get());
    EXPECT_EQ(song->row, r);
  }
  // F with 32 or more sets the tempo.
  m.patterns[0].At(0, 0) = Fx(15, 32);
  song = LoadModule(m);
  Start(song.get());
  SongTick(song.get());
  EXPECT_EQ(song->samplesPerTick, 3445);
}

// One channel, speed 6, a C-4 on row 0 with the effect; values seen after each tick.
template <typename Read>
std::vector<int> PerTick(XmCell cell, Read read, bool linear = true, int ticks = 6,
                         int speed = 6) {
  XmModule m = TinyModule(1, 4, linear);
  m.defaultSpeed = static_cast<std::uint16_t>(speed);
  m.patterns[0].At(0, 0) = cell;
  auto song = LoadModule(m);
  EXPECT_TRUE(song);
  if (!song) return {};
  Start(song.get());
  std::vector<int> seen;
  for (int t = 0; t < ticks; ++t) {
    SongTick(song.get());
    seen.push_back(read(*song, song->channels[0]));
  }
  return seen;
}

int AmigaP(int k) { return static_cast<int>(std::nearbyintl(13.375L * std::exp2l((132.0L - k) / 12.0L))); }

TEST(Effects, TickByTick) {
  auto periodDelta = [](const MusicSong&, const MusicChannel& c) { return c.periodDelta; };
  auto period = [](const MusicSong&, const MusicChannel& c) { return c.period; };
  auto volume = [](const MusicSong&, const MusicChannel& c) { return c.volume; };
  auto volumeDelta = [](const MusicSong&, const MusicChannel& c) { return c.volumeDelta; };
  auto voiceVolume = [](const MusicSong&, const MusicChannel& c) { return c.voice->volume; };
  auto pan = [](const MusicSong&, const MusicChannel& c) { return c.pan; };
  const int a3 = AmigaP(51) - AmigaP(48), a7 = AmigaP(55) - AmigaP(48);
  struct Case {
    const char* why;
    std::vector<int> got, expected;
  };
  const Case cases[] = {
      {"arpeggio 0x37, linear: base, +3, +7 semitones",
       PerTick(XmCell{49, 1, 0, 0, 0x37}, periodDelta), {0, 192, 448, 0, 192, 448}},
      {"arpeggio 0x37, Amiga", PerTick(XmCell{49, 1, 0, 0, 0x37}, periodDelta, false),
       {0, a3, a7, 0, a3, a7}},
      {"porta up stops at 56", PerTick(XmCell{49, 1, 0, 1, 0xFF}, period, false),
       {1712, 692, 56, 56, 56, 56}},
      {"porta down has no limit", PerTick(XmCell{49, 1, 0, 2, 0xFF}, period, false),
       {1712, 2732, 3752, 4772, 5792, 6812}},
      {"fine porta up on tick 0 only", PerTick(XmCell{49, 1, 0, 14, 0x13}, period),
       {4596, 4596, 4596, 4596, 4596, 4596}},
      {"extra fine porta down", PerTick(XmCell{49, 1, 0, 33, 0x25}, period),
       {4613, 4613, 4613, 4613, 4613, 4613}},
      {"tremor T21: on 3 ticks, off 2", PerTick(XmCell{49, 1, 0, 29, 0x21}, volumeDelta, true, 8, 8),
       {0, 0, 0, -64, -64, 0, 0, 0}},
      {"tremolo 7x48 from volume 32, sine", PerTick(XmCell{49, 1, 0x30, 7, 0x48}, volumeDelta),
       {0, 0, 12, 22, 29, 32}},
      {"tremolo's last offset stays when it ends", PerTick(XmCell{49, 1, 0x30, 7, 0x48}, volume, true, 7),
       {32, 32, 32, 32, 32, 32, 64}},
      {"volume slide A02", PerTick(XmCell{49, 1, 0, 10, 0x02}, volume), {64, 62, 60, 58, 56, 54}},
      {"volume slide up A30", PerTick(XmCell{49, 1, 0x38, 10, 0x30}, volume),
       {40, 43, 46, 49, 52, 55}},
      {"volume column 0x65 on every tick, tick 0 included",
       PerTick(XmCell{49, 1, 0x65, 0, 0}, volume), {59, 54, 49, 44, 39, 34}},
      {"volume column 0x85 on tick 0 only", PerTick(XmCell{49, 1, 0x85, 0, 0}, volume),
       {59, 59, 59, 59, 59, 59}},
      {"volume column set 0x30", PerTick(XmCell{49, 1, 0x30, 0, 0}, volume), {32, 32, 32, 32, 32, 32}},
      {"volume column pan slide 0xD3, no limit", PerTick(XmCell{49, 1, 0xD3, 0, 0}, pan),
       {125, 122, 119, 116, 113, 110}},
      {"set volume C20", PerTick(XmCell{49, 1, 0, 12, 0x20}, voiceVolume), {64, 64, 64, 64, 64, 64}},
      {"note cut EC2", PerTick(XmCell{49, 1, 0, 14, 0xC2}, voiceVolume), {128, 128, 0, 0, 0, 0}},
      {"retrigger R12: volume -1 every 2 ticks", PerTick(XmCell{49, 1, 0, 27, 0x12}, volume),
       {64, 64, 63, 63, 62, 62}},
      {"pan slide P20", PerTick(XmCell{49, 1, 0, 25, 0x20}, pan), {128, 130, 132, 134, 136, 138}},
      {"set pan E8F", PerTick(XmCell{49, 1, 0, 14, 0x8F}, pan), {240, 240, 240, 240, 240, 240}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.why;
}

TEST(Effects, RetriggerAndNoteDelayStartTheNote) {
  auto voiceIndex = [](const MusicSong&, const MusicChannel& c) {
    return c.voice->sample == nullptr ? -1 : c.voice->index;
  };
  struct Case {
    const char* why;
    XmCell cell;
    std::vector<int> expected;  // voice in use after each tick; -1 silent
  };
  const Case cases[] = {
      {"retrigger every 2 ticks hands over each time", {49, 1, 0, 27, 0x02}, {0, 0, 32, 32, 0, 0}},
      {"E93 retriggers on tick 3", {49, 1, 0, 14, 0x93}, {0, 0, 0, 32, 32, 32}},
      {"ED2 starts the note on tick 2", {49, 1, 0, 14, 0xD2}, {-1, -1, 0, 0, 0, 0}},
      {"ED0 suppresses the note for the whole row", {49, 1, 0, 14, 0xD0}, {-1, -1, -1, -1, -1, -1}},
      {"ED9 beyond the row never starts it", {49, 1, 0, 14, 0xD9}, {-1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(PerTick(c.cell, voiceIndex), c.expected) << c.why;
}

TEST(Effects, SampleOffsetStartsLaterOrRewinds) {
  XmModule m = TinyModule(1, 4);
  m.defaultSpeed = 1;
  m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 0, 0};
  m.patterns[0].At(1, 0) = XmCell{49, 1, 0, 9, 0x04};   // offset 1024: a later start
  m.patterns[0].At(2, 0) = XmCell{49, 1, 0, 9, 0xFF};   // 65280: beyond the loop end
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  Start(song.get());
  SongTick(song.get());
  SongTick(song.get());
  MusicVoice* voice = song->channels[0].voice;
  EXPECT_EQ(voice, &song->voices[32]);
  EXPECT_EQ(voice->position, 1024u);
  voice->position = 1500;
  voice->fraction = 77;
  SongTick(song.get());
  EXPECT_EQ(song->channels[0].voice, voice) << "no new note starts";
  EXPECT_EQ(voice->position, 0u) << "the playing sample rewinds";
  EXPECT_EQ(voice->fraction, 0u);
  EXPECT_EQ(voice->sample, song->instruments[0].samples[0]);
}

TEST(Effects, GlobalVolumeReachesVoicesOnlyWhenTheyAreRecomputed) {
  XmModule m = TinyModule(1, 4);
  m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 16, 32};  // G20: global 32
  m.patterns[0].At(1, 0) = Fx(17, 0x10);               // H10: +1 per tick
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  Start(song.get());
  Ticks(song.get(), 6);
  EXPECT_EQ(song->channels[0].voice->volume, 64);
  Ticks(song.get(), 6);
  EXPECT_EQ(song->globalVolume, 37);
  EXPECT_EQ(song->channels[0].voice->volume, 64) << "unchanged until the next row";
  SongTick(song.get());
  EXPECT_EQ(song->channels[0].voice->volume, 74) << "127.5 x 37 / 64, rounded";
}

TEST(Effects, PortamentoGlidesToTheNote) {
  XmModule m = TinyModule(1, 4, false);
  m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 0, 0};
  m.patterns[0].At(1, 0) = XmCell{61, 1, 0, 3, 0x40};  // to C-5 (856) by 256 per tick
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  Start(song.get());
  Ticks(song.get(), 6);
  std::vector<int> periods;
  for (int t = 0; t < 6; ++t) {
    SongTick(song.get());
    periods.push_back(song->channels[0].period);
  }
  EXPECT_EQ(periods, (std::vector<int>{1712, 1456, 1200, 944, 856, 856}));
  EXPECT_EQ(song->channels[0].voice, &song->voices[0]) << "no new note on a portamento row";
}

TEST(Effects, EnvelopePositionJumps) {
  MusicInstrument inst{};
  inst.volumePoints = 3;
  inst.volumeType = kEnvelopeOn;
  inst.volumeEnvelope[0] = {0, 0};
  inst.volumeEnvelope[1] = {10, 40};
  inst.volumeEnvelope[2] = {20, 20};
  struct Case {
    int position, envelope, point;
    bool stopped;
  };
  const Case cases[] = {{5, 20, 1, false}, {15, 30, 2, false}, {25, 20, 3, true}, {0, 0, 1, false}};
  for (const Case& c : cases) {
    MusicChannel ch{};
    SetVolumeEnvelopePosition(&ch, &inst, c.position);
    EXPECT_EQ(ch.envelopeVolume, c.envelope) << "L" << c.position;
    EXPECT_EQ(ch.volumeEnvelopePoint, c.point) << "L" << c.position;
    EXPECT_EQ(ch.volumeEnvelopeStopped != 0, c.stopped) << "L" << c.position;
  }
}

}  // namespace
}  // namespace prismat
