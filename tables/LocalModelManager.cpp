/*
 * Creates each table facade on its first request and returns the same object from then on.
 */
#include "tables/LocalModelManager.h"

namespace LocalModels {
namespace {
template <typename M>
M& Ensure(std::unique_ptr<M>& slot) {
  // Building the facade reads its file right here. A missing file still fills the slot, so later
  // requests do not try again.
  if (!slot) slot = std::make_unique<M>();
  return *slot;
}
}  // namespace

Model::Mat_ItemModel& LocalModelManager::GetMat_ItemModelInstance() { return Ensure(Mat_ItemModelInstance); }
Model::Level_MapItemModel& LocalModelManager::GetLevel_MapItemModelInstance() {
  return Ensure(Level_MapItemModelInstance);
}
Model::Level_InfModel& LocalModelManager::GetLevel_InfModelInstance() { return Ensure(Level_InfModelInstance); }
Model::Mat_MapModel& LocalModelManager::GetMat_MapModelInstance() { return Ensure(Mat_MapModelInstance); }
Model::Level_MapModel& LocalModelManager::GetLevel_MapModelInstance() { return Ensure(Level_MapModelInstance); }

}  // namespace LocalModels
