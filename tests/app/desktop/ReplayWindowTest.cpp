// A window session recorded as the program records it, driven by SDL events pushed into the
// window (clicks, keys, a pause, a resize, uneven frame times), then replayed headless by the
// real program: the same state at every frame.
#include <SDL.h>

#include <fstream>

#include "WindowFixture.h"
#include "app/autoplay/Autoplay.h"
#include "app/autoplay/GameHost.h"
#include "app/replay/GameState.h"
#include "app/replay/ReplayFile.h"
#include "app/replay/Session.h"
#include "engine/core/Log.h"
#include "engine/store/Prefs.h"
#include "screens/GameVIew.h"
#include "screens/MainView.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace desktoptest {
namespace {

// Width and height of a PNG file (0, 0 when it is none).
glm::ivec2 PngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return {0, 0};
  auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
  return {be32(16), be32(20)};
}

// The window opened as the program opens it, on an empty store with the guides seen.
class ReplayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    o.dummyAudio = true;
    std::string error;
    window = stepfight::desktop::DesktopWindow::Open(o, &error);
    ASSERT_TRUE(window) << error;
    engine::Prefs::DeleteAll();
    for (const char* key : {"NewUser_Fight", "NewUser_Jump", "NewUser_Tools"}) engine::Prefs::SetInt(key, 1);
  }
  // The game as the program starts it (the process state fresh, as every test starts), shown in
  // the window; none when the scene does not load.
  std::unique_ptr<stepfight::GameHost> Boot() {
    auto host = std::make_unique<stepfight::GameHost>();
    if (!host->Boot()) return nullptr;
    stepfight::desktop::AttachWindow(host->App(), *window);
    return host;
  }
  nlohmann::ordered_json Settings() const { return {{"size", {{"width", o.width}, {"height", o.height}}}}; }
  // The program's replay of `file`, on this process's asset roots.
  static sftest::ProgramRun Replay(const std::filesystem::path& file, const sftest::TempDir& dir,
                                   const std::vector<std::string>& extra = {}) {
    std::string roots;
    for (const auto& r : engine::Resources::Roots()) roots += (roots.empty() ? "" : ":") + r.string();
    std::vector<std::string> args{"--assets", roots, "replay", file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return sftest::RunProgram(args, dir);
  }
  sftest::TempPrefs prefs;  // a store of its own: test processes run side by side
  stepfight::desktop::WindowOptions o;
  std::unique_ptr<stepfight::desktop::DesktopWindow> window;
};

