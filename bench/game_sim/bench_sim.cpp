// Headless play speed: a perfect-bot run of the last level at a fixed 1/60 s frame, against
// an empty scene's frame measured in the same run.
//  - realtime_x: game seconds simulated per wall second (aim: at least 1000);
//  - frame_us and empty_frame_us, and level_vs_empty, their ratio (aim: within 5);
//  - steady_allocs: heap allocations per steady frame (no press, no step completed, no segment
//    built), counted by the program's allocator hook (aim: 0), and allocs_per_frame overall.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "app/sim/Sim.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "game/play/PlayerCtrl.h"

namespace {
std::atomic<long> gAllocs{0};
}

void* operator new(std::size_t n) {
  gAllocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.f / 60.f;
constexpr int kLastLevel = 45;

double EmptyFrameSeconds() {
  engine::App app;
  app.GetScene().CreateNode("Main Camera");
  for (int i = 0; i < 120; ++i) app.Step(kDt);
  const int frames = 20000;
  const auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) app.Step(kDt);
  return std::chrono::duration<double>(Clock::now() - t0).count() / frames;
}

void BM_LastLevelPerfectRun(benchmark::State& state) {
  stepfight::sim::Prepare(false);
  stepfight::sim::Options o;
  o.type = static_cast<GameType>(state.range(0));
  o.level = kLastLevel;
  o.dt = kDt;
  double wall = 0.0, game = 0.0;
  long frames = 0, allocs = 0, steadyFrames = 0, steadyAllocs = 0;
  bool won = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    stepfight::sim::RunSession run(o, 0);
    int cubes = run.Controller() ? run.Controller()->curCubeNum : 0;
    int segments = run.Controller() ? run.Controller()->sumOfMap : 0;
    for (;;) {
      const long before = gAllocs.load(std::memory_order_relaxed);
      const bool more = run.Frame();
      const long used = gAllocs.load(std::memory_order_relaxed) - before;
      allocs += used;
      const PlayerCtrl* p = run.Controller();
      if (!run.Pressed() && p->curCubeNum == cubes && p->sumOfMap == segments) {
        ++steadyFrames;
        steadyAllocs += used;
      }
      cubes = p->curCubeNum;
      segments = p->sumOfMap;
      if (!more) break;
    }
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    game += run.Result().seconds;
    frames += run.Result().frames;
    won = won && run.Result().win;
  }
  const double empty = EmptyFrameSeconds();
  const double frame = wall / static_cast<double>(frames);
  state.counters["realtime_x"] = game / wall;
  state.counters["frame_us"] = frame * 1e6;
  state.counters["empty_frame_us"] = empty * 1e6;
  state.counters["level_vs_empty"] = frame / empty;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["steady_allocs"] = steadyFrames ? static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames) : 0.0;
  state.counters["won"] = won ? 1 : 0;
}
BENCHMARK(BM_LastLevelPerfectRun)->Arg(0)->Arg(1)->ArgName("type")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
