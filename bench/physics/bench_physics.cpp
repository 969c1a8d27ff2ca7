// Cost of one physics step with the standing ragdoll figure (15 bodies, 15 joints, driven toward
// its skeleton) against the step of the same world with every body put to sleep, both measured
// in this run. Reports µs per step and the ratio "x_asleep" (what the figure's moving or resting
// bodies cost over the same world at rest); BM_EmptyWorldStep shows the bare world's step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/math/Rotation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/ragdoll/AnimationToPhysic.h"
#include "game/ragdoll/RagdollConfig.h"
#include "game/ragdoll/RagdollTypes.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kStep = 0.02f;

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
  std::vector<engine::physics::Rigidbody*> Bodies() const {
    std::vector<engine::physics::Rigidbody*> out;
    for (auto& j : follow->AllJoints) out.push_back(j->GetNode().GetComponent<engine::physics::Rigidbody>());
    return out;
  }
  int Asleep() const {
    int asleep = 0;
    for (auto* body : Bodies()) asleep += body->IsSleeping() ? 1 : 0;
    return asleep;
  }
};

// The baseline: a step of the figure's world, settled, with every body put to sleep. Zero when
// the figure is missing or a body woke up during the steps.
double AsleepStepSeconds() {
  Figure figure;
  if (!figure.follow) return 0.0;
  for (auto* body : figure.Bodies()) body->Sleep();
  auto& world = engine::physics::PhysicsWorld::Instance();
  constexpr int kSteps = 20000;
  const auto start = Clock::now();
  for (int i = 0; i < kSteps; ++i) world.Step(kStep);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / kSteps;
  return figure.Asleep() == static_cast<int>(figure.Bodies().size()) ? seconds : 0.0;
}

void BM_EmptyWorldStep(benchmark::State& state) {
  engine::App app;
  auto& world = engine::physics::PhysicsWorld::Instance();
  long steps = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    world.Step(kStep);
    ++steps;
  }
  state.counters["us_per_step"] =
      std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(steps) * 1e6;
}
BENCHMARK(BM_EmptyWorldStep);

// The figure's physics step: the joints follow the skeleton (its arms swinging, so that the body
// is always moving), then the world steps.
void RagdollStep(benchmark::State& state, bool swinging) {
  engine::log::SetConsoleEnabled(false);
  const double asleep = AsleepStepSeconds();
  Figure figure;
  if (!figure.follow || asleep <= 0.0) {
    state.SkipWithError(figure.follow ? "a body of the sleeping figure woke up" : "no Player/PlayerRagdoll");
    return;
  }
  auto& world = engine::physics::PhysicsWorld::Instance();
  auto& bones = figure.follow->AniTrans;
  long steps = 0;
  const auto start = Clock::now();
  for (auto _ : state) {
    if (swinging) {
      const float s = std::sin(static_cast<float>(steps) * 0.06f);
      bones[3]->SetLocalRotation(engine::Euler(-50.f * s, 0.f, 10.f));
      bones[5]->SetLocalRotation(engine::Euler(50.f * s, 0.f, -10.f));
      bones[4]->SetLocalRotation(engine::Euler(-40.f + 30.f * s, 0.f, 0.f));
    }
    figure.follow->SyncPos();
    world.Step(kStep);
    ++steps;
  }
  const double per = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(steps);
  state.counters["us_per_step"] = per * 1e6;
  state.counters["asleep_us_per_step"] = asleep * 1e6;
  state.counters["x_asleep"] = per / asleep;
  state.counters["parts_asleep"] = figure.Asleep();
}
void BM_RagdollStepMoving(benchmark::State& state) { RagdollStep(state, true); }
void BM_RagdollStepStill(benchmark::State& state) { RagdollStep(state, false); }
BENCHMARK(BM_RagdollStepMoving);
BENCHMARK(BM_RagdollStepStill);

// A whole frame of the figure's scene at 60 frames per second (standing still), against game
// time: how many times faster than real time it runs.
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
