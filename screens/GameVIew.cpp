/*
 * Runs the in-game screen: play buttons, combo counter, progress bar, tool gauges, countdown and
 * first-time guides. OnOpen resets the widgets and wires the buttons, while InitStartState shows
 * the play buttons, either at once or after the tool shop completes. The first press starts the
 * game through the PlayerCtrl held by DataMgr; AddScore, InputMiss and SetProcess then keep the
 * display current. ShowWin and ShowFail both hand over to a delayed routine that opens the
 * settlement screen. What a press does depends on shared state: isStartGame, reviveAction and the
 * guide flags.
 */
#include "screens/GameVIew.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/SoundMgr.h"
#include "engine/core/Node.h"
#include "engine/store/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/DataMgr.h"
#include "game/EventMgr.h"
#include "game/MapConfig.h"
#include "game/UserData.h"
#include "game/play/PlayerCtrl.h"
#include "haptics/VibMgr.h"
#include "analytics/points/DoPointManager.h"
#include "screens/Prop_View.h"
#include "screens/ScreenUtil.h"
#include "screens/Settings_View.h"
#include "screens/Settlement_View.h"
#include "screens/UIMgr.h"

using namespace screens;

namespace {

// Collected as references, so Replay can skip a tweener that has since been destroyed. An empty
// node gives an empty list.
std::vector<engine::Ref<engine::ui::Tweener>> TweenersUnder(const engine::Ref<engine::Node>& node) {
  std::vector<engine::Ref<engine::ui::Tweener>> out;
  if (engine::Node* n = node.Get()) {
    for (engine::ui::Tweener* t : n->GetComponentsInChildren<engine::ui::Tweener>(true)) out.emplace_back(t);
  }
  return out;
}

// Switch off, switch on, back to the start: the decoration plays again from its beginning.
void Replay(const std::vector<engine::Ref<engine::ui::Tweener>>& tweens) {
  for (const auto& ref : tweens) {
    if (engine::ui::Tweener* t = ref.Get()) {
      t->SetEnabled(false);
      t->SetEnabled(true);
      t->ResetToBeginning();
    }
  }
}

// A guide is the parent node of its button, so hiding the button alone leaves the rest of the
// guide showing.
engine::Node* GuideOf(const engine::Ref<engine::ui::Button>& button) { return ParentOf(button); }

// A guide shown as its arrow only: backing picture off, its button hidden.
engine::Node* ArrowOnly(engine::Node& guide, const engine::Ref<engine::ui::Button>& button) {
  if (auto* backing = guide.GetComponent<engine::ui::Image>()) backing->SetEnabled(false);
  SetActive(button, false);
  return guide.Find("arrow");
}

// A key that was never written reads as 0, so a new player is due the guide; ShowWin writes 1 to
// end it.
bool GuideDue(const char* key) { return engine::Prefs::GetInt(key, 0) == 0; }

}  // namespace

// Looked up on each call rather than cached, so the view follows whichever player DataMgr
// currently holds, and callers must handle there being none.
PlayerCtrl* GameVIew::Player() const { return DataMgr::Instance().player.Get(); }
bool GameVIew::PlayerIsInf() const {
  PlayerCtrl* p = Player();
  return p != nullptr && p->isInf;
}

void GameVIew::SetImageSprite(engine::ui::Image* image, const std::string& path) {
  if (image != nullptr) image->SetSprite(path);
}

// Gold changes reach the label only while the view is enabled. OnDisable removes a delegate built
// from the same object and method, so the two must stay matched.
void GameVIew::OnEnable() { EventMgr::Add(EventNames::ChangeGold, MyDelegate(this, &GameVIew::OnChangeGold)); }
void GameVIew::OnDisable() { EventMgr::Remove(EventNames::ChangeGold, MyDelegate(this, &GameVIew::OnChangeGold)); }

// The event's argument is ignored; the total is read from the user data.
void GameVIew::OnChangeGold(const std::any&) { SetText(tx_gold, std::to_string(DataMgr::Instance().userData.gold)); }

void GameVIew::ShowProgressBar(bool shown) {
  if (engine::Node* bar = ParentOf(process)) bar->SetActive(shown);
}

void GameVIew::HideCombo() {
  if (engine::Node* display = ParentOf(tx_score)) display->SetActive(false);
}

