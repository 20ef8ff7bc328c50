// core_test_util.h -- small modules built in memory, loaded through the real file layer
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "music/engine.h"
#include "music/loader.h"
#include "music/mixer.h"
#include "music/modfile.h"
#include "platform/resources.h"
#include "xm/xm_writer.h"

namespace prismat::testing {

struct SongDeleter {
  void operator()(MusicSong* song) const { SongFree(song); }
};
using SongPtr = std::unique_ptr<MusicSong, SongDeleter>;

inline void InstallResourceCallbacks() {
  SetResourceType("ZZZ");
  SetFileCallbacks(ResourceOpen, ResourceClose, ResourceRead, ResourceSeek, ResourceTell);
}

// Serves the bytes as a program resource and loads them as the player would.
inline SongPtr LoadBytes(const std::vector<std::uint8_t>& bytes) {
  static int serial = 0;
  const std::string name = "core-test-" + std::to_string(serial++);
  platform::RegisterResource(name.c_str(), "ZZZ", bytes.data(), bytes.size());
  InstallResourceCallbacks();
  SongPtr song(SongLoad(name.c_str()));
  platform::UnregisterResource(name.c_str(), "ZZZ");
  return song;
}

inline SongPtr LoadModule(const XmModule& module) { return LoadBytes(WriteXm(module)); }

// An 8-bit sample of `frames` frames, all `value` (plain PCM, the writer deltas it).
inline XmSample ConstantSample(int frames, int value) {
  XmSample s;
  s.data.assign(static_cast<std::size_t>(frames), value);
  return s;
}

// One instrument whose every note plays sample 0.
inline XmInstrument OneSampleInstrument(XmSample sample) {
  XmInstrument inst;
  inst.samples.push_back(std::move(sample));
  return inst;
}

// channels x rows, one order, one instrument with a long looping sample.
inline XmModule TinyModule(int channels = 2, int rows = 16, bool linear = true) {
  XmModule m;
  m.channels = static_cast<std::uint16_t>(channels);
  m.flags = linear ? 1 : 0;
  m.orders = {0};
  m.patterns.push_back(MakeXmPattern(rows, channels));
  XmSample s = ConstantSample(2000, 64);
  s.loop = kXmLoopForward;
  s.loopStart = 0;
  s.loopLength = 2000;
  m.instruments.push_back(OneSampleInstrument(s));
  return m;
}

// Playback from the start, as SongPlay sets it up, without a device.
inline void Start(MusicSong* song) {
  ResetVoices(song);
  SongReset(song);
}

inline void Ticks(MusicSong* song, int count) {
  for (int i = 0; i < count; ++i) SongTick(song);
}

// A cell placed on a row of channel 0.
struct At {
  int row;
  XmCell cell;
};

using ChannelRead = std::function<int(const MusicSong&, const MusicChannel&)>;
using ModuleTweak = std::function<void(XmModule&)>;

// One channel, 16 rows at the given speed: the value read from channel 0 after each tick.
inline std::vector<int> Trace(const std::vector<At>& cells, const ChannelRead& read, int ticks,
                              int speed = 6, bool linear = true, const ModuleTweak& tweak = {}) {
  XmModule m = TinyModule(1, 16, linear);
  m.defaultSpeed = static_cast<std::uint16_t>(speed);
  for (const At& a : cells) m.patterns[0].At(a.row, 0) = a.cell;
  if (tweak) tweak(m);
  SongPtr song = LoadModule(m);
  if (!song) return {};
  Start(song.get());
  std::vector<int> seen;
  for (int t = 0; t < ticks; ++t) {
    SongTick(song.get());
    seen.push_back(read(*song, song->channels[0]));
  }
  return seen;
}

// One instrument: a 32-frame square wave of the given height, looping forward.
inline XmInstrument LoopingSquare(int height) {
  XmInstrument square;
  XmSample s;
  for (int i = 0; i < 32; ++i) s.data.push_back(i < 16 ? height : -height);
  s.loop = kXmLoopForward;
  s.loopLength = 32;
  square.samples.push_back(s);
  return square;
}

}  // namespace prismat::testing
