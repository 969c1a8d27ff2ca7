// World pose reads through the cache, each against a top-down pass in the same run that
// composes parent world × local for every node in parent-first order (the least work without a
// cache):
//   BM_ChainWorld/<moving>  a chain 8 deep; a round reads every node's world matrix, after
//                           moving the root (1) or with nothing moved (0).
//   BM_LevelWorld           a level's worth of nodes (2 160: 10 roots, 3 levels below), mostly
//                           static; each frame moves 12 of them (leaves and inner nodes) and
//                           reads every node's world matrix.
// Counters: cached_vs_topdown = cached reads / the top-down pass; walk_vs_topdown = composing
// each node's pose up its parent chain on every read (no cache) / the top-down pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "engine/core/App.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::Node;

// Nodes in parent-first order with the index of each one's parent (-1 for roots).
struct Order {
  std::vector<Node*> nodes;
  std::vector<int> parent;
};

void Collect(Node& n, int parent, Order& out) {
  const int self = static_cast<int>(out.nodes.size());
  out.nodes.push_back(&n);
  out.parent.push_back(parent);
  for (const auto& child : n.Children()) Collect(*child, self, out);
}

void Pose(Node& n, int i) {
  n.SetLocalPosition({0.1f * static_cast<float>(i % 7), 0.5f, 0.2f});
  n.SetLocalEulerAngles({static_cast<float>(i % 5), static_cast<float>(i % 11) * 3.f, 0.f});
  n.SetLocalScale(glm::vec3(1.f + 0.01f * static_cast<float>(i % 3)));
}

glm::mat4 Walk(const Node& n) { return n.Parent() ? Walk(*n.Parent()) * n.LocalMatrix() : n.LocalMatrix(); }

struct Timings {
  double cached = 0, topdown = 0, walk = 0;
};

// Runs `frames` frames of each kind: move the movers, then read every world matrix.
Timings Measure(const Order& order, const std::vector<Node*>& movers, int frames) {
  std::vector<glm::mat4> out(order.nodes.size());
  float t = 0.f;
  const auto move = [&] {
    t += 0.01f;
    for (Node* m : movers) m->SetLocalPosition({t, 0.5f, 0.2f});
  };
  const auto timed = [&](auto&& read) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
      const auto start = Clock::now();
      for (int f = 0; f < frames; ++f) {
        move();
        read();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
      }
      best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    return best;
  };
  Timings r;
  r.cached = timed([&] {
    for (std::size_t i = 0; i < order.nodes.size(); ++i) out[i] = order.nodes[i]->WorldMatrix();
  });
  r.topdown = timed([&] {
    for (std::size_t i = 0; i < order.nodes.size(); ++i) {
      const int p = order.parent[i];
      out[i] = p < 0 ? order.nodes[i]->LocalMatrix() : out[static_cast<std::size_t>(p)] * order.nodes[i]->LocalMatrix();
    }
  });
  r.walk = timed([&] {
    for (std::size_t i = 0; i < order.nodes.size(); ++i) out[i] = Walk(*order.nodes[i]);
  });
  return r;
}

void Report(benchmark::State& state, const Timings& t) {
  state.counters["cached_vs_topdown"] = t.cached / t.topdown;
  state.counters["walk_vs_topdown"] = t.walk / t.topdown;
}

void BM_ChainWorld(benchmark::State& state) {
  const bool moving = state.range(0) != 0;
  engine::App app;
  Node* parent = nullptr;
  for (int i = 0; i < 8; ++i) {
    parent = &app.GetScene().CreateNode("n", parent);
    Pose(*parent, i);
  }
  Order order;
  Collect(*app.GetScene().Roots().front(), -1, order);
  std::vector<Node*> movers;
  if (moving) movers.push_back(order.nodes.front());
  Timings t;
  for (auto _ : state) t = Measure(order, movers, 20000);
  Report(state, t);
}
BENCHMARK(BM_ChainWorld)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LevelWorld(benchmark::State& state) {
  engine::App app;
  engine::Scene& scene = app.GetScene();
  int made = 0;
  for (int r = 0; r < 10; ++r) {
    Node& root = scene.CreateNode("root");
    Pose(root, made++);
    for (int i = 0; i < 5; ++i) {
      Node& group = scene.CreateNode("group", &root);
      Pose(group, made++);
      for (int j = 0; j < 6; ++j) {
        Node& piece = scene.CreateNode("piece", &group);
        Pose(piece, made++);
        for (int k = 0; k < 6; ++k) Pose(scene.CreateNode("part", &piece), made++);
      }
    }
  }
  Order order;
  for (const auto& root : scene.Roots()) Collect(*root, -1, order);
  // Ten moving leaves and two moving pieces (with their parts).
  std::vector<Node*> movers;
  for (std::size_t i = 0; i < 10; ++i) movers.push_back(order.nodes[order.nodes.size() - 1 - i * 211]);
  movers.push_back(&scene.Roots()[3]->Child(2).Child(4));
  movers.push_back(&scene.Roots()[7]->Child(0).Child(1));
  Timings t;
  for (auto _ : state) t = Measure(order, movers, 200);
  state.counters["nodes"] = static_cast<double>(order.nodes.size());
  Report(state, t);
}
BENCHMARK(BM_LevelWorld)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
