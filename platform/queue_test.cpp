// queue_test.cpp -- the message queue as every backend keeps it: posted messages, WM_QUIT,
// timers and the idle rule, through the layer's own calls only (run on the desktop and
// in a page)
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/window.h"
#include "tests/support/drain.h"

namespace {

using testing_support::Drain;

LRESULT QuitOnDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(7);
  return DefWindowProcA(window, message, wParam, lParam);
}

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetTimeSource(&clock);
    WNDCLASSA wc{};
    wc.lpfnWndProc = QuitOnDestroy;
    wc.lpszClassName = "QueueTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
    w = CreateWindowExA(0, "QueueTest", "Queue", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr,
                        nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override {
    platform::ResetWindowSystem();
    platform::SetTimeSource(nullptr);
  }

  platform::ManualClock clock;
  HWND w = nullptr;
};

TEST_F(QueueTest, QuitComesAfterWaitingMessagesAndOnlyOnce) {
  PostQuitMessage(3);
  PostMessageA(w, WM_USER, 1, 2);
  std::vector<MSG> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_USER);
  EXPECT_EQ(got[1].message, WM_QUIT);
  EXPECT_EQ(got[1].wParam, 3u);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, PeekWithoutRemoveLeavesTheMessage) {
  PostMessageA(w, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, TimerFiresOncePerPeriodAndNeverInABacklog) {
  ASSERT_EQ(SetTimer(w, 1, 50, nullptr), 1u);
  auto timers = [&] {
    int n = 0;
    for (const MSG& m : Drain()) n += m.message == WM_TIMER && m.wParam == 1;
    return n;
  };
  clock.AdvanceMs(49);
  EXPECT_EQ(timers(), 0);
  clock.AdvanceMs(1);
  EXPECT_EQ(timers(), 1);
  EXPECT_EQ(timers(), 0);
  clock.AdvanceMs(50 * 10);  // a stall of ten periods yields one message
  EXPECT_EQ(timers(), 1);
  clock.AdvanceMs(49);
  EXPECT_EQ(timers(), 0) << "the schedule keeps its phase after a stall";
  clock.AdvanceMs(1);
  EXPECT_EQ(timers(), 1);
  EXPECT_TRUE(KillTimer(w, 1));
  clock.AdvanceMs(100);
  EXPECT_EQ(timers(), 0);
}

TEST_F(QueueTest, TimerWaitsBehindOtherMessages) {
  SetTimer(w, 1, 50, nullptr);
  clock.AdvanceMs(60);
  PostMessageA(w, WM_USER, 0, 0);
  std::vector<MSG> got = Drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_USER);
  EXPECT_EQ(got[1].message, WM_TIMER);
}

// Timer 1's handler takes 60 ms of its 50 ms period: timer 2 must still get its turns.
TEST_F(QueueTest, ASlowTimerDoesNotStarveTheOthers) {
  SetTimer(w, 1, 50, nullptr);
  SetTimer(w, 2, 200, nullptr);
  int fired[3] = {0, 0, 0};
  for (int look = 0; look < 200; ++look) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      clock.AdvanceMs(1);
    } else if (msg.message == WM_TIMER) {
      ++fired[msg.wParam];
      if (msg.wParam == 1) clock.AdvanceMs(60);
    }
  }
  EXPECT_GT(fired[1], 0);
  EXPECT_GT(fired[2], 0) << "timer 1 (" << fired[1] << " times) starved timer 2";
}

// How long a backend waits is its own; when it may wait is the queue's: only a plain look
// that finds the queue empty again with nothing handed out in between.
TEST_F(QueueTest, OnlyARepeatedPlainEmptyLookWaits) {
  clock.idleAdvances = true;
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(clock.idleWaits.empty()) << "the first empty look answers at once";
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(clock.idleWaits.size(), 1u);

  PostMessageA(w, WM_USER, 0, 0);
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(clock.idleWaits.size(), 1u) << "a message came since the last empty look";

  clock.idleWaits.clear();
  for (int i = 0; i < 2; ++i) {
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    PeekMessageA(&msg, w, 0, 0, PM_REMOVE);
    PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE);
  }
  EXPECT_TRUE(clock.idleWaits.empty()) << "a look with a filter or without PM_REMOVE waited";
}

}  // namespace
