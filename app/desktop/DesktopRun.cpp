/*
 * Opens the window, reads the player's settings, has the caller build a game and then drives it
 * frame by frame until the window closes or the frame count is reached. The overload that takes a
 * set-up function wraps a bare App as a WindowGame and calls the other one, which holds the loop.
 * In a running frame events are pumped first, then the game steps, drawing through the render hook
 * set by AttachWindow, and Present shows the result. The window must outlive the game, because
 * that hook and the vibration listener keep raw pointers to it.
 */
#include "app/desktop/DesktopRun.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include <iostream>

#include "app/FrameStats.h"
#include "app/SdkBoot.h"
#include "app/desktop/Shortcuts.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/DesktopRuntime.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Ease.h"

namespace stepfight::desktop {

std::optional<glm::ivec2> ParseSize(const std::string& text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  int w = 0, h = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // Each number must use up its whole half: "12x3x4" fails because the second one stops at the
  // next x, and a number too big for int sets an error. A minus sign parses, but the range check
  // below drops it.
  auto a = std::from_chars(begin, begin + x, w);
  auto b = std::from_chars(begin + x + 1, end, h);
  if (a.ec != std::errc() || a.ptr != begin + x || b.ec != std::errc() || b.ptr != end || x == 0) return std::nullopt;
  if (w < 1 || h < 1 || w > kMaxWindowSide || h > kMaxWindowSide) return std::nullopt;
  return glm::ivec2(w, h);
}

void AttachWindow(engine::App& app, DesktopWindow& window) {
  window.ApplyToEngine();
  app.OnFrameStart(ApplyShortcuts);
  app.OnRender([w = &window] { w->Render(); });
}

std::optional<int> RunInWindow(const RunOptions& options, const std::function<void(engine::App&)>& setUp,
                               std::string* whyNot) {
  struct Plain : WindowGame {
    engine::App app;
    engine::App& App() override { return app; }
    void Step(float dt) override { app.Step(dt); }
  };
  return RunInWindow(
      options,
      [&]() -> std::unique_ptr<WindowGame> {
        auto game = std::make_unique<Plain>();
        if (setUp) setUp(game->app);
        return game;
      },
      whyNot);
}

std::optional<int> RunInWindow(const RunOptions& options, const std::function<std::unique_ptr<WindowGame>()>& open,
                               std::string* whyNot) {
  std::string error;
  std::unique_ptr<DesktopWindow> window = DesktopWindow::Open(options.window, &error);
  if (!window) {
    if (whyNot) *whyNot = error;
    return std::nullopt;
  }
  const std::filesystem::path settingsFile = DesktopSettings::FileBeside(engine::Prefs::Store().File());
  std::optional<DesktopSettings> settings = DesktopSettings::Load(settingsFile, &error);
  // A set that cannot be applied empties the settings, so it ends in the same log line and exit
  // code as a broken file.
  if (settings && !ApplyThemeSet(settings->theme, &error)) {
    error = settingsFile.string() + ": " + error;
    settings.reset();
  }
  if (!settings) {
    engine::log::Error("settings: " + error);
    return 1;
  }
  if (!settings->theme.empty() && options.checkThemedContent) {
    if (const int code = options.checkThemedContent(settings->theme); code != 0) return code;
  }
  window->SetBindings(settings->bindings);
  window->SetReducedMotion(settings->reducedMotion);
  engine::SetReducedMotion(settings->reducedMotion);
  engine::VibrationLog::SetListener([w = window.get()](std::int64_t ms) { w->Shake(ms); });
  int code = 0;
  std::unique_ptr<WindowGame> game = open ? open() : nullptr;
  if (!game) {
    engine::VibrationLog::SetListener(nullptr);
    return 1;
  }
  engine::App* app = &game->App();
  AttachWindow(*app, *window);
  const bool fixed = options.frames > 0;
  Uint64 last = SDL_GetPerformanceCounter();
  const double tick = static_cast<double>(SDL_GetPerformanceFrequency());
  int frame = 0;
  FrameStats stats;
  while (window->PumpEvents(app)) {
    const Uint64 start = SDL_GetPerformanceCounter();
    float dt = fixed ? 1.f / 60.f : static_cast<float>(static_cast<double>(start - last) / tick);
    last = start;
    // A stall of two seconds reaches the game as a step of 0.1 s.
    dt = std::clamp(dt, 0.f, 0.1f);
    // `last` has already moved on, so paused time does not pile up into the next step. Runs with a
    // fixed frame count ignore the pause.
    if (window->Paused() && !fixed) {
      // The phone stops the game while it is in the background; the window keeps showing it.
      window->Render();
      window->Present();
      SDL_Delay(50);
      continue;
    }
    window->AdvanceShake(dt);
    game->Step(dt);
    window->Present();
    stats.Tick(window->DrawCalls());
    if (fixed && ++frame >= options.frames) break;
    if (!fixed) {
      const int target = engine::Time::TargetFrameRate() > 0 ? engine::Time::TargetFrameRate() : 60;
      const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / tick;
      // At a target of 60 with 4 ms spent, 12.67 ms remain and the delay is cut to 12 whole
      // milliseconds.
      const double wait = 1.0 / target - spent;
      if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
    }
  }
  if (!options.screenshot.empty() && !window->SaveScreenshot(options.screenshot)) code = 1;
  if (options.stats) std::cout << stats.JsonLine("window") << std::endl;
  QuitGame(*app);
  game.reset();
  engine::VibrationLog::SetListener(nullptr);
  return code;
}

}  // namespace stepfight::desktop