TEST_F(ReplayWindowTest, AWindowSessionWithPressesAPauseAndAResizeReplaysHeadlessToTheSameState) {
  engine::Prefs::SetInt("MaxLevel", 2);
  sftest::TempDir dir;
  const std::filesystem::path file = dir / "window.sfr";
  auto recorder = stepfight::replay::StartRecording("window", file, 0.0, Settings());
  ASSERT_TRUE(recorder);
  auto host = Boot();
  ASSERT_TRUE(host);
  engine::App& app = host->App();
  int frames = 0, stepped = 0;
  // As the program's loop: events, a step unless paused, present; frame times vary as a wall clock's.
  auto frame = [&] {
    window->PumpEvents(&app);
    ++frames;
    if (window->Paused()) return;
    app.Step(frames % 3 == 0 ? 1.f / 50.f : 1.f / 60.f);
    ++stepped;
    window->Present();
  };
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) frame();
  };
  run(20);
  ASSERT_NE(host->Menu(), nullptr);
  ClickAt(*window, stepfight::GameHost::ScreenCentre(host->Menu()->btnStart->GetNode()), frame);
  run(90);
  ASSERT_NE(host->Game(), nullptr) << "the click entered the run";
  // P opens the game's pause page and closes it again; losing the focus pauses the app, and
  // the loop stops stepping the game until the focus is back.
  PushKeyPress(SDLK_p);
  run(30);
  PushKeyPress(SDLK_p);
  run(30);
  // Typed text and an erasure reach the engine's input, so the recording keeps them.
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  std::snprintf(typed.text.text, sizeof typed.text.text, "hi");
  SDL_PushEvent(&typed);
  PushKeyPress(SDLK_BACKSPACE);
  run(2);
  const Uint32 id = SDL_GetWindowID(window->Handle());
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, id);
  run(5);
  const int pausedAt = stepped;
  run(5);
  EXPECT_EQ(stepped, pausedAt) << "no steps while paused";
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, id);
  run(5);
  // A landscape window: the clicks land on the buttons where they are now drawn.
  window->SetWindowSize(960, 540);
  run(5);
  for (int i = 0; i < 6; ++i) {
    GameVIew* game = host->Game();
    if (game == nullptr) break;
    engine::Node* fight = game->btn_fight ? game->btn_fight->GetNode().Find("fighticon") : nullptr;
    if (fight != nullptr) ClickAt(*window, stepfight::GameHost::ScreenCentre(*fight), frame);
    run(20);
    PushKey(SDLK_LEFT, true);
    run(2);
    PushKey(SDLK_LEFT, false);
    run(20);
  }
  recorder.reset();
  host.reset();
  window.reset();

  const auto read = stepfight::replay::ReadReplay(file);
  ASSERT_EQ(read.status, stepfight::replay::ReadStatus::Ok) << read.error;
  EXPECT_EQ(read.replay.header["mode"], "window");
  ASSERT_EQ(static_cast<int>(read.replay.frames.size()), stepped);
  int pauses = 0, resumes = 0, downs = 0, keys = 0, pauseKeys = 0, sizes = 0, texts = 0, erasures = 0;
  bool unevenSteps = false;
  for (const auto& f : read.replay.frames) {
    unevenSteps |= f.dt != read.replay.frames[0].dt;
    sizes += f.screen.has_value();
    for (const auto& e : f.events) {
      pauses += e.kind == engine::InputEvent::Kind::Pause;
      resumes += e.kind == engine::InputEvent::Kind::Resume;
      downs += e.kind == engine::InputEvent::Kind::PointerDown;
      keys += e.kind == engine::InputEvent::Kind::KeyDown;
      pauseKeys += e.kind == engine::InputEvent::Kind::KeyDown && e.key == engine::Key::Pause;
      texts += e.kind == engine::InputEvent::Kind::Text && e.text == "hi";
      erasures += e.kind == engine::InputEvent::Kind::Erase;
    }
  }
  EXPECT_GE(pauses, 1) << "the focus loss";
  EXPECT_EQ(resumes, pauses);
  EXPECT_GE(downs, 2);
  EXPECT_GE(keys, 8);
  EXPECT_EQ(pauseKeys, 2) << "P as the engine's pause key";
  EXPECT_TRUE(unevenSteps);
  EXPECT_EQ(sizes, 2) << "the screen's size at the start and after the resize";
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(erasures, 1);

  const sftest::ProgramRun play = Replay(file, dir);
  ASSERT_EQ(play.code, 0) << play.out << play.err;
  const std::string last = play.out.substr(play.out.rfind('{'));
  const auto line = nlohmann::json::parse(last, nullptr, false);
  EXPECT_EQ(line["result"], "match") << play.out;
  EXPECT_EQ(line["frame"], stepped);
  EXPECT_NE(play.out.find("\"to\":\"GameVIew\""), std::string::npos) << play.out;
  EXPECT_GE(read.replay.checkpoints.size(), 3u);

  // The window playback opens at the recorded size and resizes where the recording did: the
  // frame before the resize is drawn portrait, the resize's frame landscape, and the state
  // still matches the recording's.
  ASSERT_TRUE(read.replay.frames.front().window.has_value());
  EXPECT_EQ(*read.replay.frames.front().window, glm::ivec2(o.width, o.height));
  int resizedAt = 0;
  for (std::size_t i = 1; i < read.replay.frames.size() && resizedAt == 0; ++i)
    if (read.replay.frames[i].window) resizedAt = static_cast<int>(i) + 1;
  ASSERT_GT(resizedAt, 1) << "the resize is recorded with its frame";
  EXPECT_EQ(*read.replay.frames[static_cast<std::size_t>(resizedAt - 1)].window, glm::ivec2(960, 540));
  for (const auto& [until, size] : {std::pair{resizedAt - 1, glm::ivec2(o.width, o.height)},
                                    std::pair{resizedAt, glm::ivec2(960, 540)}}) {
    SCOPED_TRACE("until frame " + std::to_string(until));
    // Kept as build artefacts: <build>/screenshots/replay-window-*.png.
    const auto shot = std::filesystem::absolute(std::string("screenshots/replay-window-") +
                                                (until == resizedAt ? "resized" : "before-resize") + ".png");
    const sftest::ProgramRun shown =
        Replay(file, dir, {"--window", "--speed", "100", "--until", std::to_string(until), "--screenshot", shot.string()});
    ASSERT_EQ(shown.code, 0) << shown.out << shown.err;
    EXPECT_NE(shown.out.find("\"result\":\"match\",\"frame\":" + std::to_string(until)), std::string::npos) << shown.out;
    EXPECT_EQ(PngSize(shot), size);
  }
}