void GameVIew::OnOpen() {
  DataMgr& data = DataMgr::Instance();
  SetActive(infGo, false);
  SetActive(btnStart, false);

  if (const auto& type = MapConfig::Current().GameTypeDataCur) {
    if (btn_fight) SetImageSprite(btn_fight->GetComponent<engine::ui::Image>(), "Art/" + type->RightIconSrc);
    if (btn_jump) SetImageSprite(btn_jump->GetComponent<engine::ui::Image>(), "Art/" + type->LeftIconSrc);
  }

  // From this level on the tool shop comes first. The play buttons stay hidden until its
  // completion callback runs InitStartState.
  if (data.userData.maxLevel >= MapConfig::tool_start_level) {
    SetActive(btn_fight, false);
    SetActive(btn_jump, false);
    SetActive(btnPause, false);
    if (UIMgr* ui = UIMgr::Instance()) {
      // The callback holds a reference instead of this, so a shop that completes after the view is
      // gone does nothing.
      engine::Ref<GameVIew> self(this);
      if (Prop_View* shop = ui->Open<Prop_View>()) {
        shop->oncomplete = [self] {
          if (GameVIew* view = self.Get()) view->InitStartState();
        };
      }
    }
  } else {
    InitStartState();
  }

  // Gathered once here because AddScore replays these animations on every hit and would otherwise
  // search the node tree each time.
  tw_score = TweenersUnder(tx_score ? engine::Ref<engine::Node>(&tx_score->GetNode()) : engine::Ref<engine::Node>());
  tw_comb = TweenersUnder(go_comb);
  tw_combBg = TweenersUnder(go_comboBg);

  if (btnStart) {
    // The bar is shown only outside infinite mode, which has no progress to fill; SetProcess makes
    // the same test.
    btnStart->onClick.AddListener([this] {
      SetActive(btnStart, false);
      if (!PlayerIsInf()) ShowProgressBar(true);
      if (PlayerCtrl* p = Player()) p->StartGame();
    });
  }
  SetActive(btnAtk, false);
  if (btnAtk) {
    btnAtk->onClick.AddListener([this] {
      if (PlayerCtrl* p = Player()) p->CheckAtk();
    });
  }
  SetActive(btnPause, false);
  if (btnPause) {
    btnPause->onClick.AddListener([this] {
      UIMgr* ui = UIMgr::Instance();
      Settings_View* settings = ui ? ui->Open<Settings_View>() : nullptr;
      PlayerCtrl* p = Player();
      // The second argument tells the settings screen whether play is possible right now; with no
      // player it is false.
      if (settings != nullptr) settings->ShowPause(true, p != nullptr && p->CanPlayGame());
    });
  }

  SetText(tx_score, "0");
  HideCombo();
  SetActive(newUser, false);
  if (btnSkipNewUser) btnSkipNewUser->onClick.AddListener([this] { OnSkipNewUser(); });

  SetText(tx_level, std::to_string(data.userData.maxLevel));
  ShowProgressBar(false);
  if (process) process->SetFillAmount(0.f);
  SetText(processT, "");
  SetText(tx_gold, std::to_string(data.userData.gold));

  ReadProcessLayout();
  // The countdown means something only where it counts: in miss mode.
  if (engine::Node* countdown = ParentOf(tx_time)) countdown->SetActive(MapConfig::Current().IsMiss);

  if (SoundMgr* sound = SoundMgr::Instance()) sound->PlayBg();

  // The first press comes as a click (or an arrow key); from then on presses are taken at
  // pointer-down by the player controller's hit test on "fighticon" and "jumpicon".
  if (btn_fight) btn_fight->onClick.AddListener([this] { Attack(); });
  if (btn_jump) btn_jump->onClick.AddListener([this] { Jump(); });

  if (btn_newUser_jump) btn_newUser_jump->onClick.AddListener([this] { OnNewUserJump(); });
  if (btn_newUser_fight) btn_newUser_fight->onClick.AddListener([this] { OnNewUserFight(); });
  // The left caption belongs to jump and the right one to fight, matching the icons chosen above.
  if (const auto& type = MapConfig::Current().GameTypeDataCur) {
    if (btn_newUser_jump) {
      if (auto* caption = btn_newUser_jump->GetNode().GetComponentInChildren<engine::ui::Label>(true))
        caption->SetText(type->NewPlayerLeftBtnText);
    }
    if (btn_newUser_fight) {
      if (auto* caption = btn_newUser_fight->GetNode().GetComponentInChildren<engine::ui::Label>(true))
        caption->SetText(type->NewPlayerRightBtnText);
    }
  }

  // Must come after the level number is written above, since infinite mode blanks both it and its
  // title.
  if (PlayerIsInf()) {
    SetText(tx_level, "");
    SetText(tx_level_title, "");
  }
}

