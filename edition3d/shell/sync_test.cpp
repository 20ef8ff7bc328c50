// sync_test.cpp -- the frame timing gate under a controlled clock
#include "shell/sync.h"

#include <gtest/gtest.h>

#include "music/player.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "shell/entry.h"
#include "shell/gl_window.h"
#include "xm/xm_writer.h"

namespace prismat {
namespace {

class SyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 2^30 counts per second: the interval 0.03f is a whole number of counts, so
    // "exactly the interval" can be hit.
    clock.frequency = std::int64_t{1} << 30;
    clock.counter = std::int64_t{1} << 40;
    platform::SetTimeSource(&clock);
    InitSync();
  }
  void TearDown() override {
    platform::SetTimeSource(nullptr);
    InitSync();
  }
  platform::ManualClock clock;
};

TEST_F(SyncTest, OpensOnlyWhenMoreThanTheIntervalHasPassed) {
  ASSERT_TRUE(CounterAvailable);
  EXPECT_EQ(CounterFrequency, std::int64_t{1} << 30);
  const std::int64_t interval = static_cast<std::int64_t>(0.03f * (1 << 30));
  ASSERT_EQ(static_cast<double>(interval) / (1 << 30), static_cast<double>(0.03f));
  std::int64_t start = clock.counter;
  std::int64_t stamp = start;

  clock.counter = start + interval;  // exactly the interval
  EXPECT_FALSE(GateElapsed(stamp, 0.03f));
  EXPECT_EQ(stamp, start);
  clock.counter = start + interval + 1;
  EXPECT_TRUE(GateElapsed(stamp, 0.03f));
  EXPECT_EQ(stamp, clock.counter) << "the stamp moves to the opening, not by the interval";

  // Lost time is not made up: a long stall gives one opening.
  clock.counter += 10 * interval;
  EXPECT_TRUE(GateElapsed(stamp, 0.03f));
  EXPECT_FALSE(GateElapsed(stamp, 0.03f));
}

TEST_F(SyncTest, CounterBehindTheStampKeepsTheGateShut) {
  std::int64_t stamp = clock.counter;
  const std::int64_t interval = static_cast<std::int64_t>(0.03f * (1 << 30));
  clock.counter = stamp - 5 * interval;
  EXPECT_FALSE(GateElapsed(stamp, 0.03f));
  clock.counter = stamp + interval;
  EXPECT_FALSE(GateElapsed(stamp, 0.03f));
  clock.counter = stamp + interval + 1;
  EXPECT_TRUE(GateElapsed(stamp, 0.03f));
}

TEST_F(SyncTest, AnOldStampOpensAtOnce) {
  std::int64_t stamp = clock.counter;
  clock.counter += 3600 * CounterFrequency;  // an hour in the menu
  EXPECT_TRUE(GateElapsed(stamp, 0.03f));
}

TEST_F(SyncTest, WithoutACounterTheProgramEndsAtOnce) {
  // A playable module where the program looks for its music, so starting it would show.
  XmModule module;
  module.orders = {0};
  module.patterns.push_back(MakeXmPattern(64, module.channels));
  const std::vector<std::uint8_t> bytes = WriteXm(module);
  platform::RegisterResource("TITLE", "ZZZ", bytes.data(), bytes.size());
  int messages = 0;
  platform::SetMessageBoxSink([&](const std::string&, const std::string&, UINT) { ++messages; });
  MusicReset();
  TickStamp = 12345;

  clock.hasCounter = false;
  InitSync();
  EXPECT_FALSE(CounterAvailable);
  EXPECT_EQ(ProgramMain(), 0);
  EXPECT_EQ(TickStamp, 12345) << "the gate stamp is not taken";
  EXPECT_EQ(MusicLoadedSong(), nullptr) << "no music is loaded";
  EXPECT_EQ(messages, 0);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kClassName;
  EXPECT_NE(RegisterClassA(&wc), 0) << "no window class was registered";
  UnregisterClassA(kClassName, nullptr);

  platform::SetMessageBoxSink(nullptr);
  platform::UnregisterResource("TITLE", "ZZZ");
}

}  // namespace
}  // namespace prismat
