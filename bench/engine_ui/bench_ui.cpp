// UI raycast over a 500-element layout (20 panels of 24 images plus their backgrounds and
// labels, nested two deep, some scaled). The baseline is the cheapest possible hit test: a
// loop over a flat array of the same screen rectangles, precomputed, topmost last.
// "x_flat_loop" is a raycast's time over that loop's time for the same points.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace engine;
using namespace engine::ui;

constexpr int kPanels = 20;
constexpr int kItemsPerPanel = 24;

struct Layout {
  App app;
  std::vector<Rect> flat;  // screen rectangles of every raycast target, in draw order

  Layout() {
    log::SetConsoleEnabled(false);
    Screen::SetSize(1080, 1920);
    Scene& scene = app.GetScene();
    Node& root = scene.CreateNode("Canvas");
    root.AddComponent<Canvas>();
    root.AddComponent<CanvasScaler>();
    auto add = [&](const char* name, Node& parent, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pos, glm::vec2 size) -> Node& {
      Node& n = scene.CreateNode(name, &parent);
      auto& rt = n.AddComponent<RectTransform>();
      rt.SetAnchorMin(aMin);
      rt.SetAnchorMax(aMax);
      rt.SetSizeDelta(size);
      rt.SetAnchoredPosition(pos);
      return n;
    };
    for (int p = 0; p < kPanels; ++p) {
      float col = static_cast<float>(p % 4), row = static_cast<float>(p / 4);
      Node& panel = add("panel", root, {col / 4, row / 5}, {(col + 1) / 4, (row + 1) / 5}, {0, 0}, {-10, -10});
      panel.AddComponent<Image>();
      if (p % 3 == 0) panel.SetLocalScale(glm::vec3(0.9f));
      Node& grid = add("grid", panel, {0, 0}, {1, 1}, {0, 0}, {-20, -20});
      for (int i = 0; i < kItemsPerPanel; ++i) {
        float x = static_cast<float>(i % 6), y = static_cast<float>(i / 6);
        Node& item = add("item", grid, {x / 6, y / 4}, {(x + 1) / 6, (y + 1) / 4}, {0, 0}, {-4, -4});
        if (i % 4 == 3) {
          item.AddComponent<Label>().SetText("9");
        } else {
          item.AddComponent<Image>();
        }
      }
    }
    for (const DrawItem& d : BuildDrawList()) flat.push_back(d.screenRect);
  }
};

Layout& TheLayout() {
  static Layout layout;
  return layout;
}

std::vector<glm::vec2> Points() {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> x(0.f, 1080.f), y(0.f, 1920.f);
  std::vector<glm::vec2> pts(1024);
  for (auto& p : pts) p = {x(rng), y(rng)};
  return pts;
}

int FlatHit(const std::vector<Rect>& rects, glm::vec2 p) {
  for (int i = static_cast<int>(rects.size()) - 1; i >= 0; --i) {
    if (rects[static_cast<std::size_t>(i)].Contains(p)) return i;
  }
  return -1;
}

// Seconds per flat-array hit test, measured once per run over the same points.
double FlatSeconds() {
  static const double seconds = [] {
    const auto& rects = TheLayout().flat;
    const auto pts = Points();
    constexpr int kRounds = 200;
    long sum = 0;
    const auto start = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
      for (const auto& p : pts) sum += FlatHit(rects, p);
      benchmark::DoNotOptimize(sum);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / (kRounds * pts.size());
  }();
  return seconds;
}

void BM_FlatRectLoop(benchmark::State& state) {
  const auto& rects = TheLayout().flat;
  const auto pts = Points();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FlatHit(rects, pts[i++ % pts.size()]));
  state.counters["elements"] = static_cast<double>(rects.size());
}
BENCHMARK(BM_FlatRectLoop);

void BM_UiRaycast(benchmark::State& state) {
  TheLayout();
  const double floor = FlatSeconds();
  const auto pts = Points();
  std::size_t i = 0;
  const auto start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(Raycast(pts[i++ % pts.size()]));
  const double per = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(i ? i : 1);
  state.counters["elements"] = static_cast<double>(TheLayout().flat.size());
  state.counters["x_flat_loop"] = per / floor;
}
BENCHMARK(BM_UiRaycast);

}  // namespace

BENCHMARK_MAIN();