TEST_F(ReplayWindowTest, AHeadlessSessionIsWatchedOnItsOwnScreenSizeScaledIntoTheWindow) {
  window.reset();  // the program draws in windows of its own
  sftest::TempDir dir;
  const std::filesystem::path file = dir / "headless.sfr";
  std::string roots;
  for (const auto& r : engine::Resources::Roots()) roots += (roots.empty() ? "" : ":") + r.string();
  const sftest::ProgramRun rec = sftest::RunProgram(
      {"--headless", "--runs", "1", "--prefs", (dir / "prefs.db").string(), "--assets", roots, "--record", file.string()},
      dir);
  ASSERT_EQ(rec.code, 0) << rec.err;
  const auto read = stepfight::replay::ReadReplay(file);
  ASSERT_EQ(read.status, stepfight::replay::ReadStatus::Ok) << read.error;
  ASSERT_TRUE(read.replay.frames.front().screen.has_value());
  const glm::ivec2 screen = *read.replay.frames.front().screen;
  ASSERT_NE(screen, glm::ivec2(o.width, o.height)) << "the headless screen differs from the window's area";
  // The menu's START pressed, and into the run: the same state as the session, drawn in the
  // default window at its size (kept as <build>/screenshots/replay-headless-*.png).
  for (const auto& [until, how] : {std::pair{60, "--screenshot"}, std::pair{180, "--window"}}) {
    SCOPED_TRACE("until frame " + std::to_string(until) + " " + how);
    const auto shot = std::filesystem::absolute("screenshots/replay-headless-" + std::to_string(until) + ".png");
    std::vector<std::string> args{"--until", std::to_string(until), "--screenshot", shot.string()};
    if (std::string(how) == "--window") args.insert(args.end(), {"--window", "--speed", "100"});
    const sftest::ProgramRun shown = Replay(file, dir, args);
    ASSERT_EQ(shown.code, 0) << shown.out << shown.err;
    EXPECT_NE(shown.out.find("\"result\":\"match\",\"frame\":" + std::to_string(until)), std::string::npos)
        << shown.out;
    EXPECT_EQ(PngSize(shot), glm::ivec2(o.width, o.height));
  }
}

TEST_F(ReplayWindowTest, KeptMinutesAreWrittenOnF9AndAtTheEndAndReplayFromTheStart) {
  sftest::TempDir dir;
  const std::filesystem::path file = dir / "kept.sfr";
  // The last 3 game seconds are the part to show.
  auto recorder = stepfight::replay::StartRecording("window", file, 0.05, Settings());
  ASSERT_TRUE(recorder);
  engine::log::Capture logs;
  auto host = Boot();
  ASSERT_TRUE(host);
  stepfight::AutoplayOptions bot;
  stepfight::AutoplayBot player(*host, bot);
  int stepped = 0;
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) {
      window->PumpEvents(&host->App());
      player.Act();
      host->Step();
      ++stepped;
    }
  };
  run(360);
  EXPECT_FALSE(std::filesystem::exists(file)) << "kept in memory until asked";
  PushKeyPress(SDLK_F9);
  run(2);
  auto early = stepfight::replay::ReadReplay(file);
  ASSERT_EQ(early.status, stepfight::replay::ReadStatus::Ok) << early.error;
  EXPECT_GE(early.replay.frames.size(), 360u);
  const int earlyShow = early.replay.header.value("showFrom", 0);
  EXPECT_GT(earlyShow, 1) << "the part to show starts 3 s before the end";
  EXPECT_TRUE(logs.Contains("replay: kept the last 0.05 min in " + file.string())) << "the minutes as given";
  run(300);
  const std::string endDigest = stepfight::replay::HexDigest(stepfight::replay::Digest(stepfight::replay::GameState()));
  recorder.reset();
  host.reset();
  window.reset();
  auto kept = stepfight::replay::ReadReplay(file);
  ASSERT_EQ(kept.status, stepfight::replay::ReadStatus::Ok) << kept.error;
  EXPECT_EQ(static_cast<int>(kept.replay.frames.size()), stepped) << "every frame since the start, the last one's too";
  EXPECT_GT(kept.replay.header.value("showFrom", 0), earlyShow);

  const sftest::ProgramRun play = Replay(file, dir);
  ASSERT_EQ(play.code, 0) << play.out << play.err;
  EXPECT_NE(play.out.find("{\"event\":\"replay\",\"result\":\"match\",\"frame\":" + std::to_string(stepped) +
                          ",\"digest\":\"" + endDigest + "\"}"),
            std::string::npos)
      << "the session's end state; " << play.out;
  // A frame of it as a picture, drawn in a window of its own.
  const auto shot = dir / "frame-200.png";
  const sftest::ProgramRun picture = Replay(file, dir, {"--until", "200", "--screenshot", shot.string()});
  EXPECT_EQ(picture.code, 0) << picture.err;
  EXPECT_NE(picture.out.find("\"frame\":200"), std::string::npos) << picture.out;
  EXPECT_GT(std::filesystem::exists(shot) ? std::filesystem::file_size(shot) : 0u, 1000u);
}

}  // namespace
}  // namespace desktoptest
