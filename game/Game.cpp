/*
 * Boots the managers in one pass and then passes each frame to the timers, which _isRunLoop gates.
 */
#include "game/Game.h"

#include "framework/Config/UiCfg.h"
#include "framework/Manager/ModelManager.h"
#include "framework/Manager/NetManager.h"
#include "framework/Manager/TimeManger.h"
#include "framework/Manager/UI/UIManager.h"
#include "framework/UI/UINodeRoot.h"
#include "game/Outlets.h"
#include "analytics/points/DoPointManager.h"
#include "sdk/core/QarnSDK.h"

void Game::Start() {
  // The SDK's host is a scene object of its own that outlives reloads: made at the first boot.
  if (engine::Scene* scene = GetScene()) com::qarn::sdk::QarnSDK::CreateHost(*scene);
  // Stays false until the models are ready, so an exception before then leaves Update idle.
  _isRunLoop = false;
  Orvex::Config::UiCfg::Load();
  // Ads are optional; their tables load here, well ahead of their Init.
  if (outlets::ads) outlets::ads->LoadTables();
  Orvex::Manager::NetManager::Ince();
  auto& ui = Orvex::Manager::UI::UIManager::Ins();
  // Binds the panel root before OpenUI needs it.
  ui.BindRoot(UIRoot.Get());
  Orvex::Manager::ModelManager::Init();
  _isRunLoop = true;
  Orvex::Manager::DoPointManager::Ince().Init();
  if (outlets::ads) outlets::ads->Init();
  ui.OpenUI(Orvex::Manager::UI::UiPanel::LevelMain);
}

void Game::Update() {
  if (_isRunLoop) Orvex::Manager::TimeManger::Ins().Update();
}
