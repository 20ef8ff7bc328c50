// player_test.cpp -- loading, starting and stopping the embedded song; position queries
#include "music/player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "music/memory.h"
#include "music/core_test_util.h"
#include "music/mixer.h"
#include "music/output.h"
#include "music/song.h"
#include "platform/faults.h"
#include "platform/resources.h"
#include "xm/xm_writer.h"

namespace prismat {
namespace {

// Two channels, one order of 16 rows at speed 3: a row every 36 ms, the order wraps
// every 0.56 s, so position queries move visibly within a short test.
std::vector<std::uint8_t> ShortLoopModule() {
  XmModule m;
  m.channels = 2;
  m.defaultSpeed = 3;
  m.orders = {0, 0};
  XmPattern p = MakeXmPattern(16, 2);
  for (int row = 0; row < 16; row += 2) p.At(row, row % 4 / 2) = XmCell{49, 1, 0, 0, 0};
  m.patterns.push_back(p);
  m.instruments.push_back(testing::LoopingSquare(40));
  return WriteXm(m);
}

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::ClearFaults();
    MusicReset();
    bytes_ = ShortLoopModule();
    platform::RegisterResource("PLAYER_TEST", "ZZZ", bytes_.data(), bytes_.size());
  }
  void TearDown() override {
    MusicReset();
    platform::UnregisterResource("PLAYER_TEST", "ZZZ");
    platform::ClearFaults();
  }
  std::vector<std::uint8_t> bytes_;
};

TEST_F(Player, SecondLoadIsRefusedAndLeavesTheSongAlone) {
  ASSERT_TRUE(MusicLoad("PLAYER_TEST", "ZZZ"));
  MusicSong* song = MusicLoadedSong();
  ASSERT_NE(song, nullptr);
  std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(song),
                                    reinterpret_cast<unsigned char*>(song) + sizeof(MusicSong));
  EXPECT_FALSE(MusicLoad("PLAYER_TEST", "ZZZ"));
  EXPECT_FALSE(MusicLoad("OTHER", "YYY"));
  EXPECT_EQ(MusicLoadedSong(), song);
  EXPECT_EQ(0, std::memcmp(before.data(), song, sizeof(MusicSong)));
}

TEST_F(Player, MissingResourceMeansNoMusic) {
  struct Case {
    const char* name;
    const char* type;
  };
  for (Case c : {Case{"NO_SUCH", "ZZZ"}, Case{"PLAYER_TEST", "ZZ"}}) {
    MusicReset();
    EXPECT_TRUE(MusicLoad(c.name, c.type)) << c.name << "/" << c.type;
    EXPECT_EQ(MusicLoadedSong(), nullptr);
    EXPECT_FALSE(MusicStart());
    EXPECT_FALSE(MusicStop());
    EXPECT_EQ(Output.stream, nullptr);
  }
  // A failed load leaves the way open for another try.
  EXPECT_TRUE(MusicLoad("PLAYER_TEST", "ZZZ"));
  EXPECT_NE(MusicLoadedSong(), nullptr);
}

TEST_F(Player, NoSoundDeviceMeansStartFails) {
  ASSERT_TRUE(MusicLoad("PLAYER_TEST", "ZZZ"));
  platform::SetFault(platform::Fault::AudioOpen);
  EXPECT_FALSE(MusicStart());
  EXPECT_FALSE(Output.thread.joinable());
  EXPECT_EQ(SongGetTime(MusicLoadedSong()), 0u);
  EXPECT_TRUE(MusicStop()) << "a song is loaded, so stopping succeeds";
}

