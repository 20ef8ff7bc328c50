// loader_test.cpp -- XM loading on small modules written in memory
#include "music/loader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "music/core_test_util.h"

namespace prismat {
namespace {

using testing::ConstantSample;
using testing::LoadBytes;
using testing::LoadModule;
using testing::OneSampleInstrument;
using testing::TinyModule;

// Gives the first byte of a cell. Cells lie row by row with channelCount cells to a row, so in a
// two-channel song row 3, channel 1 is cell 3 * 2 + 1 = 7. Nothing checks the indexes, and the
// pointer is good only while the song lives.
const std::uint8_t* Cell(const MusicSong& song, int pattern, int row, int channel) {
  return song.patterns[pattern].cells +
         (static_cast<std::size_t>(row) * song.channelCount + channel) * kCellBytes;
}

TEST(Loader, ReadsTheHeader) {
  XmModule m = TinyModule(3, 8, false);
  m.defaultSpeed = 5;
  m.defaultBpm = 140;
  m.orders = {0, 0, 0};
  // With three orders, 2 is the last position inside the song and is kept. One past the end
  // becomes 0, as ClampsValuesIntoTheTables shows.
  m.restartPosition = 2;
  auto song = LoadModule(m);
  // The ASSERT form leaves the test here when loading fails, so the lines below never dereference
  // a null song.
  ASSERT_TRUE(song);
  EXPECT_EQ(song->channelCount, 3);
  EXPECT_EQ(song->songLength, 3);
  EXPECT_EQ(song->restartPosition, 2);
  EXPECT_EQ(song->flags, 0);
  EXPECT_EQ(song->defaultSpeed, 5);
  EXPECT_EQ(song->defaultBpm, 140);
  EXPECT_EQ(song->defaultGlobalVolume, 64);
  EXPECT_EQ(song->instrumentCount, 1);
  // FillBlock calls this pointer whenever a tick's frames are used up, and falls back to SongTick
  // only when it is null.
  EXPECT_EQ(song->tickRoutine, &SongTick);
  EXPECT_EQ(song->patterns[0].rows, 8u);
}

TEST(Loader, OrdersBeyondThePatternsGetEmptySlots) {
  XmModule m = TinyModule(2, 4);
  // With the pattern TinyModule makes, these 18 give patterns 0 to 18. The highest order is 20, so
  // the table must grow to 21 slots.
  for (int i = 1; i < 19; ++i) m.patterns.push_back(MakeXmPattern(4, 2));
  m.orders = {0, 20, 3};
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->patternsUsed, 21u);
  EXPECT_EQ(song->patternSlots, 21u);
  // No order names slot 19. It is filled as well because it lies between the last stored pattern
  // and slot 20.
  for (int p : {19, 20}) {
    EXPECT_EQ(song->patterns[p].rows, 64u) << "slot " << p;
    ASSERT_NE(song->patterns[p].cells, nullptr);
    EXPECT_TRUE(std::all_of(song->patterns[p].cells, song->patterns[p].cells + 64 * 2 * 5,
                            [](std::uint8_t b) { return b == 0; }));
  }
}

TEST(Loader, DecodesPackedAndPlainCells) {
  XmModule m = TinyModule(2, 2);
  m.patterns[0].At(0, 0) = XmCell{0x31, 2, 0, 0, 0};     // packed: 0x83 0x31 0x02
  // All five fields are set, so a field lost or swapped while unpacking shows up here, while the
  // cell before it checks that absent fields become 0.
  m.patterns[0].At(0, 1) = XmCell{12, 1, 0x40, 0xA, 0x0F};
  XmPattern plain = MakeXmPattern(2, 2);
  plain.packed = false;
  plain.At(0, 0) = XmCell{97, 0, 0, 0, 0};  // key off
  plain.At(1, 1) = XmCell{5, 129, 0, 0, 0};  // instrument above 128
  m.patterns.push_back(plain);
  m.orders = {0, 1};
  // The bytes are kept rather than loaded directly, so that the search below can prove the writer
  // really packed the cell. Without that proof the test could pass and never reach the unpacking
  // code.
  const auto bytes = WriteXm(m);
  const std::uint8_t packedCell[] = {0x83, 0x31, 0x02};
  ASSERT_NE(std::search(bytes.begin(), bytes.end(), packedCell, packedCell + 3), bytes.end());

  auto song = LoadBytes(bytes);
  ASSERT_TRUE(song);
  const std::uint8_t* c = Cell(*song, 0, 0, 0);
  EXPECT_EQ(std::vector<int>(c, c + 5), (std::vector<int>{0x31, 2, 0, 0, 0}));
  c = Cell(*song, 0, 0, 1);
  EXPECT_EQ(std::vector<int>(c, c + 5), (std::vector<int>{12, 1, 0x40, 0xA, 0x0F}));
  EXPECT_EQ(Cell(*song, 1, 0, 0)[0], kNoteKeyOff);
  EXPECT_EQ(Cell(*song, 1, 1, 1)[1], 0) << "instrument 129 becomes none";
}

TEST(Loader, PatternWithPackedSizeZeroTakesOnlyItsHeader) {
  XmModule m = TinyModule(2, 4);
  m.patterns[0] = MakeXmPattern(64, 2);  // no cells: packed size 0
  m.patterns[0].cells.clear();
  XmPattern second = MakeXmPattern(4, 2);
  // This is the last cell of the last pattern. Any byte wrongly taken for the empty pattern before
  // it would shift this cell and the instruments after it.
  second.At(3, 1) = XmCell{40, 1, 0, 0, 0};
  m.patterns.push_back(second);
  m.orders = {0, 1};
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->patterns[0].rows, 64u);
  ASSERT_NE(song->patterns[0].cells, nullptr) << "64 zeroed rows that play as empty rows";
  EXPECT_EQ(Cell(*song, 1, 3, 1)[0], 40) << "the next pattern starts right after 9 bytes";
  EXPECT_EQ(song->instruments[0].samples[0]->length, 2000u) << "and so do the instruments";
}

