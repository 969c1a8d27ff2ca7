#pragma once
// The screen in front of the player during a level: the two play buttons, combo counter,
// progress bar, health pips, tool gauges, gold, level, countdown and the infinite-mode panel;
// the new-user guide for the two buttons; the hand-over to the settlement screen 0.5 s after
// the run ends. The player controller holds it as `gameView`, forwards presses to it and calls
// it back for every visible effect; the screen starts the controller's moves. Never closed: it
// goes with the scene. Absent optional widgets are skipped.
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Ease.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Tweener.h"
#include "game/play/IGameView.h"
#include "screens/VIewBase.h"

class PlayerCtrl;

class GameVIew : public VIewBase, public IGameView {
 public:
  static constexpr const char* ClassName() { return "GameVIew"; }
  const char* TypeName() const override { return ClassName(); }

  // ---- Calls from the player controller.
  // Countdown: whole seconds left (rounded up, 0 at or below 0) with "s", red from 10 down.
  void CheckTime(float seconds) override;
  // Progress after a move (ignored in infinite mode): bar and percentage label.
  void SetProcess(int cur, int total) override;
  void ShowInfScore(int score) override;
  // Multiplier badge "x" + rp, shown when rp > 1.
  void ShowInfReward(int rp) override;
  // One successful move: combo + 1, decoration replayed, theme and tool charges advanced.
  void AddScore() override;
  void ShowWin() override;
  void ShowFail() override;
  // A hit that did damage / a wrong input: combo back to 0 and a 100 ms vibration.
  void ByHurt() override;
  void InputMiss() override;
  void ShowByHurt() override;
  // A tool fired: 1 shield, 2 flash-run (hides the play buttons).
  void MissTool(int toolId) override;
  void RefreshTools() override;
  void WaitContinue(std::function<void()> callback) override;
  void ReviveGame(std::function<void()> callback) override;
  // The next expected input: 1 fight, 2 jump (drives the guide).
  void ShowNewUserStep(int step) override;
  // Health fraction 0..1 as up to three pips.
  void SetBloodProcess(float fraction) override;
  void LeftBtnClick() override { Jump(); }
  void RightBtnClick() override { Attack(); }
  // An arrow key while the run takes no presses: it presses what a click would, when a press
  // waits for one — the shown guide button of that side, else the play button that makes the
  // level's first press. Nothing otherwise.
  void KeyPressWaiting(bool jump) override;

  // ---- The screen's own steps.
  void OnOpen() override;
  void InitStartState();
  void ToCheckTools();
  void CheckTools();
  // 0: begin with an attack, 1: begin with a jump.
  void StartGame(int type);
  void Attack();
  void Jump();
  void Comb();
  void ShowNewUser(std::function<void()> onComplete, int step);
  void OnSkipNewUser();
  void OnNewUserFight();
  void OnNewUserJump();
  // Loads the picture at `path` into `image` (a missing one is logged by the image).
  static void SetImageSprite(engine::ui::Image* image, const std::string& path);
  void OnChangeGold(const std::any& data);

  void OnEnable() override;
  void OnDisable() override;

  // ---- Widgets (set in the layout).
  engine::Ref<engine::ui::Label> tx_score;
  engine::Ref<engine::Node> go_comb, go_comboBg;
  engine::Ref<engine::ui::Button> btnStart;
  engine::Ref<engine::Node> hurtEffect;
  engine::Ref<engine::Node> newUser;
  engine::Ref<engine::Node> newUserBefore, newUserAfter;
  engine::Ref<engine::ui::Button> btnSkipNewUser;
  engine::Ref<engine::ui::Image> process;
  engine::Ref<engine::ui::Label> processT;
  engine::Ref<engine::ui::Button> btnAtk, btnPause;
  engine::Ref<engine::ui::Label> tx_gold, tx_level_title, tx_level;
  engine::Ref<engine::Node> tool_shield, tool_run;
  engine::Ref<engine::ui::Image> tool_shield_process, tool_run_process;
  engine::Ref<engine::Node> tool_shield_quan, tool_run_quan, tool_shield_eff, tool_run_eff;
  std::vector<engine::Ref<engine::Node>> bloods;
  engine::Ref<engine::Node> byHurt;
  engine::Ref<engine::Node> infGo;
  engine::Ref<engine::ui::Label> inf_tx_reward, inf_tx_score;
  engine::Ref<engine::ui::Button> btn_fight, btn_jump;
  engine::Ref<engine::ui::Button> btn_newUser_fight, btn_newUser_jump;
  engine::Ref<engine::ui::Label> tx_time;
  engine::Ref<engine::ui::Image> time_process;
  engine::Ref<engine::Node> go_addTime;
  engine::Ref<engine::ui::Label> tx_addTime;

  // ---- Tunables (the layout may set others).
  float scaleP = 0.6f;
  float changeSmallTime = 0.05f;
  float changeNormalTime = 0.05f;
  engine::Ease changeEase = engine::Ease::Linear;

  // ---- State.
  std::vector<engine::Ref<engine::ui::Tweener>> tw_score, tw_comb, tw_combBg;
  bool checkScore = false;
  int maxScore = 0;
  std::function<void()> OnCompleteNewUser;
  float processHeight = 0.f;  // the progress image's width
  float processTxOffset = 0.f;
  int curProcess = 0;
  bool miss_run = false;
  bool isStartGame = false;
  std::function<void()> reviveAction;
  engine::Ref<engine::Node> arrow_fight, arrow_jump;
  bool isSaveNewUserFight = false;
  bool isSaveNewUserJump = false;

 private:
  engine::Routine DelayHideNewUser();
  engine::Routine DelayShowResult();
  void PressAnimation(engine::ui::Button* button);
  // processTxOffset and processHeight from the layout as applied now: the percentage label's
  // local x at the fill's start, and the fill's width in the same units.
  void ReadProcessLayout();
  // The label's local x at the fill fraction `end`, kept whole on the screen.
  float ProcessLabelX(float end) const;
  void ShowProgressBar(bool shown);
  void HideCombo();
  PlayerCtrl* Player() const;
  bool PlayerIsInf() const;
  // From the result until the settlement has paid: the run's level, gold and flags are saved
  // in one transaction (ends early if the screen goes first).
  std::optional<engine::Prefs::Group> settlementSave;
};
