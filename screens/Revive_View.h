#pragma once
// The revive offer shown the first time the player's health reaches 0 in a run: continue for
// 300 gold (or for a video, which this build never grants), or give up.
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/MapConfig.h"
#include "screens/VIewBase.h"

class Revive_View : public VIewBase {
 public:
  static constexpr const char* ClassName() { return "Revive_View"; }
  const char* TypeName() const override { return ClassName(); }

  int costGold() const { return MapConfig::reviveCostGold; }

  void OnOpen() override;
  // Gold revive: with too little gold nothing happens and the screen stays.
  void OnGold();
  // The video's reward: closes, then the revive (once per offer).
  void OnFreeRevive();
  // Give up: closes, then the run fails.
  void OnSkip();

  engine::Ref<engine::ui::Button> btnGold, btnVideo, btnSkip;
  engine::Ref<engine::ui::Label> tx_totalGold, tx_gold;
};
