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

// The same grid through the public Turbulence, one call per corner: the straightforward
// form, for the ratio.
void BM_ShadeGridThroughTurbulence(benchmark::State& state) {
  ResetRandom();
  auto game = std::make_unique<GameState>();
  SetupLevel(*game, 3, 1);
  const std::array<float, 9>& m = Rotation;
  float time = 17.0f;
  for (auto _ : state) {
    for (int i = 0; i <= FieldHeight; ++i) {
      const float u = static_cast<float>(i) / 8.0f;
      float p[3] = {u * m[1] + time * m[2], u * m[4] + time * m[5], u * m[7] + time * m[8]};
      for (int j = 0; j <= FieldWidth; ++j) {
        game->Shade[i][j] = Turbulence(game->Noise, p[0], p[1], p[2], 2.0f) * 1.5f + 0.5f;
        p[0] = p[0] + 0.125f * m[0];
        p[1] = p[1] + 0.125f * m[3];
        p[2] = p[2] + 0.125f * m[6];
      }
    }
    benchmark::DoNotOptimize(game->Shade);
    time += 0.0167f;
  }
}
BENCHMARK(BM_ShadeGridThroughTurbulence)->Unit(benchmark::kMicrosecond);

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
