// engine_test.cpp -- rows, ticks, periods, envelopes and voice updates on tiny modules
#include "music/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "music/core_test_util.h"

namespace prismat {
namespace {

using testing::At;
using testing::LoadModule;
using testing::Start;
using testing::Trace;
using testing::Ticks;
using testing::TinyModule;

// The 32.32 step of a voice playing at hz, computed from the mixing rate directly.
std::pair<std::uint32_t, std::uint32_t> StepFor(std::uint64_t hz) {
  // Truncates in the same two places as ApplyToVoice, so the tests can compare steps for exact
  // equality.
  return {static_cast<std::uint32_t>(hz / 44100),
          static_cast<std::uint32_t>(((hz % 44100) << 32) / 44100)};
}

// Pairs both halves, so that a difference in the fraction alone also fails a comparison.
std::pair<std::uint32_t, std::uint32_t> StepOf(const MusicVoice& v) {
  return {v.speed, v.speedFraction};
}

TEST(Engine, SamplesPerTickFollowTheTempo) {
  // 100 and 180 BPM come to about 1102.5 and 612.5 frames and must give 1102 and 612, which
  // rounding halves up would miss.
  const std::pair<int, int> cases[] = {
      {125, 882}, {32, 3445}, {100, 1102}, {180, 612}, {255, 432},
      {0, 110250},   // no tempo plays as the slowest, never divides by zero
      {-5, 110250},
  };
  // One song serves all cases, since SetBpm writes the tick length without reading earlier state.
  MusicSong song{};
  for (auto [bpm, frames] : cases) {
    SetBpm(&song, bpm);
    EXPECT_EQ(song.samplesPerTick, frames) << "BPM " << bpm;
  }
}

TEST(Engine, PeriodTables) {
  struct Case {
    bool linear;
    int note, finetune, period;
  };
  // The finetune cases fix the direction of rounding. Linear -3 / 2 truncates to -1 and gives
  // 4609, and 127 / 2 gives 63, so note 0 lands on 7680 - 63 = 7617. Amiga -128 reaches exactly
  // the period of note 47, 1814.
  const Case cases[] = {
      {true, 48, 0, 4608}, {true, 48, -3, 4609}, {true, 0, 127, 7617}, {true, 95, 0, 1600},
      {false, 48, 0, 1712}, {false, 60, 0, 856}, {false, 0, 0, 27392},
      {false, 48, -128, 1814}, {false, 48, 127, 1617}, {false, 0, -64, 28160},  // no note below 0: the upper neighbour, scaled by -64
  };
  for (const Case& c : cases) {
    const int got = c.linear ? LinearPeriod(c.note, c.finetune) : AmigaPeriod(c.note, c.finetune);
    EXPECT_EQ(got, c.period) << (c.linear ? "linear" : "amiga") << " note " << c.note
                             << " finetune " << c.finetune;
  }
  // Every Amiga period is round(13.375 x 2^((132 - k) / 12)).
  for (int k = 0; k < 256; k += 17) {
    const long double p = std::nearbyintl(13.375L * std::exp2l((132.0L - k) / 12.0L));
    EXPECT_EQ(AmigaPeriod(k, 0), static_cast<int>(p)) << "k " << k;
  }
}

TEST(Engine, NotePitchAndFullLevels) {
  struct Case {
    bool linear;
    int finetune;
    std::uint64_t hz;
  };
  // The linear scale gives 8363 Hz at period 4608, while 14317056 / 1712 = 8362.8 is cut to 8362.
  // Finetune -3 makes the linear period 4609, one 768th of an octave lower, which is 8355 Hz.
  const Case cases[] = {{true, 0, 8363}, {false, 0, 8362}, {true, -3, 8355}};
  for (const Case& c : cases) {
    XmModule m = TinyModule(1, 4, c.linear);
    m.instruments[0].samples[0].finetune = static_cast<std::int8_t>(c.finetune);
    m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 0, 0};  // C-4
    auto song = LoadModule(m);
    ASSERT_TRUE(song);
    Start(song.get());
    SongTick(song.get());
    // The first note finds no sample on voice 0, so it starts there without moving to the partner.
    const MusicVoice& v = song->voices[0];
    EXPECT_EQ(v.sample, song->instruments[0].samples[0]);
    EXPECT_EQ(StepOf(v), StepFor(c.hz)) << c.hz << " Hz";
    // The levels multiply out to 127.5, and the tie goes to the even 128. With pan 128 the left
    // side is 128 x 128 / 255 = 64 and the right 127 x 128 / 255 = 63.
    EXPECT_EQ(v.volume, 128) << "envelope 64, volume 64, fadeout 65536, global 64";
    EXPECT_EQ(v.pan, 128);
    EXPECT_EQ(v.leftVolume, 64);
    EXPECT_EQ(v.rightVolume, 63);
  }
}

TEST(Engine, RowsLastSpeedTicksAndOrdersWrapToTheRestart) {
  XmModule m = TinyModule(1, 2);
  m.defaultSpeed = 6;
  // A second pattern of a different length shows that the row limit comes from the pattern of the
  // current order and not from the first one.
  m.patterns.push_back(MakeXmPattern(3, 1));
  m.orders = {0, 1, 0};
  // With restart 1 the end of order 2 leads back to order 1, so order 0 is heard once.
  m.restartPosition = 1;
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  Start(song.get());
  EXPECT_EQ(song->samplesPerTick, 882) << "a row is 6 x 882 = 5292 frames";
  const std::pair<int, int> expected[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0},
                                          {2, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
  for (auto [order, row] : expected) {
    // This is tick 0 of the row. The five ticks after it complete speed 6, so the next pass starts
    // on a new row.
    SongTick(song.get());
    EXPECT_EQ(song->order, order);
    EXPECT_EQ(song->row, row);
    Ticks(song.get(), 5);
    EXPECT_EQ(song->row, row) << "the row holds for all six ticks";
  }
}

TEST(Engine, VolumeEnvelopeSustainsUntilKeyOffAndStopsAtTheEnd) {
  XmModule m = TinyModule(1, 4);
  m.defaultSpeed = 8;
  XmEnvelope& e = m.instruments[0].volumeEnvelope;
  // The slopes are -8, +4 and -8 per tick, so each expected value is exact and no 16.16 fraction
  // is cut off.
  e.points = {{0, 64}, {4, 32}, {8, 48}, {12, 16}};
  e.type = kXmEnvOn | kXmEnvSustain;
  // Point 1 is (4, 32). The envelope's own tick stays at 4 while it holds, so the release on song
  // tick 8 still outputs 32, and the rise toward 48 shows from tick 9.
  e.sustain = 1;
  m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 0, 0};
  m.patterns[0].At(1, 0) = XmCell{97, 0, 0, 0, 0};  // key off on tick 8
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  Start(song.get());
  const int expected[] = {64, 56, 48, 40, 32, 32, 32, 32,   // holds at the sustain point
                          32, 36, 40, 44, 48, 40, 32, 24,   // released
                          16, 16, 16};                      // stopped at the last point
  for (int tick = 0; tick < 19; ++tick) {
    SongTick(song.get());
    EXPECT_EQ(song->channels[0].envelopeVolume, expected[tick]) << "tick " << tick;
  }
  // The output alone would not tell a stopped envelope from one that is merely flat.
  EXPECT_TRUE(song->channels[0].volumeEnvelopeStopped);
}

TEST(Engine, VolumeEnvelopeLoops) {
  struct Case {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> points;
    std::uint8_t loopStart, loopEnd;
    std::vector<int> expected;
  };
  // In the first case the loop end at tick 4 is replaced by the loop start, so 20 appears where 40
  // would be. In the second the jump lands on the last point, where the stop rule applies at once.
  const Case cases[] = {
      {{{0, 0}, {2, 20}, {4, 40}, {10, 0}}, 1, 2, {0, 10, 20, 30, 20, 30, 20, 30}},
      // Back to the last point: it holds there.
      {{{0, 64}, {2, 48}, {6, 32}}, 2, 1, {64, 56, 32, 32, 32, 32}},
      // A loop start past the points lands on a zero point and stays at zero.
      {{{0, 64}, {2, 48}, {6, 32}}, 5, 1, {64, 56, 0, 0, 0, 0, 0, 0}},
      {{{0, 64}, {2, 48}, {6, 32}}, 200, 1, {64, 56, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    XmModule m = TinyModule(1, 4);
    m.defaultSpeed = 8;
    XmEnvelope& e = m.instruments[0].volumeEnvelope;
    e.points = c.points;
    e.type = kXmEnvOn | kXmEnvLoop;
    e.loopStart = c.loopStart;
    e.loopEnd = c.loopEnd;
    m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 0, 0};
    auto song = LoadModule(m);
    ASSERT_TRUE(song);
    Start(song.get());
    // The expected values stay within one row of 8 ticks, so no later row can disturb the
    // envelope.
    for (std::size_t tick = 0; tick < c.expected.size(); ++tick) {
      SongTick(song.get());
      EXPECT_EQ(song->channels[0].envelopeVolume, c.expected[tick])
          << "loop start " << int{c.loopStart} << ", tick " << tick;
    }
  }
}

TEST(Engine, KeyOffSilencesOrFadesOut) {
  // The same key off takes two paths: with an envelope the fadeout lowers the volume step by step,
  // and without one UpdateRow sets the envelope volume to 0.
  for (bool envelope : {false, true}) {
    XmModule m = TinyModule(1, 4);
    m.defaultSpeed = 4;
    m.instruments[0].fadeout = 1000;  // 2000 per tick
    if (envelope) {
      m.instruments[0].volumeEnvelope.points = {{0, 64}, {100, 64}};
      m.instruments[0].volumeEnvelope.type = kXmEnvOn;
    }
    m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 0, 0};
    m.patterns[0].At(1, 0) = XmCell{0, 0, 0, 20, 0};  // Kxx
    auto song = LoadModule(m);
    ASSERT_TRUE(song);
    Start(song.get());
    // Four ticks are the whole of row 0, so the volume is checked just before the key off.
    Ticks(song.get(), 4);
    EXPECT_EQ(song->channels[0].voice->volume, 128);
    Ticks(song.get(), 3);  // key off on tick 4, then ticks 5 and 6
    const MusicChannel& ch = song->channels[0];
    // The fadeout already counts on the key-off tick itself, which makes three steps and leaves
    // 59536.
    EXPECT_EQ(ch.fadeoutVolume, 65536 - 3 * 2000);
    if (envelope) {
      // Uses the same float scale as ApplyToVoice. 127.5 x 59536 / 65536 is about 115.8, so the
      // voice is at 116.
      const float v = std::nearbyint(64.0f * 64.0f * (65536 - 6000) * 64.0f * (255.0f / 34359738368.0f));
      EXPECT_EQ(ch.voice->volume, static_cast<int>(v)) << "fades by the fadeout per tick";
    } else {
      // Nothing raises the envelope volume again on ticks 5 and 6, since without an envelope it is
      // set only by a reset to the sample.
      EXPECT_EQ(ch.envelopeVolume, 0);
      EXPECT_EQ(ch.voice->volume, 0) << "no envelope: silent at key off";
    }
  }
}

TEST(Engine, NoteOverASoundingVoiceMovesToThePartner) {
  XmModule m = TinyModule(2, 4);
  // At speed 1 each tick is a new row, so each SongTick below starts one note.
  m.defaultSpeed = 1;
  // The notes are on channel 1, so the partner slot is 33 and a mix-up with channel 0 would show.
  m.patterns[0].At(0, 1) = XmCell{49, 1, 0, 0, 0};
  m.patterns[0].At(1, 1) = XmCell{61, 1, 0, 0, 0};
  m.patterns[0].At(2, 1) = XmCell{49, 1, 0, 0, 0};
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  Start(song.get());
  SongTick(song.get());
  EXPECT_EQ(song->channels[1].voice, &song->voices[1]);
  // No mixing runs in this test, so the position and ramp are set by hand. They make the old and
  // the new voice distinguishable after the handover.
  song->voices[1].position = 300;  // as if mixed for a while
  song->voices[1].rampLeft = 64 * 256;
  SongTick(song.get());
  const MusicVoice& old = song->voices[1];
  const MusicVoice& now = song->voices[33];
  EXPECT_EQ(song->channels[1].voice, &now);
  // The partner starts as a full copy of voice 1, so its index has to be corrected after the copy.
  EXPECT_EQ(now.index, 33);
  EXPECT_NE(old.sample, nullptr) << "the old note keeps running";
  EXPECT_EQ(old.position, 300u);
  EXPECT_EQ(old.volume, 0);
  EXPECT_EQ(old.leftVolume, 0);
  EXPECT_EQ(old.rightVolume, 0);
  EXPECT_EQ(now.position, 0u);
  EXPECT_EQ(now.rampLeft, 0) << "the new note fades in from silence";
  EXPECT_EQ(now.rampFramesLeft, 0);
  EXPECT_EQ(now.leftVolume, 64);
  // Voice 33 now holds a sample, so the third note goes to slot 33 - 32 = 1 and reuses that
  // record, although the first note is still in it.
  SongTick(song.get());
  EXPECT_EQ(song->channels[1].voice, &song->voices[1]) << "and back again";
}

TEST(Engine, AutoVibrato) {
  struct Case {
    std::uint8_t type, depth;
    bool changes;
  };
  // Two cases must leave the pitch alone for different reasons: depth 0 scales the wave to
  // nothing, and type 7 has no waveform.
  const Case cases[] = {{0, 0, false}, {0, 8, true}, {1, 4, true}, {7, 8, false}};
  for (const Case& c : cases) {
    XmModule m = TinyModule(1, 4);
    m.instruments[0].vibratoType = c.type;
    m.instruments[0].vibratoDepth = c.depth;
    m.instruments[0].vibratoRate = 16;
    m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 0, 0};
    auto song = LoadModule(m);
    ASSERT_TRUE(song);
    Start(song.get());
    SongTick(song.get());
    bool changed = false;
    // The sine is 0 at position 0, so the first tick shows no change. Rate 16 has moved the wave
    // off 0 by the second tick.
    for (int t = 0; t < 5; ++t) {
      SongTick(song.get());
      changed |= StepOf(*song->channels[0].voice) != StepFor(8363);
    }
    EXPECT_EQ(changed, c.changes) << "type " << int(c.type) << " depth " << int(c.depth);
  }
  // The square wave at depth 4 offsets the period by 64 x 4 >> 6 = 4 once swept in.
  MusicChannel ch{};
  // The sweep stays 0 here, which skips the fade-in, so a single call gives the full offset.
  // AutoVibrato touches only channel fields, so no voice is needed.
  MusicInstrument inst{};
  inst.vibratoType = 1;
  inst.vibratoDepth = 4;
  AutoVibrato(&ch, &inst);
  EXPECT_EQ(ch.periodDelta, 4);
  EXPECT_TRUE(ch.flags & kFlagFrequency);
}

