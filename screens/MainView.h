#pragma once
// The entry of the scene "Level": picks the game type, then either shows the main menu (level
// strip, start, settings, gold) or, when the previous scene asked to go straight into play,
// starts the level at once and removes itself. A component of the scene, not a screen of the
// screen manager; it holds the scene's player controller and opens the game screen for it.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

class PlayerCtrl;
struct GameCfg;

// One cell of the level strip.
struct LVLItem {
  engine::Ref<engine::ui::Label> tx_lvl;
  engine::Ref<engine::ui::Image> im_light;
};

// The first level the strip shows for highest level M among N levels.
int FirstStripLevel(int maxLevel, int totalLevels);

class MainView : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "MainView"; }
  const char* TypeName() const override { return ClassName(); }
  static constexpr int kStripCells = 5;

  // The start-up: game type, casual-game entry, analytics points, then the ad facade's
  // callback InitGame.
  void Start() override;

  void InitGame();
  void InitMenu();
  void InitCasualGame();
  void ShowBtnCasualGameGo();
  // Enters the run: game screen, player set up, level start reported.
  void OnEnterGame(bool start);
  void RefreshGold(long long gold);
  void OnBtnCasualGameClicked();

  engine::Ref<PlayerCtrl> player;
  engine::Ref<engine::ui::Button> btnStart, btnInf, btnSetting, BtnCasualGame, btnVib;
  engine::Ref<engine::Node> BtnCasualGameGo, CasualGameGuidanceGo, GuideHandGo, black, vibSign, tool_shield, gold_total;
  std::vector<LVLItem> lvlItems;
  engine::Ref<engine::ui::Label> tx_gold;
  // The scene's game configuration asset (authored as its path, e.g. "Config/GameCfg").
  std::shared_ptr<::GameCfg> GameCfg;
  void SetGameCfgPath(const std::string& path);
  bool isCanClick_Shield = true;
  std::string m_CasualGameName;

 private:
  engine::Routine ShowBlack();
  // The menu is on its way out (a run was chosen): from now on it takes no input, so the
  // start acts once however this frame's presses and shortcut keys fall.
  void Leave();
  bool _leaving = false;
};

// A strip cell in layouts: {"tx_lvl": {"ref": ...}, "im_light": {"ref": ...}}.
template <>
struct engine::FieldCodec<LVLItem> {
  static void Read(const nlohmann::json& j, LVLItem& out, engine::RefResolver& r, const std::string& f);
};
