// kelvo2004_bench.cpp -- Kelvo2004's hot paths: one ball step with 16 balls, one capture
// on a full field. The game needs its pictures and a GL context, so it runs in a window
// (under Xvfb) with a hand clock.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include "gameclasses.h"
#include "gamer.h"
#include "kelvo2004.h"
#include "platform/clock.h"

namespace {

using namespace kelvo2004;

platform::ManualClock Clock;

bool OpenGame() {
  if (Game) return true;
  platform::SetTimeSource(&Clock);
  if (chdir(KELVO2004_PICTURE_DIR) != 0) return false;
  Done = true;  // WinMain builds window and game, the benchmark runs the steps
  WinMain(GetModuleHandleA(nullptr), nullptr, "/fullscreen", SW_SHOW);
  Done = false;
  return Game != nullptr;
}

void BM_BallStep16(benchmark::State& state) {
  if (!OpenGame()) {
    state.SkipWithError("no game window (needs a display)");
    return;
  }
  Game->NewGame();
  while (Enemies->Balls.size() < 16) Enemies->AddBall();
  for (auto _ : state) {
    Clock.AdvanceMs(10);  // one due step of 10 ms
    Enemies->Step();
    benchmark::DoNotOptimize(Enemies->Balls[0]->X);
  }
}
BENCHMARK(BM_BallStep16)->Unit(benchmark::kMicrosecond);

// A trail from the bottom border straight up to the top, then its capture: the fill of
// the side with the ball, the settle and the land count over the whole field.
void BM_CaptureFullField(benchmark::State& state) {
  if (!OpenGame()) {
    state.SkipWithError("no game window (needs a display)");
    return;
  }
  Game->NewGame();
  Enemies->Balls[0]->X = 10;
  Enemies->Balls[0]->Y = 20;
  for (auto _ : state) {
    state.PauseTiming();
    Pole->Reset();
    for (int y = 1; y < Pole->H - 1; ++y) Pole->Cells[35][y] = CellTrail;
    state.ResumeTiming();
    Player->Capture();
    benchmark::DoNotOptimize(Game->Captured);
  }
}
BENCHMARK(BM_CaptureFullField)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