TEST(Engine, BrokenEnvelopesStayInRange) {
  // Points out of order never meet the tick again; the output must stay 0-64.
  MusicInstrument inst{};
  inst.volumePoints = 3;
  inst.volumeType = kEnvelopeOn | kEnvelopeLoop;
  inst.volumeEnvelope[0] = {0, 64};
  inst.volumeEnvelope[1] = {50, 0};
  inst.volumeEnvelope[2] = {10, 64};
  // At tick 50 the loop end jumps to this start, which is held to the last slot of the table. That
  // slot is a zero point, and from there the output stays at 0.
  inst.volumeLoopStart = 200;  // beyond the points
  inst.volumeLoopEnd = 1;
  MusicChannel ch{};
  // Runs far past the last point's tick, so both the first slope and the state after the jump are
  // covered.
  for (int t = 0; t < 5000; ++t) {
    EnvelopeStep(&ch, &inst, Envelope::Volume);
    ASSERT_GE(ch.envelopeVolume, 0);
    ASSERT_LE(ch.envelopeVolume, 64);
  }
}

TEST(Engine, FrequencyFromPeriodAndDelta) {
  struct Case {
    bool linear;
    int period, delta;
    std::uint64_t hz;
  };
  // A delta of 768 is one octave, so the linear cases double and halve 8363. In the Amiga cases
  // the delta joins the divisor: 1712 + 1712 = 3424 gives 4181, and 201712 gives 70, which is
  // raised to 100.
  const Case cases[] = {
      {true, 4608, 768, 16726},   // a positive delta raises the pitch an octave
      {true, 4608, -768, 4182},   // 4181.5 to even
      {true, 4608 + 768 * 7, 0, 100},  // 65 Hz is raised to the floor
      {false, 1700, 12, 8362},    // the sum is the period: 14317056 / 1712
      {false, 1712, 1712, 4181},
      {false, 1712, 200000, 100},
  };
  for (const Case& c : cases) {
    MusicSong song{};
    // Bit 0 of the song flags selects the linear scale in ApplyToVoice.
    song.flags = c.linear ? 1 : 0;
    song.globalVolume = 64;
    MusicChannel ch{};
    ch.voice = &song.voices[0];
    ch.period = c.period;
    ch.periodDelta = c.delta;
    // With the frequency flag alone, the trigger, volume and pan steps are skipped, so the voice
    // can stay otherwise empty.
    ch.flags = kFlagFrequency;
    ApplyToVoice(&ch, &EmptySample, &song);
    EXPECT_EQ(StepOf(song.voices[0]), StepFor(c.hz))
        << (c.linear ? "linear" : "amiga") << " period " << c.period << " delta " << c.delta;
  }
}

