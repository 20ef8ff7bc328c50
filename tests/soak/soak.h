// soak.h -- a game's rules driven headless for many ticks of random input, checking
// invariants after every tick. Each edition's soak is one program (NAME_soak.cpp) built
// on these helpers: `NAME_soak [TICKS [SEED]]`, which exits 1 at the first broken invariant.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/random.h"

namespace soak {

struct Options {
  std::uint64_t ticks;
  std::uint32_t seed;
};

inline Options ParseOptions(int argc, char** argv, std::uint64_t defaultTicks) {
  Options o{defaultTicks, 1};
  if (argc > 3) {
    std::fprintf(stderr, "usage: %s [TICKS [SEED]]\n", argv[0]);
    std::exit(2);
  }
  if (argc > 1) o.ticks = std::strtoull(argv[1], nullptr, 10);
  if (argc > 2) o.seed = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  return o;
}

// Counts every invariant it is asked about; the first one broken ends the soak with the
// tick, the invariant and what the edition's Describe() says about the state.
class Checker {
 public:
  explicit Checker(std::string (*describe)()) : describe_(describe) {}

  void SetTick(std::uint64_t tick) { tick_ = tick; }
  std::uint64_t checked() const { return checked_; }

  bool operator()(bool holds, const char* invariant) {
    ++checked_;
    if (!holds) Fail(invariant);
    return holds;
  }
  bool Finite(float value, const char* invariant) { return (*this)(std::isfinite(value), invariant); }

  [[noreturn]] void Fail(const std::string& invariant) {
    std::fprintf(stderr, "soak: tick %llu: %s\n%s\n", static_cast<unsigned long long>(tick_),
                 invariant.c_str(), describe_ ? describe_().c_str() : "");
    std::exit(1);
  }

 private:
  std::string (*describe_)();
  std::uint64_t tick_ = 0;
  std::uint64_t checked_ = 0;
};

// Random input as a player gives it: one of `choices` commands held for a run of 1 to
// maxRun ticks, then another.
class HeldInput {
 public:
  HeldInput(std::uint32_t seed, std::int32_t choices, std::int32_t maxRun)
      : random_(seed), choices_(choices), maxRun_(maxRun) {}

  std::int32_t Next() {
    if (left_ == 0) {
      current_ = random_.Random(choices_);
      left_ = 1 + random_.Random(maxRun_);
    }
    --left_;
    return current_;
  }

 private:
  platform::RandomSource random_;
  std::int32_t choices_, maxRun_;
  std::int32_t current_ = 0, left_ = 0;
};

using SteadyClock = std::chrono::steady_clock;

inline double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The figures of a finished soak, on standard output.
inline void Report(const char* edition, const Options& o, const Checker& check, double seconds,
                   const std::string& extra) {
  std::printf("soak %s: %llu ticks (seed %u) in %.2f s, %.0f ticks/s; %llu invariants checked, "
              "%.1f per tick; %s\n",
              edition, static_cast<unsigned long long>(o.ticks), o.seed, seconds,
              static_cast<double>(o.ticks) / seconds, static_cast<unsigned long long>(check.checked()),
              static_cast<double>(check.checked()) / static_cast<double>(o.ticks), extra.c_str());
}

}  // namespace soak