void GameVIew::InitStartState() {
  SetActive(btn_fight, true);
  SetActive(btn_jump, true);
  // The mode comes from DataMgr here, whereas PlayerIsInf asks the player and is false when there
  // is none.
  if (DataMgr::Instance().isInf) {
    SetActive(infGo, true);
    SetText(inf_tx_reward, "");
    SetText(inf_tx_score, "0");
    if (engine::Node* badge = ParentOf(inf_tx_reward)) badge->SetActive(false);
  } else {
    SetActive(infGo, false);
  }
  ToCheckTools();

  PlayerCtrl* p = Player();
  const bool fightDue = GuideDue(PrefKeys::NewUser_Fight);
  const bool jumpDue = GuideDue(PrefKeys::NewUser_Jump);
  // The player gets both flags because later steps test them there: ShowNewUserStep and the two
  // guide button handlers.
  if (p != nullptr) {
    p->isNewUser_Fight = fightDue;
    p->isNewUser_Jump = jumpDue;
  }
  engine::Node* fightGuide = GuideOf(btn_newUser_fight);
  // With the fight guide done (key 1) and the jump guide still due (key 0), fight is only pointed
  // at by its arrow. With the fight key at 0 the full guide is shown instead, by the next test.
  // The two cases exclude each other.
  if (jumpDue && !fightDue && fightGuide != nullptr) {
    fightGuide->SetActive(true);
    arrow_fight = ArrowOnly(*fightGuide, btn_newUser_fight);
    SetActive(arrow_fight, true);
  }
  if (fightDue && fightGuide != nullptr) {
    fightGuide->SetActive(true);
    // Only marks the guide as seen in this game. The preference is written in ShowWin, so a player
    // who fails gets the guide again next time.
    isSaveNewUserFight = true;
  }
}

void GameVIew::ToCheckTools() {
  CheckTools();
  if (PlayerCtrl* p = Player()) p->CheckTools();
}

void GameVIew::CheckTools() {
  DataMgr& data = DataMgr::Instance();
  SetActive(tool_shield, data.tool_shield);
  SetActive(tool_run, data.tool_run);
  // An owned shield starts with a full gauge, while the run tool always starts empty and has to be
  // charged by hits in AddScore.
  data.sumOfToolShieldRate = data.tool_shield ? 1.f : 0.f;
  data.sumOfToolRunRate = 0.f;
  RefreshTools();
}

void GameVIew::RefreshTools() {
  DataMgr& data = DataMgr::Instance();
  SetActive(tool_shield, data.tool_shield);
  SetActive(tool_run, data.tool_run);
  if (tool_run_process) tool_run_process->SetFillAmount(data.sumOfToolRunRate);
  if (tool_shield_process) tool_shield_process->SetFillAmount(data.sumOfToolShieldRate);
  // The full marker appears once the rate reaches 1, the same threshold at which AddScore triggers
  // the tool.
  SetActive(tool_run_quan, data.sumOfToolRunRate >= 1.f);
  SetActive(tool_shield_quan, data.sumOfToolShieldRate >= 1.f);
  if (engine::Node* gauge = ParentOf(tool_run_process)) gauge->SetActive(true);
  if (engine::Node* gauge = ParentOf(tool_shield_process)) gauge->SetActive(true);
}

void GameVIew::StartGame(int type) {
  // From the first press on, whatever made it, the play buttons' clicks are off: a later press
  // reaches the player controller once, at pointer-down.
  if (btn_fight) btn_fight->SetEnabled(false);
  if (btn_jump) btn_jump->SetEnabled(false);
  if (PlayerCtrl* p = Player()) {
    // Type 1 means the opening press was a jump; any other value starts the ordinary way. Jump
    // passes 1 and Attack passes 0.
    if (type == 1) {
      p->StartGame_Jump();
    } else {
      p->StartGame();
    }
  }
  if (!PlayerIsInf()) ShowProgressBar(true);
}

