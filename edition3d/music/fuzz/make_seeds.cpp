// make_seeds.cpp -- writes small modules, one per effect and volume-column command,
// as the starting corpus of the music fuzz target.
#include <cstdio>
#include <string>

#include "xm/xm_writer.h"

namespace {

// Builds the two-channel module that every seed starts from. Its cells are left for the caller to
// fill, while the instrument already has two looped samples, both envelopes, a fadeout and
// vibrato.
prismat::XmModule Base(bool linear) {
  prismat::XmModule m;
  m.channels = 2;
  m.flags = linear ? 1 : 0;
  m.defaultSpeed = 3;
  m.orders = {0, 1};
  // With two orders, the song comes back to order 1 after its end, so pattern 0 plays once and
  // pattern 1 repeats.
  m.restartPosition = 1;
  m.patterns = {prismat::MakeXmPattern(8, 2), prismat::MakeXmPattern(8, 2)};
  prismat::XmInstrument inst;
  prismat::XmSample s;
  // Values run from -100 to 99, which fits 8-bit data; i = 3 gives 111 - 100 = 11.
  for (int i = 0; i < 64; ++i) s.data.push_back((i * 37) % 200 - 100);
  s.loop = prismat::kXmLoopPingPong;
  s.loopStart = 8;
  s.loopLength = 40;
  inst.samples.push_back(s);
  // push_back copied s, so reusing it keeps the loop points and data for the second sample.
  s.loop = prismat::kXmLoopForward;
  s.sixteenBit = true;
  // Scaled values stay within -20000 to 19800, inside the 16-bit range.
  for (auto& v : s.data) v *= 200;
  inst.samples.push_back(s);
  for (int k = 48; k < 96; ++k) inst.keyMap[k] = 1;
  inst.volumeEnvelope.points = {{0, 64}, {4, 20}, {8, 50}, {16, 0}};
  inst.volumeEnvelope.type = prismat::kXmEnvOn | prismat::kXmEnvSustain | prismat::kXmEnvLoop;
  // Point 2 is both the sustain point and the loop end, so the two rules meet on one point.
  inst.volumeEnvelope.sustain = 2;
  inst.volumeEnvelope.loopStart = 1;
  inst.volumeEnvelope.loopEnd = 2;
  inst.panningEnvelope.points = {{0, 0}, {6, 64}};
  inst.panningEnvelope.type = prismat::kXmEnvOn;
  inst.fadeout = 900;
  inst.vibratoType = 0;
  inst.vibratoSweep = 4;
  inst.vibratoDepth = 8;
  inst.vibratoRate = 20;
  m.instruments = {inst};
  return m;
}

void Write(const std::string& dir, const std::string& name, const prismat::XmModule& m) {
  const auto bytes = prismat::WriteXm(m);
  const std::string path = dir + "/" + name + ".xm";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int params[] = {0x37, 0x0F, 0xF3, 0x08};
  for (int linear = 0; linear < 2; ++linear) {
    for (int effect = 0; effect <= 33; ++effect) {
      prismat::XmModule m = Base(linear != 0);
      for (int row = 0; row < 8; ++row) {
        prismat::XmCell& c = m.patterns[0].At(row, 0);
        // Rows 0, 3 and 6 start notes 49, 52 and 55; the rows between carry the effect alone.
        c.note = static_cast<uint8_t>(row % 3 == 0 ? 49 + row : 0);
        c.instrument = row % 3 == 0 ? 1 : 0;
        c.effect = static_cast<uint8_t>(effect);
        // Effect 14 takes its sub-command from the high nibble, so the row picks it: row 5 gives
        // 0x52.
        c.param = static_cast<uint8_t>(effect == 14 ? (row << 4) | 2 : params[row % 4]);
        // Note 97 is key-off, which releases the note in row 4.
        m.patterns[1].At(row, 1) = prismat::XmCell{static_cast<uint8_t>(row == 4 ? 97 : 60), 1, 0,
                                                   static_cast<uint8_t>(effect), 0x21};
      }
      Write(dir, "effect-" + std::to_string(effect) + (linear ? "-linear" : "-amiga"), m);
    }
  }
  for (int column = 1; column < 16; ++column) {
    prismat::XmModule m = Base(true);
    for (int row = 0; row < 8; ++row) {
      prismat::XmCell& c = m.patterns[0].At(row, 1);
      c.note = static_cast<uint8_t>(row % 2 == 0 ? 55 : 0);
      c.instrument = 1;
      // The high nibble is the command and the low one runs from 3 to 10: column 6, row 2 gives
      // 0x65.
      c.volume = static_cast<uint8_t>((column << 4) | (row + 3));
    }
    Write(dir, "volume-column-" + std::to_string(column), m);
  }
  return 0;
}
