#include "app/replay/Playback.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>
#include <unistd.h>

#include "app/SdkBoot.h"
#include "app/autoplay/GameHost.h"
#include "app/desktop/DesktopSettings.h"
#include "app/desktop/DesktopWindow.h"
#include "app/desktop/Shortcuts.h"
#include "app/replay/GameState.h"
#include "app/replay/Recorder.h"
#include "app/replay/ReplayFile.h"
#include "app/replay/RunLines.h"
#include "app/replay/Session.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Screen.h"

namespace stepfight::replay {

namespace {

int Refuse(const std::string& why) {
  std::cerr << "stepfight: replay: " << why << std::endl;
  return 2;
}

// What differs between the recording's assets and the current ones, by file ("" when nothing).
std::string AssetDifferences(const nlohmann::ordered_json& recorded, const nlohmann::ordered_json& now) {
  if (recorded.value("digest", std::string()) == now.value("digest", std::string())) return "";
  std::vector<std::string> names;
  const auto& was = recorded.contains("files") ? recorded["files"] : nlohmann::ordered_json::object();
  const auto& is = now["files"];
  for (const auto& [path, digest] : was.items()) {
    if (!is.contains(path)) names.push_back(path + " missing");
    else if (is[path] != digest) names.push_back(path + " changed");
  }
  for (const auto& [path, digest] : is.items())
    if (!was.contains(path)) names.push_back(path + " added");
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < 5; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > 5) text += " and " + std::to_string(names.size() - 5) + " more";
  return text.empty() ? "the asset digest differs" : text;
}

// A preference store of its own for the playback, seeded from the header; removed at the end.
class PlaybackStore {
 public:
  explicit PlaybackStore(const nlohmann::ordered_json& prefs)
      : file_(std::filesystem::temp_directory_path() / ("stepfight-replay-" + std::to_string(::getpid()) + ".db")) {
    engine::Prefs::Open(file_);
    engine::Prefs::DeleteAll();
    for (const auto& [key, value] : prefs.items()) {
      if (value.is_number_integer()) engine::Prefs::SetInt(key, value.get<int>());
      else if (value.is_number_float()) engine::Prefs::SetFloat(key, value.get<float>());
      else if (value.is_string()) engine::Prefs::SetString(key, value.get<std::string>());
    }
  }
  ~PlaybackStore() {
    engine::Prefs::Close();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file_.string() + suffix, ec);
  }
  PlaybackStore(const PlaybackStore&) = delete;
  PlaybackStore& operator=(const PlaybackStore&) = delete;

 private:
  std::filesystem::path file_;
};

// Compares each frame's end state with the recording's, from the input tap.
class Checker {
 public:
  // With `inputs`, each frame's time step and events are checked as well: the session made
  // them itself (a simulator session, played again by its driver).
  Checker(const Replay& replay, bool inputs) : replay_(replay), inputs_(inputs) {
    engine::Input::SetTap([this](std::span<const engine::InputEvent> events) { Tap(events); });
  }
  ~Checker() { engine::Input::SetTap({}); }
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // The session's play is over: the frames that follow (waiting for the reports at exit) are
  // not compared.
  void Finish() {
    engine::Input::SetTap({});
    finished_ = true;
  }
  // The first frame whose state differs (0: none so far), and what differed where known.
  int Diverged() const { return diverged_; }
  const std::string& What() const { return what_; }
  // True once the divergence is named (at a recorded second) or can be no better.
  bool Settled() const { return diverged_ > 0 && !what_.empty(); }
  std::string LastDigest() const { return lastDigest_; }
  int Frames() const { return clock_.Frames(); }
  // At the session's end: one that ended before the recording did (or, for a whole recording,
  // after) has diverged at the first frame not in both.
  void End() {
    const int recorded = static_cast<int>(replay_.frames.size());
    if (diverged_ > 0 || Frames() == recorded || (Frames() > recorded && !replay_.complete)) return;
    // A session that finished its play within the recording: the recording's remaining frames
    // waited for the reports at exit, whose number the network decided.
    if (finished_ && Frames() < recorded) return;
    diverged_ = std::min(Frames(), recorded) + 1;
    what_ = "the session played " + std::to_string(Frames()) + " frames, the recording " + std::to_string(recorded);
  }