void GameVIew::PressAnimation(engine::ui::Button* button) {
  if (button == nullptr) return;
  engine::Node& node = button->GetNode();
  // Quick presses can interrupt a running animation. Killing it and restoring scale 1 makes each
  // press shrink from full size instead of from wherever the last one stopped.
  engine::Tweens::Kill(node);
  node.SetLocalScale(glm::vec3(1.f));
  engine::Ref<engine::Node> target(&node);
  const float back = changeNormalTime;
  const engine::Ease ease = changeEase;
  // Shrinks to scaleP, then grows back to 1. The completion copies its timings and checks the node
  // reference, so it needs neither the view nor a button that still exists.
  engine::Tweens::Scale(node, glm::vec3(scaleP), changeSmallTime).SetEase(ease).OnComplete([target, back, ease] {
    if (engine::Node* n = target.Get()) engine::Tweens::Scale(*n, glm::vec3(1.f), back).SetEase(ease);
  });
}

void GameVIew::Attack() {
  // The opening press both starts the game and goes on to attack below; isStartGame is set first,
  // so the start happens once.
  if (!isStartGame) {
    isStartGame = true;
    StartGame(0);
  }
  if (reviveAction) {
    // Moved out and cleared before the call, so it runs for one press only, and a new action
    // stored during the call is not wiped afterwards.
    auto action = std::move(reviveAction);
    reviveAction = nullptr;
    action();
  }
  if (PlayerCtrl* p = Player()) p->CheckAtk();
  PressAnimation(btn_fight.Get());
  // The player is made vulnerable by a press, not by the start or revival itself, and is fetched
  // again because the calls above may have changed it.
  if (PlayerCtrl* p = Player()) p->isCanByhurt = true;
}

void GameVIew::Jump() {
  if (!isStartGame) {
    isStartGame = true;
    StartGame(1);
  }
  // Whichever button is pressed first after ReviveGame consumes the action; the other then finds
  // nothing to run.
  if (reviveAction) {
    auto action = std::move(reviveAction);
    reviveAction = nullptr;
    action();
  }
  if (PlayerCtrl* p = Player()) p->CheckJump();
  PressAnimation(btn_jump.Get());
  SetActive(arrow_jump, false);
  if (PlayerCtrl* p = Player()) p->isCanByhurt = true;
}

void GameVIew::KeyPressWaiting(bool jump) {
  engine::ui::Button* guide = (jump ? btn_newUser_jump : btn_newUser_fight).Get();
  // A reachable guide button takes the key before the play button does, so a key press follows the
  // same path as tapping the guide.
  if (guide != nullptr && engine::ui::EventSystem::Reachable(*guide)) {
    if (jump) OnNewUserJump();
    else OnNewUserFight();
    return;
  }
  engine::ui::Button* play = (jump ? btn_jump : btn_fight).Get();
  // The play button answers keys here only for the opening press. Once isStartGame is set, this
  // does nothing for it.
  if (isStartGame || play == nullptr || !engine::ui::EventSystem::Reachable(*play)) return;
  if (jump) Jump();
  else Attack();
}

void GameVIew::AddScore() {
  // checkScore is false until the first hit and again after InputMiss, so the combo display
  // reappears with the first hit of each new streak.
  if (!checkScore) {
    checkScore = true;
    if (engine::Node* display = ParentOf(tx_score)) display->SetActive(true);
  }
  int score = 1;
  if (tx_score) {
    try {
      // The label itself is the counter: "7" is read, becomes 8 and is written back. Changing the
      // text's format would therefore break the count, and InputMiss restarts it by writing "0".
      score = std::stoi(tx_score->Text()) + 1;
    } catch (const std::exception&) {
      score = 1;  // the label never holds anything but the count; start over if it does
    }
  }
  // Keeps the best streak of the game. InputMiss leaves it alone, and it is what the analytics and
  // the settlement screen receive.
  maxScore = std::max(maxScore, score);
  SetText(tx_score, std::to_string(score));
  Replay(tw_score);
  Comb();

  DataMgr& data = DataMgr::Instance();
  data.CheckMat(score);
  data.AddTool_run(MapConfig::linkCount_tool_shield);
  data.AddTool_shield(MapConfig::linkCount_tool_run);
  PlayerCtrl* p = Player();
  // Tested after the gauges were raised, so the very hit that fills one triggers its tool.
  // RefreshTools comes last to show the rates these calls leave behind.
  if (p != nullptr && data.tool_run && data.sumOfToolRunRate >= 1.f) p->CheckRun();
  if (p != nullptr && data.tool_shield && data.sumOfToolShieldRate >= 1.f) p->CheckTools();
  RefreshTools();
}

