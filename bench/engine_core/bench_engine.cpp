// Frame-loop costs against plain baselines measured in the same run:
//  - one frame over 10 000 nodes with one Update component each, as a ratio to a loop that
//    calls the same virtual Update through a std::vector<Component*>;
//  - resuming 10 000 routines that each wait for the next frame (ns per resume);
//  - instantiating a 31-node prefab, as a ratio to building the same tree in code;
//  - building and destroying a 31-node prefab whose components refer to other nodes (the
//    reference fields, activation and teardown), as a ratio to doing the same in code.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"

namespace {

constexpr int kNodes = 10000;

class Counter : public engine::Component {
 public:
  void Update() override { ++ticks; }
  long ticks = 0;
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Fills the app's scene with kNodes nodes, each with a Counter, started; returns the plain list.
std::vector<engine::Component*> Populate(engine::App& app) {
  std::vector<engine::Component*> plain;
  plain.reserve(kNodes);
  for (int i = 0; i < kNodes; ++i) {
    engine::Node& node = app.GetScene().CreateNode("n");
    plain.push_back(&node.AddComponent<Counter>());
  }
  app.Step(0.f);  // runs every Start
  return plain;
}

// `frame` is timed against the plain loop; reports the frame time and the ratio.
template <class Frame>
void Compare(benchmark::State& state, engine::App& app, const std::vector<engine::Component*>& plain, Frame frame) {
  Clock::duration plainTotal{}, frameTotal{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (engine::Component* c : plain) c->Update();
    auto t1 = Clock::now();
    frame();
    auto t2 = Clock::now();
    plainTotal += t1 - t0;
    frameTotal += t2 - t1;
    state.SetIterationTime(Seconds(t2 - t1));
  }
  benchmark::DoNotOptimize(static_cast<Counter*>(plain.front())->ticks);
  state.counters["ratio_to_plain_loop"] = Seconds(frameTotal) / Seconds(plainTotal);
  state.counters["plain_us"] = Seconds(plainTotal) * 1e6 / static_cast<double>(state.iterations());
  (void)app;
}

// A whole frame (App::Step) at 60 frames per second: starts, fixed steps as due, Update,
// routines, animators, tweens, LateUpdate, end of frame, destroys.
void BM_FrameStep(benchmark::State& state) {
  engine::log::SetConsoleEnabled(false);
  engine::EngineState::Reset();
  engine::App app;
  auto plain = Populate(app);
  Compare(state, app, plain, [&] { app.Step(1.f / 60.f); });
}
BENCHMARK(BM_FrameStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The Update pass alone.
void BM_UpdatePass(benchmark::State& state) {
  engine::log::SetConsoleEnabled(false);
  engine::EngineState::Reset();
  engine::App app;
  auto plain = Populate(app);
  Compare(state, app, plain, [&] { app.GetScene().RunUpdate(); });
}
BENCHMARK(BM_UpdatePass)->UseManualTime()->Unit(benchmark::kMicrosecond);

class Host : public engine::Component {};

engine::Routine EveryFrame(long* resumes) {
  for (;;) {
    co_await engine::NextFrame{};
    ++*resumes;
  }
}

// 10 000 routines waiting for the next frame, all resumed once per frame.
void BM_RoutineResume(benchmark::State& state) {
  engine::log::SetConsoleEnabled(false);
  engine::EngineState::Reset();
  engine::App app;
  auto& host = app.GetScene().CreateNode("host").AddComponent<Host>();
  long resumes = 0;
  for (int i = 0; i < kNodes; ++i) host.StartRoutine(EveryFrame(&resumes));
  auto& routines = app.GetScene().Routines();
  Clock::duration total{};
  for (auto _ : state) {
    engine::Time::BeginFrame(1.f / 60.f);
    auto t0 = Clock::now();
    routines.RunDue();
    auto t1 = Clock::now();
    total += t1 - t0;
    state.SetIterationTime(Seconds(t1 - t0));
  }
  benchmark::DoNotOptimize(resumes);
  state.counters["ns_per_resume"] = Seconds(total) * 1e9 / (static_cast<double>(state.iterations()) * kNodes);
  state.counters["resumed"] = static_cast<double>(resumes);
}
BENCHMARK(BM_RoutineResume)->UseManualTime()->Unit(benchmark::kMicrosecond);

class Tagged : public engine::Component {
 public:
  int value = 0;
  glm::vec3 offset{0.f};
};

// A binary tree of depth 4 (31 nodes), each node with one component and two fields.
nlohmann::json TreeJson(int depth) {
  nlohmann::json node = {{"name", "n"}, {"position", {1, 2, 3}},
                         {"components", {{{"type", "Tagged"}, {"value", depth}, {"offset", {0, 1, 0}}}}}};
  if (depth > 0) node["children"] = {TreeJson(depth - 1), TreeJson(depth - 1)};
  return node;
}

engine::Node& TreeByHand(engine::Scene& scene, engine::Node* parent, int depth) {
  engine::Node& node = scene.CreateNode("n", parent);
  node.SetLocalPosition({1, 2, 3});
  auto& t = node.AddComponent<Tagged>();
  t.value = depth;
  t.offset = {0, 1, 0};
  if (depth > 0) {
    TreeByHand(scene, &node, depth - 1);
    TreeByHand(scene, &node, depth - 1);
  }
  return node;
}

// A prefab file in a scratch asset root, loaded (logs off, time from the start); the root goes
// when this does.
struct ScratchPrefab {
  ScratchPrefab(const char* dirName, const std::string& name, const nlohmann::json& tree)
      : dir(std::filesystem::temp_directory_path() / dirName) {
    engine::log::SetConsoleEnabled(false);
    engine::EngineState::Reset();
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (name + ".json")) << tree.dump();
    engine::Resources::SetRoots({dir});
    prefab = engine::Resources::Load<engine::Prefab>(name);
  }
  ~ScratchPrefab() {
    engine::Resources::SetRoots({});
    std::filesystem::remove_all(dir);
  }
  // False (the benchmark skipped) when the file did not load.
  bool Loaded(benchmark::State& state) const {
    if (!prefab) state.SkipWithError("prefab did not load");
    return prefab != nullptr;
  }
  ScratchPrefab(const ScratchPrefab&) = delete;
  ScratchPrefab& operator=(const ScratchPrefab&) = delete;
  std::filesystem::path dir;
  std::shared_ptr<engine::Prefab> prefab;
};

// Each iteration times `byHand` (building in code) and `built` (the prefab's way), then runs
// `after` untimed; the iteration's time is the prefab's, reported with the ratio of the two.
template <class ByHand, class Built, class After>
void AgainstCode(benchmark::State& state, ByHand byHand, Built built, After after) {
  Clock::duration handTotal{}, builtTotal{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    byHand();
    auto t1 = Clock::now();
    built();
    auto t2 = Clock::now();
    handTotal += t1 - t0;
    builtTotal += t2 - t1;
    state.SetIterationTime(Seconds(t2 - t1));
    after();
  }
  state.counters["ratio_to_code"] = Seconds(builtTotal) / Seconds(handTotal);
}

void BM_InstantiatePrefab(benchmark::State& state) {
  engine::ComponentRegistry::Instance().Register<Tagged>("Tagged").Field("value", &Tagged::value).Field("offset", &Tagged::offset);
  const ScratchPrefab scratch("sf_bench_prefab", "Tree", TreeJson(4));
  if (!scratch.Loaded(state)) return;
  const std::shared_ptr<engine::Prefab>& prefab = scratch.prefab;
  engine::App app;
  engine::Scene& scene = app.GetScene();
  engine::Node* a = nullptr;
  engine::Node* b = nullptr;
  AgainstCode(
      state, [&] { a = &TreeByHand(scene, nullptr, 4); }, [&] { b = engine::Instantiate(prefab); },
      [&] {
        scene.DestroyImmediate(*a);
        scene.DestroyImmediate(*b);
      });
}
BENCHMARK(BM_InstantiatePrefab)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Refers to the tree's root and to its own node, as screen components refer to their parts.
class Linked : public engine::Component {
 public:
  engine::Ref<Tagged> root;
  engine::Ref<engine::Node> self;
};

// TreeJson's tree with a Linked component on every node, children named "a" and "b";
// `path` is the node's reference path from the root.
nlohmann::json LinkedTreeJson(int depth, const std::string& name, const std::string& path) {
  nlohmann::json node = TreeJson(0);
  node["name"] = name;
  node["components"].push_back({{"type", "Linked"}, {"root", {{"ref", ""}, {"component", "Tagged"}}}, {"self", {{"ref", path}}}});
  if (depth > 0) {
    const std::string prefix = path.empty() ? "" : path + "/";
    node["children"] = {LinkedTreeJson(depth - 1, "a", prefix + "a"), LinkedTreeJson(depth - 1, "b", prefix + "b")};
  }
  return node;
}

engine::Node& LinkedTreeByHand(engine::Scene& scene, engine::Node* parent, const char* name, Tagged* root, int depth) {
  engine::Node& node = scene.CreateNode(name, parent);
  node.SetLocalPosition({1, 2, 3});
  auto& t = node.AddComponent<Tagged>();
  t.offset = {0, 1, 0};
  auto& l = node.AddComponent<Linked>();
  l.root = root ? root : &t;
  l.self = &node;
  if (depth > 0) {
    LinkedTreeByHand(scene, &node, "a", l.root.Get(), depth - 1);
    LinkedTreeByHand(scene, &node, "b", l.root.Get(), depth - 1);
  }
  return node;
}

void BM_PrefabBuildAndDestroy(benchmark::State& state) {
  auto& registry = engine::ComponentRegistry::Instance();
  registry.Register<Tagged>("Tagged").Field("value", &Tagged::value).Field("offset", &Tagged::offset);
  registry.Register<Linked>("Linked").Field("root", &Linked::root).Field("self", &Linked::self);
  const ScratchPrefab scratch("sf_bench_linked", "Linked", LinkedTreeJson(4, "Linked", ""));
  if (!scratch.Loaded(state)) return;
  const std::shared_ptr<engine::Prefab>& prefab = scratch.prefab;
  engine::App app;
  engine::Scene& scene = app.GetScene();
  AgainstCode(
      state, [&] { scene.DestroyImmediate(LinkedTreeByHand(scene, nullptr, "Linked", nullptr, 4)); },
      [&] {
        if (engine::Node* tree = engine::Instantiate(prefab)) scene.DestroyImmediate(*tree);
      },
      [] {});
}
BENCHMARK(BM_PrefabBuildAndDestroy)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
