// A late level's run frame in the window under the software rasteriser (Mesa's llvmpipe on a
// private X server), beside the same frame drawn without the UI in the same run. The bot plays
// the run so the frame holds what a player sees: the track, the figure, enemies, the HUD.
// Frames per second are frames over wall time (drawing waits on the X server, not on this
// process's CPU).
//   BM_HeadlessRunFrame   a frame of the game without drawing: fps
//   BM_WindowRunFrame     the same frame drawn and presented: fps, draw_calls per frame,
//                         x_no_ui (its time over the same frame drawn and presented without the
//                         UI, measured before and after it)
// The program fails (exit status 1) when the bot does not get into the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/support/Failure.h"

#include "app/autoplay/Autoplay.h"
#include "app/autoplay/GameHost.h"
#include "app/desktop/DesktopWindow.h"
#include "app/desktop/XServer.h"
#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "game/DataMgr.h"
#include "screens/MainView.h"
#include "screens/Prop_View.h"

namespace {

using Clock = std::chrono::steady_clock;

struct World {
  std::unique_ptr<stepfight::desktop::XServer> server;
  std::unique_ptr<stepfight::desktop::DesktopWindow> window;
  std::unique_ptr<stepfight::GameHost> host;
  std::unique_ptr<stepfight::AutoplayBot> bot;
  std::filesystem::path prefs;
  bool draw = false;
  bool ok = false;
  bool noDisplay = false;

  World() {
    engine::log::SetConsoleEnabled(false);
    server = std::make_unique<stepfight::desktop::XServer>();
    if (server->Display().empty()) {
      std::fprintf(stderr, "bench_render: %s\n", server->Error().c_str());
      noDisplay = true;
      return;
    }
    server->Export();
    prefs = std::filesystem::temp_directory_path() / ("sf-bench-render-" + std::to_string(getpid()) + ".db");
    engine::Prefs::Open(prefs);
    DataMgr& data = DataMgr::Instance();
    data.Init();
    // A late level, guides seen.
    engine::Prefs::SetInt("MaxLevel", std::max(1, data.totalLevelCount - 1));
    engine::Prefs::SetInt("NewUser_Fight", 1);
    engine::Prefs::SetInt("NewUser_Jump", 1);
    engine::Prefs::SetInt("NewUser_Tools", 1);
    data.Init();
    stepfight::desktop::WindowOptions o;
    o.vsync = false;
    o.dummyAudio = true;
    std::string error;
    window = stepfight::desktop::DesktopWindow::Open(o, &error);
    if (!window) {
      std::fprintf(stderr, "bench_render: %s\n", error.c_str());
      noDisplay = true;
      return;
    }
    host = std::make_unique<stepfight::GameHost>();
    if (!host->Boot()) return;
    host->App().OnRender([this] {
      if (draw) window->Render();
    });
    stepfight::AutoplayOptions options;
    options.reaction = 0.1f;
    bot = std::make_unique<stepfight::AutoplayBot>(*host, options);
    // Into the run: the bot presses through the menu and the shop.
    for (int i = 0; i < 1200 && host->Front() != "GameVIew"; ++i) Frame();
    for (int i = 0; i < 120; ++i) Frame();
    ok = host->Front() == "GameVIew";
  }
  ~World() {
    bot.reset();
    host.reset();
    window.reset();
    engine::Prefs::Close();
    std::error_code ec;
    std::filesystem::remove(prefs, ec);
  }
  void Frame() {
    bot->Act();
    host->Step();
    if (draw) {
      window->PumpEvents(&host->App());
      window->Present();
    }
  }
  // Wall seconds per frame of `frames` frames, drawn (with or without the UI) or not.
  double SecondsPerFrame(bool drawn, bool ui, int frames) {
    draw = drawn;
    window->SetDrawingUi(ui);
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) Frame();
    draw = false;
    window->SetDrawingUi(true);
    return std::chrono::duration<double>(Clock::now() - start).count() / frames;
  }
};

World& TheWorld() {
  static World w;
  return w;
}

// The world, or none (the row skipped without a display, failed when the bot is not in the run).
World* Ready(benchmark::State& state) {
  World& w = TheWorld();
  if (w.ok) return &w;
  if (w.noDisplay) {
    state.SkipWithError("no game window (see stderr)");
  } else {
    sfbench::Fail(state, "the bot did not get into the run");
  }
  return nullptr;
}

void BM_HeadlessRunFrame(benchmark::State& state) {
  World* w = Ready(state);
  if (!w) return;
  w->draw = false;
  const auto start = Clock::now();
  for (auto _ : state) w->Frame();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["fps"] = static_cast<double>(state.iterations()) / wall;
}
BENCHMARK(BM_HeadlessRunFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WindowRunFrame(benchmark::State& state) {
  World* w = Ready(state);
  if (!w) return;
  const double noUiBefore = w->SecondsPerFrame(true, false, 60);
  long calls = 0, uiCalls = 0;
  w->draw = true;
  const auto start = Clock::now();
  for (auto _ : state) {
    w->Frame();
    calls += w->window->DrawCalls();
    uiCalls += w->window->UiDrawCalls();
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  w->draw = false;
  const double noUiAfter = w->SecondsPerFrame(true, false, 60);
  const double frames = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["fps"] = frames / wall;
  state.counters["draw_calls"] = static_cast<double>(calls) / frames;
  state.counters["ui_draw_calls"] = static_cast<double>(uiCalls) / frames;
  state.counters["x_no_ui"] = (wall / frames) / ((noUiBefore + noUiAfter) / 2.0);
  state.counters["width"] = w->window->DrawableSize().x;
  state.counters["height"] = w->window->DrawableSize().y;
}
BENCHMARK(BM_WindowRunFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return sfbench::RunBenchmarks(argc, argv); }
