#include "screens/GameVIew.h"

// The screen's widgets and behaviour are filled in with the screens; until then every call
// from the controller has no visible effect.
void GameVIew::CheckTime(float) {}
void GameVIew::SetProcess(int, int) {}
void GameVIew::ShowInfScore(int) {}
void GameVIew::ShowInfReward(int) {}
void GameVIew::AddScore() {}
void GameVIew::ShowWin() {}
void GameVIew::ShowFail() {}
void GameVIew::ByHurt() {}
void GameVIew::InputMiss() {}
void GameVIew::ShowByHurt() {}
void GameVIew::MissTool(int) {}
void GameVIew::RefreshTools() {}
void GameVIew::WaitContinue(std::function<void()>) {}
void GameVIew::ReviveGame(std::function<void()>) {}
void GameVIew::ShowNewUserStep(int) {}
void GameVIew::SetBloodProcess(float) {}
void GameVIew::LeftBtnClick() {}
void GameVIew::RightBtnClick() {}
