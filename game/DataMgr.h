#pragma once
// The game state: progress record, table store, the current run's tools, charges and result,
// and the colour theme. One instance, created on first use and kept for the process.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Ref.h"
#include "game/MapConfig.h"
#include "game/UserData.h"
#include "tables/Bean/Beans.h"
#include "tables/LocalModelManager.h"

class PlayerCtrl;

class DataMgr {
 public:
  // The game's one, a part of the engine state; created and initialised on first use (again
  // after a reset). The game type must be chosen (MapConfig::UpdateByGameCfg) before, since the
  // level tables follow it.
  static DataMgr& Instance();

  // A fresh state with isShowMainView set; Init loads tables and progress. Instance() is the
  // game's one; tests make their own.
  DataMgr() = default;
  DataMgr(const DataMgr&) = delete;
  DataMgr& operator=(const DataMgr&) = delete;

  // Creates the table store (its level tables follow MapConfig::Current().GameTypeCur), counts the level
  // and infinite-mode rows, loads the progress record and gathers the colour themes.
  void Init();

  // Resets the run state at the start of every run.
  void InitGame();
  // True when the table has a level after maxLevel.
  bool HasNextLevel() const;
  // Advances maxLevel by one and saves it.
  void UpgradeLevel();
  // Reload into a run at once (retry, or the next level after UpgradeLevel).
  void RestartGame();
  void NextLevel();
  // Reload into the main menu.
  void GoHome();
  // Asks the engine to reload the scene "Level" at the end of the frame.
  void ChangeScene();

  // gold = max(gold + num, 0), saved, then ChangeGold raised on EventMgr with the new total
  // (std::int64_t).
  void ChangeGold(std::int64_t num);
  // stock = max(stock + num, 0); both stocks saved.
  void ChangeTool_run(int num);
  void ChangeTool_shield(int num);
  // Only while that tool is equipped: charge = min(charge + a, 1), never below 0.
  void AddTool_run(float a);
  void AddTool_shield(float a);
  void ResetTool_run();
  void ResetTool_shield();

  // Track and colour themes.
  // The level's segment ids: one random member of each group of its Level_Map row (row 1 for a
  // level without a row; empty when that is missing too). Groups without a row add nothing.
  std::vector<std::string> GetMaps(int lvl);
  // The next segment id of an infinite run, cycling through the Level_Inf rows. A group without
  // a row or without members, an empty table, or a table whose first row names no group (logged
  // once per call as an error) gives an id from MapConfig::levels_Infinite[1].
  std::string GetInfiniteRandMap();
  // The colour band for a combo count: the last row, walking from the first, whose hit is at
  // most hitNum; none below the first row's hit or without rows.
  const LocalModels::Bean::Mat_Map* GetHitMap(int hitNum) const;
  // A random theme of the current band; none without a band, without members or for a missing row.
  const LocalModels::Bean::Mat_Item* GetHitMat() const;
  // Switches the theme when the combo count enters another band, and applies it to the player.
  void CheckMat(int hitNum);
  // Back to the authored materials, applied to the player.
  void ResetMat();
  // "RRGGBB" or "RRGGBBAA" as a colour with channels 0..1; (0, 0, 0, 0) for any other length
  // or a character that is not a hex digit.
  static glm::vec4 ConvertHexToRGB(const std::string& strHex);

  int totalLevelCount = 0;  // rows of Level_Map
  UserData userData;
  engine::Ref<PlayerCtrl> player;  // the current scene's controller, not owned
  bool isInf = false;
  std::unique_ptr<LocalModels::LocalModelManager> localDataMgr;  // owns every loaded row
  bool tool_run = false;
  bool tool_shield = false;
  float sumOfToolRunRate = 0.f;     // flash-run charge, fires at 1
  float sumOfToolShieldRate = 0.f;  // shield charge, holds at 1
  bool isShowMainView = true;
  GameResult gameResult = GameResult::Idle;
  // Colour themes: every Mat_Map row in table order, the current band and its materials.
  std::vector<const LocalModels::Bean::Mat_Map*> allMats;
  const LocalModels::Bean::Mat_Item* curMatItem = nullptr;
  const LocalModels::Bean::Mat_Map* curMatMap = nullptr;
  int infIndex = 0;       // infinite-mode cursor into the Level_Inf rows
  int totalInfCount = 0;  // rows of Level_Inf
};
