#pragma once
// The screen in front of the player during a level. The player controller holds it as
// `gameView` and calls back into it for every visible effect; the screen forwards the
// player's presses to the controller.
#include <functional>

#include "screens/VIewBase.h"

class GameVIew : public VIewBase {
 public:
  static constexpr const char* ClassName() { return "GameVIew"; }
  const char* TypeName() const override { return ClassName(); }

  // Calls from the player controller.
  void CheckTime(float seconds);
  void SetProcess(int cur, int total);
  void ShowInfScore(int score);
  void ShowInfReward(int rp);
  void AddScore();
  void ShowWin();
  void ShowFail();
  void ByHurt();
  void InputMiss();
  void ShowByHurt();
  void MissTool(int toolId);
  void RefreshTools();
  void WaitContinue(std::function<void()> callback);
  void ReviveGame(std::function<void()> callback);
  void ShowNewUserStep(int step);
  void SetBloodProcess(float fraction);
  void LeftBtnClick();
  void RightBtnClick();
};
