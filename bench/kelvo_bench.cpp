// kelvo_bench.cpp -- the hot paths of Kelvo: one tick's game work and one capture
#include <benchmark/benchmark.h>

#include "classic/_objects.h"
#include "classic/_other.h"
#include "classic/globvars.h"
#include "classic/kelvo.h"

namespace {

using namespace kelvo;

// Level 3 (four rhombs) on the 792 x 542 client area of the window.
void StartLevel3() {
  ResetGlobals();
  Rand.Seed(12345);
  WinWidth = 792;
  WinHeight = 542;
  delete Cutter;
  delete Rombes;
  Cutter = new Tresac;
  NewLevel();
  NewLevel();
  NewLevel();
  Rombes = new TRombes;
}

// A snake of trail through the field: up and down every other column, 2..78, so the
// capture's flood must wind its way round every turn.
void LayLongTrail() {
  for (std::int32_t x = 2; x <= 78; x += 2) {
    for (std::int32_t y = 2; y <= 44; ++y) {
      const bool gapAtTop = (x / 2) % 2 == 0;
      if ((gapAtTop && y == 2) || (!gapAtTop && y == 44)) continue;
      Field[x][y] = Trail;
    }
  }
}

// The game work of one timer tick (rhombs, then the cutter cutting through the sea),
// without the drawing.
void BM_TickRhombsAndCutter(benchmark::State& state) {
  StartLevel3();
  Cutter->X = Cutter->Y = 20;
  Cutter->CellX = Cutter->CellY = 20;
  Field[20][20] = TrailHead;
  for (auto _ : state) {
    Rombes->Move();
    Cutter->Move();
    // Keep it cutting in place: one more trail cell and head each tick, as in play.
    Cutter->X = Cutter->Y = 20;
    Cutter->CellX = Cutter->CellY = 20;
    Cutter->Lives = 3;
    Cutter->Time = 1800;
    benchmark::DoNotOptimize(Field);
  }
}
BENCHMARK(BM_TickRhombsAndCutter)->Unit(benchmark::kMicrosecond);

// A whole timer tick as the window handles it: rhombs, cutter, and the frame drawn and
// swapped (llvmpipe under Xvfb: run with tests/with-xvfb).
void BM_TimerTick(benchmark::State& state) {
  ResetGlobals();
  HWND window = OpenWindow(GetModuleHandleA(nullptr), SW_SHOW);
  if (!window) {
    state.SkipWithError("no window: run under tests/with-xvfb");
    return;
  }
  for (auto _ : state) {
    WndProc(window, WM_TIMER, GameTimer, 0);
    Cutter->Lives = 3;
    Cutter->Time = 1800;
    StopTicks = false;
  }
  DestroyWindow(window);
  UnregisterClassA(ClassName, GetModuleHandleA(nullptr));
}
BENCHMARK(BM_TimerTick)->Unit(benchmark::kMicrosecond);

// One capture when the cutter comes home after a long winding trail.
void BM_CaptureLongTrail(benchmark::State& state) {
  StartLevel3();
  // One rhomb at the snake's far end: its sea survives, reached turn by turn.
  for (TRomb* r : {Rombes->Rombs[0].get(), Rombes->Rombs[1].get(), Rombes->Rombs[2].get()}) {
    r->CellX = 79;
    r->CellY = 40;
  }
  for (auto _ : state) {
    state.PauseTiming();
    SetupField();
    LayLongTrail();
    SetTiles(2, 2, 79, 44);
    LayLongTrail();
    Percent = 0;
    state.ResumeTiming();
    Capture();
    benchmark::DoNotOptimize(Field);
  }
}
BENCHMARK(BM_CaptureLongTrail)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
