// output_test.cpp -- the player thread and the ring, on SDL's dummy and disk drivers
#include "music/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "music/engine.h"
#include "music/loader.h"
#include "music/core_test_util.h"
#include "music/mixer.h"
#include "music/modfile.h"
#include "platform/faults.h"
#include "platform/resources.h"
#include "xm/xm_writer.h"

namespace prismat {
namespace {

constexpr DWORD kBlockBytes = kBlockFrames * 4;
constexpr DWORD kRingBytes = kRingFrames * 4;

// One channel, a new note on every row over a looping saw, so every block differs.
std::vector<std::uint8_t> RisingScaleModule() {
  XmModule m;
  m.channels = 1;
  m.orders = {0};
  XmPattern p = MakeXmPattern(64, 1);
  for (int row = 0; row < 64; ++row) p.At(row, 0) = XmCell{std::uint8_t(37 + row % 24), 1, 0, 0, 0};
  m.patterns.push_back(p);
  XmInstrument saw;
  XmSample s;
  s.sixteenBit = true;
  for (int i = 0; i < 64; ++i) s.data.push_back(-12000 + i * 375);
  s.loop = kXmLoopForward;
  s.loopStart = 0;
  s.loopLength = 64;
  s.volume = 48;
  saw.samples.push_back(s);
  m.instruments.push_back(saw);
  return WriteXm(m);
}

// A note on every row; effects that leave state behind in the song: G20 on row 0, H00
// (slide with the remembered parameter) on row 2, E5F (the sample's finetune) on row 4
// and H0F, which gives H00 its memory, on row 6.
std::vector<std::uint8_t> LeftoverStateModule() {
  XmModule m;
  m.channels = 1;
  m.defaultSpeed = 3;
  m.orders = {0};
  XmPattern p = MakeXmPattern(16, 1);
  for (int row = 0; row < 16; ++row) p.At(row, 0) = XmCell{49, 1, 0, 0, 0};
  p.At(0, 0).effect = 16, p.At(0, 0).param = 0x20;
  p.At(2, 0).effect = 17, p.At(2, 0).param = 0x00;
  p.At(4, 0).effect = 14, p.At(4, 0).param = 0x5F;
  p.At(6, 0).effect = 17, p.At(6, 0).param = 0x0F;
  m.patterns.push_back(p);
  m.instruments.push_back(testing::LoopingSquare(90));
  return WriteXm(m);
}

DWORD DevicePosition() {
  MMTIME t{};
  t.wType = TIME_BYTES;
  waveOutGetPosition(Output.stream, &t, sizeof t);
  return t.u.cb;
}

// Holds every device's play position while it lives: the player thread then renders
// nothing, and the ring and the block table can be read without racing it.
struct AudioHeld {
  AudioHeld() { platform::HoldAudio(true); }
  ~AudioHeld() { platform::HoldAudio(false); }
  AudioHeld(const AudioHeld&) = delete;
  AudioHeld& operator=(const AudioHeld&) = delete;
};

// The ring as the pre-fill left it: SongPlay under a held device.
std::vector<std::int16_t> PlayAndReadPreFill(MusicSong* song) {
  AudioHeld held;
  EXPECT_TRUE(SongPlay(song));
  if (Mixer.ring == nullptr) return {};
  return std::vector<std::int16_t>(Mixer.ring, Mixer.ring + kRingFrames * 2);
}

// Polls `done` every millisecond for up to `seconds`.
template <typename Done>
bool WaitFor(Done done, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class SongOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::ClearFaults();
    bytes_ = RisingScaleModule();
    platform::RegisterResource("OUTPUT_TEST", "ZZZ", bytes_.data(), bytes_.size());
    SetResourceType("ZZZ");
    SetFileCallbacks(ResourceOpen, ResourceClose, ResourceRead, ResourceSeek, ResourceTell);
    song_ = SongLoad("OUTPUT_TEST");
    ASSERT_NE(song_, nullptr) << "the test module did not load";
  }
  void TearDown() override {
    SongFree(song_);
    platform::UnregisterResource("OUTPUT_TEST", "ZZZ");
    platform::ClearFaults();
  }

  void ExpectIdle() {
    EXPECT_EQ(Mixer.ring, nullptr);
    EXPECT_EQ(Mixer.accumulation, nullptr);
    EXPECT_EQ(Mixer.blockInfo, nullptr);
    EXPECT_EQ(Mixer.currentSong, nullptr);
    EXPECT_EQ(Mixer.fillIndex, 0);
    EXPECT_EQ(Output.stream, nullptr);
    EXPECT_FALSE(Output.thread.joinable());
    EXPECT_EQ(Output.heardIndex, 0);
    EXPECT_TRUE(Output.finished);
  }

