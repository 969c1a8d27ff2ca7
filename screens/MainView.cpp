/*
 * Brings the scene up and sends it either to the menu or straight into a run, as DataMgr's
 * isShowMainView says. Start applies the configuration, then hands InitGame to the ad manager as
 * its callback. A start button does not begin the run here: it stores the choice in DataMgr, and
 * ShowBlack changes the scene 0.8 s later. With isShowMainView now false, InitGame then takes the
 * OnEnterGame branch.
 */
#include "screens/MainView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "ads/MiGameSDKManager.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/store/Prefs.h"
#include "game/DataMgr.h"
#include "analytics/points/DoPointManager.h"
#include "game/MapConfig.h"
#include "game/UserData.h"
#include "game/play/PlayerCtrl.h"
#include "screens/GameVIew.h"
#include "screens/Prop_View.h"
#include "screens/ScreenUtil.h"
#include "screens/Settings_View.h"
#include "screens/UIMgr.h"

using namespace screens;

// Strict about what is there, lenient about what is not: a non-object or an unknown key throws,
// while an absent key leaves that reference of `out` as it was.
void engine::FieldCodec<LVLItem>::Read(const nlohmann::json& j, LVLItem& out, engine::RefResolver& r,
                                       const std::string& f) {
  if (!j.is_object()) throw engine::LoadError(r.Where(f) + ": expected {\"tx_lvl\": ref, \"im_light\": ref}");
  for (const auto& [key, value] : j.items()) {
    if (key == "tx_lvl") {
      engine::FieldCodec<engine::Ref<engine::ui::Label>>::Read(value, out.tx_lvl, r, f + ".tx_lvl");
    } else if (key == "im_light") {
      engine::FieldCodec<engine::Ref<engine::ui::Image>>::Read(value, out.im_light, r, f + ".im_light");
    } else {
      throw engine::LoadError(r.Where(f) + ": unknown field \"" + key + "\"");
    }
  }
}

// From level 3 on the highest level sits in the third cell, until the cap makes the last of five
// cells the final level. With 50 levels, M = 2 gives 1, M = 10 gives 8, and M = 49 gives min(47,
// 46) = 46. Needs at least 5 levels to start at 1 or above.
int FirstStripLevel(int maxLevel, int totalLevels) {
  int first = maxLevel < 4 ? 1 : maxLevel - 2;
  return std::min(first, totalLevels - 4);
}

// The leading :: is needed because the member GameCfg hides the type of the same name.
void MainView::SetGameCfgPath(const std::string& path) { GameCfg = path.empty() ? nullptr : ::GameCfg::Load(path); }

void MainView::Start() {
  if (GameCfg) MapConfig::UpdateByGameCfg(*GameCfg);
  InitCasualGame();
  Orvex::Manager::DoPointManager::Ince().Init();
  MiGameSDKManager::Instance().Init([this] { InitGame(); });
}

void MainView::InitGame() {
  if (DataMgr::Instance().isShowMainView) {
    InitMenu();
  } else {
    OnEnterGame(true);
    engine::Destroy(GetNode());
  }
}

void MainView::InitMenu() {
  DataMgr& data = DataMgr::Instance();
  // Only a starting value: both start buttons set isInf themselves before leaving.
  data.isInf = true;
  if (btnStart) {
    btnStart->onClick.AddListener([this] {
      if (_leaving) return;
      Leave();
      engine::log::Info("Btn Start");
      DataMgr& d = DataMgr::Instance();
      d.isShowMainView = false;
      d.isInf = false;
      StartRoutine(ShowBlack(), "ShowBlack");
    });
  }
  if (btnInf) {
    btnInf->onClick.AddListener([this] {
      if (_leaving) return;
      Leave();
      DataMgr& d = DataMgr::Instance();
      d.isShowMainView = false;
      d.isInf = true;
      StartRoutine(ShowBlack(), "ShowBlack");
    });
  }
  if (btnSetting) {
    btnSetting->onClick.AddListener([] {
      if (UIMgr* ui = UIMgr::Instance()) ui->Open<Settings_View>();
    });
  }
  if (BtnCasualGame) BtnCasualGame->onClick.AddListener([this] { OnBtnCasualGameClicked(); });
  MarkDefault(btnStart);

  const int m = data.userData.maxLevel;
  const int first = FirstStripLevel(m, data.totalLevelCount);
  for (std::size_t i = 0; i < lvlItems.size(); ++i) {
    // With m = 10 of 50 levels the cells read 8 to 12 and the third one is lit.
    const int shown = first + static_cast<int>(i);
    SetText(lvlItems[i].tx_lvl, std::to_string(shown));
    if (engine::ui::Image* light = lvlItems[i].im_light.Get()) light->SetEnabled(shown == m);
  }
  RefreshGold(data.userData.gold);
  if (engine::Node* parent = ParentOf(btnInf)) parent->SetActive(false);
}

void MainView::Leave() {
  _leaving = true;
  RefuseInput(GetNode());
}

engine::Routine MainView::ShowBlack() {
  SetActive(black, true);
  co_await engine::WaitForSeconds{0.8f};
  DataMgr::Instance().ChangeScene();
}

// The controller gets its mode, its place in DataMgr and its game screen before Init runs. Init
// takes the opposite of `start`, so a fresh start passes false.
void MainView::OnEnterGame(bool start) {
  DataMgr& data = DataMgr::Instance();
  PlayerCtrl* p = player.Get();
  if (p == nullptr) {
    engine::log::Error("MainView: the scene has no player controller; the level cannot start");
    return;
  }
  p->isInf = data.isInf;
  data.player = p;
  if (!p->gameView) {
    if (UIMgr* ui = UIMgr::Instance()) p->gameView = ui->Open<GameVIew>();
  }
  if (auto* view = dynamic_cast<GameVIew*>(p->gameView.Get())) view->GetNode().SetActive(start);
  p->GetNode().SetActive(true);
  p->Init(!start);
  Orvex::Manager::DoPointManager::Ince().DoLevelStart(data.userData.maxLevel);
  if (!start) {
    if (UIMgr* ui = UIMgr::Instance()) ui->Close<Prop_View>();
  }
}

void MainView::InitCasualGame() {
  if (engine::Prefs::GetInt(PrefKeys::IsFromCasualGameMaterial, 0) == 1) ShowBtnCasualGameGo();
}

void MainView::ShowBtnCasualGameGo() {
  const int finished = engine::Prefs::GetInt(PrefKeys::IsCasualGameGuidanceFinish, 0);
  // InitCasualGame runs before InitGame has chosen a branch, so the menu flag is checked here too.
  if (DataMgr::Instance().isShowMainView) {
    SetActive(CasualGameGuidanceGo, finished == 0);
    SetActive(GuideHandGo, finished == 0);
    SetActive(BtnCasualGameGo, true);
  }
}

void MainView::RefreshGold(long long gold) { SetText(tx_gold, std::to_string(gold)); }

void MainView::OnBtnCasualGameClicked() { engine::log::Info("MainView: casual game entry pressed"); }