void GameVIew::Comb() {
  Replay(tw_comb);
  Replay(tw_combBg);
}

void GameVIew::ByHurt() {
  Restart(hurtEffect);
  InputMiss();
}

// Ends the streak everywhere: the display is hidden, the label count returns to 0 and DataMgr
// resets its own combo state. ByHurt adds the hurt effect to this.
void GameVIew::InputMiss() {
  HideCombo();
  SetText(tx_score, "0");
  checkScore = false;
  VibMgr::vib(100);
  DataMgr::Instance().ResetMat();
}

// Plays the effects only; unlike ByHurt, it leaves the combo and its count untouched.
void GameVIew::ShowByHurt() {
  Restart(byHurt);
  Restart(hurtEffect);
}

void GameVIew::SetProcess(int cur, int total) {
  if (PlayerIsInf()) return;
  // Anything at or past the total counts as full, so 0 of 0 gives 1 without dividing. For 1 of 3,
  // end is about 0.333 and the label, cut to a whole number, reads "33%".
  const float end = cur < total ? static_cast<float>(cur) / static_cast<float>(total) : 1.f;
  if (engine::ui::Image* bar = process.Get()) {
    // The previous tween is stopped first, so two of them do not pull the fill toward different
    // ends.
    engine::Tweens::Kill(*bar);
    engine::Tweens::Fill(*bar, end, 0.2f);
  }
  curProcess = static_cast<int>(end * 100.f);
  SetText(processT, std::to_string(curProcess) + "%");
  if (processT) {
    // Measured again on each update, because the bar's place on screen may have changed since
    // OnOpen.
    ReadProcessLayout();
    engine::Node& n = processT->GetNode();
    engine::Tweens::Kill(n);
    engine::Tweens::LocalMoveX(n, ProcessLabelX(end), 0.1f);
  }
}

void GameVIew::ReadProcessLayout() {
  engine::ui::RectTransform* label = processT ? processT->GetComponent<engine::ui::RectTransform>() : nullptr;
  if (label == nullptr || !process) return;
  // The fill's two ends, as the label's own local x (its parent's space, as laid out now).
  const engine::ui::Rect fill = engine::ui::FrameOf(process->GetNode()).ScreenRect();
  const float y = label->PivotScreenPoint().y;
  // Stores the left end and the signed distance to the right end, both along x despite the name
  // processHeight. Ends at -200 and 200 give -200 and 400, so ProcessLabelX puts 25% at -100
  // before its screen limits.
  processTxOffset = label->AnchoredPositionForScreenPoint({fill.min.x, y}).x;
  processHeight = label->AnchoredPositionForScreenPoint({fill.max.x, y}).x - processTxOffset;
}

float GameVIew::ProcessLabelX(float end) const {
  const float x = processTxOffset + end * processHeight;
  engine::ui::RectTransform* label = processT ? processT->GetComponent<engine::ui::RectTransform>() : nullptr;
  if (label == nullptr) return x;
  // Kept inside the screen's rectangle, whole, wherever the bar's ends lie.
  const engine::ui::Rect own = label->ScreenRect();
  const engine::ui::Rect screen = engine::ui::FrameOf(GetNode()).ScreenRect();
  const glm::vec2 pivot = label->PivotScreenPoint();
  // The label's left edge may touch the screen's left edge, so the pivot stops that much further
  // in. A label 80 wide with a centred pivot on a screen from 0 to 1080 keeps its pivot between 40
  // and 1040.
  const float lo = label->AnchoredPositionForScreenPoint({screen.min.x + (pivot.x - own.min.x), pivot.y}).x;
  const float hi = label->AnchoredPositionForScreenPoint({screen.max.x - (own.max.x - pivot.x), pivot.y}).x;
  // A label wider than the screen makes lo exceed hi, which std::clamp does not allow, so x is
  // then used as it is.
  return lo <= hi ? std::clamp(x, lo, hi) : x;
}

