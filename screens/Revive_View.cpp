/*
 * Turns the revive offer into a single outcome: each of the three handlers gives up if the screen
 * is already closing, closes it, reports the choice and then tells the player controller to revive
 * or to die. Closing comes first so that a second press or a late reward finds IsClosing true.
 */
#include "screens/Revive_View.h"

#include <string>

#include "ads/MiGameSDKManager.h"
#include "analytics/points/DoPointManager.h"
#include "game/MapConfig.h"
#include "game/DataMgr.h"
#include "game/play/PlayerCtrl.h"
#include "screens/ScreenUtil.h"

using namespace screens;

namespace {
constexpr glm::vec4 kDim{38.f / 255.f, 38.f / 255.f, 38.f / 255.f, 168.f / 255.f};

PlayerCtrl* Player() { return DataMgr::Instance().player.Get(); }

// What the player did with the offer, for the analytics points.
void Report(const char* choice, long long gold) {
  Orvex::Manager::DoPointManager::Ince().DoRevive(choice, DataMgr::Instance().userData.maxLevel,
                                                  static_cast<int>(MapConfig::Current().GameTypeCur), gold);
}
}  // namespace

void Revive_View::OnOpen() {
  if (btnSkip) btnSkip->onClick.AddListener([this] { OnSkip(); });
  // Exactly the price is enough, matching the test in OnGold. The dimmed button still takes
  // presses, and OnGold then does nothing.
  const bool affordable = DataMgr::Instance().userData.gold >= costGold();
  SetText(tx_gold, std::to_string(costGold()));
  SetColor(tx_gold, affordable ? kWhite : kRed);
  if (btnGold) {
    if (auto* picture = btnGold->GetComponent<engine::ui::Image>()) picture->SetColor(affordable ? kWhite : kDim);
    btnGold->onClick.AddListener([this] { OnGold(); });
  }
  MarkDefault(btnGold);
  if (btnVideo) {
    btnVideo->onClick.AddListener([this] {
      // The reward can arrive after the screen is gone; the reference then yields null and the
      // reward is dropped, where a captured `this` would dangle.
      engine::Ref<Revive_View> self(this);
      MiGameSDKManager::Instance().ShowVideoAd(MiGameSDKManager::AdTrigger::normal, [self] {
        if (Revive_View* view = self.Get()) view->OnFreeRevive();
      });
    });
  }
  SetText(tx_totalGold, std::to_string(DataMgr::Instance().userData.gold));
}

void Revive_View::OnGold() {
  DataMgr& data = DataMgr::Instance();
  if (IsClosing() || data.userData.gold < costGold()) return;
  Close();
  data.ChangeGold(-costGold());
  Report("gold", costGold());
  if (PlayerCtrl* player = Player()) player->ReviveGame();
}

void Revive_View::OnFreeRevive() {
  if (IsClosing()) return;  // one revive per offer, however many rewards come back
  Close();
  Report("free", 0);
  if (PlayerCtrl* player = Player()) player->ReviveGame();
}

void Revive_View::OnSkip() {
  if (IsClosing()) return;
  Close();
  Report("declined", 0);
  if (PlayerCtrl* player = Player()) player->ToDied();
}
