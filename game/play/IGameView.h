#pragma once
// The game screen as the player controller sees it: what it forwards presses to and calls back
// for every visible effect. The game screen (screens/GameVIew) implements it; the main screen
// hands it to the controller when a run starts.
#include <functional>

class IGameView {
 public:
  virtual ~IGameView() = default;

  // Countdown: whole seconds left.
  virtual void CheckTime(float seconds) = 0;
  // Progress after a move: cubes passed of the level's total.
  virtual void SetProcess(int cur, int total) = 0;
  virtual void ShowInfScore(int score) = 0;
  virtual void ShowInfReward(int rp) = 0;
  // One successful move.
  virtual void AddScore() = 0;
  virtual void ShowWin() = 0;
  virtual void ShowFail() = 0;
  // A hit that did damage / a wrong input / the hurt flash.
  virtual void ByHurt() = 0;
  virtual void InputMiss() = 0;
  virtual void ShowByHurt() = 0;
  // A tool fired: 1 shield, 2 flash-run.
  virtual void MissTool(int toolId) = 0;
  virtual void RefreshTools() = 0;
  virtual void WaitContinue(std::function<void()> callback) = 0;
  virtual void ReviveGame(std::function<void()> callback) = 0;
  // The next expected input: 1 fight, 2 jump.
  virtual void ShowNewUserStep(int step) = 0;
  // Health fraction 0..1.
  virtual void SetBloodProcess(float fraction) = 0;
  // The jump and fight presses, as the buttons make them.
  virtual void LeftBtnClick() = 0;
  virtual void RightBtnClick() = 0;
  // An arrow key while the run takes no presses (true: the jump side).
  virtual void KeyPressWaiting(bool jump) = 0;
};
