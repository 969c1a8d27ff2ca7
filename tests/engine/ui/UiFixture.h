#pragma once
// A scene with one portrait canvas (1080×1920 reference, matching width) and helpers that add
// laid-out nodes to it. Time and input start fresh in every test.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/App.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace uitest {

struct RectSpec {
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.f};
  glm::vec2 sizeDelta{100.f};
};

class UiTest : public ::testing::Test {
 protected:
  // Time, input and screen size start at their defaults: the engine's state is reset around
  // every test (tests/support/EngineReset.cpp).
  void SetUp() override {
    canvasNode = &scene.CreateNode("Canvas");
    canvas = &canvasNode->AddComponent<engine::ui::Canvas>();
    scaler = &canvasNode->AddComponent<engine::ui::CanvasScaler>();
  }

  engine::Node& Add(const std::string& name, engine::Node* parent, const RectSpec& r = {}) {
    engine::Node& n = scene.CreateNode(name, parent ? parent : canvasNode);
    auto& rt = n.AddComponent<engine::ui::RectTransform>();
    rt.SetAnchorMin(r.anchorMin);
    rt.SetAnchorMax(r.anchorMax);
    rt.SetPivot(r.pivot);
    rt.SetSizeDelta(r.sizeDelta);
    rt.SetAnchoredPosition(r.anchoredPosition);
    return n;
  }
  // A node with an image (a raycast target) of `size` centred at canvas point `at`.
  engine::Node& AddImage(const std::string& name, engine::Node* parent, glm::vec2 at, glm::vec2 size) {
    engine::Node& n = Add(name, parent, RectSpec{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at, size});
    n.AddComponent<engine::ui::Image>();
    return n;
  }
  static engine::ui::RectTransform& Rt(engine::Node& n) { return *n.GetComponent<engine::ui::RectTransform>(); }
  // One frame with the pointer going down (or up) at `p` (screen pixels).
  void PointerDown(glm::vec2 p) {
    engine::Input::FeedPointerDown(p);
    app.Step(0.016f);
  }
  void PointerUp(glm::vec2 p) {
    engine::Input::FeedPointerMove(p);
    engine::Input::FeedPointerUp(p);
    app.Step(0.016f);
  }

  engine::App app;
  engine::Scene& scene = app.GetScene();
  engine::Node* canvasNode = nullptr;
  engine::ui::Canvas* canvas = nullptr;
  engine::ui::CanvasScaler* scaler = nullptr;
};

}  // namespace uitest

using uitest::UiTest;
