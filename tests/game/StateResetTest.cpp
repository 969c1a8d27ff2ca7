// The game's process-wide values are parts of the engine state: one reset puts them back.
#include <gtest/gtest.h>

#include <any>
#include <cstdlib>

#include "engine/anim/Animator.h"
#include "engine/core/EngineState.h"
#include "engine/store/Prefs.h"
#include "game/DataMgr.h"
#include "game/Defines.h"
#include "game/EventMgr.h"
#include "game/MapConfig.h"
#include "game/play/MapItem.h"
#include "game/play/PlayerAnimState.h"
#include "tests/support/StateReset.h"
#include "tests/support/TempDir.h"

namespace {

// Runs with a temporary store in place of the user's, so neither changing nor resetting the values
// touches real preferences.
TEST(GameStateReset, OneResetPutsEveryGameValueBack) {
  sftest::TempDir dir;
  ::setenv("SF_PREFS", (dir / "default.db").c_str(), 1);  // the default store, instead of the user's
  // Each entry names a value, moves it off its starting state in the first lambda and recognises
  // that starting state in the second. A new process-wide value needs an entry of its own here to
  // be covered.
  sftest::ExpectOneResetRestores({
      {"current selection",
       [] {
         // Both fields leave their defaults, and the check below wants both back: no miss, and
         // RedeRuri as the type.
         MapConfig::Current().IsMiss = true;
         MapConfig::Current().GameTypeCur = GameType::ZuvoDoza;
       },
       [] { return !MapConfig::Current().IsMiss && MapConfig::Current().GameTypeCur == GameType::RedeRuri; }},
      {"event bus", [] { EventMgr::Add(EventNames::ChangeGold, MyDelegate([](const std::any&) {})); },
       [] { return EventMgr::deleagteDic().empty(); }},
      {"attribution tokens", [] { Defines::AdjustData::Current().video_tap = "abc123"; },
       [] { return Defines::AdjustData::Current().video_tap.empty(); }},
      {"animation callbacks", [] { PlayerAnimState::OnAnimEnter() = [](const engine::AnimatorStateInfo&) {}; },
       [] { return !PlayerAnimState::OnAnimEnter(); }},
      {"theme switch", [] { MapItem::IsCheckColor() = true; }, [] { return !MapItem::IsCheckColor(); }},
      {"data manager", [] { DataMgr::Instance().gameResult = GameResult::Win; },
       [] { return DataMgr::Instance().gameResult == GameResult::Idle; }},
  });
  // The last reset comes while SF_PREFS is still set and the temporary directory still exists,
  // since the directory goes only when the test returns.
  engine::EngineState::Reset();
  ::unsetenv("SF_PREFS");
}

}  // namespace
