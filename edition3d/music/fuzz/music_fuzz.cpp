// music_fuzz.cpp -- loads a module from the fuzzer's bytes and renders a few blocks
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "music/engine.h"
#include "music/loader.h"
#include "music/mixer.h"
#include "music/modfile.h"

namespace {

// An in-memory file over the fuzzer's bytes, with the resource file's semantics.
struct Span {
  const std::uint8_t* data;
  std::uint32_t length;
  std::uint32_t position;
};

Span Input;

void* Open(const char*) {
  Input.position = 0;
  return &Input;
}
void Close(void*) {}
std::uint32_t Read(void* buffer, std::uint32_t count, void* handle) {
  auto* f = static_cast<Span*>(handle);
  if (count > f->length - f->position) count = f->length - f->position;
  if (count > 0) std::memcpy(buffer, f->data + f->position, count);
  f->position += count;
  return count;
}
void Seek(void* handle, std::int32_t offset, std::uint8_t origin) {
  auto* f = static_cast<Span*>(handle);
  const auto delta = static_cast<std::uint32_t>(offset);
  if (origin == 0) f->position = delta;
  else if (origin == 1) f->position += delta;
  else if (origin == 2) f->position = f->length + delta;
  if (f->position > f->length) f->position = f->length;
}
std::uint32_t Tell(void* handle) { return static_cast<Span*>(handle)->position; }

// The cost of an input is the frames it mixes. Short ticks reach as many rows and
// effects as the game's ticks of several hundred frames would, in a fraction of the
// mixing. Ticks alternate between lengths below and above the 128-frame volume ramp, so
// ramps end inside a mix call, run on across tick boundaries, and give way to steady
// mixing.
constexpr std::int32_t kShortTick = 32;
constexpr std::int32_t kLongTick = 176;
constexpr int kBlocks = 4;  // 3536 frames: 34 ticks, 11 rows at speed 3

bool NextTickLong = false;  // reset for every input: a run must not depend on the last one

// The engine's tick, then its length held short (a tempo effect may raise it).
void ShortTick(prismat::MusicSong* song) {
  prismat::SongTick(song);
  const std::int32_t most = NextTickLong ? kLongTick : kShortTick;
  NextTickLong = !NextTickLong;
  if (song->samplesPerTick > most) song->samplesPerTick = most;
}

// The ring, the accumulation and the block table outlive the inputs: allocated once.
// SongFree stops playback, which releases them, so they are taken out of the mixer while
// the song is freed.
prismat::MixerState Buffers{};

bool MixerReady() {
  using namespace prismat;
  if (Buffers.ring == nullptr) {
    if (!AllocateBlockInfo() || !AllocateRing() || !AllocateAccumulation()) return false;
    Buffers = Mixer;
  }
  Mixer.ring = Buffers.ring;
  Mixer.accumulation = Buffers.accumulation;
  Mixer.accumulationStorage = Buffers.accumulationStorage;
  Mixer.blockInfo = Buffers.blockInfo;
  return true;
}

void FreeKeepingBuffers(prismat::MusicSong* song) {
  using namespace prismat;
  Mixer.ring = nullptr;
  Mixer.accumulation = nullptr;
  Mixer.accumulationStorage = nullptr;
  Mixer.blockInfo = nullptr;
  SongFree(song);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace prismat;
  if (size > 0xFFFFFFFFu) return 0;
  Input = Span{data, static_cast<std::uint32_t>(size), 0};
  SetFileCallbacks(Open, Close, Read, Seek, Tell);
  MusicSong* song = SongLoad("fuzz");
  if (song == nullptr) return 0;
  if (!MixerReady()) {
    FreeKeepingBuffers(song);
    return 0;
  }
  // Fast tempo so that a few blocks reach many rows and effects.
  song->defaultSpeed = song->defaultSpeed > 3 ? 3 : song->defaultSpeed;
  ResetVoices(song);
  SongReset(song);
  song->tickRoutine = ShortTick;
  NextTickLong = false;
  Mixer.currentSong = song;
  Mixer.fillIndex = 0;
  for (int i = 0; i < kBlocks; ++i) FillBlock();
  Mixer.currentSong = nullptr;
  FreeKeepingBuffers(song);
  return 0;
}
