// music_bench.cpp -- block rendering and voice mixing of prismat's music player
//
// Build and run (Release):
//   cmake --build BUILD --target prismat_theme music_bench && BUILD/bin/music_bench
// The theme is read from BUILD/generated/theme.xm (beside bin/); without it a synthetic
// 4-channel song stands in. "realtime" is seconds of music per second of rendering;
// "per_voice_frame" is the mixing time per sounding voice and output frame.
//
// Every case runs three ways, one after the other: <old> is the mixer before the
// per-target inner loops (old_mixer.cpp), <new> today's mixer on the best instruction
// set the processor has, <new_baseline> today's on SSE2 alone. On a noisy machine run
//   taskset -c N BUILD/bin/music_bench --benchmark_repetitions=10
//     --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// and compare the medians.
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
#include "old_mixer.h"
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

// The implementations side by side.
struct Old {
  static constexpr const char* kName = "old";
  static void Select() {}
  static void Fill() { old_mixer::FillBlock(); }
  static void Mix(MusicVoice* v, float* d, std::int32_t n) { old_mixer::MixVoices(v, d, n); }
};
struct New {
  static constexpr const char* kName = "new";
  static void Select() { SelectMixTarget(MixTargetSupported(MixTarget::kAvx2) ? MixTarget::kAvx2 : MixTarget::kBaseline); }
  static void Fill() { FillBlock(); }
  static void Mix(MusicVoice* v, float* d, std::int32_t n) { MixVoices(v, d, n); }
};
struct NewBaseline : New {
  static constexpr const char* kName = "new_baseline";
  static void Select() { SelectMixTarget(MixTarget::kBaseline); }
};

template <class Impl>
void RenderBlocks(benchmark::State& state, MusicSong* song) {
  Impl::Select();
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
    Impl::Fill();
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

template <class Impl>
void BM_FillBlockTheme(benchmark::State& state) {
  MusicSong* song = LoadTheme();
  if (song == nullptr) {
    std::fprintf(stderr, "theme not found at %s: rendering a synthetic 4-channel song\n",
                 ThemePath().c_str());
    song = SyntheticSong(4);
  }
  RenderBlocks<Impl>(state, song);
}

template <class Impl>
void BM_FillBlock32Channels(benchmark::State& state) { RenderBlocks<Impl>(state, SyntheticSong(32)); }

// Mixing alone: state.range(0) voices on one looping sample, at unrelated pitches; the
// second argument 1 changes every voice's gains before each block so that it ramps.
template <class Impl>
void BM_MixVoices(benchmark::State& state) {
  Impl::Select();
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
    Impl::Mix(voices, d, kBlockFrames);
    benchmark::DoNotOptimize(d);
  }
  state.counters["per_voice_frame"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * count * kBlockFrames,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SongFree(song);
}
// Each case for the three implementations in a row.
template <class Impl>
void Register() {
  const std::string tag = std::string("<") + Impl::kName + ">";
  benchmark::RegisterBenchmark(("BM_FillBlockTheme" + tag).c_str(), BM_FillBlockTheme<Impl>);
  benchmark::RegisterBenchmark(("BM_FillBlock32Channels" + tag).c_str(), BM_FillBlock32Channels<Impl>);
}

template <class Impl>
void RegisterMix(int voices, int ramping) {
  const std::string tag = std::string("<") + Impl::kName + ">";
  benchmark::RegisterBenchmark(("BM_MixVoices" + tag).c_str(), BM_MixVoices<Impl>)->Args({voices, ramping});
}

}  // namespace

int main(int argc, char** argv) {
  Register<Old>();
  Register<New>();
  Register<NewBaseline>();
  for (int ramping : {0, 1}) {
    for (int voices : {1, 8, 32, 64}) {
      RegisterMix<Old>(voices, ramping);
      RegisterMix<New>(voices, ramping);
      RegisterMix<NewBaseline>(voices, ramping);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
