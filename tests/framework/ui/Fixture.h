#pragma once
// A fresh frame loop with the framework's UI types registered, a temporary preference store,
// captured logs, a scratch asset folder searched before the game's assets, and helpers that
// build the layer root from its layout and step the loader's once-a-second timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/ui/Screen.h"
#include "framework/Config/UiCfg.h"
#include "framework/Extends/ExtendInput.h"
#include "framework/Manager/LoaderManager.h"
#include "framework/Manager/TimeManger.h"
#include "framework/Manager/UI/UIManager.h"
#include "framework/UI/UINodeRoot.h"
#include "framework/UI/UITypes.h"
#include "tests/support/TempDir.h"

namespace fwui {

class FrameworkUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Orvex::Manager::UI::RegisterFrameworkUITypes();
    Orvex::Config::UiCfg::Load();
    savedRoots = engine::Resources::Roots();
    std::vector<std::filesystem::path> roots{scratch.Path()};
    roots.insert(roots.end(), savedRoots.begin(), savedRoots.end());
    engine::Resources::SetRoots(roots);
  }

  // Writes a file below the scratch asset root.
  void Write(const std::string& relative, const std::string& content) const { scratch.Write(relative, content); }
  void Remove(const std::string& relative) const { std::filesystem::remove(scratch / relative); }

  // The layer root built from its layout and bound to the UI manager.
  UINodeRoot& BuildRoot() {
    auto prefab = engine::Resources::Load<engine::Prefab>("Prefabs/UI/UIRoot");
    EXPECT_NE(prefab, nullptr) << engine::Resources::LastError();
    engine::Node* node = engine::Instantiate(prefab);
    UINodeRoot* root = node->GetComponent<UINodeRoot>();
    Orvex::Manager::UI::UIManager::Ins().BindRoot(root);
    return *root;
  }

  // One frame of a whole second, with the timer manager driven as the boot component does.
  void Tick() {
    app.Step(1.f);
    Orvex::Manager::TimeManger::Ins().Update();
  }

  sftest::TempPrefs prefs;
  sftest::TempDir scratch;
  std::vector<std::filesystem::path> savedRoots;
  engine::log::Capture logs;
  engine::App app;
  engine::Scene& scene = app.GetScene();
};

}  // namespace fwui
