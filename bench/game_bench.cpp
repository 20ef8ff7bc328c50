// game_bench.cpp -- the hot paths of prismat's game: shading, tick, capture
#include <benchmark/benchmark.h>

#include <memory>

#include "game/game.h"
#include "game/random.h"
#include "game/shade.h"

namespace {

using namespace prismat;

// The per-frame shade grid: 41 x 71 turbulence samples, 5822 noise evaluations.
void BM_ShadeGrid(benchmark::State& state) {
  ResetRandom();
  auto game = std::make_unique<GameState>();
  SetupLevel(*game, 3, 1);
  float time = 17.0f;
  for (auto _ : state) {
    ComputeShade(game->Noise, time, game->Shade);
    benchmark::DoNotOptimize(game->Shade);
    time += 0.0167f;  // a new frame, as in play
  }
}
BENCHMARK(BM_ShadeGrid)->Unit(benchmark::kMicrosecond);

// A tick with many enemies bouncing through the open field; the player stands still.
void BM_GameTick(benchmark::State& state) {
  ResetRandom();
  auto game = std::make_unique<GameState>();
  SetupLevel(*game, static_cast<std::int32_t>(state.range(0)), 1);
  for (auto _ : state) {
    std::int32_t input = -1;
    benchmark::DoNotOptimize(GameTick(*game, input));
  }
}
BENCHMARK(BM_GameTick)->Arg(200)->Unit(benchmark::kMicrosecond);

// The capture fill over a full open field that an enemy keeps, so every interior cell
// is visited and nothing changes between runs; the marks are cleared as a tick would.
void BM_CaptureRegions(benchmark::State& state) {
  ResetRandom();
  auto game = std::make_unique<GameState>();
  SetupLevel(*game, 0, 1);
  for (auto _ : state) {
    game->Marks.fill(Mark{});
    game->Marks[35 + FieldWidth * 20].Flags = EnemyHere;
    CaptureRegions(*game);
    benchmark::DoNotOptimize(game->Cells);
  }
}
BENCHMARK(BM_CaptureRegions)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
