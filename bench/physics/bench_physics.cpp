// Cost of one physics step with the standing ragdoll figure (15 bodies, 15 joints, driven toward
// its skeleton) against the step of an empty world, both measured in this run. Reports µs per
// step and the ratio "x_empty".
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/ragdoll/AnimationToPhysic.h"
#include "game/ragdoll/RagdollConfig.h"
#include "game/ragdoll/RagdollTypes.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kStep = 0.02f;

double EmptyStepSeconds() {
  engine::App app;
  auto& world = engine::physics::PhysicsWorld::Instance();
  constexpr int kSteps = 20000;
  const auto start = Clock::now();
  for (int i = 0; i < kSteps; ++i) world.Step(kStep);
  return std::chrono::duration<double>(Clock::now() - start).count() / kSteps;
}

struct Figure {
  engine::App app;
  AnimationToPhysic* follow = nullptr;
  Figure() {
    RegisterRagdollTypes();
    engine::render::RegisterRenderTypes();
    engine::Node& floor = app.GetScene().CreateNode("Floor");
    floor.SetPosition({0, -0.5f, 0});
    floor.AddComponent<engine::physics::BoxCollider>().SetSize({20, 1, 20});
    engine::Node* n = engine::Instantiate(engine::Resources::Load<engine::Prefab>("Player/PlayerRagdoll"));
    if (!n) return;
    n->GetComponent<RagdollConfig>()->UpdateJoinDriverStand();
    follow = n->GetComponent<AnimationToPhysic>();
    for (int i = 0; i < 50; ++i) app.Step(kStep);  // settled
  }
};

void BM_EmptyWorldStep(benchmark::State& state) {
  engine::App app;
  auto& world = engine::physics::PhysicsWorld::Instance();
  for (auto _ : state) world.Step(kStep);
  state.counters["us_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmptyWorldStep);

// The figure's physics step: the joints follow the skeleton, then the world steps.
void BM_RagdollStep(benchmark::State& state) {
  engine::log::SetConsoleEnabled(false);
  const double empty = EmptyStepSeconds();
  Figure figure;
  if (!figure.follow) {
    state.SkipWithError("no Player/PlayerRagdoll");
    return;
  }
  auto& world = engine::physics::PhysicsWorld::Instance();
  long steps = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    figure.follow->SyncPos();
    world.Step(kStep);
    ++steps;
  }
  const double per = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(steps);
  state.counters["us_per_step"] = per * 1e6;
  state.counters["empty_us_per_step"] = empty * 1e6;
  state.counters["x_empty"] = per / empty;
}
BENCHMARK(BM_RagdollStep);

// A whole frame of the figure's scene at 60 frames per second, against game time: how many
// times faster than real time it runs.
void BM_RagdollFrame(benchmark::State& state) {
  engine::log::SetConsoleEnabled(false);
  Figure figure;
  constexpr float kDt = 1.f / 60.f;
  long frames = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    figure.app.Step(kDt);
    ++frames;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["x_real_time"] = static_cast<double>(frames) * kDt / wall;
}
BENCHMARK(BM_RagdollFrame);

}  // namespace

BENCHMARK_MAIN();
