#pragma once
// A scene with a UI canvas and a screen manager, a temporary preference store and a fresh
// progress record, for tests that open the real screen layouts.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/DataMgr.h"
#include "screens/ScreenTypes.h"
#include "screens/UIMgr.h"
#include "tests/support/TempDir.h"

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterScreenTypes();
    engine::Node& canvas = scene.CreateNode("Canvas");
    canvas.AddComponent<engine::ui::RectTransform>();
    canvas.AddComponent<engine::ui::Canvas>();
    canvas.AddComponent<engine::ui::CanvasScaler>();
    scene.CreateNode("EventSystem").AddComponent<engine::ui::EventSystem>();
    engine::Node& root = scene.CreateNode("Root", &canvas);
    auto& rect = root.AddComponent<engine::ui::RectTransform>();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetOffsetMin({0, 0});
    rect.SetOffsetMax({0, 0});
    mgr = &scene.CreateNode("UIMgr").AddComponent<UIMgr>();
    mgr->root = &root;
  }

  void Frames(int n, float dt = 1.f / 60.f) { app.Run(n, dt); }
  void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f) + 1); }

  // The node at `path` below `screen`'s node; fails the test when missing.
  static engine::Node& At(engine::Component& screen, const std::string& path) {
    engine::Node* n = screen.GetNode().Find(path);
    EXPECT_NE(n, nullptr) << path;
    return n ? *n : screen.GetNode();
  }
  static void Click(engine::ui::Button* button) {
    ASSERT_NE(button, nullptr);
    button->onClick.Invoke();
  }

  sftest::TempPrefs prefs;
  engine::log::Capture logs;
  engine::App app;
  engine::Scene& scene = app.GetScene();
  UIMgr* mgr = nullptr;
};
