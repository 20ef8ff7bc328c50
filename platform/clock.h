// clock.h -- the performance counter, millisecond ticks, sleep and the time of day
#pragma once

#include <cstdint>
#include <vector>

#include "wintypes.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// Called by the frame gates and step timers. FALSE when there is no counter.
BOOL QueryPerformanceFrequency(std::int64_t* frequency);  // counts per second
BOOL QueryPerformanceCounter(std::int64_t* count);
DWORD GetTickCount();  // milliseconds, wraps every 2^32 ms
void Sleep(DWORD milliseconds);
void GetSystemTime(SYSTEMTIME* time);  // UTC

namespace platform {

// Where the clock gets its time. Tests install their own source and step it by hand.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual bool CounterFrequency(std::int64_t* frequency) = 0;
  virtual std::int64_t Counter() = 0;
  virtual std::uint32_t TickCount() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  virtual void SystemTime(SYSTEMTIME* time) = 0;
  // Called by the message queue when the program has nothing to do for `ms`
  // milliseconds. `wait` blocks until the window system has an event or the time is up
  // and says whether an event came. A source that does not run on real time must not
  // let real time pass unseen: by default nothing waits.
  virtual void Idle(std::uint32_t ms, bool (*wait)(std::uint32_t ms)) {
    (void)ms;
    (void)wait;
  }
};

// Null restores the machine's clock. The source is not owned.
void SetTimeSource(TimeSource* source);

// Called by the message queue: an idle wait handed to the current source.
void IdleWait(std::uint32_t ms, bool (*wait)(std::uint32_t ms));

// The machine's clock, over the system's monotonic clock (nanoseconds since boot).
class SystemClock : public TimeSource {
 public:
  using Monotonic = std::int64_t (*)();
  // Tests pass their own reading of the system's clock; null reads CLOCK_MONOTONIC.
  explicit SystemClock(Monotonic monotonic = nullptr);
  bool CounterFrequency(std::int64_t* frequency) override;  // nanoseconds
  std::int64_t Counter() override;
  std::uint32_t TickCount() override;
  void Sleep(std::uint32_t milliseconds) override;
  void SystemTime(SYSTEMTIME* time) override;
  void Idle(std::uint32_t ms, bool (*wait)(std::uint32_t ms)) override;

 private:
  Monotonic monotonic_;
  std::int64_t origin_;
};

// A source that stands still until told to move: Sleep advances it. An idle wait does
// nothing unless `idleAdvances` is set: then it is kept in `idleWaits` and moves the
// clock by its whole length, unless the window system already has an event.
class ManualClock : public TimeSource {
 public:
  std::int64_t frequency = 1000000;  // counts per second
  bool hasCounter = true;
  std::int64_t counter = 0;
  std::uint32_t ticks = 0;
  SYSTEMTIME utc{2026, 1, 4, 1, 0, 0, 0, 0};
  bool idleAdvances = false;
  std::vector<std::uint32_t> idleWaits;

  void AdvanceMs(std::uint32_t ms) {
    counter += frequency * ms / 1000;
    ticks += ms;
  }
  bool CounterFrequency(std::int64_t* f) override {
    *f = hasCounter ? frequency : 0;
    return hasCounter;
  }
  std::int64_t Counter() override { return counter; }
  std::uint32_t TickCount() override { return ticks; }
  void Sleep(std::uint32_t ms) override { AdvanceMs(ms); }
  void SystemTime(SYSTEMTIME* time) override { *time = utc; }
  void Idle(std::uint32_t ms, bool (*wait)(std::uint32_t ms)) override {
    if (!idleAdvances) return;
    idleWaits.push_back(ms);
    if (!wait(0)) AdvanceMs(ms);
  }
};

}  // namespace platform
