// xm_writer_test.cpp -- the bytes the writer lays out, at the offsets the loader reads
#include "xm/xm_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace prismat {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds small modules in memory, writes them with WriteXm and compares the bytes at absolute
// offsets. The offsets form a chain: 60 fixed bytes plus the header size lead to the first
// pattern, a pattern takes nine header bytes plus its cell bytes, and an instrument takes its
// header, its sample headers and then its sample data. One wrong size therefore shifts the checks
// that follow it. Le16 and Le32 read with at(), so a file that is too short fails the test by an
// exception.
uint32_t Le16(const Bytes& b, size_t at) { return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8; }
uint32_t Le32(const Bytes& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
// Nothing checks the range here, unlike in Le16: at + n must not pass the end of b.
Bytes Slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + long(at), b.begin() + long(at + n)); }

// Pattern 0 holds one partly filled cell, two empty ones and one with all five fields set, so each
// way of packing a cell occurs once.
XmModule TwoChannels() {
  XmModule m;
  m.channels = 2;
  m.defaultSpeed = 5;
  m.defaultBpm = 140;
  m.restartPosition = 1;
  m.orders = {0, 1, 0};
  m.patterns.push_back(MakeXmPattern(2, 2));
  m.patterns.push_back(XmPattern{});  // no cells: written empty
  m.patterns[0].At(0, 0) = {0x31, 2, 0, 0, 0};
  m.patterns[0].At(1, 1) = {97, 1, 0x40, 0x0F, 0x06};
  return m;
}

TEST(XmWriter, HeaderAndPatternsSitWhereTheLoaderReadsThem) {
  const Bytes b = WriteXm(TwoChannels());
  EXPECT_EQ(std::string(b.begin(), b.begin() + 17), "Extended Module: ");
  EXPECT_EQ(b[37], 0x1A);
  EXPECT_EQ(Le32(b, 60), 276u);  // header size, counted from offset 60
  EXPECT_EQ(Le16(b, 64), 3u);    // song length
  EXPECT_EQ(Le16(b, 66), 1u);
  EXPECT_EQ(Le16(b, 68), 2u);
  EXPECT_EQ(Le16(b, 70), 2u);  // patterns
  EXPECT_EQ(Le16(b, 72), 0u);  // instruments
  EXPECT_EQ(Le16(b, 74), 1u);  // linear table
  EXPECT_EQ(Le16(b, 76), 5u);
  EXPECT_EQ(Le16(b, 78), 140u);
  // The fourth order byte lies past the song length of 3 and is zero padding.
  EXPECT_EQ(Slice(b, 80, 4), (Bytes{0, 1, 0, 0}));

  // Pattern 0 at 60 + 276: packed cells, all-five cells as plain bytes, empty ones as 0x80.
  const size_t p0 = 336;
  EXPECT_EQ(Le32(b, p0), 9u);
  EXPECT_EQ(Le16(b, p0 + 5), 2u);  // rows
  // 0x83 is 0x80 | 1 | 2: a note and an instrument follow. The full cell needs no mask byte,
  // because its first byte, 97, has bit 7 clear.
  const Bytes cells = {0x83, 0x31, 0x02, 0x80, 0x80, 97, 1, 0x40, 0x0F, 0x06};
  EXPECT_EQ(Le16(b, p0 + 7), cells.size());
  EXPECT_EQ(Slice(b, p0 + 9, cells.size()), cells);
  // Pattern 1: nine header bytes, packed size 0, nothing after it.
  const size_t p1 = p0 + 9 + cells.size();
  EXPECT_EQ(Le16(b, p1 + 5), 64u);
  EXPECT_EQ(Le16(b, p1 + 7), 0u);
  EXPECT_EQ(b.size(), p1 + 9);
}

TEST(XmWriter, UnpackedPatternsWriteFiveBytesPerCell) {
  XmModule m = TwoChannels();
  m.patterns[0].packed = false;
  const Bytes b = WriteXm(m);
  // At(1, 1) is cell 1 * 2 + 1 = 3, so its five bytes start at 15 of the 20.
  const Bytes cells = {0x31, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 97, 1, 0x40, 0x0F, 0x06};
  EXPECT_EQ(Le16(b, 336 + 7), cells.size());
  EXPECT_EQ(Slice(b, 336 + 9, cells.size()), cells);
}