  std::vector<std::uint8_t> bytes_;
  MusicSong* song_ = nullptr;
};

TEST(PlayPosition, BlocksFollowTheByteCount) {
  struct Case {
    std::uint64_t bytes;
    std::int32_t block;
  };
  const Case cases[] = {
      {0, 0},           {kBlockBytes - 4, 0},      {kBlockBytes, 1},
      {353596, 99},     {353600, 0},               {kRingBytes + kBlockBytes, 1},
      {kRingBytes * 12146ull + 99 * kBlockBytes, 99},
  };
  for (const Case& c : cases) EXPECT_EQ(PlayBlockAt(c.bytes), c.block) << c.bytes << " bytes";
}

// 2^32 bytes is not a whole number of rings: a plain 32-bit count would jump to another
// block at the wrap. Readings one block apart must step one block at a time across it.
TEST(PlayPosition, CarriesOnAcrossThe32BitWrap) {
  PlayPosition p;
  std::uint32_t reading = 0;
  std::uint64_t truth = 0;
  while (truth < 0xFFFF0000ull) {  // get close to the wrap in big steps
    reading += 0x10000000u - 0x10000000u % kBlockBytes;
    truth += 0x10000000u - 0x10000000u % kBlockBytes;
    p.Update(reading);
  }
  std::int32_t block = PlayBlockAt(p.bytes);
  for (int step = 0; step < 40; ++step) {
    reading += kBlockBytes;  // wraps to a small value on the way
    truth += kBlockBytes;
    p.Update(reading);
    ASSERT_EQ(p.bytes, truth);
    const std::int32_t next = PlayBlockAt(p.bytes);
    ASSERT_EQ(next, (block + 1) % kBlockCount) << "at reading " << reading;
    block = next;
  }
  EXPECT_LT(reading, 40u * kBlockBytes) << "the walk must have crossed the wrap";
}

TEST_F(SongOutput, PlayRendersAheadThenRefillsWhatTheDeviceLeft) {
  std::uint32_t lastElapsed = 0;
  {
    AudioHeld held;
    ASSERT_TRUE(SongPlay(song_));
    EXPECT_EQ(Mixer.fillIndex, 0) << "the pre-fill must end where it began";
    EXPECT_EQ(Mixer.blockInfo[0].elapsed, 20u);
    lastElapsed = Mixer.blockInfo[99].elapsed;
    EXPECT_GT(lastElapsed, 1990u) << "the pre-fill must cover two seconds";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Output.heardIndex, 0) << "nothing may be rendered while the device stands";
  }

  // The thread renders block 0 again before it publishes heard index 1.
  ASSERT_TRUE(WaitFor([] { return Output.heardIndex >= 1; }, 1.0));
  EXPECT_GE(DevicePosition(), kBlockBytes) << "block 0 was refilled before the device left it";
  // Block 0 now holds the music one ring later: block 100.
  EXPECT_GT(Mixer.blockInfo[0].elapsed, lastElapsed);
  EXPECT_TRUE(SongStop(song_));
  ExpectIdle();
}

TEST_F(SongOutput, StopTwiceThenPlayAgainStartsFresh) {
  std::vector<BlockInfo> info;
  const std::vector<std::int16_t> ring = [&] {
    AudioHeld held;
    EXPECT_TRUE(SongPlay(song_));
    if (Mixer.ring == nullptr) return std::vector<std::int16_t>{};
    info.assign(Mixer.blockInfo, Mixer.blockInfo + kBlockCount);
    return std::vector<std::int16_t>(Mixer.ring, Mixer.ring + kRingFrames * 2);
  }();
  ASSERT_EQ(ring.size(), std::size_t{kRingFrames} * 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // let the thread work
  EXPECT_TRUE(SongStop(song_));
  ExpectIdle();
  EXPECT_TRUE(SongStop(song_)) << "a second stop must do nothing and succeed";
  ExpectIdle();

  AudioHeld held;
  ASSERT_TRUE(SongPlay(song_));
  for (std::int32_t b = 0; b < kBlockCount; ++b) {
    ASSERT_EQ(0, std::memcmp(Mixer.ring + b * kBlockFrames * 2, ring.data() + b * kBlockFrames * 2,
                             kBlockFrames * 4))
        << "block " << b << " differs from the first playback";
    ASSERT_EQ(Mixer.blockInfo[b].elapsed, info[b].elapsed) << "block " << b;
    ASSERT_EQ(Mixer.blockInfo[b].row, info[b].row) << "block " << b;
  }
  EXPECT_EQ(info[0].order, 0);
  EXPECT_EQ(info[0].row, 0);
  EXPECT_TRUE(SongStop(song_));
}

// A restart replays the first playback exactly, also where the first one left state in
// the song: the remembered global volume slide and a finetune changed by E5y.
TEST_F(SongOutput, RestartReplaysTheFirstPlayback) {
  const std::vector<std::uint8_t> bytes = LeftoverStateModule();
  platform::RegisterResource("OUTPUT_LEFTOVERS", "ZZZ", bytes.data(), bytes.size());
  MusicSong* song = SongLoad("OUTPUT_LEFTOVERS");
  ASSERT_NE(song, nullptr);
  const std::vector<std::int16_t> first = PlayAndReadPreFill(song);
  EXPECT_TRUE(SongStop(song));
  EXPECT_EQ(song->globalVolumeMemory, 0x0F) << "the pre-fill has passed row 6";
  const std::vector<std::int16_t> again = PlayAndReadPreFill(song);
  EXPECT_TRUE(SongStop(song));
  SongFree(song);
  platform::UnregisterResource("OUTPUT_LEFTOVERS", "ZZZ");

  ASSERT_EQ(first.size(), std::size_t{kRingFrames} * 2);
  ASSERT_EQ(again.size(), first.size());
  for (std::int32_t b = 0; b < kBlockCount; ++b) {
    ASSERT_EQ(0, std::memcmp(again.data() + b * kBlockFrames * 2,
                             first.data() + b * kBlockFrames * 2, kBlockFrames * 4))
        << "block " << b << " differs from the first playback";
  }
}

// Stopping while the thread renders must wait for it: under AddressSanitizer a buffer
// freed under the thread would be caught here.
TEST_F(SongOutput, RepeatedPlayAndStopWhileRendering) {
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(SongPlay(song_)) << "round " << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(25 + 10 * round));
    ASSERT_TRUE(SongStop(song_)) << "round " << round;
    ExpectIdle();
  }
}