TEST(Engine, PanningEnvelopeMovesThePanWithinItsRoom) {
  // Envelope 32 to 64 over 4 ticks: +8 per tick, scaled by (128 - |pan - 128|) / 32.
  const auto withEnvelope = [](XmModule& m) {
    // The first point is 32, the neutral value, so the first tick shows the channel's own pan.
    m.instruments[0].panningEnvelope.points = {{0, 32}, {4, 64}};
    m.instruments[0].panningEnvelope.type = kXmEnvOn;
  };
  const auto voicePan = [](const MusicSong&, const MusicChannel& c) { return c.voice->pan; };
  // Pan 128 has room 4, so each tick adds 4 x 8 = 32. The fifth would reach 256 and is cut to 255,
  // and the envelope then stops there.
  EXPECT_EQ(Trace({{0, {49, 1, 0, 0, 0}}}, voicePan, 6, 6, true, withEnvelope),
            (std::vector<int>{128, 160, 192, 224, 255, 255}))
      << "room 4; 256 is held at 255";
  // Effect 8 sets the pan to 100 within the same row, and the envelope moves around that value: 3
  // x 8 = 24 per tick up to 196.
  EXPECT_EQ(Trace({{0, {49, 1, 0, 8, 100}}}, voicePan, 6, 6, true, withEnvelope),
            (std::vector<int>{100, 124, 148, 172, 196, 196}))
      << "room 100 / 32 = 3, truncated before the product";
}

