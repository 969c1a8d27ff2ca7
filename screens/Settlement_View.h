#pragma once
// The end of a run: pays min(best combo, 200) gold, shows the result and leads to the next
// level, a retry or the main menu (each a reload of the scene). A video would multiply the
// reward; this build never grants it. Listens to ChangeGold while enabled.
#include <any>

#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "screens/VIewBase.h"

class Settlement_View : public VIewBase {
 public:
  static constexpr const char* ClassName() { return "Settlement_View"; }
  const char* TypeName() const override { return ClassName(); }

  static constexpr int kRewardCap = 200;

  void OnOpen() override;
  // Pays the run's gold from its best combo (called right after opening).
  void InitMaxScore(int maxScore);
  void OnNext();
  void OnHome();

  void OnEnable() override;
  void OnDisable() override;
  void OnChangeGold(const std::any& data);

  engine::Ref<engine::ui::Label> tx_score;
  engine::Ref<engine::ui::Button> home, btn_next, btnVideo;
  engine::Ref<engine::ui::Label> tx_win, tx_fail;
  engine::Ref<engine::Node> winGo, failGo, effect, effgold, infGo;
  engine::Ref<engine::ui::Label> tx_videoReward, tx_goldReward, tx_inf_score, tx_inf_maxScore, tx_gold;
  int goldNum = 0;
  int rewardP = 1;

 private:
  engine::Routine DelayShowEff();
};