TEST_F(SongOutput, NoDeviceNoThread) {
  EXPECT_FALSE(SongPlay(nullptr));
  EXPECT_FALSE(SongStop(nullptr));
  platform::SetFault(platform::Fault::AudioOpen);
  EXPECT_FALSE(SongPlay(song_));
  EXPECT_EQ(Output.stream, nullptr);
  EXPECT_FALSE(Output.thread.joinable());
  EXPECT_EQ(Mixer.ring, nullptr);
  EXPECT_TRUE(SongStop(song_)) << "stop after a failed play cleans up what it left";
  ExpectIdle();
}

// Without a player thread the device would loop the first two seconds: the start is
// undone instead, and the next one works.
TEST_F(SongOutput, RefusedThreadUndoesTheStart) {
  platform::SetFault(platform::Fault::ThreadStart);
  EXPECT_FALSE(SongPlay(song_));
  ExpectIdle();
  platform::ClearFaults();
  ASSERT_TRUE(SongPlay(song_));
  EXPECT_TRUE(Output.thread.joinable());
  EXPECT_TRUE(SongStop(song_));
  ExpectIdle();
}

// The disk driver writes what the device played: the bytes must be exactly the blocks
// FillBlock renders from the start of the song, also after the ring has gone round.
TEST_F(SongOutput, DeviceWritesTheSongBlockByBlock) {
  const std::string file =
      ::testing::TempDir() + "song_output_" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  ASSERT_TRUE(SongPlay(song_));
  const DWORD wanted = kRingBytes + 10 * kBlockBytes;
  ASSERT_TRUE(WaitFor([wanted] { return DevicePosition() >= wanted; }, 4.0));
  const DWORD played = DevicePosition();
  EXPECT_TRUE(SongStop(song_));
  unsetenv("SDL_DISKAUDIOFILE");

  std::ifstream in(file, std::ios::binary);
  std::vector<char> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(file.c_str());

  // The same song rendered without a device.
  ResetVoices(song_);
  SongReset(song_);
  Mixer.currentSong = song_;
  ASSERT_TRUE(AllocateBlockInfo() && AllocateRing() && AllocateAccumulation());
  std::vector<char> expected;
  while (expected.size() < played) {
    const char* block = reinterpret_cast<const char*>(Mixer.ring + Mixer.fillIndex * kBlockFrames * 2);
    FillBlock();
    expected.insert(expected.end(), block, block + kBlockBytes);
  }
  FreeAccumulation();
  FreeRing();
  Mixer.currentSong = nullptr;
  FreeBlockInfo();
  Mixer.fillIndex = 0;

  // The file starts with the silence played while the ring was being rendered.
  std::size_t lead = 0;
  while (lead < expected.size() && expected[lead] == 0) ++lead;
  std::size_t start = 0;
  while (start < written.size() && written[start] == 0) ++start;
  ASSERT_GE(start, lead);
  start -= lead;
  EXPECT_EQ(start % 4, 0u);
  ASSERT_GE(written.size(), start + played) << "the file holds less than the device counted";
  for (std::size_t i = 0; i < played; ++i) {
    ASSERT_EQ(written[start + i], expected[i])
        << "byte " << i << " (block " << i / kBlockBytes << ") of the stream";
  }
}

}  // namespace
}  // namespace prismat