TEST_F(Player, PositionFollowsWhatIsHeard) {
  ASSERT_TRUE(MusicLoad("PLAYER_TEST", "ZZZ"));
  MusicSong* song = MusicLoadedSong();
  EXPECT_EQ(SongGetTime(song), 0u) << "before the start";
  ASSERT_TRUE(MusicStart());
  EXPECT_LE(SongGetTime(song), 60u) << "the first blocks, not the end of the pre-fill";
  EXPECT_EQ(SongGetOrder(song), 0);

  // The time heard moves on with the device, never backwards. (How fast is the device's
  // business; on a loaded machine it may lag.)
  std::uint32_t last = 0;
  for (int i = 0; i < 500 && last < 150; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::uint32_t heard = SongGetTime(song);
    EXPECT_GE(heard, last) << "the time heard went back";
    last = heard;
  }
  EXPECT_GE(last, 150u) << "the time heard did not move on";
  EXPECT_GT(SongGetRow(song) + 16 * SongGetOrder(song), 0);

  EXPECT_TRUE(MusicStop());
  EXPECT_EQ(SongGetTime(song), 0u) << "after the stop";
  EXPECT_EQ(SongGetRow(song), 0);
  EXPECT_EQ(SongGetOrder(nullptr), 0);

  ASSERT_TRUE(MusicStart()) << "a stopped song starts again";
  EXPECT_EQ(SongGetOrder(song), 0);
  EXPECT_LE(SongGetRow(song), 1) << "from the beginning";
}

// Memory may run out at any allocation of the load: each one refused in turn must mean
// no music, as for a missing module, never an exception. (Leaks show under LeakSanitizer.)
TEST_F(Player, RunningOutOfMemoryAnywhereInTheLoadMeansNoMusic) {
  XmModule m;
  m.channels = 2;
  m.orders = {0, 1, 2};  // pattern 2 is not in the file: an empty slot
  XmPattern notes = MakeXmPattern(8, 2);
  notes.At(0, 0) = XmCell{49, 1, 0, 0, 0};
  notes.At(4, 1) = XmCell{61, 2, 0x40, 0, 0};
  m.patterns = {notes, MakeXmPattern(4, 2)};
  for (bool sixteenBit : {false, true}) {
    XmInstrument inst;
    XmSample s;
    s.sixteenBit = sixteenBit;
    for (int i = 0; i < 100; ++i) s.data.push_back(sixteenBit ? i * 300 : i - 50);
    inst.samples = {s, s};
    m.instruments.push_back(inst);
  }
  const std::vector<std::uint8_t> bytes = WriteXm(m);
  platform::RegisterResource("PLAYER_RICH", "ZZZ", bytes.data(), bytes.size());

  std::int64_t refused = 0;
  for (;; ++refused) {
    MusicReset();
    RefuseAllocation(refused);
    ASSERT_TRUE(MusicLoad("PLAYER_RICH", "ZZZ")) << "allocation " << refused;
    if (MusicLoadedSong() != nullptr) break;  // every allocation has been refused once
    EXPECT_FALSE(MusicStart()) << "allocation " << refused;
    EXPECT_FALSE(MusicStop()) << "allocation " << refused;
    ASSERT_LT(refused, 1000) << "the load never succeeds";
  }
  RefuseAllocation(-1);
  // Song, both file records, pattern table, cells and staging, instruments, samples.
  EXPECT_GE(refused, 15) << "fewer allocations than the module needs";
  EXPECT_EQ(MusicLoadedSong()->instrumentCount, 2);
  EXPECT_EQ(MusicLoadedSong()->patterns[2].rows, 64u);
  platform::UnregisterResource("PLAYER_RICH", "ZZZ");
}

// The queries may run on any thread while the main thread starts and stops the music;
// under ThreadSanitizer any unsynchronised read of the player's state shows up here.
TEST_F(Player, QueriesFromAnotherThreadDuringStartsAndStops) {
  ASSERT_TRUE(MusicLoad("PLAYER_TEST", "ZZZ"));
  MusicSong* song = MusicLoadedSong();
  std::atomic<bool> done{false};
  std::atomic<std::uint32_t> queries{0};
  std::thread asker([&] {
    while (!done) {
      const std::uint32_t t = SongGetTime(song);
      EXPECT_LE(SongGetOrder(song), 1) << "the module has two orders";
      EXPECT_LT(SongGetRow(song), 16);
      EXPECT_LT(t, 60000u);
      ++queries;
    }
  });
  for (int round = 0; round < 6; ++round) {
    ASSERT_TRUE(MusicStart()) << "round " << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(15 + 5 * round));
    ASSERT_TRUE(MusicStop()) << "round " << round;
  }
  done = true;
  asker.join();
  EXPECT_GT(queries, 0u);
  EXPECT_EQ(SongGetTime(song), 0u) << "after the last stop";
}

}  // namespace
}  // namespace prismat
