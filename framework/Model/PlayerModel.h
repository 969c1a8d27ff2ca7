#pragma once
// The player's money, stored as the "PlayerModel" record.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "framework/Model/ModelBase.h"

namespace Orvex::Model {

class PlayerModel : public ModelBase {
 public:
  struct SaveData {
    std::int32_t Money = 0;

    friend void to_json(nlohmann::ordered_json& j, const SaveData& d);
    friend void from_json(const nlohmann::ordered_json& j, SaveData& d);
  };

  static constexpr const char* Key = "PlayerModel";

  void Init() override;
  void Save() override;

  std::int32_t Money() const { return _saveData.Money; }
  // Stores the value and saves the record at once.
  void SetMoney(std::int32_t value);

 private:
  SaveData _saveData;
};

}  // namespace Orvex::Model