TEST(Engine, AutoVibratoWaves) {
  struct Case {
    const char* why;
    std::uint8_t type, sweep, depth, rate;
    std::vector<int> deltas;  // period delta of each tick from the note on
  };
  // The sine is lopsided because the final shift rounds down: 45 x 8 / 64 gives 5, while -45 x 8 /
  // 64 gives -6. Rate 32 completes the 256 positions in 8 ticks. In the sweep case rate 0 holds
  // the square wave at its high level, so the growth comes from the sweep alone.
  const Case cases[] = {
      {"sine, rate 32, back to 0 after 256", 0, 0, 8, 32, {0, 5, 8, 5, 0, -6, -8, -6, 0, 5}},
      {"square", 1, 0, 8, 128, {8, -8, 8, -8}},
      {"type 2", 2, 0, 8, 32, {0, -2, -4, -6, 8, 6, 4, 2}},
      {"type 3", 3, 0, 8, 32, {0, 2, 4, 6, 8, -6, -4, -2}},
      {"sweep 4 brings the depth in over 4 ticks", 1, 4, 8, 0, {0, 2, 4, 6, 8, 8}},
  };
  for (const Case& c : cases) {
    MusicInstrument inst{};
    inst.vibratoType = c.type;
    inst.vibratoSweep = c.sweep;
    inst.vibratoDepth = c.depth;
    inst.vibratoRate = c.rate;
    MusicChannel ch{};
    std::vector<int> got;
    for (std::size_t t = 0; t < c.deltas.size(); ++t) {
      // AutoVibrato adds to the delta, so it is cleared first, as UpdateTick does before its own
      // call.
      ch.periodDelta = 0;
      AutoVibrato(&ch, &inst);
      got.push_back(ch.periodDelta);
    }
    EXPECT_EQ(got, c.deltas) << c.why;
  }
}

