// effects_test.cpp -- effect and volume-column commands, row by row and tick by tick
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "music/core_test_util.h"
#include "music/effects.h"

namespace prismat {
namespace {

using testing::At;
using testing::ChannelRead;
using testing::LoadModule;
using testing::ModuleTweak;
using testing::Start;
using testing::Trace;
using testing::Ticks;
using testing::TinyModule;

struct Placed {
  int pattern, row, channel;
  XmCell cell;
};

// Three orders over three 16-row patterns, two channels, one tick per row.
XmModule JumpModule(const std::vector<Placed>& cells) {
  XmModule m = TinyModule(2, 16);
  // At speed 1 each SongTick plays one whole row, which Visit relies on.
  m.defaultSpeed = 1;
  m.patterns.push_back(MakeXmPattern(16, 2));
  // This pattern has only four rows, so a Dxy to row 9 lands past its end.
  m.patterns.push_back(MakeXmPattern(4, 2));
  m.orders = {0, 1, 2};
  // The restart differs from order 0, so the paths show which of the two a jump past the end
  // takes.
  m.restartPosition = 1;
  for (const Placed& p : cells) m.patterns[p.pattern].At(p.row, p.channel) = p.cell;
  return m;
}

// A cell with no note, instrument or volume column, so that only the effect acts.
XmCell Fx(int effect, int param) {
  return XmCell{0, 0, 0, static_cast<std::uint8_t>(effect), static_cast<std::uint8_t>(param)};
}

// Takes the order and row after each tick. This lists every row once only while the speed is 1.
std::vector<std::pair<int, int>> Visit(MusicSong* song, int rows) {
  std::vector<std::pair<int, int>> seen;
  for (int i = 0; i < rows; ++i) {
    SongTick(song);
    seen.emplace_back(song->order, song->row);
  }
  return seen;
}

// Each case plays as many ticks as its path is long, and the path starts with the row that holds
// the jump.
TEST(Effects, Jumps) {
  using Path = std::vector<std::pair<int, int>>;
  struct Case {
    const char* why;
    std::vector<Placed> cells;
    Path path;
  };
  // In the first case B picks order 2 and D then changes only the row, giving (2, 2). Row 3 ends
  // that pattern and the song goes on at its restart, order 1. In the second case B comes last and
  // sets the row back to 0.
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
  // E60 on row 8 marks the start of the loop, and E62 on row 15 jumps back to it twice.
  auto song = LoadModule(JumpModule({{0, 8, 0, Fx(14, 0x60)}, {0, 15, 0, Fx(14, 0x62)}}));
  ASSERT_TRUE(song);
  Start(song.get());
  std::vector<int> rows;
  // 8 rows before the loop, 3 passes of 8 rows and one row of the next order make 33 ticks.
  for (int i = 0; i < 8 + 3 * 8 + 1; ++i) {
    SongTick(song.get());
    rows.push_back(song->row);
  }
  std::vector<int> expected;
  for (int r = 0; r < 8; ++r) expected.push_back(r);
  for (int pass = 0; pass < 3; ++pass)
    for (int r = 8; r < 16; ++r) expected.push_back(r);
  // When the count has run out, the song leaves the pattern by its end and starts the next order
  // at row 0.
  expected.push_back(0);
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(song->order, 1);
}

TEST(Effects, SpeedZeroMakesEveryTickARowTick) {
  XmModule m = TinyModule(1, 8);
  // Row 0 sets the speed to 0. From then on each tick must move to a new row, so five ticks show
  // rows 0 to 4.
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
  // The module is written and loaded again, because changing it does not reach a song that is
  // already loaded.
  song = LoadModule(m);
  Start(song.get());
  SongTick(song.get());
  EXPECT_EQ(song->samplesPerTick, 3445);
}

// One channel, speed 6, a C-4 on row 0 with the effect; values seen after each tick.
template <typename Read>
std::vector<int> PerTick(XmCell cell, Read read, bool linear = true, int ticks = 6,
                         int speed = 6) {
  // The cell goes on row 0, and the remaining rows are empty. With more ticks than the speed, the
  // trace runs on into an empty row.
  std::vector<int> seen = Trace({{0, cell}}, read, ticks, speed, linear);
  // Trace returns an empty list when loading fails. Checking the size reports that cause, not just
  // a mismatch of values.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(ticks)) << "the module did not load";
  return seen;
}

// Computes the Amiga period from the formula, independently of the player's own function. Notes
// count from 0 here, so cell note 49 is k = 48 and gives 13.375 * 2^7 = 1712.
int AmigaP(int k) { return static_cast<int>(std::nearbyintl(13.375L * std::exp2l((132.0L - k) / 12.0L))); }

TEST(Effects, TickByTick) {
  auto periodDelta = [](const MusicSong&, const MusicChannel& c) { return c.periodDelta; };
  auto period = [](const MusicSong&, const MusicChannel& c) { return c.period; };
  auto volume = [](const MusicSong&, const MusicChannel& c) { return c.volume; };
  auto volumeDelta = [](const MusicSong&, const MusicChannel& c) { return c.volumeDelta; };
  // Reads the mixer's volume, not the channel's: a full channel volume of 64 shows up as 128, and
  // 32 as 64.
  auto voiceVolume = [](const MusicSong&, const MusicChannel& c) { return c.voice->volume; };
  auto pan = [](const MusicSong&, const MusicChannel& c) { return c.pan; };
  // Amiga periods fall as notes rise, so both differences are negative: 1440 - 1712 = -272 and
  // 1143 - 1712 = -569.
  const int a3 = AmigaP(51) - AmigaP(48), a7 = AmigaP(55) - AmigaP(48);
  // The traces in got are already run while the table is being built, so the loop below only
  // compares them.
  struct Case {
    const char* why;
    std::vector<int> got, expected;
  };
  // A parameter of 0xFF moves the period by 255 * 4 = 1020 per tick: 1712, 692, then the floor at
  // 56. Tremolo 7x48 steps 4 positions per tick, so the sine values 0, 98, 181, 237 and 256 give
  // the offsets 0, 12, 22, 29 and 32. Tick 0 comes before the first step, which is why the list
  // starts with two zeros.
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

// Readers of the channel after a tick.
int PeriodDeltaOf(const MusicSong&, const MusicChannel& c) { return c.periodDelta; }
int PeriodOf(const MusicSong&, const MusicChannel& c) { return c.period; }
int VolumeOf(const MusicSong&, const MusicChannel& c) { return c.volume; }
int VolumeDeltaOf(const MusicSong&, const MusicChannel& c) { return c.volumeDelta; }
int PanOf(const MusicSong&, const MusicChannel& c) { return c.pan; }
// Differs from PanOf: volume column slides can carry the channel's pan outside 0-255, while the
// voice's pan is held inside.
int VoicePanOf(const MusicSong&, const MusicChannel& c) { return c.voice->pan; }
// The frame at which the voice stands, which shows where a note with a sample offset began.
int VoicePositionOf(const MusicSong&, const MusicChannel& c) { return static_cast<int>(c.voice->position); }
// The envelope's own output of 0-64, before it is combined with the channel's volume.
int EnvelopeVolumeOf(const MusicSong&, const MusicChannel& c) { return c.envelopeVolume; }
int RowOf(const MusicSong& s, const MusicChannel&) { return s.row; }
int GlobalVolumeOf(const MusicSong& s, const MusicChannel&) { return s.globalVolume; }

// n ticks of `value`, then the rest.
std::vector<int> Lead(int n, int value, std::vector<int> rest) {
  // Spells out the ticks of a setup row in short form, so that a case lists only the values it is
  // about.
  rest.insert(rest.begin(), static_cast<std::size_t>(n), value);
  return rest;
}

// The length of expected also sets how many ticks are played. The last two members have defaults,
// so most cases can leave out the module tweak and the choice of the linear table.
struct TraceCase {
  const char* why;
  std::vector<At> cells;
  ChannelRead read;
  int speed;
  std::vector<int> expected;
  ModuleTweak tweak = {};
  bool linear = true;
};

void RunTraces(const std::vector<TraceCase>& cases) {
  for (const TraceCase& c : cases) {
    // A module that does not load gives an empty trace, which cannot equal the expected values, so
    // the case fails with its reason printed.
    EXPECT_EQ(Trace(c.cells, c.read, static_cast<int>(c.expected.size()), c.speed, c.linear, c.tweak),
              c.expected)
        << c.why;
  }
}

// Vibrato depth 8: |sin| gives 0, 181 and 256 at positions 0, +-8 (+-24) and +-16, that is
// ((w x 8) >> 7) x 4 = 0, 44 and 64; a positive position lowers the period delta.
TEST(Effects, Vibrato) {
  // In the first case the positions behind the eight ticks are 0, 0, 8, 16, 24, -32, -24 and -16.
  // Tick 0 shows position 0 without moving, so it appears twice. The ramp at -32 is 255, giving
  // ((255 * 8) >> 7) * 4 = 60, and the square stays at that size with the sign following the
  // position. At speed 2 each row moves once, so every value is seen on the one tick that moves
  // and on the next row's tick 0.
  RunTraces({
      {"4x88: +8 per tick from tick 1, past 31 into the negative half",
       {{0, {49, 1, 0, 4, 0x88}}}, PeriodDeltaOf, 8, {0, 0, -44, -64, -44, 0, 44, 64}},
      {"4xy keeps the speed and the depth given as 0",
       {{0, {49, 1, 0, 4, 0x88}}, {1, {0, 0, 0, 4, 0x00}}, {2, {0, 0, 0, 4, 0x80}},
        {3, {0, 0, 0, 4, 0x08}}, {4, {0, 0, 0, 4, 0x00}}},
       PeriodDeltaOf, 2, {0, 0, -44, -44, -64, -64, -44, -44, 0, 0}},
      {"ramp (E41): (q & 31) x 8, 255 minus it below 0",
       {{0, {49, 1, 0, 14, 0x41}}, {1, {0, 0, 0, 4, 0x88}}}, PeriodDeltaOf, 8,
       Lead(8, 0, {0, 0, -16, -32, -48, 60, 44, 28})},
      {"waveform 5 is the ramp: only the low two bits choose",
       {{0, {49, 1, 0, 14, 0x45}}, {1, {0, 0, 0, 4, 0x88}}}, PeriodDeltaOf, 8,
       Lead(8, 0, {0, 0, -16, -32, -48, 60, 44, 28})},
      {"square (E42): 255", {{0, {49, 1, 0, 14, 0x42}}, {1, {0, 0, 0, 4, 0x88}}}, PeriodDeltaOf, 8,
       Lead(8, 0, {-60, -60, -60, -60, -60, 60, 60, 60})},
      {"waveform 3 is square too", {{0, {49, 1, 0, 14, 0x43}}, {1, {0, 0, 0, 4, 0x88}}},
       PeriodDeltaOf, 8, Lead(8, 0, {-60, -60, -60, -60, -60, 60, 60, 60})},
      {"6xy: vibrato from memory, the position held on tick 0",
       {{0, {49, 1, 0, 4, 0x88}}, {1, {0, 0, 0, 6, 0x01}}, {2, {0, 0, 0, 6, 0x00}}}, PeriodDeltaOf, 4,
       {0, 0, -44, -64, -44, -44, 0, 44, 64, 64, 44, 0}},
      {"6xy slides the volume from tick 1, memory kept",
       {{0, {49, 1, 0, 4, 0x88}}, {1, {0, 0, 0, 6, 0x01}}, {2, {0, 0, 0, 6, 0x00}}}, VolumeOf, 4,
       {64, 64, 64, 64, 64, 63, 62, 61, 61, 60, 59, 58}},
      {"volume column A8 sets the speed, B8 the depth and vibrates on later ticks",
       {{0, {49, 1, 0xA8, 0, 0}}, {1, {0, 0, 0xB8, 0, 0}}}, PeriodDeltaOf, 8,
       Lead(8, 0, {0, 0, -44, -64, -44, 0, 44, 64})},
      {"volume column Bx does not vibrate on tick 0",
       {{0, {49, 1, 0, 4, 0x88}}, {1, {0, 0, 0xB8, 0, 0}}}, PeriodDeltaOf, 4,
       {0, 0, -44, -64, 0, -44, 0, 44}},
  });
}

TEST(Effects, MemoriesAndSlides) {
  // In the linear table note 49 has period 4608 and note 61 has 3840. Speed 0x10 therefore glides
  // down by 64 per tick, to 4544 first. Cases at speed 1 have no tick after tick 0, so they show
  // the row commands alone. At speed 2 a slide acts once per row, and the first value of each row
  // repeats the last one of the row before.
  RunTraces({
      {"1xx memory", {{0, {49, 1, 0, 1, 0x04}}, {1, {0, 0, 0, 1, 0}}}, PeriodOf, 2, {4608, 4592, 4592, 4576}},
      {"2xx memory", {{0, {49, 1, 0, 2, 0x04}}, {1, {0, 0, 0, 2, 0}}}, PeriodOf, 2, {4608, 4624, 4624, 4640}},
      {"3xx: speed x 4 towards the note, then from memory",
       {{0, {49, 1, 0, 0, 0}}, {1, {61, 1, 0, 3, 0x10}}, {2, {0, 0, 0, 3, 0}}}, PeriodOf, 2,
       {4608, 4608, 4608, 4544, 4544, 4480}},
      {"5xy goes on with the portamento",
       {{0, {49, 1, 0, 0, 0}}, {1, {61, 1, 0, 3, 0x10}}, {2, {0, 0, 0, 5, 0x02}}, {3, {0, 0, 0, 5, 0}}},
       PeriodOf, 2, {4608, 4608, 4608, 4544, 4544, 4480, 4480, 4416}},
      {"5xy slides the volume from its memory",
       {{0, {49, 1, 0, 0, 0}}, {1, {61, 1, 0, 3, 0x10}}, {2, {0, 0, 0, 5, 0x02}}, {3, {0, 0, 0, 5, 0}}},
       VolumeOf, 2, {64, 64, 64, 64, 64, 62, 62, 60}},
      {"Axy, 6xy and 5xy share one memory",
       {{0, {49, 1, 0, 10, 0x03}}, {1, {0, 0, 0, 10, 0}}, {2, {0, 0, 0, 6, 0}}, {3, {0, 0, 0, 5, 0}}},
       VolumeOf, 2, {64, 61, 61, 58, 58, 55, 55, 52}},
      {"X1x memory", {{0, {49, 1, 0, 33, 0x13}}, {1, {0, 0, 0, 33, 0x10}}}, PeriodOf, 1, {4605, 4602}},
      {"X2x memory", {{0, {49, 1, 0, 33, 0x23}}, {1, {0, 0, 0, 33, 0x20}}}, PeriodOf, 1, {4611, 4614}},
      {"E1x memory", {{0, {49, 1, 0, 14, 0x13}}, {1, {0, 0, 0, 14, 0x10}}}, PeriodOf, 1, {4596, 4584}},
      {"E2x memory", {{0, {49, 1, 0, 14, 0x23}}, {1, {0, 0, 0, 14, 0x20}}}, PeriodOf, 1, {4620, 4632}},
      {"EBx then EA0: one shared memory",
       {{0, {49, 1, 0x30, 14, 0xB3}}, {1, {0, 0, 0, 14, 0xA0}}, {2, {0, 0, 0, 14, 0xB0}}}, VolumeOf, 1,
       {29, 32, 29}},
      {"EAx then EB0", {{0, {49, 1, 0x30, 14, 0xA3}}, {1, {0, 0, 0, 14, 0xB0}}}, VolumeOf, 1, {35, 32}},
      {"P02 slides left, P00 from memory", {{0, {49, 1, 0, 25, 0x02}}, {1, {0, 0, 0, 25, 0}}}, PanOf, 2,
       {128, 126, 126, 124}},
      {"8xx, then P02 stops at 0", {{0, {49, 1, 0, 8, 0x03}}, {1, {0, 0, 0, 25, 0x02}}}, PanOf, 4,
       {3, 3, 3, 3, 3, 1, 0, 0}},
      {"8xx, then P20 stops at 255", {{0, {49, 1, 0, 8, 0xFD}}, {1, {0, 0, 0, 25, 0x20}}}, PanOf, 4,
       {253, 253, 253, 253, 253, 255, 255, 255}},
      {"9xx memory: the second note starts at 512 too",
       {{0, {49, 1, 0, 9, 0x02}}, {1, {49, 1, 0, 9, 0}}}, VoicePositionOf, 1, {512, 512}},
      {"H02 slides the global volume down, H00 from memory",
       {{0, {49, 1, 0, 17, 0x02}}, {1, {0, 0, 0, 17, 0}}}, GlobalVolumeOf, 4,
       {64, 62, 60, 58, 58, 56, 54, 52}},
      {"H20 stops at 64", {{0, {49, 1, 0, 16, 0x3E}}, {1, {0, 0, 0, 17, 0x20}}}, GlobalVolumeOf, 4,
       {62, 62, 62, 62, 62, 64, 64, 64}},
      {"Gxx above 64 sets 64", {{0, {49, 1, 0, 16, 0x20}}, {1, {0, 0, 0, 16, 0x50}}}, GlobalVolumeOf, 1,
       {32, 64}},
  });
}

// Tremolo depth 8 from volume 16: sine 181 and 256 give 22 and 32 up, held to -16 down.
TEST(Effects, TremoloAndTremor) {
  // The cell's volume 0x20 means 16, which leaves room for +48 but only for -16. Tremolo first
  // steps on tick 1, so tick 0 shows 0 even with the square wave. The ramp at -16 is 127, giving
  // an offset of -15, just inside that limit. In the tremor case T33 has reached position 6 when
  // T10 sets a cycle of 3: that tick is still silent, then the cycle starts again. The last note
  // finds position 2, which would be silent, so its sound on tick 0 shows the reset.
  RunTraces({
      {"sine, both halves", {{0, {49, 1, 0x20, 7, 0x88}}}, VolumeDeltaOf, 8,
       {0, 0, 22, 32, 22, 0, -16, -16}},
      {"waveform 3 is the sine", {{0, {49, 1, 0x20, 14, 0x73}}, {1, {0, 0, 0, 7, 0x88}}}, VolumeDeltaOf, 8,
       Lead(8, 0, {0, 0, 22, 32, 22, 0, -16, -16})},
      {"ramp (E71)", {{0, {49, 1, 0x20, 14, 0x71}}, {1, {0, 0, 0, 7, 0x88}}}, VolumeDeltaOf, 8,
       Lead(8, 0, {0, 0, 8, 16, 24, -16, -16, -15})},
      {"square (E72)", {{0, {49, 1, 0x20, 14, 0x72}}, {1, {0, 0, 0, 7, 0x88}}}, VolumeDeltaOf, 8,
       Lead(8, 0, {0, 31, 31, 31, 31, -16, -16, -16})},
      {"tremor T33, then a shorter T10 mid-cycle restarts it, a new note resets it",
       {{0, {49, 1, 0, 29, 0x33}}, {1, {0, 0, 0, 29, 0x10}}, {2, {49, 1, 0, 29, 0}}}, VolumeDeltaOf, 6,
       {0, 0, 0, 0, -64, -64, -64, 0, 0, -64, 0, 0, 0, 0, -64, 0, 0, -64}},
  });
}

TEST(Effects, RowCommandsOverTicks) {
  // Builds a tweak that gives the instrument an envelope falling from 64 to 0 in 10 ticks. The
  // type is captured by value, because the inner function is called after this one has returned.
  const auto envelope = [](std::uint8_t type) {
    return [type](XmModule& m) {
      m.instruments[0].volumeEnvelope.points = {{0, 64}, {10, 0}};
      m.instruments[0].volumeEnvelope.type = type;
    };
  };
  // Finetune 100 lies 100/128 of the way to the next semitone, so the expected period is
  // interpolated between the two neighbours in whole numbers.
  auto amigaFine = [](int k) { return AmigaP(k) + (AmigaP(k + 1) - AmigaP(k)) * 100 / 128; };
  const int f3 = amigaFine(51) - amigaFine(48), f7 = amigaFine(55) - amigaFine(48);
  // L05 enters the envelope halfway, at 32. The next tick is 6.4 lower, and 25.6 is cut to 25. The
  // retrigger cases use interval 1, so the volume changes on every tick but the first: 21, 31, 46,
  // then 69 held to 64. In the ED2 cases the six leading values are the four ticks of row 0 and
  // ticks 0 and 1 of row 1. The sample's volume is then replaced by 16 from the volume column,
  // while its pan of 128 stays.
  RunTraces({
      {"EE2 at speed 2: the row lasts 2 + 2 x 2 ticks", {{0, {49, 1, 0, 14, 0xE2}}}, RowOf, 2,
       {0, 0, 0, 0, 0, 0, 1, 1}},
      {"R61: x 2 / 3", {{0, {49, 1, 0x30, 27, 0x61}}}, VolumeOf, 4, {32, 21, 14, 9}},
      {"RE1: x 3 / 2, at most 64", {{0, {49, 1, 0x25, 27, 0xE1}}}, VolumeOf, 4, {21, 31, 46, 64}},
      {"RF1: x 2", {{0, {49, 1, 0x18, 27, 0xF1}}}, VolumeOf, 4, {8, 16, 32, 64}},
      {"R51: -16, at least 0", {{0, {49, 1, 0x24, 27, 0x51}}}, VolumeOf, 4, {20, 4, 0, 0}},
      {"L05 with the volume envelope on: halfway down, then on from there",
       {{0, {49, 1, 0, 21, 5}}}, EnvelopeVolumeOf, 2, {32, 25}, envelope(kXmEnvOn)},
      {"L05 with the envelope off does nothing", {{0, {49, 1, 0, 21, 5}}}, EnvelopeVolumeOf, 2, {64, 64},
       envelope(0)},
      {"ED2: period back for ticks 0-1, the new note's on tick 2",
       {{0, {49, 1, 0, 8, 0x40}}, {1, {61, 1, 0x20, 14, 0xD2}}}, PeriodOf, 4,
       Lead(6, 4608, {3840, 3840})},
      {"ED2: volume back, then the sample's and the volume column on tick 2",
       {{0, {49, 1, 0, 8, 0x40}}, {1, {61, 1, 0x20, 14, 0xD2}}}, VolumeOf, 4, Lead(6, 64, {16, 16})},
      {"ED2: pan back, then the sample's on tick 2",
       {{0, {49, 1, 0, 8, 0x40}}, {1, {61, 1, 0x20, 14, 0xD2}}}, PanOf, 4, Lead(6, 64, {128, 128})},
      {"E5F: later notes of the sample use finetune 15",
       {{0, {0, 1, 0, 14, 0x5F}}, {1, {49, 1, 0, 0, 0}}}, PeriodOf, 1, {0, 4601}},
      {"Amiga arpeggio with finetune 100", {{0, {49, 1, 0, 0, 0x37}}}, PeriodDeltaOf, 6,
       {0, f3, f7, 0, f3, f7}, [](XmModule& m) { m.instruments[0].samples[0].finetune = 100; }, false},
  });
}

TEST(Effects, VolumeColumn) {
  // In the F1 case 2xx raises the period by 256 on three ticks, from 4608 to 5376. F1 then brings
  // it back by 64 per tick towards the note. In the last two cases the effect column's pan wins on
  // tick 0 because it is applied after the volume column. The next slide takes the channel to 257
  // or -2, and the voice shows 255 or 0.
  RunTraces({
      {"F1: portamento at 16 x 4 per tick back to the note",
       {{0, {49, 1, 0, 0, 0}}, {1, {0, 0, 0, 2, 0x40}}, {2, {0, 0, 0xF1, 0, 0}}}, PeriodOf, 4,
       {4608, 4608, 4608, 4608, 4608, 4864, 5120, 5376, 5376, 5312, 5248, 5184}},
      {"7x on every tick", {{0, {49, 1, 0x30, 0, 0}}, {1, {0, 0, 0x73, 0, 0}}}, VolumeOf, 4,
       Lead(4, 32, {35, 38, 41, 44})},
      {"9x on tick 0 only", {{0, {49, 1, 0x30, 0, 0}}, {1, {0, 0, 0x93, 0, 0}}}, VolumeOf, 4,
       Lead(4, 32, {35, 35, 35, 35})},
      {"C4: pan 64", {{0, {49, 1, 0xC4, 0, 0}}}, PanOf, 2, {64, 64}},
      {"E3 on every tick", {{0, {49, 1, 0xE3, 0, 0}}}, PanOf, 4, {131, 134, 137, 140}},
      {"0x55 does nothing", {{0, {49, 1, 0x55, 0, 0}}}, VolumeOf, 2, {64, 64}},
      {"0x5F does nothing", {{0, {49, 1, 0x5F, 0, 0}}}, VolumeOf, 2, {64, 64}},
      {"the voice's pan stops at 255", {{0, {49, 1, 0xE3, 8, 0xFE}}}, VoicePanOf, 3, {254, 255, 255}},
      {"and at 0", {{0, {49, 1, 0xD3, 8, 0x01}}}, VoicePanOf, 3, {1, 0, 0}},
  });
}

TEST(Effects, RetriggerAndNoteDelayStartTheNote) {
  auto voiceIndex = [](const MusicSong&, const MusicChannel& c) {
    // A voice without a sample counts as silent, so a note that never started can be told from one
    // playing on voice 0.
    return c.voice->sample == nullptr ? -1 : c.voice->index;
  };
  struct Case {
    const char* why;
    XmCell cell;
    std::vector<int> expected;  // voice in use after each tick; -1 silent
  };
  // The channel swaps between voices 0 and 32 whenever a note starts, so a change of index marks a
  // start. Interval 2 starts the note again on ticks 2 and 4, while E93 within six ticks does so
  // only on tick 3. ED0 stays silent because the delayed start is looked for only after tick 0.
  const Case cases[] = {
      {"retrigger every 2 ticks hands over each time", {49, 1, 0, 27, 0x02}, {0, 0, 32, 32, 0, 0}},
      {"E93 retriggers on tick 3", {49, 1, 0, 14, 0x93}, {0, 0, 0, 32, 32, 32}},
      {"ED2 starts the note on tick 2", {49, 1, 0, 14, 0xD2}, {-1, -1, 0, 0, 0, 0}},
      {"ED0 suppresses the note for the whole row", {49, 1, 0, 14, 0xD0}, {-1, -1, -1, -1, -1, -1}},
      {"ED9 beyond the row never starts it", {49, 1, 0, 14, 0xD9}, {-1, -1, -1, -1, -1, -1}},
      {"volume column F1 keeps the note from starting", {49, 1, 0xF1, 0, 0}, {-1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(PerTick(c.cell, voiceIndex), c.expected) << c.why;
}

TEST(Effects, SampleOffsetStartsLaterOrRewinds) {
  XmModule m = TinyModule(1, 4);
  // With one tick per row, each SongTick below plays exactly one of the three cells.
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
  // The second note moved to the channel's other voice, so this is a real new start and not a jump
  // within the first voice.
  EXPECT_EQ(voice, &song->voices[32]);
  EXPECT_EQ(voice->position, 1024u);
  // Values the rewind has to clear. They are set by hand so that the zeros checked below cannot be
  // left over from the start of the note.
  voice->position = 1500;
  voice->fraction = 77;
  voice->startOffset = 300;
  // The offset of 65280 lies beyond the loop end at 2000, so the row's trigger is replaced by a
  // rewind.
  SongTick(song.get());
  EXPECT_EQ(song->channels[0].voice, voice) << "no new note starts";
  EXPECT_EQ(voice->position, 0u) << "the playing sample rewinds";
  EXPECT_EQ(voice->fraction, 0u);
  EXPECT_EQ(voice->startOffset, 0u) << "the rewind drops a pending offset";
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
  // 127.5 * 32 / 64 is 63.75, which rounds to 64. The global volume is already in effect on the
  // row that sets it.
  EXPECT_EQ(song->channels[0].voice->volume, 64);
  Ticks(song.get(), 6);
  // The slide acts on ticks 1 to 5 of the row, so 32 becomes 37.
  EXPECT_EQ(song->globalVolume, 37);
  EXPECT_EQ(song->channels[0].voice->volume, 64) << "unchanged until the next row";
  // The first tick of the next row recomputes the voice, and only then does the new global volume
  // reach it.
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
  // Plays out row 0, so the glide starts from a note that is already sounding at 1712.
  Ticks(song.get(), 6);
  std::vector<int> periods;
  for (int t = 0; t < 6; ++t) {
    SongTick(song.get());
    periods.push_back(song->channels[0].period);
  }
  // Tick 0 only sets the target, so the first value is still 1712. After 944 a full step would
  // give 688, past the target, so the period lands on 856 and stays there.
  EXPECT_EQ(periods, (std::vector<int>{1712, 1456, 1200, 944, 856, 856}));
  EXPECT_EQ(song->channels[0].voice, &song->voices[0]) << "no new note on a portamento row";
}

TEST(Effects, EnvelopePositionJumps) {
  // The function needs only an instrument and a channel, so no module is loaded and no song is
  // played.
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
  // Position 5 is halfway from 0 to 40, and 15 halfway from 40 to 20, giving 20 and 30. The point
  // is the index of the next one ahead. Position 25 is past the last point, so the value stays at
  // 20 and the envelope stops, with the index left at 3.
  const Case cases[] = {{5, 20, 1, false}, {15, 30, 2, false}, {25, 20, 3, true}, {0, 0, 1, false}};
  for (const Case& c : cases) {
    // A fresh channel for each case, so that a stop from one position cannot carry over into the
    // next.
    MusicChannel ch{};
    SetVolumeEnvelopePosition(&ch, &inst, c.position);
    EXPECT_EQ(ch.envelopeVolume, c.envelope) << "L" << c.position;
    EXPECT_EQ(ch.volumeEnvelopePoint, c.point) << "L" << c.position;
    EXPECT_EQ(ch.volumeEnvelopeStopped != 0, c.stopped) << "L" << c.position;
  }
}

}  // namespace
}  // namespace prismat
