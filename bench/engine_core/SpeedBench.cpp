// Engine costs that must stay flat, each against a baseline measured in the same run:
//   BM_TeardownGrowth/<kind>  ns per node of tearing down 1k, 4k and 16k nodes: kind 0 clears a
//                             scene of roots, 1 the same with one waiting routine per node, 2 destroys
//                             every child of one parent at the end of a frame; kind 3 is no teardown
//                             but the memory baseline: one read of every node and its component
//                             (how much per-node cost grows from the caches alone, the nodes
//                             being spread over a heap that earlier rounds used). Counter growth =
//                             ns per node at 16k / ns per node at 1k (flat is 1).
//   BM_SteadyFrame            one frame over 1 000 updating nodes with waiting routines and tweens;
//                             counter allocs_per_frame (heap allocations counted by this program) and
//                             frame_vs_loop = frame time / a plain loop over the same Update calls.
//   BM_FirstFrame             first_vs_later = the first frame of a new app / a later frame (the
//                             HTTP library starts with the app, not in the first frame).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

namespace {
std::atomic<long long> gAllocations{0};
}  // namespace

// Out of line, as are the deletes: inlined, the malloc() and free() inside would pair with the
// new and delete expressions in the compiler's view and be reported as mismatched.
[[gnu::noinline]] void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

class Ticker : public engine::Component {
 public:
  void Update() override { ++ticks; }
  long ticks = 0;
};

engine::Routine WaitLong() { co_await engine::WaitForSeconds{1e9f}; }

double NsPerNode(int kind, int nodes) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    engine::App app;
    engine::Scene& scene = app.GetScene();
    engine::Node* parent = kind >= 2 ? &scene.CreateNode("Parent") : nullptr;
    std::vector<engine::Node*> made;
    made.reserve(static_cast<std::size_t>(nodes));
    for (int i = 0; i < nodes; ++i) {
      engine::Node& n = scene.CreateNode("n", parent);
      Ticker& t = n.AddComponent<Ticker>();
      if (kind == 1) t.StartRoutine(WaitLong());
      made.push_back(&n);
    }
    app.Step(0.f);
    const auto start = Clock::now();
    if (kind == 3) {
      long sum = 0;
      for (engine::Node* n : made) sum += n->Components().front()->Enabled() ? n->ActiveSelf() : 2;
      benchmark::DoNotOptimize(sum);
    } else if (kind == 2) {
      for (engine::Node* n : made) engine::Destroy(*n);
      app.Step(0.f);
    } else {
      scene.Clear(false);
    }
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    best = std::min(best, took.count() / nodes);
  }
  return best;
}

void BM_TeardownGrowth(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  double small = 0, mid = 0, large = 0;
  for (auto _ : state) {
    small = NsPerNode(kind, 1000);
    mid = NsPerNode(kind, 4000);
    large = NsPerNode(kind, 16000);
  }
  state.counters["ns_per_node_1k"] = small;
  state.counters["ns_per_node_4k"] = mid;
  state.counters["ns_per_node_16k"] = large;
  state.counters["growth"] = large / small;
}
BENCHMARK(BM_TeardownGrowth)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SteadyFrame(benchmark::State& state) {
  constexpr int kNodes = 1000;
  engine::App app;
  std::vector<Ticker*> plain;
  for (int i = 0; i < kNodes; ++i) {
    engine::Node& n = app.GetScene().CreateNode("n");
    Ticker& t = n.AddComponent<Ticker>();
    if (i % 10 == 0) t.StartRoutine(WaitLong());
    if (i % 100 == 0) engine::Tweens::LocalMove(n, glm::vec3(1.f), 1e9f);
    plain.push_back(&t);
  }
  for (int i = 0; i < 3; ++i) app.Step(1.f / 60.f);  // starts, first passes
  long long allocs = 0, frames = 0;
  Clock::duration frameTotal{}, loopTotal{};
  for (auto _ : state) {
    const long long before = gAllocations.load();
    const auto t0 = Clock::now();
    app.Step(1.f / 60.f);
    const auto t1 = Clock::now();
    allocs += gAllocations.load() - before;
    for (Ticker* t : plain) static_cast<engine::Component*>(t)->Update();
    const auto t2 = Clock::now();
    frameTotal += t1 - t0;
    loopTotal += t2 - t1;
    ++frames;
  }
  benchmark::DoNotOptimize(plain.front()->ticks);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["frame_vs_loop"] = std::chrono::duration<double>(frameTotal).count() /
                                    std::chrono::duration<double>(loopTotal).count();
}
BENCHMARK(BM_SteadyFrame);

void BM_FirstFrame(benchmark::State& state) {
  double first = 0, later = 0;
  for (auto _ : state) {
    engine::App app;
    const auto t0 = Clock::now();
    app.Step(1.f / 60.f);
    const auto t1 = Clock::now();
    app.Step(1.f / 60.f);
    const auto t2 = Clock::now();
    first += std::chrono::duration<double>(t1 - t0).count();
    later += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["first_vs_later"] = first / later;
}
BENCHMARK(BM_FirstFrame)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  engine::log::SetConsoleEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
