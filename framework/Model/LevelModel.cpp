/*
 * Loads and saves the level progress through LocalStorageManager, while the level money lives only
 * in memory and returns to its initial value at each Init or ResetLevel.
 */
#include "framework/Model/LevelModel.h"

#include "framework/Manager/LocalStorageManager.h"

namespace Orvex::Model {

using Manager::LocalStorageManager;

void to_json(nlohmann::ordered_json& j, const LevelModel::SaveData& d) {
  j = nlohmann::ordered_json::object();
  j["CurId"] = d.CurId;
  j["ChapterId"] = d.ChapterId;
  j["LevelId"] = d.LevelId;
}

void from_json(const nlohmann::ordered_json& j, LevelModel::SaveData& d) {
  Manager::JsonMember(j, "CurId", d.CurId);
  Manager::JsonMember(j, "ChapterId", d.ChapterId);
  Manager::JsonMember(j, "LevelId", d.LevelId);
}

void LevelModel::Init() {
  _levelMoney = kInitLevelMoney;
  _saveData = LocalStorageManager::Load<SaveData>(Key);
}

void LevelModel::Save() { LocalStorageManager::Save(Key, _saveData, true); }

void LevelModel::ResetLevel() { _levelMoney = kInitLevelMoney; }

// There is no upper limit: -5 is stored as 0, while 25 stays 25.
void LevelModel::SetLevelMoney(std::int32_t value) { _levelMoney = value < 0 ? 0 : value; }

}  // namespace Orvex::Model
