/*
 * Sets up a playable level without a window and drives it as a player would. The constructor seeds
 * the random numbers, applies the game type, loads the tables and creates the player, in that
 * order. A test then starts a run, presses buttons and steps frames by hand.
 */
#include "tests/game/play/PlayWorld.h"

#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/Prefab.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "game/DataMgr.h"
#include "game/play/MapItem.h"
#include "game/play/PlayTypes.h"
#include "game/play/PlayerAnimState.h"

namespace playtest {

PlayWorld::PlayWorld(GameType type, std::uint64_t seed) {
  engine::Random::Seed(seed);
  RegisterPlayTypes();
  auto cfg = GameCfg::Load();
  if (!cfg) ADD_FAILURE() << "no Config/GameCfg";
  GameCfg chosen = cfg ? *cfg : GameCfg{};
  chosen.gameType = type;
  MapConfig::UpdateByGameCfg(chosen);
  MapConfig::Current().IsMiss = false;
  DataMgr& data = DataMgr::Instance();
  data.Init();  // this type's tables, the temporary store's progress
  data.isInf = false;
  engine::Node* node = engine::Instantiate(engine::Resources::Load<engine::Prefab>("Player/Player"));
  if (node == nullptr) {
    ADD_FAILURE() << "no Player/Player: " << engine::Resources::LastError();
    // The player stays null here, so no run can be started on this world.
    return;
  }
  player = node->GetComponent<PlayerCtrl>();
}

PlayWorld::~PlayWorld() {
}

PlayerCtrl& PlayWorld::StartOn(const std::vector<std::string>& segmentIds, bool demo) {
  // The level must be set before Init, which begins the run.
  DataMgr::Instance().userData.maxLevel = 0;
  player->levelIDs = segmentIds;
  player->Init(demo);
  return *player;
}

PlayerCtrl& PlayWorld::StartLevel(int level, bool demo) {
  DataMgr::Instance().userData.maxLevel = level;
  player->Init(demo);
  return *player;
}

void PlayWorld::StepFor(float seconds, float dt) {
  // Rounds to the nearest whole frame: 0.52 s at 60 frames a second is 31.
  const int frames = static_cast<int>(seconds / dt + 0.5f);
  for (int i = 0; i < frames; ++i) Step(dt);
}

void PlayWorld::Settle(float maxSeconds) {
  for (float t = 0.f; t < maxSeconds && player->isHandlePlayer; t += 1.f / 60.f) Step();
}

void PlayWorld::PressFight() {
  player->SetcanByHurt(true);
  // The first press starts the game; later ones go to the running controller.
  if (!player->isStartGame) player->StartGame();
  else player->CheckAtk();
}

void PlayWorld::PressJump() {
  player->SetcanByHurt(true);
  if (!player->isStartGame) player->StartGame_Jump();
  else player->CheckJump();
}

MapItem* PlayWorld::Segment(int key) const {
  auto it = player->mapDic.find(key);
  return it == player->mapDic.end() ? nullptr : it->second.Get();
}

}  // namespace playtest
