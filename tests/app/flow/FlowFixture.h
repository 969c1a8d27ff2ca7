#pragma once
// The real game on the scene "Level", driven by pointer presses through the UI raycast as a
// finger's would be, with a temporary preference store; the keyboard shortcuts run at the start
// of every frame as in the window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/autoplay/Autoplay.h"
#include "app/autoplay/GameHost.h"
#include "app/desktop/Shortcuts.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/EngineState.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/device/DesktopRuntime.h"
#include "engine/device/FakeDevice.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/DataMgr.h"
#include "game/play/PlayerCtrl.h"
#include "screens/GameVIew.h"
#include "screens/MainView.h"
#include "tests/support/TempDir.h"

namespace flowtest {

using stepfight::GameHost;

class FlowFixture : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }

  // A fresh start of the program on the current store: the process's state is reset (progress
  // and tables load again, the fake browser comes back), menu first.
  void Restart() {
    host.reset();
    engine::EngineState::Reset();
    prefs.Reopen();
    browser.Reinstall();
    DataMgr::Instance();  // progress and tables, before the boot as the program has them
    host = std::make_unique<GameHost>();
    host->App().OnFrameStart(stepfight::desktop::ApplyShortcuts);
    ASSERT_TRUE(host->Boot());
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) host->Step();
  }
  // Steps until `done` holds; fails after `seconds` of game time.
  bool Until(const std::function<bool()>& done, float seconds = 30.f) {
    const double end = engine::Time::TimeSinceStart() + seconds;
    while (!done()) {
      if (engine::Time::TimeSinceStart() > end) return false;
      host->Step();
    }
    return true;
  }
  void Press(engine::Node& node) {
    host->Press(node);
    Frames(2);  // down, then up (the click)
  }
  void Press(engine::ui::Button* button) {
    ASSERT_NE(button, nullptr);
    Press(button->GetNode());
  }
  // From the menu into the level: the start button, the black cover, the reload.
  void EnterLevel() {
    ASSERT_NE(host->Menu(), nullptr);
    Press(host->Menu()->btnStart.Get());
    ASSERT_TRUE(Until([&] { return host->Game() != nullptr; }, 3.f));
  }
  PlayerCtrl& Player() { return *host->Player(); }
  GameVIew& View() { return *host->Game(); }
  engine::Node& Icon(bool jump) {
    engine::ui::Button* b = jump ? View().btn_jump.Get() : View().btn_fight.Get();
    return *b->GetNode().Find(jump ? "jumpicon" : "fighticon");
  }
  // The button the track does not want next: a miss.
  engine::Node& WrongIcon() { return Icon(Player().CalCurInputType() != PlayerCtrl::InputType::Jump); }
  // Plays the level with the autoplay bot's presses to its settlement.
  void PlayToSettlement(float reaction = 0.1f) {
    stepfight::AutoplayOptions options;
    options.reaction = reaction;
    stepfight::AutoplayBot bot(*host, options);
    ASSERT_TRUE(Until(
        [&] {
          bot.Act();
          return host->Settlement() != nullptr;
        },
        120.f));
  }
  void SetProgress(int level, std::int64_t gold) {
    engine::Prefs::SetInt("MaxLevel", level);
    engine::Prefs::SetString("Gold", std::to_string(gold));
    engine::Prefs::SetInt("NewUser_Fight", 1);
    engine::Prefs::SetInt("NewUser_Jump", 1);
    engine::Prefs::SetInt("NewUser_Tools", 1);
    Restart();
  }

  sftest::TempPrefs prefs;
  engine::ScopedFakeBrowser browser;
  std::unique_ptr<GameHost> host;
};

}  // namespace flowtest