TEST(Loader, ConvertsSamples) {
  XmModule m = TinyModule(1, 1);
  XmInstrument inst;
  XmSample deltas = ConstantSample(0, 0);
  // 8-bit values are scaled to 16 bits after the deltas are summed: the sums 1, 2, 3 become 256,
  // 512, 768.
  deltas.data = {1, 2, 3};  // the file holds the deltas 1, 1, 1
  inst.samples.push_back(deltas);
  XmSample wrap = ConstantSample(0, 0);
  // The sum has to wrap in 8 bits before scaling: 127 + 1 gives -128, and -128 * 256 is -32768.
  // Summed in a wider type it would give 32768, which no 16-bit entry can hold.
  wrap.data = {127, -128};  // deltas 127, 1: the running sum wraps
  inst.samples.push_back(wrap);
  XmSample wide = ConstantSample(0, 0);
  wide.sixteenBit = true;
  // The step from -2000 to 32767 is 34767, too large for a signed 16-bit delta. It is stored as
  // -30769, and the sum comes out right only because it wraps in 16 bits too.
  wide.data = {1000, -2000, 32767};
  inst.samples.push_back(wide);
  XmSample odd = ConstantSample(500, 0);
  odd.sixteenBit = true;
  odd.type = 0x13;  // forward and ping-pong bits, 16-bit
  // The size is in bytes, so 1000 stands for 500 frames. With a loop length of 0 no loop is left:
  // the start at byte 200 is dropped and the range becomes all 500 frames.
  odd.lengthBytes = 1000;
  odd.loopStartBytes = 200;
  odd.loopLengthBytes = 0;
  inst.samples.push_back(odd);
  m.instruments = {inst};
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  MusicSample* const* s = song->instruments[0].samples;
  EXPECT_EQ(std::vector<int>(s[0]->data, s[0]->data + 3), (std::vector<int>{256, 512, 768}));
  EXPECT_EQ(std::vector<int>(s[1]->data, s[1]->data + 2), (std::vector<int>{32512, -32768}));
  EXPECT_EQ(std::vector<int>(s[2]->data, s[2]->data + 3), (std::vector<int>{1000, -2000, 32767}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s[i]->bits, 16);
    EXPECT_EQ(s[i]->loopMode, kLoopNone);
    // MixVoice takes loopStart + loopLength as the end point even without a loop. A length of 0
    // here would stop a voice starting at frame 0 before it made a sound.
    EXPECT_EQ(s[i]->loopLength, s[i]->length) << "a sample without a loop loops over all of it";
    // The mixer reads each entry together with the next one and accepts indexes up to length + 7,
    // so these eight entries must exist. Being zero, they let the last frame fade towards silence.
    EXPECT_TRUE(std::all_of(s[i]->data + s[i]->length, s[i]->data + s[i]->length + 8,
                            [](std::int16_t v) { return v == 0; }));
  }
  EXPECT_EQ(s[3]->length, 500u);
  EXPECT_EQ(s[3]->loopStart, 0u);
  EXPECT_EQ(s[3]->loopLength, 500u);
  EXPECT_EQ(s[3]->loopMode, kLoopNone);
  // The instrument has four samples. Slots without one point at the shared EmptySample instead of
  // being null.
  EXPECT_EQ(s[4], &EmptySample);
}