TEST(Engine, ResetToSampleKeepsWavePositionsOnlyWhenAsked) {
  struct Case {
    std::uint8_t waveControl;
    int vibrato, tremolo;
  };
  // Low half for vibrato, high half for tremolo, with 4 as the limit. In 0x37 the 7 keeps the
  // vibrato position at 10, while the 3 lets the tremolo restart at 0.
  const Case cases[] = {{0x00, 0, 0}, {0x04, 10, 0}, {0x40, 0, -5}, {0x37, 10, 0}, {0x73, 0, -5}, {0x44, 10, -5}};
  MusicSample sample{};
  sample.volume = 40;
  sample.pan = 90;
  for (const Case& c : cases) {
    MusicChannel ch{};
    // Every field starts at a value the reset does not write, so one that is left out shows up as
    // a failure.
    ch.waveControl = c.waveControl;
    ch.vibratoPosition = 10;
    ch.tremoloPosition = -5;
    ch.tremorPosition = 3;
    ch.keyOff = 1;
    ch.fadeoutVolume = 100;
    ch.autoVibratoPosition = 77;
    ch.autoVibratoSweepPosition = 5;
    ResetToSample(&ch, &sample);
    EXPECT_EQ(ch.vibratoPosition, c.vibrato) << std::hex << int(c.waveControl);
    EXPECT_EQ(ch.tremoloPosition, c.tremolo) << std::hex << int(c.waveControl);
    // The tremor position is cleared whatever waveControl holds.
    EXPECT_EQ(ch.tremorPosition, 0);
    EXPECT_EQ(ch.volume, 40);
    EXPECT_EQ(ch.pan, 90);
    EXPECT_EQ(ch.keyOff, 0);
    EXPECT_EQ(ch.fadeoutVolume, 65536);
    EXPECT_EQ(ch.autoVibratoPosition, 0);
    EXPECT_EQ(ch.autoVibratoSweepPosition, 0);
  }
}

