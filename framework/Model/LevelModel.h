#pragma once
// Level progress, stored as the "LevelModel" record, and the money of the current level
// (not stored).
#include <cstdint>

#include <nlohmann/json.hpp>

#include "framework/Model/ModelBase.h"

namespace Orvex::Model {

class LevelModel : public ModelBase {
 public:
  struct SaveData {
    std::int32_t CurId = 0;
    std::int32_t ChapterId = 0;
    std::int32_t LevelId = 0;

    friend void to_json(nlohmann::ordered_json& j, const SaveData& d);
    friend void from_json(const nlohmann::ordered_json& j, SaveData& d);
  };

  static constexpr const char* Key = "LevelModel";

  void Init() override;
  void Save() override;
  // Back to the initial level money.
  void ResetLevel();

  std::int32_t CurId() const { return _saveData.CurId; }
  std::int32_t ChapterId() const { return _saveData.ChapterId; }
  std::int32_t LevelId() const { return _saveData.LevelId; }
  std::int32_t InitLevelMoney() const { return kInitLevelMoney; }
  std::int32_t LevelMoney() const { return _levelMoney; }
  // Negative values are stored as 0.
  void SetLevelMoney(std::int32_t value);

 private:
  static constexpr std::int32_t kInitLevelMoney = 10;

  std::int32_t _levelMoney = 0;
  SaveData _saveData;
};

}  // namespace Orvex::Model