TEST(Loader, WritesTheLoopGuardEntry) {
  XmModule m = TinyModule(1, 1);
  XmSample forward = ConstantSample(0, 0);
  forward.data = {10, 20, 30, 40, 50, 60};
  forward.loop = kXmLoopForward;
  forward.loopStart = 1;
  // Between frames 3 and 4 the mixer blends data[3] with data[4], which the file fills with 50, a
  // value outside the loop. The loader overwrites it: a forward loop goes on to 20, its first
  // frame, while a ping-pong loop turns round on 40, its last.
  forward.loopLength = 3;  // frames 1-3
  XmSample pingpong = forward;
  pingpong.loop = kXmLoopPingPong;
  m.instruments = {OneSampleInstrument(forward), OneSampleInstrument(pingpong)};
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  const MusicSample* f = song->instruments[0].samples[0];
  const MusicSample* p = song->instruments[1].samples[0];
  EXPECT_EQ(f->loopMode, kLoopForward);
  EXPECT_EQ(f->data[4], 20 * 256) << "forward: the entry after the loop repeats its start";
  EXPECT_EQ(p->loopMode, kLoopPingPong);
  EXPECT_EQ(p->data[4], 40 * 256) << "ping-pong: the entry after the loop repeats its end";
}

TEST(Loader, ReadsInstruments) {
  XmModule m = TinyModule(1, 1);
  XmInstrument& inst = m.instruments[0];
  inst.samples.push_back(ConstantSample(10, 1));
  // Key map entries count samples from 0, so 1 picks the sample added just above.
  inst.keyMap[60] = 1;
  inst.volumeEnvelope.points = {{0, 64}, {10, 32}, {20, 70}};
  inst.volumeEnvelope.type = kXmEnvOn | kXmEnvSustain;
  inst.volumeEnvelope.sustain = 1;
  inst.panningEnvelope.points = {{0, 32}};  // one point: no envelope
  inst.panningEnvelope.type = kXmEnvOn;
  inst.fadeout = 300;
  inst.vibratoType = 1;
  inst.vibratoSweep = 2;
  inst.vibratoDepth = 3;
  inst.vibratoRate = 4;
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  const MusicInstrument& i = song->instruments[0];
  EXPECT_EQ(i.sampleCount, 2u);
  EXPECT_EQ(i.keyMap[60], 1);
  EXPECT_EQ(i.volumePoints, 3);
  EXPECT_EQ(i.volumeEnvelope[1].x, 10);
  EXPECT_EQ(i.volumeEnvelope[1].y, 32);
  EXPECT_EQ(i.volumeEnvelope[2].y, 64) << "values above 64 are held at 64";
  EXPECT_EQ(i.volumeType, kEnvelopeOn | kEnvelopeSustain);
  EXPECT_EQ(i.volumeSustain, 1);
  EXPECT_EQ(i.panningType, 0) << "fewer than two points turn the envelope off";
  // The fadeout is stored doubled, 300 becoming 600, so code that reads it must not expect the
  // file's scale.
  EXPECT_EQ(i.fadeout, 600);
  EXPECT_EQ(i.vibratoType, 1);
  EXPECT_EQ(i.vibratoSweep, 2);
  EXPECT_EQ(i.vibratoDepth, 3);
  EXPECT_EQ(i.vibratoRate, 4);
  for (int s = 2; s < 16; ++s) EXPECT_EQ(i.samples[s], &EmptySample);
}