 private:
  void Tap(std::span<const engine::InputEvent> events) {
    FrameClock::Closed c = clock_.BeginFrame();
    if (inputs_ && diverged_ == 0) CheckInputs(events);
    if (c.frame == 0) return;
    lastDigest_ = HexDigest(c.digest);
    const std::size_t i = static_cast<std::size_t>(c.frame - 1);
    // The last recorded frame carries no check (its end state was not seen).
    const bool checked = i + 1 < replay_.frames.size();
    if (diverged_ == 0 && checked && replay_.frames[i].check != c.check) diverged_ = c.frame;
    while (nextPoint_ < replay_.checkpoints.size() && replay_.checkpoints[nextPoint_].frame < c.frame) ++nextPoint_;
    if (nextPoint_ < replay_.checkpoints.size() && replay_.checkpoints[nextPoint_].frame == c.frame) {
      const nlohmann::ordered_json& recorded = replay_.checkpoints[nextPoint_].state;
      nlohmann::ordered_json played = c.checkpoint ? c.state : GameState();
      if (!c.checkpoint) played["digest"] = HexDigest(Digest(played));
      if (recorded != played) {
        if (diverged_ == 0) diverged_ = c.frame;
        if (what_.empty())
          what_ = "at frame " + std::to_string(c.frame) + ": " + Differences(recorded, played);
      }
    }
  }

  // The frame that starts now against the recording's: the same time step and events.
  void CheckInputs(std::span<const engine::InputEvent> events) {
    const std::size_t i = static_cast<std::size_t>(clock_.Frames() - 1);
    if (i >= replay_.frames.size()) return;  // past the recording: End tells
    const Frame& recorded = replay_.frames[i];
    const auto same = [](const engine::InputEvent& a, const engine::InputEvent& b) {
      return a.kind == b.kind && a.position == b.position && a.key == b.key && a.fingerId == b.fingerId &&
             a.phase == b.phase && a.text == b.text;
    };
    if (recorded.dt == engine::Time::UnscaledDeltaTime() &&
        std::equal(events.begin(), events.end(), recorded.events.begin(), recorded.events.end(), same))
      return;
    diverged_ = clock_.Frames();
    what_ = "at frame " + std::to_string(diverged_) + ": the input differs from the recording's";
  }

  const Replay& replay_;
  bool inputs_ = false;
  bool finished_ = false;
  FrameClock clock_;
  std::size_t nextPoint_ = 0;
  int diverged_ = 0;
  std::string what_;
  std::string lastDigest_;
};

void Feed(engine::App& app, const Frame& frame) {
  using Kind = engine::InputEvent::Kind;
  if (frame.screen) engine::Screen::SetSize(frame.screen->x, frame.screen->y);
  for (const auto& e : frame.events) {
    if (e.kind == Kind::Pause || e.kind == Kind::Resume) app.Pause(e.kind == Kind::Pause);
    else if (e.kind != Kind::Quit) engine::Input::Feed(e);
  }
}

// Whether the window was asked to close; its input is not the replay's and is dropped.
bool CloseAsked() {
  bool close = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) close = true;
  }
  return close;
}

// The replay line, and the divergence on the log; 0 for a match, 3 when diverged.
int Report(const Checker& checker, int played, const std::string& digest, std::ostream& out) {
  nlohmann::ordered_json line;
  line["event"] = "replay";
  const bool diverged = checker.Diverged() > 0;
  line["result"] = diverged ? "diverged" : "match";
  line["frame"] = diverged ? checker.Diverged() : played;
  line["digest"] = digest;
  out << line.dump() << std::endl;
  if (!diverged) return 0;
  engine::log::Error("replay: diverged at frame " + std::to_string(checker.Diverged()) +
                     (checker.What().empty() ? "" : "; " + checker.What()));
  return 3;
}

// A simulator session: its driver runs again on the recorded settings (its own temporary store,
// seeds and game type, as when it was recorded), each frame checked against the recording.
int PlaySim(const Replay& replay, const PlaybackOptions& options, const nlohmann::ordered_json& settings,
            std::ostream& out) {
  if (options.window || !options.screenshot.empty() || options.until > 0)
    return Refuse(options.file + ": a simulator session plays headless and whole (no --window, --screenshot or --until)");
  ScreensSimOptions sim = SimOptionsOf(settings);
  Checker checker(replay, true);
  // The first divergence, once named, ends the session there.
  sim.stop = [&checker] { return checker.Settled(); };
  sim.finished = [&checker] { checker.Finish(); };
  engine::log::SetConsoleEnabled(sim.screenLines);  // as quiet as the simulator was
  const int code = RunScreensSim(sim, out);
  engine::log::SetConsoleEnabled(true);
  if (code != 0) return code;
  checker.End();
  // A match accounts for every recorded frame, the exit's included.
  const int played = checker.Diverged() > 0 ? std::min(checker.Frames(), static_cast<int>(replay.frames.size()))
                                            : static_cast<int>(replay.frames.size());
  return Report(checker, played, checker.LastDigest(), out);
}

}  // namespace

