/*
 * Runs the engine for a given number of frames without a window and logs the outcome. A small
 * track, a stepping player and a timed destroy exercise nodes and routines, then the game tables,
 * the panel root and the SDK host are set up on the same app. Failed setup checks leave through
 * CannotStart before any frame runs. The order matters: configuration before level data, the panel
 * root bound before a panel opens, and the stats line printed before QuitGame.
 */
#include "app/HeadlessDemo.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "analytics/points/DoPointManager.h"
#include "app/FrameStats.h"
#include "app/SdkBoot.h"
#include "app/Startup.h"

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/store/Prefs.h"
#include "framework/Config/UiCfg.h"
#include "framework/Manager/UI/UIManager.h"
#include "framework/UI/UINodeRoot.h"
#include "game/DataMgr.h"
#include "game/MapConfig.h"

namespace stepfight {
namespace {

// Steps forward one cube every half second of game time, as the runner will.
class Stepper : public engine::Component {
 public:
  void Start() override {
    StartRoutine(Walk(), "walk");
  }
  int steps = 0;

 private:
  // The loop has no exit; the co_await suspends it on each pass, and without that wait the first
  // resume would never return.
  engine::Routine Walk() {
    for (;;) {
      co_await engine::WaitForSeconds{0.5f};
      GetNode().SetLocalPosition(GetNode().LocalPosition() + glm::vec3(0, 0, 1));
      ++steps;
      engine::log::Info("step " + std::to_string(steps) + " to z=" +
                        std::to_string(static_cast<int>(GetNode().LocalPosition().z)));
    }
  }
};

}  // namespace

int RunHeadlessDemo(int frames, float dt, bool stats) {
  const auto& roots = engine::Resources::Roots();
  bool anyRoot = false;
  std::error_code ec;
  // The overload taking an error code makes a missing or unreadable root count as false instead of
  // throwing, so one usable folder is enough.
  for (const auto& root : roots) anyRoot = anyRoot || std::filesystem::is_directory(root, ec);
  if (!anyRoot) return CannotStart("no asset root (looked in " + ShowRoots(roots) + "; set --assets or SF_ASSETS)");

  engine::App app;
  engine::Scene& scene = app.GetScene();
  engine::Node& track = scene.CreateNode("Track");
  for (int i = 0; i < 5; ++i) {
    engine::Node& cube = scene.CreateNode("Cube" + std::to_string(i), &track);
    cube.SetLocalPosition({0, 0, static_cast<float>(i)});
  }
  engine::Node& player = scene.CreateNode("Player");
  auto& stepper = player.AddComponent<Stepper>();
  // Cube0 was created just above, so Find has a result to dereference. A run that outlasts the
  // one-second delay ends with 4 of the 5 cubes in the closing log.
  engine::Destroy(*track.Find("Cube0"), 1.0f);

  // The game's state and tables, as the boot will read them.
  if (auto cfg = GameCfg::Load()) MapConfig::UpdateByGameCfg(*cfg);
  DataMgr& data = DataMgr::Instance();
  if (data.totalLevelCount <= 0) {
    return CannotStart("no level tables under the asset roots " + ShowRoots(roots) +
                       " (Pack/ExcelData/*.bytes are made by building the sf_table_files target)");
  }
  engine::log::Info("demo: game type " + std::to_string(static_cast<int>(MapConfig::Current().GameTypeCur)) + ", " +
                    std::to_string(data.totalLevelCount) + " levels, player at level " +
                    std::to_string(data.userData.maxLevel) + " with " + std::to_string(data.userData.gold) +
                    " gold");

  // The framework's panel root with the main panel on it.
  Orvex::Config::UiCfg::Load();
  engine::Node* root = engine::Instantiate(engine::Resources::Load<engine::Prefab>("Prefabs/UI/UIRoot"));
  if (!root) {
    // An empty error text is reported as a layout that was not found, so the message still tells
    // which roots were searched.
    const std::string why = engine::Resources::LastError();
    return CannotStart("the root layout Prefabs/UI/UIRoot does not load: " +
                       (why.empty() ? "not found under the asset roots " + ShowRoots(roots) : why));
  }
  auto& ui = Orvex::Manager::UI::UIManager::Ins();
  ui.BindRoot(root->GetComponent<UINodeRoot>());
  ui.OpenUI(Orvex::Manager::UI::UiPanel::LevelMain);

  // The SDK host starts itself; the boot hands the trace configuration and open id over.
  AddSdkHost(scene);
  Orvex::Manager::DoPointManager::Ince().Init();

  engine::log::Info("demo: " + std::to_string(frames) + " frames of " + std::to_string(dt) + " s");
  FrameStats figures;
  // The callback holds a reference to the local figures, so frames may be rendered only while it
  // is in scope. Tick gets no count here, so the draw call total stays at zero.
  if (stats) app.OnRender([&figures] { figures.Tick(); });
  app.Run(frames, dt);
  // Printed before QuitGame so that the exit adds nothing to the figures.
  if (stats) std::cout << figures.JsonLine("headless") << std::endl;
  const std::int64_t ran = engine::Time::FrameCount();  // the frames asked for, not the exit's
  QuitGame(app);

  // The closing log still reads stepper and track, references into the scene of app, so it must
  // stay within the lifetime of app.
  const glm::vec2 design = Orvex::Manager::UI::UIManager::Ins().DesignSize();
  engine::log::Info("demo: panel root designed for " + std::to_string(static_cast<int>(design.x)) + "x" +
                    std::to_string(static_cast<int>(design.y)));
  // The run keeps no bookkeeping of its own in the player's store.
  engine::log::Info("demo done: " + std::to_string(ran) + " frames, " +
                    std::to_string(stepper.steps) + " steps, " + std::to_string(track.ChildCount()) +
                    " cubes left (store " + engine::Prefs::Store().File().string() + ")");
  return 0;
}

}  // namespace stepfight
