/*
 * Fills the first scene of the program. SetUpStartScene tries the installed level and, if that
 * does not load, calls Preview, which builds a small scene from plain shapes and opens the main
 * panel over it.
 */
#include "app/StartScene.h"

#include "engine/core/App.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "framework/Config/UiCfg.h"
#include "framework/Manager/UI/UIManager.h"
#include "framework/UI/UINodeRoot.h"

namespace stepfight {

namespace {

void Preview(engine::Scene& scene) {
  using namespace engine::render;
  engine::Node& cam = scene.CreateNode("Main Camera");
  cam.SetTag("MainCamera");
  cam.SetLocalPosition({3.f, 4.f, -5.f});
  cam.SetLocalEulerAngles({25.f, -25.f, 0.f});
  cam.AddComponent<Camera>().backgroundColor = {0.41f, 0.49f, 1.f, 1.f};
  engine::Node& sun = scene.CreateNode("Directional Light");
  sun.SetLocalEulerAngles({50.f, 30.f, 0.f});
  sun.AddComponent<Light>();
  // Each renderer gets a material of its own, so colouring one shape leaves the others alone.
  auto colour = [](MeshRenderer& r, glm::vec4 c) {
    r.material = std::make_shared<engine::Material>();
    r.material->SetColor(c);
  };
  for (int i = 0; i < 8; ++i) {
    engine::Node& cube = scene.CreateNode("Cube" + std::to_string(i));
    // Centres run from z=0 to z=10.5 in steps of 1.5, so the enemy at z=1.5 stands over Cube1.
    cube.SetLocalPosition({0.f, -0.5f, static_cast<float>(i) * 1.5f});
    colour(cube.AddComponent<MeshRenderer>(), {0.95f, 0.95f, 1.f, 1.f});
  }
  auto figure = [&](const char* name, float z, glm::vec4 c) {
    engine::Node& n = scene.CreateNode(name);
    n.SetLocalPosition({0.f, 0.5f, z});
    n.SetLocalScale({0.4f, 0.5f, 0.4f});
    auto& body = n.AddComponent<MeshRenderer>();
    body.mesh = MeshKind::Capsule;
    colour(body, c);
  };
  figure("Figure", 0.f, {0.1f, 0.1f, 0.12f, 1.f});
  figure("Enemy", 1.5f, {0.9f, 0.2f, 0.2f, 1.f});
  Orvex::Config::UiCfg::Load();
  // If the layout cannot be built, the shapes are still shown, just without a panel.
  if (engine::Node* root = engine::Instantiate(engine::Resources::Load<engine::Prefab>("Prefabs/UI/UIRoot"))) {
    auto& ui = Orvex::Manager::UI::UIManager::Ins();
    ui.BindRoot(root->GetComponent<UINodeRoot>());
    ui.OpenUI(Orvex::Manager::UI::UiPanel::LevelMain);
  }
}

}  // namespace

void SetUpStartScene(engine::App& app) {
  // The asset is looked up first, so LoadNow is tried only for a scene that was found; failure of
  // either leads to the preview.
  if (engine::Resources::Load<engine::SceneAsset>("Scenes/Level") && engine::SceneManager::LoadNow(app.GetScene(), "Level"))
    return;
  Preview(app.GetScene());
}

}  // namespace stepfight
