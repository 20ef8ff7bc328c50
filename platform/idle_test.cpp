// idle_test.cpp -- when and how long a polling program may wait
#include "platform/idle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IdleRule, WaitsOnlyOnTheSecondEmptyLookWithNothingDoneBetween) {
  // Each step: e = empty plain look (the mark says whether it may wait), f = frame
  // shown, m = a message handed out or a look that is not the plain one.
  struct Case {
    const char* steps;
    const char* waits;  // one mark per empty look
  };
  const Case cases[] = {
      {"eee", "-ww"},
      {"efefef", "---"},     // draws on every empty look: prismat, Kelvo2004 playing
      {"ememe", "---"},      // a message between empty looks
      {"emeefee", "--w-w"},  // Kelvo: a timer tick draws, then it idles
      {"eemee", "-w-w"},     // a paused game: a key that draws nothing, then idle again
  };
  for (const Case& c : cases) {
    platform::IdleRule rule;
    std::string marks;
    for (const char* s = c.steps; *s; ++s) {
      if (*s == 'e') marks += rule.EmptyLook() ? 'w' : '-';
      if (*s == 'f') rule.FrameShown();
      if (*s == 'm') rule.Busy();
    }
    EXPECT_EQ(marks, c.waits) << c.steps;
  }
}

TEST(IdleWaitMs, EndsAMillisecondBeforeTheDeadlineAndAtMostTheCap) {
  struct Case {
    std::uint32_t now;
    bool haveDeadline;
    std::uint32_t deadline;
    std::uint32_t ms;
  };
  const Case cases[] = {
      {1000, false, 0, platform::kIdleWaitCapMs},
      {1000, true, 1050, 49},
      {1000, true, 1002, 1},
      {1000, true, 1001, 0},
      {1000, true, 1000, 0},  // due now
      {1000, true, 990, 0},   // overdue
      {1000, true, 5000, platform::kIdleWaitCapMs},
      {0xFFFFFFF0u, true, 0x10, 31},  // the tick count wraps between now and the deadline
      {0x10, true, 0xFFFFFFF0u, 0},   // ... and a deadline before the wrap is overdue
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::IdleWaitMs(c.now, c.haveDeadline, c.deadline), c.ms)
        << c.now << " " << c.deadline;
  }
}

}  // namespace