TEST(Engine, NoteStart) {
  const auto period = [](const MusicSong&, const MusicChannel& c) { return c.period; };
  const auto instrument = [](const MusicSong&, const MusicChannel& c) { return int{c.instrument}; };
  const auto note = [](const MusicSong&, const MusicChannel& c) { return int{c.note}; };
  // Returns a tweak that holds its own copy of n, because it runs later, after this call has
  // ended.
  const auto relative = [](int n) {
    return [n](XmModule& m) { m.instruments[0].samples[0].relativeNote = static_cast<std::int8_t>(n); };
  };
  // The second instrument is a copy of the first, so number 2 in a cell is a real one and a
  // changed index cannot be blamed on the sample.
  const auto twoInstruments = [](XmModule& m) { m.instruments.push_back(m.instruments[0]); };
  struct Case {
    const char* why;
    std::vector<At> cells;
    testing::ChannelRead read;
    std::vector<int> expected;
    testing::ModuleTweak tweak;
  };
  // Note 49 is index 48. With +12 the linear period is 7680 - 60 x 64 = 3840, and with -12 it is
  // 7680 - 36 x 64 = 5376. The portamento rows name note 61 and instrument 2, yet the stored
  // indices stay 48 and 0.
  const Case cases[] = {
      {"relative note +12: C-4 plays C-5", {{0, {49, 1, 0, 0, 0}}}, period, {3840}, relative(12)},
      {"relative note -12", {{0, {49, 1, 0, 0, 0}}}, period, {5376}, relative(-12)},
      {"3xx keeps the instrument", {{0, {49, 1, 0, 0, 0}}, {1, {61, 2, 0, 3, 0x10}}}, instrument, {0, 0},
       twoInstruments},
      {"3xx keeps the note", {{0, {49, 1, 0, 0, 0}}, {1, {61, 2, 0, 3, 0x10}}}, note, {48, 48},
       twoInstruments},
      {"5xy keeps both", {{0, {49, 1, 0, 0, 0}}, {1, {61, 2, 0, 5, 0}}}, instrument, {0, 0}, twoInstruments},
      {"without portamento they change", {{0, {49, 1, 0, 0, 0}}, {1, {61, 2, 0, 0, 0}}}, instrument,
       {0, 1}, twoInstruments},
      {"and the note", {{0, {49, 1, 0, 0, 0}}, {1, {61, 2, 0, 0, 0}}}, note, {48, 60}, twoInstruments},
  };
  // The length of the expected list sets how many values are traced, so a case with one row reads
  // one value.
  for (const Case& c : cases) {
    EXPECT_EQ(Trace(c.cells, c.read, static_cast<int>(c.expected.size()), 1, true, c.tweak), c.expected)
        << c.why;
  }
}

