#include "app/HeadlessDemo.h"

#include <chrono>
#include <string>

#include "analytics/DoPointManager.h"
#include "app/SdkBoot.h"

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

int RunHeadlessDemo(int frames, float dt) {
  engine::App app;
  engine::Scene& scene = app.GetScene();
  engine::Node& track = scene.CreateNode("Track");
  for (int i = 0; i < 5; ++i) {
    engine::Node& cube = scene.CreateNode("Cube" + std::to_string(i), &track);
    cube.SetLocalPosition({0, 0, static_cast<float>(i)});
  }
  engine::Node& player = scene.CreateNode("Player");
  auto& stepper = player.AddComponent<Stepper>();
  engine::Destroy(*track.Find("Cube0"), 1.0f);

  // The game's state and tables, as the boot will read them.
  if (auto cfg = GameCfg::Load()) MapConfig::UpdateByGameCfg(*cfg);
  DataMgr& data = DataMgr::Instance();
  engine::log::Info("demo: game type " + std::to_string(static_cast<int>(MapConfig::GameTypeCur)) + ", " +
                    std::to_string(data.totalLevelCount) + " levels, player at level " +
                    std::to_string(data.userData.maxLevel) + " with " + std::to_string(data.userData.gold) +
                    " gold");

  // The framework's panel root with the main panel on it.
  Orvex::Config::UiCfg::Load();
  if (engine::Node* root = engine::Instantiate(engine::Resources::Load<engine::Prefab>("Prefabs/UI/UIRoot"))) {
    auto& ui = Orvex::Manager::UI::UIManager::Ins();
    ui.BindRoot(root->GetComponent<UINodeRoot>());
    ui.OpenUI(Orvex::Manager::UI::UiPanel::LevelMain);
  }

  // The SDK host starts itself; the boot hands the trace configuration and open id over.
  AddSdkHost(scene);
  Orvex::Manager::DoPointManager::Ince().Init();

  engine::log::Info("demo: " + std::to_string(frames) + " frames of " + std::to_string(dt) + " s");
  app.Run(frames, dt);
  app.Quit();
  FlushWebRequests(std::chrono::seconds(2));

  const glm::vec2 design = Orvex::Manager::UI::UIManager::Ins().DesignSize();
  engine::log::Info("demo: panel root designed for " + std::to_string(static_cast<int>(design.x)) + "x" +
                    std::to_string(static_cast<int>(design.y)));
  const int runs = engine::Prefs::GetInt("demo_runs", 0) + 1;
  engine::Prefs::SetInt("demo_runs", runs);
  engine::log::Info("demo done: " + std::to_string(engine::Time::FrameCount()) + " frames, " +
                    std::to_string(stepper.steps) + " steps, " + std::to_string(track.ChildCount()) +
                    " cubes left, run " + std::to_string(runs) + " (store " + engine::Prefs::Store().File().string() +
                    ")");
  return 0;
}

}  // namespace stepfight
