/*
 * Builds each model on first access through a function-local static and never deletes it, so
 * returned references stay valid until exit.
 */
#include "framework/Manager/ModelManager.h"

namespace Orvex::Manager {

Model::PlayerModel& ModelManager::PlayerM() {
  static auto* model = new Model::PlayerModel();
  return *model;
}

Model::LevelModel& ModelManager::LevelM() {
  static auto* model = new Model::LevelModel();
  return *model;
}

void ModelManager::Init() {
  PlayerM().Init();
  LevelM().Init();
}

}  // namespace Orvex::Manager
