// clock_test.cpp -- the clock and its replaceable time source
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/faults.h"

namespace {

// Checks the clock in three settings: the machine's clock behind the global functions, a
// SystemClock over a faked reading, and a ManualClock installed as the source. The current source
// is one pointer shared by the process and does not own its object, so a test that installs a
// local clock puts null back before that clock is destroyed. The fault switch is shared too and is
// cleared by the test that sets it.
TEST(Clock, SystemCounterRunsForwardAtItsFrequency) {
  std::int64_t f = 0, a = 0, b = 0;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_GT(f, 1000);
  QueryPerformanceCounter(&a);
  Sleep(20);
  QueryPerformanceCounter(&b);
  EXPECT_GE(b - a, f / 50) << "20 ms of sleep moved the counter by " << (b - a);
  EXPECT_LT(b, (std::int64_t{1} << 32) + 3600 * f) << "counted from boot, not from the start";
}

std::int64_t FakeMonotonic = 0;

// Whatever the uptime, the counter starts below 2^32 ns, and its low 32 bits, which the
// classic edition seeds its random source with, are the system clock's.
TEST(Clock, MachineCounterStartsSmallAndKeepsTheLowBits) {
  constexpr std::int64_t kDay = 86400LL * 1000000000;
  // 5 ms lies below 2^32 ns, so its origin is 0 and the counter equals the uptime; the longer
  // uptimes have whole multiples of 2^32 taken off.
  for (std::int64_t uptime : {std::int64_t{5000000}, 10 * kDay + 777, 100 * kDay + 123456789,
                              100 * kDay + 987654321}) {
    FakeMonotonic = uptime;
    // The reading is a plain function pointer, so the lambda cannot capture and the uptime has to
    // be a global.
    platform::SystemClock clock([] { return FakeMonotonic; });
    const std::int64_t start = clock.Counter();
    EXPECT_LT(start, std::int64_t{1} << 32) << "uptime " << uptime;
    EXPECT_EQ(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(uptime));
    FakeMonotonic += 30000000;
    EXPECT_EQ(clock.Counter() - start, 30000000) << "uptime " << uptime;
    // Ticks come from the raw reading, not from the counter's origin, and at 100 days they have
    // already wrapped twice.
    EXPECT_EQ(clock.TickCount(), static_cast<std::uint32_t>(FakeMonotonic / 1000000));
  }
}

TEST(Clock, ManualSourceReplacesEveryReading) {
  platform::ManualClock manual;
  manual.counter = 5000;
  // 16 below the wrap, so the 32 ms sleep ends at 0x10.
  manual.ticks = 0xFFFFFFF0u;
  manual.utc.wHour = 13;
  platform::SetTimeSource(&manual);
  std::int64_t f = 0, c = 0;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  EXPECT_EQ(f, manual.frequency);
  EXPECT_EQ(c, 5000);
  Sleep(32);  // advances the manual clock instead of waiting
  EXPECT_EQ(GetTickCount(), 0x10u) << "the tick count wraps at 2^32";
  QueryPerformanceCounter(&c);
  EXPECT_EQ(c, 5000 + manual.frequency * 32 / 1000);
  SYSTEMTIME t{};
  GetSystemTime(&t);
  EXPECT_EQ(t.wHour, 13);
  platform::SetTimeSource(nullptr);
}

TEST(Clock, NoCounterFromTheSourceOrTheFaultSwitch) {
  platform::ManualClock manual;
  manual.hasCounter = false;
  platform::SetTimeSource(&manual);
  // Starts at -1 so that the 0 below proves a failing call still writes its output.
  std::int64_t f = -1;
  EXPECT_FALSE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f, 0);
  platform::SetTimeSource(nullptr);
  platform::SetFault(platform::Fault::PerformanceCounter);
  EXPECT_FALSE(QueryPerformanceFrequency(&f));
  platform::ClearFaults();
  EXPECT_TRUE(QueryPerformanceFrequency(&f));
}

TEST(Clock, SystemTimeIsUtc) {
  SYSTEMTIME t{};
  GetSystemTime(&t);
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  EXPECT_EQ(t.wYear, utc.tm_year + 1900);
  EXPECT_LT(t.wHour, 24);
  EXPECT_LT(t.wMilliseconds, 1000);
}

}  // namespace
