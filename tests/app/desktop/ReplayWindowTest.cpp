// A window session recorded as the program records it, driven by SDL events pushed into the
// window (clicks, keys, a pause, a resize, uneven frame times), then replayed headless by the
// real program: the same state at every frame.
#include <SDL.h>

#include "WindowFixture.h"
#include "app/autoplay/GameHost.h"
#include "app/replay/ReplayFile.h"
#include "app/replay/Session.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/DataMgr.h"
#include "screens/GameVIew.h"
#include "screens/MainView.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace desktoptest {
namespace {

TEST(ReplayWindowTest, AWindowSessionWithPressesAPauseAndAResizeReplaysHeadlessToTheSameState) {
  engine::Time::Reset();
  engine::Input::Reset();
  engine::Tweens::KillAll();
  stepfight::desktop::WindowOptions o;
  o.dummyAudio = true;
  std::string error;
  auto window = stepfight::desktop::DesktopWindow::Open(o, &error);
  ASSERT_TRUE(window) << error;
  engine::Prefs::DeleteAll();
  engine::Prefs::SetInt("MaxLevel", 2);
  for (const char* key : {"NewUser_Fight", "NewUser_Jump", "NewUser_Tools"}) engine::Prefs::SetInt(key, 1);
  sftest::TempDir dir;
  const std::filesystem::path file = dir / "window.sfr";
  auto recorder = stepfight::replay::StartRecording("window", file, 0.0,
                                                    {{"size", {{"width", o.width}, {"height", o.height}}}});
  ASSERT_TRUE(recorder);
  DataMgr& data = DataMgr::Instance();
  data.Init();
  data.isShowMainView = true;
  data.isInf = false;
  data.gameResult = GameResult::Idle;
  auto host = std::make_unique<stepfight::GameHost>();
  ASSERT_TRUE(host->Boot());
  engine::App& app = host->App();
  stepfight::desktop::AttachWindow(app, *window);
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
  // P pauses: the loop stops stepping the game; P again resumes it.
  PushKey(SDLK_p, true);
  PushKey(SDLK_p, false);
  run(5);
  const int pausedAt = stepped;
  run(5);
  EXPECT_EQ(stepped, pausedAt) << "no steps while paused";
  PushKey(SDLK_p, true);
  PushKey(SDLK_p, false);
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
  int pauses = 0, resumes = 0, downs = 0, keys = 0, sizes = 0;
  bool unevenSteps = false;
  for (const auto& f : read.replay.frames) {
    unevenSteps |= f.dt != read.replay.frames[0].dt;
    sizes += f.screen.has_value();
    for (const auto& e : f.events) {
      pauses += e.kind == engine::InputEvent::Kind::Pause;
      resumes += e.kind == engine::InputEvent::Kind::Resume;
      downs += e.kind == engine::InputEvent::Kind::PointerDown;
      keys += e.kind == engine::InputEvent::Kind::KeyDown;
    }
  }
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(resumes, 1);
  EXPECT_GE(downs, 2);
  EXPECT_GE(keys, 6);
  EXPECT_TRUE(unevenSteps);
  EXPECT_EQ(sizes, 2) << "the screen's size at the start and after the resize";

  std::string roots;
  for (const auto& r : engine::Resources::Roots()) roots += (roots.empty() ? "" : ":") + r.string();
  const sftest::ProgramRun play = sftest::RunProgram({"--assets", roots, "replay", file.string()}, dir);
  ASSERT_EQ(play.code, 0) << play.out << play.err;
  const std::string last = play.out.substr(play.out.rfind('{'));
  const auto line = nlohmann::json::parse(last, nullptr, false);
  EXPECT_EQ(line["result"], "match") << play.out;
  EXPECT_EQ(line["frame"], stepped);
  EXPECT_NE(play.out.find("\"to\":\"GameVIew\""), std::string::npos) << play.out;
  EXPECT_GE(read.replay.checkpoints.size(), 3u);
}

}  // namespace
}  // namespace desktoptest