TEST(Loader, FollowsTheHeaderSizesTheFileGives) {
  struct Case {
    std::uint32_t moduleHeader, instrumentHeader;
  };
  // The first case lengthens only the module header, the second only the instrument header, the
  // third both. With 300 the first pattern starts at byte 360, with 276 at byte 336. A loader
  // using fixed sizes would take padding for a pattern or sample header.
  const Case cases[] = {{300, 263}, {276, 300}, {400, 280}};
  for (const Case& c : cases) {
    XmModule m = TinyModule(1, 2);
    m.headerSize = c.moduleHeader;  // zero-padded: the first pattern starts at 60 + this
    m.patterns[0].At(1, 0) = XmCell{49, 1, 0x30, 12, 0x20};
    XmSample sample = ConstantSample(4, 5);
    sample.volume = 33;
    m.instruments[0] = OneSampleInstrument(sample);
    m.instruments[0].headerSize = c.instrumentHeader;  // the sample headers follow at start + this
    m.instruments[0].fadeout = 100;
    auto song = LoadModule(m);
    ASSERT_TRUE(song) << c.moduleHeader << " " << c.instrumentHeader;
    const std::uint8_t* cell = Cell(*song, 0, 1, 0);
    EXPECT_EQ(std::vector<int>(cell, cell + 5), (std::vector<int>{49, 1, 0x30, 12, 0x20}));
    const MusicInstrument& inst = song->instruments[0];
    EXPECT_EQ(inst.fadeout, 200);
    ASSERT_EQ(inst.samples[0]->length, 4u) << "the sample header was found";
    EXPECT_EQ(inst.samples[0]->volume, 33);
    // The last of the four frames is checked because its value depends on every delta before it,
    // so it also shows that the data began at the right byte.
    EXPECT_EQ(inst.samples[0]->data[3], 5 * 256);
  }
}

TEST(Loader, SixteenBitLoopsAreHalvedToFrames) {
  XmModule m = TinyModule(1, 1);
  // The file counts bytes: 600 for the sample, 200 for the loop start, 300 for the loop length.
  // The mixer counts frames, and unhalved values would end the loop at 500 in a sample of 300
  // frames.
  XmSample wide = ConstantSample(300, 1000);
  wide.sixteenBit = true;
  wide.loop = kXmLoopForward;
  wide.loopStart = 100;  // frames: the file holds 200 bytes
  wide.loopLength = 150;
  m.instruments[0] = OneSampleInstrument(wide);
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  const MusicSample& s = *song->instruments[0].samples[0];
  EXPECT_EQ(s.length, 300u);
  EXPECT_EQ(s.loopStart, 100u);
  EXPECT_EQ(s.loopLength, 150u);
  EXPECT_EQ(s.loopMode, kLoopForward);
}

TEST(Loader, ShortFileLoadsWithZeros) {
  XmModule m = TinyModule(1, 1);
  auto bytes = WriteXm(m);
  // This leaves 500 of the 2000 deltas. Frame 100 still comes from the file, while frame 1999
  // rests on deltas that are not there.
  bytes.resize(bytes.size() - 1500);  // cut into the sample data
  auto song = LoadBytes(bytes);
  ASSERT_TRUE(song);
  const MusicSample* s = song->instruments[0].samples[0];
  ASSERT_EQ(s->length, 2000u);
  EXPECT_EQ(s->data[100], 64 * 256);
  EXPECT_EQ(s->data[1999], 64 * 256) << "missing deltas are zero, so the sum holds";
}

