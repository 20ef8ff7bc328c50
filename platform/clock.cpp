// clock.cpp -- the clock over the system's monotonic and real-time clocks
#include "clock.h"

#include <ctime>

#include "faults.h"

namespace platform {
namespace {

std::int64_t ReadMonotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

constexpr std::int64_t kLow32 = 0xFFFFFFFF;

}  // namespace

// The system's clock counts from boot, and game time taken from it as a 32-bit float of
// seconds stops moving with a 0.03 s tick after days of uptime. So the counter starts at
// the last multiple of 2^32 ns before the first reading: it stays below 4.3 s plus the
// program's run time, and its low 32 bits, which the classic edition takes as its
// random seed, are still the system clock's, different in every run.
SystemClock::SystemClock(Monotonic monotonic)
    : monotonic_(monotonic != nullptr ? monotonic : ReadMonotonic),
      origin_(monotonic_() & ~kLow32) {}

bool SystemClock::CounterFrequency(std::int64_t* frequency) {
  *frequency = 1000000000;  // nanoseconds
  return true;
}

std::int64_t SystemClock::Counter() { return monotonic_() - origin_; }

std::uint32_t SystemClock::TickCount() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(monotonic_()) / 1000000);
}

// SystemClock::Sleep is the backend's (sleep.cpp): in a page a sleep must give the
// browser its turn.

// Only the machine's own clock lets real time pass: one over a test's reading would not
// see it.
void SystemClock::Idle(std::uint32_t ms, bool (*wait)(std::uint32_t ms)) {
  if (monotonic_ == ReadMonotonic) wait(ms);
}

void SystemClock::SystemTime(SYSTEMTIME* time) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm utc{};
  gmtime_r(&ts.tv_sec, &utc);
  time->wYear = static_cast<WORD>(utc.tm_year + 1900);
  time->wMonth = static_cast<WORD>(utc.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(utc.tm_wday);
  time->wDay = static_cast<WORD>(utc.tm_mday);
  time->wHour = static_cast<WORD>(utc.tm_hour);
  time->wMinute = static_cast<WORD>(utc.tm_min);
  time->wSecond = static_cast<WORD>(utc.tm_sec);
  time->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

namespace {

TimeSource& System() {
  static SystemClock system;
  return system;
}

// Function-local so that other modules' static initialisers can read the clock.
TimeSource*& Current() {
  static TimeSource* current = &System();
  return current;
}

}  // namespace

void SetTimeSource(TimeSource* source) { Current() = source ? source : &System(); }

void IdleWait(std::uint32_t ms, bool (*wait)(std::uint32_t ms)) { Current()->Idle(ms, wait); }

}  // namespace platform

BOOL QueryPerformanceFrequency(std::int64_t* frequency) {
  if (platform::FaultActive(platform::Fault::PerformanceCounter)) {
    *frequency = 0;
    return FALSE;
  }
  return platform::Current()->CounterFrequency(frequency) ? TRUE : FALSE;
}

BOOL QueryPerformanceCounter(std::int64_t* count) {
  *count = platform::Current()->Counter();
  return TRUE;
}

DWORD GetTickCount() { return platform::Current()->TickCount(); }

void Sleep(DWORD milliseconds) { platform::Current()->Sleep(milliseconds); }

void GetSystemTime(SYSTEMTIME* time) { platform::Current()->SystemTime(time); }