void GameVIew::SetBloodProcess(float p) {
  // Each heart stands for a third, and the bounds are strict: 1 shows three, 0.5 two, 0.2 one and
  // 0 none. Any sliver of health keeps one lit.
  const int count = p > 2.f / 3.f ? 3 : (p > 1.f / 3.f ? 2 : (p > 0.f ? 1 : 0));
  for (std::size_t i = 0; i < bloods.size(); ++i) SetActive(bloods[i], static_cast<int>(i) < count);
}

void GameVIew::MissTool(int toolId) {
  if (toolId == 2) {
    if (tool_run && !miss_run) {
      // While the run effect plays, both play buttons are taken away; the shield effect leaves
      // them in place.
      Restart(tool_run_eff);
      SetActive(btn_fight, false);
      SetActive(btn_jump, false);
    }
  } else if (toolId == 1) {
    if (tool_shield) Restart(tool_shield_eff);
  }
}

void GameVIew::ReviveGame(std::function<void()> callback) {
  SetActive(btnStart, false);
  SetActive(btnAtk, false);
  SetActive(btn_fight, true);
  SetActive(btn_jump, true);
  // Nothing resumes yet. The callback waits for the next Attack or Jump, which runs it before
  // passing the press to the player.
  reviveAction = std::move(callback);
}

void GameVIew::WaitContinue(std::function<void()>) {
  SetActive(btn_fight, true);
  SetActive(btn_jump, true);
}

void GameVIew::CheckTime(float time) {
  const int whole = static_cast<int>(std::floor(time));
  // Counts the started second as a whole one: 9.3 shows "10s" with the ring at 0.3, in red because
  // 10 is not above 10. At 10.5 it shows "11s" in white.
  const int shown = time <= 0.f ? 0 : whole + 1;
  SetText(tx_time, std::to_string(shown) + "s");
  if (time_process) time_process->SetFillAmount(time - static_cast<float>(whole));
  const glm::vec4 colour = shown > 10 ? kWhite : kRed;
  SetColor(tx_time, colour);
  SetColor(time_process, colour);
}

void GameVIew::ShowInfScore(int score) { SetText(inf_tx_score, std::to_string(score)); }

void GameVIew::ShowInfReward(int rp) {
  // A multiplier of 1 changes nothing, so the badge appears only from "x2" up.
  if (engine::Node* badge = ParentOf(inf_tx_reward)) badge->SetActive(rp > 1);
  SetText(inf_tx_reward, std::string("x").append(std::to_string(rp)));
}

void GameVIew::ShowNewUserStep(int step) {
  if (step == 1) {
    SetActive(arrow_fight, true);
  } else if (step == 2) {
    SetActive(arrow_fight, false);
    // arrow_jump is set only once OnNewUserJump has reduced the jump guide to its arrow. Before
    // that, the full guide is shown and the player's isStartGame is cleared until the guide's
    // button sets it again.
    if (arrow_jump) {
      SetActive(arrow_jump, true);
    } else {
      PlayerCtrl* p = Player();
      if (p != nullptr && p->isNewUser_Jump) {
        p->isStartGame = false;
        if (engine::Node* guide = GuideOf(btn_newUser_jump)) guide->SetActive(true);
        isSaveNewUserJump = true;
      }
    }
  }
}

void GameVIew::OnNewUserFight() {
  PlayerCtrl* p = Player();
  if (p != nullptr && p->isNewUser_Fight) {
    if (engine::Node* guide = GuideOf(btn_newUser_fight)) guide->SetActive(false);
  }
  if (p != nullptr) p->isNewUser_Fight = false;
  // Continues as an ordinary attack, so a guide press can also be the one that starts the game.
  Attack();
}

void GameVIew::OnNewUserJump() {
  PlayerCtrl* p = Player();
  if (p == nullptr) return;
  p->isStartGame = true;
  if (p->isNewUser_Jump) {
    engine::Node* guide = GuideOf(btn_newUser_jump);
    // With isShowArrow_Jump set, the guide node stays active and only its arrow is kept, hidden,
    // for ShowNewUserStep to switch on later. Otherwise the whole guide goes.
    if (guide != nullptr && p->isShowArrow_Jump) {
      arrow_jump = ArrowOnly(*guide, btn_newUser_jump);
      SetActive(arrow_jump, false);
    } else if (guide != nullptr) {
      guide->SetActive(false);
    }
  }
  p->isNewUser_Jump = false;
  Jump();
}