int RunReplay(const PlaybackOptions& options, std::ostream& out) {
  ReadResult read = ReadReplay(options.file);
  if (read.status == ReadStatus::Truncated && options.allowTruncated && read.replay.header.is_object()) {
    engine::log::Warning("replay: " + read.error + "; playing " + std::to_string(read.replay.frames.size()) + " frames");
  } else if (read.status != ReadStatus::Ok) {
    return Refuse(read.error);
  }
  const Replay& replay = read.replay;
  const nlohmann::ordered_json& header = replay.header;
  if (header.contains("assets")) {
    const std::string differs = AssetDifferences(header["assets"], AssetDigest());
    if (!differs.empty()) return Refuse(options.file + ": the assets differ from the recording's: " + differs);
  }
  const nlohmann::ordered_json settings = header.value("settings", nlohmann::ordered_json::object());
  if (header.value("mode", std::string()) == "sim") return PlaySim(replay, options, settings, out);
  PlaybackStore store(header.value("prefs", nlohmann::ordered_json::object()));
  if (const std::string theme = settings.value("theme", std::string()); !theme.empty()) {
    std::string error;
    if (!desktop::ApplyThemeSet(theme, &error)) return Refuse(options.file + ": theme \"" + theme + "\": " + error);
  }
  engine::SetReducedMotion(settings.value("reducedMotion", false));
  engine::Random::Seed(header.contains("seeds") ? header["seeds"].value("random", kSessionSeed) : kSessionSeed);

  std::unique_ptr<desktop::DesktopWindow> window;
  if (options.window || !options.screenshot.empty()) {
    desktop::WindowOptions w;
    // The recorded starting size: the first frame's window, else the size the session asked for.
    if (!replay.frames.empty() && replay.frames.front().window) {
      w.width = replay.frames.front().window->x;
      w.height = replay.frames.front().window->y;
    } else if (settings.contains("size")) {
      w.width = settings["size"].value("width", w.width);
      w.height = settings["size"].value("height", w.height);
    }
    w.hidden = !options.window;
    w.dummyAudio = true;
    std::string error;
    window = desktop::DesktopWindow::Open(w, &error);
    if (!window) return Refuse("cannot open a window: " + error);
    window->SetReducedMotion(settings.value("reducedMotion", false));
    // The game lays out on the session's screen (a headless session's differs from the window's
    // area), drawn scaled into the window.
    if (!replay.frames.empty()) window->FixScreenSize(replay.frames.front().screen);
  }

  int code = 0;
  {
    GameHost host;
    Checker checker(replay, false);
    if (!host.Boot()) {
      engine::log::Error("replay: the scene \"Level\" cannot be loaded");
      return 1;
    }
    engine::App& app = host.App();
    // The window's keyboard shortcuts were part of the recorded frames.
    if (header.value("mode", std::string()) == "window") app.OnFrameStart(desktop::ApplyShortcuts);
    if (window) app.OnRender([w = window.get()] { w->Render(); });
    RunLines lines(host, out);
    const int frames = static_cast<int>(replay.frames.size());
    const int last = options.until > 0 ? std::min(options.until, frames) : frames;
    int played = 0;
    auto wallStart = std::chrono::steady_clock::now();
    double paced = 0.0;
    // A kept recording shows its last minutes: the window skips ahead to where they start.
    const int showFrom = header.value("showFrom", 1);
    while (played < last) {
      const Frame& f = replay.frames[static_cast<std::size_t>(played)];
      const bool ahead = played + 1 < showFrom;
      if (window) {
        window->SetDrawing(!ahead || played + 1 == last);
        if (f.window && window->WindowSize() != *f.window) window->SetWindowSize(f.window->x, f.window->y);
        if (f.screen) window->FixScreenSize(f.screen);
      }
      Feed(app, f);
      app.Step(f.dt);
      ++played;
      lines.AfterStep();
      if (checker.Settled()) break;
      if (ahead) wallStart = std::chrono::steady_clock::now();
      if (window && !ahead) {
        window->Present();
        if (options.window) {
          if (CloseAsked()) break;
          paced += static_cast<double>(f.dt) / options.speed;
          std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(paced));
        }
      }
    }
    // A divergence seen by the frame checks is named at the next recorded second, if any.
    if (checker.Diverged() > 0 && !checker.Settled()) {
      while (played < frames && !checker.Settled() && played < checker.Diverged() + 600) {
        const Frame& f = replay.frames[static_cast<std::size_t>(played)];
        Feed(app, f);
        app.Step(f.dt);
        ++played;
      }
    }
    if (window && !options.screenshot.empty() && !window->SaveScreenshot(options.screenshot)) code = 1;
    if (const int result = Report(checker, played, HexDigest(Digest(GameState())), out); result != 0) code = result;
    QuitGame(app, std::chrono::milliseconds(0));
  }
  return code;
}

}  // namespace stepfight::replay
