/*
 * Holds the money in memory between Init, which replaces the whole record with the loaded one, and
 * SetMoney, which writes it out on each call, even for an unchanged value.
 */
#include "framework/Model/PlayerModel.h"

#include "framework/Manager/LocalStorageManager.h"

namespace Orvex::Model {

using Manager::LocalStorageManager;

void to_json(nlohmann::ordered_json& j, const PlayerModel::SaveData& d) {
  j = nlohmann::ordered_json::object();
  j["Money"] = d.Money;
}

void from_json(const nlohmann::ordered_json& j, PlayerModel::SaveData& d) {
  Manager::JsonMember(j, "Money", d.Money);
}

void PlayerModel::Init() { _saveData = LocalStorageManager::Load<SaveData>(Key); }

void PlayerModel::Save() { LocalStorageManager::Save(Key, _saveData, true); }

// Unlike the level money, a negative value is kept as given.
void PlayerModel::SetMoney(std::int32_t value) {
  _saveData.Money = value;
  Save();
}

}  // namespace Orvex::Model
