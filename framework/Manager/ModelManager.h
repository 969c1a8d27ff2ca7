#pragma once
// Holds the persistent models; the boot sequence initialises them once.
#include "framework/Model/LevelModel.h"
#include "framework/Model/PlayerModel.h"

namespace Orvex::Manager {

class ModelManager {
 public:
  // Created on first use, never destroyed.
  static Model::PlayerModel& PlayerM();
  static Model::LevelModel& LevelM();

  // Loads every model's record: the player's, then the level's.
  static void Init();
};

}  // namespace Orvex::Manager
