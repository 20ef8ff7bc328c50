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
// mixing; 48 frames does not divide the 128-frame volume ramp, so ramps still end both
// inside a mix call and across tick boundaries.
constexpr std::int32_t kFramesPerTick = 48;
constexpr int kBlocks = 3;  // 2652 frames: about 55 ticks, 18 rows at speed 3

// The engine's tick, then the tick length held short (a tempo effect may raise it).
void ShortTick(prismat::MusicSong* song) {
  prismat::SongTick(song);
  if (song->samplesPerTick > kFramesPerTick) song->samplesPerTick = kFramesPerTick;
}

// The ring, the accumulation and the block table outlive the inputs: allocated once.
bool MixerReady() {
  static const bool ready =
      prismat::AllocateBlockInfo() && prismat::AllocateRing() && prismat::AllocateAccumulation();
  return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace prismat;
  if (size > 0xFFFFFFFFu || !MixerReady()) return 0;
  Input = Span{data, static_cast<std::uint32_t>(size), 0};
  SetFileCallbacks(Open, Close, Read, Seek, Tell);
  MusicSong* song = SongLoad("fuzz");
  if (song == nullptr) return 0;
  // Fast tempo so that a few blocks reach many rows and effects.
  song->defaultSpeed = song->defaultSpeed > 3 ? 3 : song->defaultSpeed;
  ResetVoices(song);
  SongReset(song);
  song->tickRoutine = ShortTick;
  Mixer.currentSong = song;
  Mixer.fillIndex = 0;
  for (int i = 0; i < kBlocks; ++i) FillBlock();
  Mixer.currentSong = nullptr;
  SongFree(song);
  return 0;
}
