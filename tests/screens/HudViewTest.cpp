// The HUD element that follows the player on screen.
#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "screens/HudView.h"

using engine::Node;

namespace {

class HudViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node& cam = scene.CreateNode("Main Camera");
    cam.SetTag("MainCamera");
    camera = &cam.AddComponent<engine::render::Camera>();
    player = &scene.CreateNode("Player");
    player->SetPosition({0.f, 0.f, 10.f});  // straight ahead: the screen's centre
    Node& hudNode = scene.CreateNode("Hud");
    rect = &hudNode.AddComponent<engine::ui::RectTransform>();
    hud = &hudNode.AddComponent<HudView>();
    hud->TransPlayer = player;
  }

  engine::App app;
  engine::Scene& scene = app.GetScene();
  engine::render::Camera* camera = nullptr;
  Node* player = nullptr;
  engine::ui::RectTransform* rect = nullptr;
  HudView* hud = nullptr;
};

TEST_F(HudViewTest, SitsAtTheProjectedPointRelativeToTheScreenCentre) {
  struct Case {
    int width, height;
    glm::vec3 world;
    glm::vec2 expected;
  };
  // The camera at the origin sees a point 10 ahead at the centre, and one 1 up and 10 ahead
  // at tan-based offsets: with a 60° vertical view, y = 1/(10·tan 30°) of the half height.
  const float up = 960.f / (10.f * std::tan(glm::radians(30.f)));
  const Case cases[] = {
      {1080, 1920, {0, 0, 10}, {0.f, 0.f}},
      {1081, 1920, {0, 0, 10}, {0.5f, 0.f}},   // half width 540 by whole-number division
      {1080, 1921, {0, 0, 10}, {0.f, 0.5f}},
      {1080, 1920, {0, 1, 10}, {0.f, up}},
  };
  for (const Case& c : cases) {
    engine::Screen::SetSize(c.width, c.height);
    player->SetPosition(c.world);
    app.Step(0.016f);
    glm::vec2 at = rect->AnchoredPosition();
    EXPECT_NEAR(at.x, c.expected.x, 1e-3f) << c.width << "x" << c.height;
    EXPECT_NEAR(at.y, c.expected.y, 1e-2f) << c.width << "x" << c.height;
  }
}

TEST_F(HudViewTest, UpdateHudTakesAWorldPointDirectly) {
  hud->TransPlayer.Reset();
  rect->SetAnchoredPosition({7.f, 7.f});
  app.Step(0.016f);
  EXPECT_EQ(rect->AnchoredPosition(), glm::vec2(7.f, 7.f));  // nothing to follow
  hud->UpdateHud({0.f, 0.f, 10.f});
  EXPECT_NEAR(glm::length(rect->AnchoredPosition()), 0.f, 1e-3f);
}

TEST_F(HudViewTest, WithoutAMainCameraItStaysPut) {
  camera->GetNode().SetTag("Untagged");
  rect->SetAnchoredPosition({7.f, 7.f});
  app.Step(0.016f);
  EXPECT_EQ(rect->AnchoredPosition(), glm::vec2(7.f, 7.f));
}

}  // namespace
