// xm_writer.h -- builds XM module files from plain records (tests and the composer)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace prismat {

// One pattern cell as the file holds it: note 1-96, 97 key off, 0 none.
struct XmCell {
  uint8_t note = 0;
  uint8_t instrument = 0;  // 1-128, 0 none
  uint8_t volume = 0;      // volume-column byte
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct XmPattern {
  uint16_t rows = 64;
  int channels = 0;  // row stride used by At(); the writer itself writes cells as they are
  // Row after row, channel after channel. Empty: written with packed size 0 (no data).
  std::vector<XmCell> cells;
  bool packed = true;  // false: every cell as five plain bytes
  // Raw values for odd files; unset means the value the data implies.
  uint32_t headerLength = 9;
  uint8_t packingType = 0;
  std::optional<uint16_t> packedSize;

  XmCell& At(int row, int channel) { return cells[size_t(row) * size_t(channels) + size_t(channel)]; }
  const XmCell& At(int row, int channel) const {
    return cells[size_t(row) * size_t(channels) + size_t(channel)];
  }
};

// A pattern of rows x channels empty cells.
XmPattern MakeXmPattern(int rows, int channels);

struct XmEnvelope {
  std::vector<std::pair<uint16_t, uint16_t>> points;  // (tick, value 0-64); 12 are written
  uint8_t sustain = 0, loopStart = 0, loopEnd = 0;   // point indices
  uint8_t type = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
  std::optional<uint8_t> pointCount;  // raw count byte; default points.size()
};

constexpr uint8_t kXmEnvOn = 1, kXmEnvSustain = 2, kXmEnvLoop = 4;
constexpr uint8_t kXmLoopNone = 0, kXmLoopForward = 1, kXmLoopPingPong = 2;

struct XmSample {
  std::string name;
  bool sixteenBit = false;
  // Plain PCM values, not deltas: -128..127 for 8-bit, -32768..32767 for 16-bit.
  std::vector<int32_t> data;
  uint8_t loop = kXmLoopNone;
  uint32_t loopStart = 0, loopLength = 0;  // in frames
  uint8_t volume = 64;
  int8_t finetune = 0;
  uint8_t pan = 128;
  int8_t relativeNote = 0;
  uint8_t reserved = 0;
  // Raw header values (in bytes, as the file holds them) for odd files.
  std::optional<uint8_t> type;
  std::optional<uint32_t> lengthBytes, loopStartBytes, loopLengthBytes;
};

struct XmInstrument {
  std::string name;
  uint8_t type = 0;
  std::vector<XmSample> samples;
  uint8_t keyMap[96] = {};  // sample index for each note 0-95
  XmEnvelope volumeEnvelope, panningEnvelope;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  uint16_t fadeout = 0;  // as the file holds it (the player doubles it)
  // Raw values: the header is cut or zero-padded to this size; the count field.
  std::optional<uint32_t> headerSize;  // default 263, or 29 without samples
  std::optional<uint16_t> sampleCount;
  uint32_t sampleHeaderSize = 40;
};

struct XmModule {
  std::string name;
  std::string tracker = "prismat tools";
  uint16_t version = 0x0104;
  uint16_t channels = 4;
  uint16_t flags = 1;  // bit 0: linear frequency table
  uint16_t defaultSpeed = 6;
  uint16_t defaultBpm = 125;
  uint16_t restartPosition = 0;
  std::vector<uint8_t> orders;  // up to 256 written
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;
  // Raw header values for odd files; unset means the value the data implies.
  uint32_t headerSize = 276;  // the header is cut or zero-padded to this size
  std::optional<uint16_t> songLength, patternCount, instrumentCount;
};

// The whole file. Cut the returned bytes to make a truncated file.
std::vector<uint8_t> WriteXm(const XmModule& module);

}  // namespace prismat