void GameVIew::ShowNewUser(std::function<void()> onComplete, int step) {
  // Kept until the player skips the panel; DelayHideNewUser calls it after the fade.
  OnCompleteNewUser = std::move(onComplete);
  if (PlayerCtrl* p = Player()) p->PauseGame();
  SetActive(newUser, true);
  SetActive(newUserBefore, step == 1);
  SetActive(newUserAfter, step == 2);
  if (newUser) {
    if (auto* group = newUser->GetComponent<engine::ui::CanvasGroup>()) engine::Tweens::Fade(*group, 1.f, 0.1f);
  }
}

void GameVIew::OnSkipNewUser() {
  if (newUser) {
    if (engine::Node* hint = newUser->Find("Hint")) {
      if (auto* scale = hint->GetComponent<engine::ui::TweenScale>()) {
        scale->SetEnabled(true);
        scale->ResetToBeginning();
      }
    }
    if (auto* group = newUser->GetComponent<engine::ui::CanvasGroup>()) engine::Tweens::Fade(*group, 0.f, 0.1f);
  }
  // The routine waits as long as the fade-out takes, 0.1 seconds, so the panel is not switched off
  // while still visible.
  StartRoutine(DelayHideNewUser(), "DelayHideNewUser");
}

engine::Routine GameVIew::DelayHideNewUser() {
  co_await engine::WaitForSeconds{0.1f};
  if (OnCompleteNewUser) OnCompleteNewUser();
  SetActive(newUser, false);
  SetActive(btnStart, true);
  if (engine::ui::Button* start = btnStart.Get()) {
    // The start button is reused as a continue button. Its StartGame listener from OnOpen has to
    // go first, or one click would both start and continue the game.
    start->onClick.RemoveAllListeners();
    if (start->GetNode().ChildCount() > 0) start->GetNode().Child(0).SetActive(false);
    start->onClick.AddListener([this] {
      SetActive(btnStart, false);
      if (PlayerCtrl* p = Player()) p->ContinueGame(true);
    });
  }
}

void GameVIew::ShowWin() {
  // Held from here until DelayShowResult has opened the settlement screen, so it spans the whole
  // delay.
  settlementSave.emplace();
  DataMgr& data = DataMgr::Instance();
  if (PlayerCtrl* p = Player()) p->OnWin();
  data.gameResult = GameResult::Win;
  StartRoutine(DelayShowResult(), "DelayShowResult");
  // Read before UpgradeLevel, so the analytics calls report the level just won and not the next
  // one.
  const int level = data.userData.maxLevel;
  Orvex::Manager::DoPointManager::Ince().DoLevelSucess(level);
  Orvex::Manager::DoPointManager::Ince().DoLevelMaxComob(level, maxScore);
  data.UpgradeLevel();
  if (isSaveNewUserFight) engine::Prefs::SetInt(PrefKeys::NewUser_Fight, 1);
  if (isSaveNewUserJump) engine::Prefs::SetInt(PrefKeys::NewUser_Jump, 1);
}

void GameVIew::ShowFail() {
  // Ends like ShowWin, but the level is not raised and the guide preferences stay unwritten, so an
  // unfinished guide returns.
  settlementSave.emplace();
  DataMgr& data = DataMgr::Instance();
  data.gameResult = GameResult::Fail;
  StartRoutine(DelayShowResult(), "DelayShowResult");
  Orvex::Manager::DoPointManager::Ince().DoLevelMaxComob(data.userData.maxLevel, maxScore);
}

engine::Routine GameVIew::DelayShowResult() {
  co_await engine::WaitForSeconds{0.5f};
  if (SoundMgr* sound = SoundMgr::Instance()) {
    if (sound->asourcebg) sound->asourcebg->Stop();
  }
  if (UIMgr* ui = UIMgr::Instance()) {
    // maxScore is passed after the half-second wait, so hits landing in that time still count
    // toward it.
    if (Settlement_View* settlement = ui->Open<Settlement_View>()) settlement->InitMaxScore(maxScore);
  }
  settlementSave.reset();
  DataMgr::Instance().ResetMat();
}
