// music_bench.cpp -- block rendering and voice mixing of prismat's music player
//
// Build and run (Release):
//   cmake --build BUILD --target prismat_theme music_bench && BUILD/bin/music_bench
// The theme is read from BUILD/generated/theme.xm (beside bin/); without it a synthetic
// 4-channel song stands in. "realtime" is seconds of music per second of rendering;
// "per_voice_frame" is the mixing time per sounding voice and output frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/engine.h"
#include "music/loader.h"
#include "music/mixer.h"
#include "music/modfile.h"
#include "platform/resources.h"

namespace {

using namespace prismat;

std::string ThemePath() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  std::string path(exe, static_cast<std::size_t>(n));
  path = path.substr(0, path.rfind('/'));  // bin
  path = path.substr(0, path.rfind('/'));  // the build directory
  return path + "/generated/theme.xm";
}

MusicSong* LoadTheme() {
  static std::vector<unsigned char> bytes;
  std::ifstream in(ThemePath(), std::ios::binary);
  if (!in) return nullptr;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  platform::RegisterResource("BENCH", "ZZZ", bytes.data(), bytes.size());
  SetResourceType("ZZZ");
  SetFileCallbacks(ResourceOpen, ResourceClose, ResourceRead, ResourceSeek, ResourceTell);
  return SongLoad("BENCH");
}

// A song built in memory the way the loader lays one out: every channel plays a looping
// 16-bit sample, a new note every 4 rows, staggered across channels.
MusicSong* SyntheticSong(int channels) {
  auto* song = new MusicSong{};
  song->channelCount = static_cast<std::int16_t>(channels);
  song->songLength = 1;
  song->patternsUsed = song->patternSlots = 1;
  song->instrumentCount = 1;
  song->flags = 1;
  song->defaultSpeed = 6;
  song->defaultBpm = 125;
  song->defaultGlobalVolume = 64;
  song->tickRoutine = SongTick;
  song->patterns = new MusicPattern[1]();
  song->patterns[0].rows = 64;
  song->patterns[0].cells = new std::uint8_t[64 * channels * kCellBytes]();
  for (int row = 0; row < 64; ++row) {
    for (int c = 0; c < channels; ++c) {
      if ((row + c) % 4 != 0) continue;
      std::uint8_t* cell = song->patterns[0].cells + (row * channels + c) * kCellBytes;
      cell[0] = static_cast<std::uint8_t>(37 + (row * 7 + c * 5) % 36);
      cell[1] = 1;
    }
  }
  song->instruments = new MusicInstrument[1]();
  MusicInstrument& inst = song->instruments[0];
  inst.sampleCount = 1;
  for (auto& s : inst.samples) s = &EmptySample;
  auto* sample = new MusicSample{};
  sample->length = 20000;
  sample->loopStart = 1000;
  sample->loopLength = 19000;
  sample->loopMode = kLoopForward;
  sample->volume = 48;
  sample->pan = 128;
  sample->bits = 16;
  sample->data = new std::int16_t[sample->length + kSampleGuardFrames]();
  for (std::uint32_t i = 0; i < sample->length; ++i) {
    sample->data[i] = static_cast<std::int16_t>(std::lround(8000 * std::sin(i * 0.05)));
  }
  sample->data[20000] = sample->data[1000];
  inst.samples[0] = sample;
  return song;
}

void RenderBlocks(benchmark::State& state, MusicSong* song) {
  if (song == nullptr) {
    state.SkipWithError("no song");
    return;
  }
  ResetVoices(song);
  SongReset(song);
  Mixer.currentSong = song;
  Mixer.fillIndex = 0;
  AllocateBlockInfo();
  AllocateRing();
  AllocateAccumulation();
  for (auto _ : state) {
    FillBlock();
    benchmark::DoNotOptimize(Mixer.ring);
  }
  state.counters["realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlockFrames / kMixRate, benchmark::Counter::kIsRate);
  Mixer.currentSong = nullptr;
  FreeAccumulation();
  FreeRing();
  FreeBlockInfo();
  Mixer.fillIndex = 0;
  SongFree(song);
}

void BM_FillBlockTheme(benchmark::State& state) {
  MusicSong* song = LoadTheme();
  if (song == nullptr) {
    std::fprintf(stderr, "theme not found at %s: rendering a synthetic 4-channel song\n",
                 ThemePath().c_str());
    song = SyntheticSong(4);
  }
  RenderBlocks(state, song);
}
BENCHMARK(BM_FillBlockTheme);

void BM_FillBlock32Channels(benchmark::State& state) { RenderBlocks(state, SyntheticSong(32)); }
BENCHMARK(BM_FillBlock32Channels);

// Mixing alone: state.range(0) voices on one looping sample, at unrelated pitches; the
// second argument 1 changes every voice's gains before each block so that it ramps.
void BM_MixVoices(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool ramping = state.range(1) != 0;
  MusicSong* song = SyntheticSong(4);
  const MusicSample* sample = song->instruments[0].samples[0];
  static MusicVoice voices[kVoiceCount];
  for (int i = 0; i < kVoiceCount; ++i) {
    voices[i] = MusicVoice{};
    voices[i].index = i;
    if (i >= count) continue;
    voices[i].sample = sample;
    voices[i].position = 1000 + 263u * i;
    voices[i].speed = 0;
    voices[i].speedFraction = 0x50000000u + 0x01234567u * i;
    voices[i].direction = 1;
    voices[i].leftVolume = voices[i].lastLeftTarget = 100;
    voices[i].rightVolume = voices[i].lastRightTarget = 60;
    voices[i].rampLeft = 100 * 256;
    voices[i].rampRight = 60 * 256;
  }
  std::vector<float> out(2 * kBlockFrames + 4);
  float* d = reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(out.data()) + 15) & ~std::uintptr_t{15});
  int flip = 0;
  for (auto _ : state) {
    if (ramping) {
      flip ^= 1;
      for (int i = 0; i < count; ++i) voices[i].leftVolume = flip ? 120 : 100;
    }
    MixVoices(voices, d, kBlockFrames);
    benchmark::DoNotOptimize(d);
  }
  state.counters["per_voice_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * count * kBlockFrames,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SongFree(song);
}
BENCHMARK(BM_MixVoices)->Args({1, 0})->Args({8, 0})->Args({32, 0})->Args({64, 0})->Args({32, 1});

}  // namespace

BENCHMARK_MAIN();
