// clock.cpp -- the clock over the system's monotonic and real-time clocks
#include "clock.h"

#include <ctime>

#include "faults.h"

namespace platform {
namespace {

class SystemClock : public TimeSource {
 public:
  bool CounterFrequency(std::int64_t* frequency) override {
    *frequency = 1000000000;  // nanoseconds
    return true;
  }
  std::int64_t Counter() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  }
  std::uint32_t TickCount() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
                       static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
    return static_cast<std::uint32_t>(ms);
  }
  void Sleep(std::uint32_t milliseconds) override {
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  void SystemTime(SYSTEMTIME* time) override {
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
};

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
