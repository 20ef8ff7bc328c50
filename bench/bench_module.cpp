// bench_module.cpp -- bench_module OUT.xm [CHANNELS]: writes the benchmark's synthetic song
// (music_bench's SyntheticSong) as an XM file, for timing whole programs such as xm2wav.
// Every channel plays one looping 16-bit sine, a new note every 4 rows, staggered.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "xm/xm_writer.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: bench_module OUT.xm [CHANNELS]\n", stderr);
    return 1;
  }
  const int channels = argc == 3 ? std::atoi(argv[2]) : 32;
  if (channels < 1 || channels > 32) {
    std::fputs("bench_module: CHANNELS must be 1-32\n", stderr);
    return 1;
  }
  prismat::XmModule m;
  m.name = "bench";
  m.channels = static_cast<std::uint16_t>(channels);
  m.orders = {0};
  prismat::XmPattern p = prismat::MakeXmPattern(64, channels);
  for (int row = 0; row < 64; ++row) {
    for (int c = 0; c < channels; ++c) {
      if ((row + c) % 4 == 0) p.At(row, c) = prismat::XmCell{static_cast<std::uint8_t>(37 + (row * 7 + c * 5) % 36), 1};
    }
  }
  m.patterns.push_back(p);
  prismat::XmInstrument inst;
  prismat::XmSample s;
  s.sixteenBit = true;
  for (int i = 0; i < 20000; ++i) s.data.push_back(static_cast<std::int32_t>(std::lround(8000 * std::sin(i * 0.05))));
  s.loop = prismat::kXmLoopForward;
  s.loopStart = 1000;
  s.loopLength = 19000;
  s.volume = 48;
  s.pan = 128;
  inst.samples.push_back(s);
  m.instruments.push_back(inst);
  const std::vector<std::uint8_t> bytes = prismat::WriteXm(m);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
