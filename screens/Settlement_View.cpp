/*
 * Shows the result of a run and pays its gold in two steps. OnOpen sets up the win or fail
 * widgets, picks the video multiplier and updates the best total score; InitMaxScore must come
 * after it, because the video label it writes uses the chosen rewardP. The gold label follows the
 * ChangeGold event while the screen is enabled. OnNext and OnHome share the closing state, so the
 * first press rules out the other.
 */
#include "screens/Settlement_View.h"

#include <algorithm>
#include <string>

#include "ads/MiGameSDKManager.h"
#include "audio/SoundMgr.h"
#include "engine/core/Scene.h"
#include "engine/store/Prefs.h"
#include "game/DataMgr.h"
#include "game/EventMgr.h"
#include "game/UserData.h"
#include "game/play/PlayerCtrl.h"
#include "screens/ScreenUtil.h"

using namespace screens;

void Settlement_View::OnEnable() { EventMgr::Add(EventNames::ChangeGold, MyDelegate(this, &Settlement_View::OnChangeGold)); }

void Settlement_View::OnDisable() {
  EventMgr::Remove(EventNames::ChangeGold, MyDelegate(this, &Settlement_View::OnChangeGold));
}

void Settlement_View::OnChangeGold(const std::any&) {
  SetText(tx_gold, std::to_string(DataMgr::Instance().userData.gold));
}

void Settlement_View::OnOpen() {
  DataMgr& data = DataMgr::Instance();
  if (home) home->onClick.AddListener([this] { OnHome(); });
  SetActive(effect, false);
  const bool won = data.gameResult == GameResult::Win;
  SetActive(tx_win, won);
  SetActive(winGo, won);
  SetActive(tx_fail, !won);
  SetActive(failGo, !won);
  if (won) StartRoutine(DelayShowEff(), "DelayShowEff");
  if (SoundMgr* sound = SoundMgr::Instance()) sound->PlaySound_Path(won ? "So_victory" : "So_fail", 1.f);
  if (btn_next) btn_next->onClick.AddListener([this] { OnNext(); });
  MarkDefault(btn_next);

  // The preference is a cursor that moves on one entry with each opening. With five entries, a
  // stored 5 wraps to entry 0 and leaves 1 for the next opening.
  int i = engine::Prefs::GetInt(PrefKeys::result_reward_p, 0);
  const int count = static_cast<int>(MapConfig::rewardGold_p.size());
  if (i >= count || i < 0) {
    // Past the end (or a damaged negative cursor): the rotation starts again.
    engine::Prefs::SetInt(PrefKeys::result_reward_p, 0);
    i = 0;
  }
  rewardP = MapConfig::rewardGold_p[static_cast<std::size_t>(i)];
  SetText(tx_videoReward, std::string("+").append(std::to_string(rewardP * goldNum)));
  SetActive(btnVideo, true);
  engine::Prefs::SetInt(PrefKeys::result_reward_p, i + 1);

  if (btnVideo) {
    btnVideo->onClick.AddListener([this] {
      // The callback holds a Ref, not the bare pointer, because the screen may be gone when it
      // runs; in that case it pays nothing.
      engine::Ref<Settlement_View> self(this);
      MiGameSDKManager::Instance().ShowVideoAd(MiGameSDKManager::AdTrigger::settlement, [self] {
        Settlement_View* view = self.Get();
        if (view == nullptr) return;
        SetActive(view->btnVideo, false);
        // Subtracts one share because InitMaxScore has already paid goldNum: with goldNum 200 and
        // rewardP 3, this adds 400 for the 600 on the label. The cast widens before the
        // multiplication.
        DataMgr::Instance().ChangeGold(static_cast<std::int64_t>(view->goldNum) * (view->rewardP - 1));
        SetActive(view->effgold, true);
      });
    });
  }
  SetActive(effgold, false);

  PlayerCtrl* player = data.player.Get();
  const bool inf = player != nullptr && player->isInf;
  const int total = player != nullptr ? player->totalScore : 0;
  SetActive(infGo, inf);
  SetText(tx_inf_score, std::to_string(total));
  // Runs before the label below is set, so a new record shows at once: a record of 900 and a total
  // of 1200 shows 1200. Without a player the total is 0.
  if (data.userData.inf_maxScore < total) {
    data.userData.inf_maxScore = total;
    data.userData.SaveInfMaxScore();
  }
  SetText(tx_inf_maxScore, std::to_string(data.userData.inf_maxScore));
  SetText(tx_gold, std::to_string(data.userData.gold));
}

void Settlement_View::InitMaxScore(int maxScore) {
  // Only the payment is capped; the score label keeps the full value. A maxScore of 250 shows 250
  // and pays 200, and a negative one pays 0.
  goldNum = std::clamp(maxScore, 0, kRewardCap);
  SetText(tx_score, std::to_string(maxScore));
  SetText(tx_goldReward, "COINS " + std::to_string(goldNum));
  SetText(tx_videoReward, std::string("+").append(std::to_string(goldNum * rewardP)));
  DataMgr::Instance().ChangeGold(goldNum);
}

void Settlement_View::OnNext() {
  if (IsClosing()) return;
  BeginClose();  // the screen goes with the reload
  DataMgr& data = DataMgr::Instance();
  // A lost run is retried; a won one goes on to the next level, or replays when there is none.
  if (data.gameResult != GameResult::Win) {
    data.RestartGame();
  } else if (data.HasNextLevel()) {
    data.NextLevel();
  } else {
    data.RestartGame();
  }
}

void Settlement_View::OnHome() {
  if (IsClosing()) return;
  BeginClose();
  DataMgr::Instance().GoHome();
  Close();
}

engine::Routine Settlement_View::DelayShowEff() {
  co_await engine::WaitForSeconds{1.f};
  // Looked up after the wait, as the node may have gone meanwhile. It shows from about one to
  // three seconds after opening.
  if (engine::Node* e = effect.Get()) {
    e->SetActive(true);
    engine::Destroy(*e, 2.f);
  }
}