TEST(Engine, NewNoteStartsForwardFromItsOwnOffset) {
  XmModule m = TinyModule(1, 4);
  m.defaultSpeed = 1;
  // Effect 9 counts in steps of 256 frames, so parameter 2 starts the note at 512.
  m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 9, 0x02};
  m.patterns[0].At(1, 0) = XmCell{49, 1, 0, 0, 0};
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  Start(song.get());
  SongTick(song.get());
  MusicVoice& first = song->voices[0];
  // EffectRow runs before ApplyToVoice, so the offset reaches the note of its own row.
  EXPECT_EQ(first.position, 512u);
  EXPECT_EQ(first.startOffset, 0u) << "the offset is used up by the note";
  // The second note copies voice 0 to voice 32, direction included, so this value would carry over
  // if the trigger did not set it back to 1.
  first.direction = 2;  // as a ping-pong loop leaves it
  SongTick(song.get());
  const MusicVoice& next = song->voices[32];
  EXPECT_EQ(song->channels[0].voice, &next);
  EXPECT_EQ(next.position, 0u);
  EXPECT_EQ(next.direction, 1);
}

TEST(Engine, FadeoutStopsAtZero) {
  XmModule m = TinyModule(1, 4);
  m.defaultSpeed = 4;
  m.instruments[0].fadeout = 0x7FFF;  // 65534 per tick
  // A flat envelope at 64 keeps the key off from silencing the channel at once, so the silence at
  // the end must come from the fadeout.
  m.instruments[0].volumeEnvelope.points = {{0, 64}, {100, 64}};
  m.instruments[0].volumeEnvelope.type = kXmEnvOn;
  m.patterns[0].At(0, 0) = XmCell{49, 1, 0, 0, 0};
  m.patterns[0].At(1, 0) = XmCell{97, 0, 0, 0, 0};
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  Start(song.get());
  // Four ticks of row 0 and the key-off tick: 65536 - 65534 leaves 2.
  Ticks(song.get(), 5);
  EXPECT_EQ(song->channels[0].fadeoutVolume, 2);
  // Another step would give -65532. It is held at 0, which keeps the voice volume from turning
  // negative.
  SongTick(song.get());
  EXPECT_EQ(song->channels[0].fadeoutVolume, 0);
  EXPECT_EQ(song->channels[0].voice->volume, 0);
}

}  // namespace
}  // namespace prismat
