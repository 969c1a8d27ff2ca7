/*
 * Keeps the player and level models as parts of the engine state; Init reaches them through the
 * same accessors callers use.
 */
#include "framework/Manager/ModelManager.h"

#include "engine/core/EngineState.h"

namespace Orvex::Manager {

Model::PlayerModel& ModelManager::PlayerM() { return engine::EngineState::Part<Model::PlayerModel>(); }

Model::LevelModel& ModelManager::LevelM() { return engine::EngineState::Part<Model::LevelModel>(); }

void ModelManager::Init() {
  PlayerM().Init();
  LevelM().Init();
}

}  // namespace Orvex::Manager