TEST(XmWriter, InstrumentsCarryEnvelopesAndDeltaCodedSamples) {
  XmModule m;
  m.channels = 1;
  XmInstrument ins;
  ins.keyMap[48] = 1;
  ins.volumeEnvelope.points = {{0, 64}, {10, 32}};
  ins.volumeEnvelope.sustain = 1;
  ins.volumeEnvelope.type = kXmEnvOn | kXmEnvSustain;
  ins.fadeout = 0x1234;
  ins.vibratoRate = 9;
  XmSample eight;
  eight.data = {1, 2, 3, -128};
  eight.loop = kXmLoopPingPong;
  eight.loopStart = 1;
  eight.loopLength = 2;
  eight.finetune = -16;
  eight.relativeNote = -12;
  XmSample sixteen;
  sixteen.sixteenBit = true;
  sixteen.data = {1000, -1000};
  sixteen.loop = kXmLoopForward;
  sixteen.loopLength = 2;
  ins.samples = {eight, sixteen};
  m.instruments.push_back(ins);
  m.instruments.push_back(XmInstrument{});  // no samples: a 29-byte header
  const Bytes b = WriteXm(m);

  const size_t i0 = 336;
  EXPECT_EQ(Le32(b, i0), 263u);
  EXPECT_EQ(Le16(b, i0 + 27), 2u);  // sample count
  EXPECT_EQ(Le32(b, i0 + 29), 40u);
  EXPECT_EQ(b[i0 + 33 + 48], 1);  // key map of note 48
  EXPECT_EQ(Slice(b, i0 + 129, 8), (Bytes{0, 0, 64, 0, 10, 0, 32, 0}));
  const size_t counts = i0 + 225;  // after the two 48-byte envelopes
  // Point counts (volume, panning), sustain and loop points of volume and then of panning, both
  // types, four vibrato bytes, and the fadeout with its low byte first.
  EXPECT_EQ(Slice(b, counts, 16),
            (Bytes{2, 0, 1, 0, 0, 0, 0, 0, kXmEnvOn | kXmEnvSustain, 0, 0, 0, 0, 9, 0x34, 0x12}));

  // Both sample headers come before any sample data, so the second is 40 bytes after the first.
  const size_t s0 = i0 + 263, s1 = s0 + 40;
  EXPECT_EQ(Le32(b, s0), 4u);
  EXPECT_EQ(Le32(b, s0 + 4), 1u);
  EXPECT_EQ(Le32(b, s0 + 8), 2u);
  EXPECT_EQ(Slice(b, s0 + 12, 5), (Bytes{64, 0xF0, 0x02, 128, 0xF4}));  // type 2: ping-pong
  EXPECT_EQ(Le32(b, s1), 4u) << "16-bit lengths are in bytes";
  EXPECT_EQ(Le32(b, s1 + 8), 4u);
  // 0x10 marks 16-bit data and 1 is the forward loop.
  EXPECT_EQ(b[s1 + 14], 0x11);
  const size_t data = s1 + 40;
  EXPECT_EQ(Slice(b, data, 4), (Bytes{1, 1, 1, 0x7D}));  // -128 - 3 wraps to 125
  // Deltas start again from 0 for each sample: the first value here is 1000 itself, not its
  // distance from -128.
  EXPECT_EQ(Slice(b, data + 4, 4), (Bytes{0xE8, 0x03, 0x30, 0xF8}));  // +1000, -2000
  const size_t i1 = data + 8;
  EXPECT_EQ(Le32(b, i1), 29u);
  EXPECT_EQ(b.size(), i1 + 29);
}

TEST(XmWriter, RawValuesOverrideWhatTheDataImplies) {
  XmModule m = TwoChannels();
  m.headerSize = 280;  // four bytes of padding before the first pattern
  m.songLength = 300;
  m.patternCount = 1;
  // Only the size field becomes 0; the ten cell bytes are still written, as i0 below counts.
  m.patterns[0].packedSize = 0;
  XmInstrument ins;
  ins.samples.resize(1);
  ins.samples[0].data = {5};
  ins.samples[0].type = 0x13;
  ins.samples[0].lengthBytes = 1000;
  ins.headerSize = 100;  // cut inside the envelopes
  m.instruments.push_back(ins);
  const Bytes b = WriteXm(m);
  EXPECT_EQ(Le32(b, 60), 280u);
  EXPECT_EQ(Le16(b, 64), 300u);
  EXPECT_EQ(Le16(b, 70), 1u);
  const size_t p0 = 340;
  EXPECT_EQ(Le16(b, p0 + 7), 0u);
  const size_t i0 = p0 + 9 + 10 + 9;  // both patterns are still written
  EXPECT_EQ(Le32(b, i0), 100u);
  // The sample header follows the cut header directly, at 100 bytes instead of 263.
  const size_t s0 = i0 + 100;
  EXPECT_EQ(Le32(b, s0), 1000u);
  EXPECT_EQ(b[s0 + 14], 0x13);
  EXPECT_EQ(b.size(), s0 + 40 + 1) << "the data stay as given, shorter than declared";
}

}  // namespace
}  // namespace prismat