// A file that ends early reads as if zeros followed: cut anywhere (inside the packed
// cells, inside an 8-bit or a 16-bit sample, on an odd byte) it loads as the same cut
// padded with zeros up to the full length.
TEST(Loader, CutFileLoadsAsTheCutPaddedWithZeros) {
  XmModule m = TinyModule(2, 32);
  for (int row = 0; row < 32; ++row) {
    m.patterns[0].At(row, row % 2) = XmCell{static_cast<std::uint8_t>(1 + row), 1,
                                            static_cast<std::uint8_t>(0x10 + row), 0x0A, 0x23};
  }
  XmSample wide;
  wide.sixteenBit = true;
  // The values run from -30000 to 29999 and change at every frame, so a misplaced or half-read
  // frame cannot go unnoticed as it could in a constant sample.
  for (int i = 0; i < 300; ++i) wide.data.push_back((i * 997) % 60000 - 30000);
  m.instruments[0].samples.push_back(wide);
  m.instruments[0].keyMap[50] = 1;
  const auto whole = WriteXm(m);
  const std::size_t sampleBytes = 2000 + 600;
  // Counts back from the end of the file: the data of both samples (2000 bytes and 300 frames of
  // two bytes), the 263-byte instrument header and two 40-byte sample headers. What remains ends
  // right after the packed cells.
  const std::size_t patternEnd = whole.size() - sampleBytes - 263 - 2 * 40;
  // The third cut falls halfway through the 8-bit sample. The last three leave 299, 300 and 599
  // bytes of the 16-bit one: the odd counts split a frame, keeping only its low byte, and 300 ends
  // cleanly after frame 149.
  for (const std::size_t cut : {patternEnd - 60, patternEnd - 7, whole.size() - 600 - 1000,
                                whole.size() - 301, whole.size() - 300, whole.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
    std::vector<std::uint8_t> shortFile(whole.begin(), whole.begin() + static_cast<long>(cut));
    std::vector<std::uint8_t> padded = shortFile;
    // The extra 4096 bytes make sure that reads straying past the module's full length still find
    // real zeros in this copy.
    padded.resize(whole.size() + 4096, 0);
    auto a = LoadBytes(shortFile);
    auto b = LoadBytes(padded);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    ASSERT_EQ(a->patterns[0].rows, b->patterns[0].rows);
    EXPECT_TRUE(std::equal(a->patterns[0].cells, a->patterns[0].cells + 32 * 2 * kCellBytes,
                           b->patterns[0].cells));
    ASSERT_EQ(a->instruments[0].sampleCount, b->instruments[0].sampleCount);
    for (std::uint32_t i = 0; i < a->instruments[0].sampleCount; ++i) {
      const MusicSample& sa = *a->instruments[0].samples[i];
      const MusicSample& sb = *b->instruments[0].samples[i];
      ASSERT_EQ(sa.length, sb.length);
      // The range takes in the guard entries, since the mixer can read them too.
      EXPECT_TRUE(std::equal(sa.data, sa.data + sa.length + kSampleGuardFrames, sb.data))
          << "sample " << i;
    }
  }
}

// What the loader refuses, and what it pulls into range.
TEST(Loader, RefusesWhatItCannotPlay) {
  struct Case {
    const char* why;
    std::vector<std::uint8_t> bytes;
  };
  XmModule wideSong = TinyModule(33, 1);
  XmModule silent = TinyModule(0, 1);
  XmModule noOrders = TinyModule(2, 1);
  noOrders.songLength = 0;
  XmModule tooMany = TinyModule(1, 1);
  tooMany.instruments[0].samples.assign(17, ConstantSample(4, 1));
  auto goodBytes = WriteXm(TinyModule(1, 1));
  auto badSignature = goodBytes;
  // Only the case of one letter changes, so the signature must match exactly. It is 17 bytes long,
  // which is why the 16-byte case below counts as too short.
  badSignature[9] = 'm';
  XmModule huge = TinyModule(32, 1);
  // Each pattern asks for 65535 * 32 * 5 bytes, about 10 MB, though its cells are cleared and it
  // takes almost no room in the file. The bound therefore has to count the memory needed, not the
  // file's size.
  huge.patterns.assign(20, MakeXmPattern(65535, 0));  // 20 x 10 MB of cells
  for (auto& p : huge.patterns) p.cells.clear();
  XmModule bigSample = TinyModule(1, 1);
  // Missing sample data alone is no reason to refuse, as ShortFileLoadsWithZeros shows. Here it is
  // the claimed size that must be turned down.
  bigSample.instruments[0].samples[0].lengthBytes = 0x7FFFFFF0;  // 2 GB claimed in a small file

  const Case cases[] = {
      {"more than 32 channels", WriteXm(wideSong)},
      {"no channels", WriteXm(silent)},
      {"song length 0", WriteXm(noOrders)},
      {"17 samples in one instrument", WriteXm(tooMany)},
      {"signature mismatch", badSignature},
      {"shorter than the signature", std::vector<std::uint8_t>(goodBytes.begin(), goodBytes.begin() + 16)},
      {"empty file", {}},
      {"patterns beyond the memory bound", WriteXm(huge)},
      {"sample data beyond the memory bound", WriteXm(bigSample)},
  };
  for (const Case& c : cases) EXPECT_FALSE(LoadBytes(c.bytes)) << c.why;
  EXPECT_TRUE(LoadBytes(goodBytes)) << "the unmodified module loads";
  EXPECT_EQ(SongLoad("no-such-module"), nullptr);
  EXPECT_FALSE(SongFree(nullptr));
}

TEST(Loader, ClampsValuesIntoTheTables) {
  XmModule m = TinyModule(2, 2);
  // The order table has 256 entries, so the length is cut to 256. The restart position below is
  // not cut to the last order but goes back to 0.
  m.songLength = 300;
  m.orders.assign(256, 0);
  m.restartPosition = 400;
  // 97 is key off and 96 the highest note, so 98 means nothing and is cleared to 0, no note.
  m.patterns[0].At(0, 0) = XmCell{98, 1, 0, 0, 0};   // beyond the key map
  m.patterns[0].At(0, 1) = XmCell{96, 1, 0, 0, 0};   // the highest note stays
  XmSample beyond = ConstantSample(100, 1);
  beyond.loop = kXmLoopForward;
  beyond.loopStart = 90;
  // The loop would end at 90 + 50 = 140 in a sample of 100 frames. It keeps its start and mode and
  // is shortened to the 10 frames that exist.
  beyond.loopLength = 50;  // ends past the sample
  XmSample outside = ConstantSample(100, 1);
  outside.loop = kXmLoopPingPong;
  outside.loopStart = 150;
  // Nothing of this loop lies inside the sample, so there is nothing to shorten. The loop is
  // turned off and the range set to the whole sample, which the mixer needs to play it to its end.
  outside.loopLength = 10;  // starts past the sample
  XmInstrument inst;
  inst.samples = {beyond, outside};
  inst.volumeEnvelope.points = {{0, 64}, {4, 0}};
  // Claims 15 points, more than the 12 an envelope holds. Unclamped, the count would lead readers
  // past the end of the table.
  inst.volumeEnvelope.pointCount = 15;
  inst.volumeEnvelope.type = kXmEnvOn;
  m.instruments = {inst};
  // The file holds data for just one instrument. The others are read past its end, where
  // everything counts as zero, so they do not make the load fail.
  m.instrumentCount = 200;  // only 128 can be named by a cell
  auto song = LoadModule(m);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->songLength, 256);
  EXPECT_EQ(song->restartPosition, 0);
  EXPECT_EQ(Cell(*song, 0, 0, 0)[0], 0);
  EXPECT_EQ(Cell(*song, 0, 0, 1)[0], 96);
  const MusicSample* a = song->instruments[0].samples[0];
  EXPECT_EQ(a->loopStart, 90u);
  EXPECT_EQ(a->loopLength, 10u);
  EXPECT_EQ(a->loopMode, kLoopForward);
  const MusicSample* b = song->instruments[0].samples[1];
  EXPECT_EQ(b->loopMode, kLoopNone);
  EXPECT_EQ(b->loopStart, 0u);
  EXPECT_EQ(b->loopLength, 100u);
  EXPECT_EQ(song->instruments[0].volumePoints, 12);
  EXPECT_EQ(song->instrumentCount, 128);
}

}  // namespace
}  // namespace prismat
