// A late level's run frame in the window under the software rasteriser (Mesa's llvmpipe on a
// private X server), beside the same frame drawn without the UI in the same run. The bot plays
// the run so the frame holds what a player sees: the track, the figure, enemies, the HUD.
//   BM_HeadlessRunFrame   a frame of the game without drawing: fps
//   BM_WindowRunFrame     the same frame drawn and presented: fps, draw_calls and ui_draw_calls
//                         per frame, x_no_ui (its time over the same frame drawn and presented
//                         without the UI, measured before and after it)
// Frames per second are counted on the wall clock (a window's frame waits on the rasteriser
// and the X server, time the process's own CPU clock does not see).
//   BM_FirstFrame         the program started afresh (`stepfight --stats`): seconds from its
//                         start to the window's first frame shown, beside the headless game's
//                         first frame (the baseline) in the same run, and x_headless
// The program fails (exit status 1) when the bot does not get into the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// Frames per second of `frames` frames over `seconds` of wall time.
double Fps(std::int64_t frames, double seconds) { return seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0; }

void BM_HeadlessRunFrame(benchmark::State& state) {
  World* w = Ready(state);
  if (!w) return;
  w->draw = false;
  const auto start = Clock::now();
  for (auto _ : state) w->Frame();
  state.counters["fps"] = Fps(state.iterations(), std::chrono::duration<double>(Clock::now() - start).count());
}
BENCHMARK(BM_HeadlessRunFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  state.counters["fps"] = Fps(state.iterations(), wall);
  state.counters["draw_calls"] = static_cast<double>(calls) / frames;
  state.counters["ui_draw_calls"] = static_cast<double>(uiCalls) / frames;
  state.counters["x_no_ui"] = (wall / frames) / ((noUiBefore + noUiAfter) / 2.0);
  state.counters["width"] = w->window->DrawableSize().x;
  state.counters["height"] = w->window->DrawableSize().y;
}
BENCHMARK(BM_WindowRunFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's `firstFrameSeconds` for `args` (on a store of its own); negative when it fails.
double ProgramFirstFrame(const std::string& args) {
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("sf-bench-start-" + std::to_string(getpid()) + ".db")).string();
  const std::string command = std::string(SF_STEPFIGHT_EXE) + " --prefs " + prefs + " --stats " + args + " 2>/dev/null";
  double seconds = -1.0;
  if (FILE* p = popen(command.c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
      const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_object() && j.value("event", "") == "stats") seconds = j.value("firstFrameSeconds", -1.0);
    }
    if (pclose(p) != 0) seconds = -1.0;
  }
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefs + suffix, ec);
  return seconds;
}

void BM_FirstFrame(benchmark::State& state) {
  World& w = TheWorld();  // the X server
  if (!w.server || w.server->Display().empty()) {
    state.SkipWithError("no X server (see stderr)");
    return;
  }
  double window = 0.0, headless = 0.0;
  int n = 0;
  for (auto _ : state) {
    const double a = ProgramFirstFrame("--headless --runs 1");
    const double b = ProgramFirstFrame("--size 540x960 --frames 1");
    if (a <= 0.0 || b <= 0.0) {
      sfbench::Fail(state, "the program did not report its first frame");
      return;
    }
    headless += a;
    window += b;
    ++n;
  }
  state.counters["window_s"] = window / n;
  state.counters["headless_s"] = headless / n;
  state.counters["x_headless"] = window / headless;
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return sfbench::RunBenchmarks(argc, argv); }
