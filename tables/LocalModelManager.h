#pragma once
// Hands out one facade per table, loading its file at the first request. The level tables
// follow the game type current at that request (see GameTypeProvider.h); a new game type
// takes effect through a new manager.
#include <memory>

#include "tables/GameTypeProvider.h"
#include "tables/Model/Models.h"

namespace LocalModels {

class LocalModelManager {
 public:
  Model::Mat_ItemModel& GetMat_ItemModelInstance();
  Model::Level_MapItemModel& GetLevel_MapItemModelInstance();
  Model::Level_InfModel& GetLevel_InfModelInstance();
  Model::Mat_MapModel& GetMat_MapModelInstance();
  Model::Level_MapModel& GetLevel_MapModelInstance();

  std::unique_ptr<Model::Mat_ItemModel> Mat_ItemModelInstance;
  std::unique_ptr<Model::Level_MapItemModel> Level_MapItemModelInstance;
  std::unique_ptr<Model::Level_InfModel> Level_InfModelInstance;
  std::unique_ptr<Model::Mat_MapModel> Mat_MapModelInstance;
  std::unique_ptr<Model::Level_MapModel> Level_MapModelInstance;
};

}  // namespace LocalModels
