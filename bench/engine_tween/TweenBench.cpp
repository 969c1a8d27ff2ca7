// Cost of the tween pass. Baseline: the same eased moves written straight into the nodes, so
// "x_direct" is what the tween bookkeeping (callbacks, liveness checks, delays) multiplies it by.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.f / 60.f;

struct Nodes {
  engine::App app;
  std::vector<engine::Node*> nodes;
  explicit Nodes(int n) {
    for (int i = 0; i < n; ++i) nodes.push_back(&app.GetScene().CreateNode("n"));
  }
};

// One pass of direct eased moves over `nodes`, as the tween pass would do them.
void DirectPass(const std::vector<engine::Node*>& nodes, float t) {
  const float e = engine::EaseValue(engine::Ease::OutQuad, t);
  for (engine::Node* n : nodes) n->SetLocalPosition(glm::vec3(0.f) + (glm::vec3(1.f, 2.f, 3.f) - glm::vec3(0.f)) * e);
}

double DirectSeconds(int count) {
  Nodes set(count);
  constexpr int kRounds = 2000;
  const auto start = Clock::now();
  for (int i = 0; i < kRounds; ++i) DirectPass(set.nodes, static_cast<float>(i % 100) / 100.f);
  benchmark::DoNotOptimize(set.nodes.front()->LocalPosition());
  return std::chrono::duration<double>(Clock::now() - start).count() / kRounds;
}

void BM_BaselineDirectMoves(benchmark::State& state) {
  Nodes set(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) DirectPass(set.nodes, static_cast<float>(i++ % 100) / 100.f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BaselineDirectMoves)->Arg(100)->Arg(1000);

void BM_TweenPass(benchmark::State& state) {
  engine::log::SetConsoleEnabled(false);
  const int count = static_cast<int>(state.range(0));
  const double direct = DirectSeconds(count);
  Nodes set(count);
  for (engine::Node* n : set.nodes)
    engine::Tweens::LocalMove(*n, {1.f, 2.f, 3.f}, 1e9f).SetEase(engine::Ease::OutQuad).OnComplete([] {});
  long passes = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    engine::TweenSystem::Tick(kDt);
    ++passes;
  }
  const double perPass = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(passes);
  engine::Tweens::KillAll();
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["x_direct"] = perPass / direct;
}
BENCHMARK(BM_TweenPass)->Arg(100)->Arg(1000);

// Starting and killing a tween per node each frame (press animations restarted on every tap).
void BM_TweenStartKill(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Nodes set(count);
  for (auto _ : state) {
    for (engine::Node* n : set.nodes) {
      engine::Tweens::Kill(*n);
      engine::Tweens::Scale(*n, 1.2f, 0.1f);
    }
    engine::TweenSystem::Tick(kDt);
  }
  engine::Tweens::KillAll();
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TweenStartKill)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
