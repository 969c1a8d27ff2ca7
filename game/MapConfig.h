#pragma once
// Gameplay constants, the active game type and its per-type data.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Asset.h"

// RedeRuri: one kind of enemy per segment and a jump across every gap between segments.
// ZuvoDoza: two kinds of enemies told apart by the turn of the track, one button each, no jumps.
enum class GameType : std::int32_t {
  RedeRuri = 0,
  ZuvoDoza = 1,
};

enum class GameResult : std::int32_t {
  Idle = 0,
  Start = 1,
  Win = 2,
  Fail = 3,
};

// Authored data of one game type (inside the GameCfg asset).
struct GameTypeData {
  std::string LeftIconSrc;   // sprite below "Art/" of the left (jump) button
  std::string RightIconSrc;  // sprite below "Art/" of the right (fight) button
  std::string MapFoldName;   // resource folder of the track segment assets
  float MapDisInteral = 0.f; // gap between consecutive segments along the track
  std::int32_t InitMapCount = 0;  // segments laid out when a run starts
  std::string NewPlayerLeftBtnText;   // caption of the left tutorial button
  std::string NewPlayerRightBtnText;  // caption of the right tutorial button

  bool operator==(const GameTypeData&) const = default;
};

// The scene's game configuration asset: which game type plays, and both types' data.
struct GameCfg {
  GameType gameType = GameType::RedeRuri;
  GameTypeData RedeRuriData;
  GameTypeData ZuvoDozaData;

  static constexpr std::string_view kDefaultPath = "Config/GameCfg";

  // The asset at `path` (below the asset roots, no extension), through the engine's asset
  // cache. None when missing (logged "GameCfg <path> not found") or malformed (logged by the
  // loader with the file and the reason).
  static std::shared_ptr<GameCfg> Load(std::string_view path = kDefaultPath);
  // Reads a GameCfg from JSON text. The active type's record must be good; a bad record of
  // the type that is not active is logged (naming the file) and left at its defaults. On
  // failure returns none and, when `error` is given, sets it to "<fileName>: <reason>".
  [[nodiscard]] static std::optional<GameCfg> Parse(std::string_view text, std::string_view fileName,
                                      std::string* error = nullptr);
};

// Throws nlohmann::json exceptions or std::invalid_argument on a missing member, a wrong
// type or a value the game cannot run with (a gap of 0 or less, no initial segment).
void from_json(const nlohmann::json& j, GameTypeData& data);
void to_json(nlohmann::json& j, const GameTypeData& data);
void from_json(const nlohmann::json& j, GameCfg& cfg);
void to_json(nlohmann::json& j, const GameCfg& cfg);

class MapConfig {
 public:
  MapConfig() = delete;

  // Fallback pool of infinite mode; only key 1 is read.
  static inline const std::map<int, std::vector<int>> levels_Infinite = [] {
    const std::vector<int> ids = {10201, 10202, 10301, 10302, 10303, 10401, 10402, 10403,
                                  10404, 10501, 10502, 10503, 10504, 10601, 10602, 10603,
                                  10604, 10701, 10702, 10801, 10901, 10902, 10903, 11001};
    return std::map<int, std::vector<int>>{{1, ids}, {2, ids}};
  }();

  // Multiplier of the settlement's extra gold reward, taken in turn.
  static constexpr std::array<int, 20> rewardGold_p = {5, 3, 10, 3, 7, 5, 10, 3, 7, 5,
                                                       10, 3, 10, 5, 7, 3, 10, 3, 10, 7};
  static constexpr int reviveCostGold = 300;
  static constexpr int tool_run_cost = 300;
  static constexpr int tool_shield_cost = 150;
  static constexpr int tool_run_default = 3;
  static constexpr int tool_shield_default = 3;
  // Steps one flash-run lasts, and the game time scale while it lasts.
  static constexpr int tool_run_max_atkCount = 15;
  static constexpr float tool_run_scale = 1.0f;
  // From this maxLevel on the tool shop opens before a run.
  static constexpr float tool_start_level = 6.0f;
  static constexpr std::array<int, 20> rewardTools_p = {2, 1, 3, 1, 3, 2, 3, 1, 2, 1,
                                                        3, 1, 3, 1, 2, 1, 3, 1, 3, 3};
  static constexpr int OpenInfLevel = 11;
  // Charge added per scored step. The names are crossed on purpose: linkCount_tool_shield
  // feeds the flash-run charge (full after 25 steps) and linkCount_tool_run feeds the shield
  // charge (refilled after 20).
  static constexpr float linkCount_tool_shield = 0.04f;
  static constexpr float linkCount_tool_run = 0.05f;
  // From this maxLevel on the flash-run cell of the tool shop is unlocked and the main screen
  // shows its shield cell.
  static constexpr int unlockTool_run = 10;
  static constexpr int flashRun = 25;
  static constexpr float InputMissReduceTime = -0.1f;
  // Block size of the controller's speed estimate.
  static constexpr int useMaxSpeedLevel = 3;

  // The current choice: a part of the engine state (these values after a reset).
  struct Selection {
    // Miss mode: a wrong button costs no health and a countdown limits the level instead.
    bool IsMiss = false;
    GameType GameTypeCur = GameType::RedeRuri;
    std::optional<GameTypeData> GameTypeDataCur;
  };
  static Selection& Current();

  // Selects the configured game type; its data follows for the two known types only.
  static void UpdateByGameCfg(const GameCfg& gameCfg);
};

// GameCfg as an asset kind of its own: Resources::Load<GameCfg>("Config/GameCfg").
template <>
struct engine::AssetKind<GameCfg> {
  static std::vector<std::string> Extensions() { return {".json"}; }
  static std::shared_ptr<GameCfg> Decode(const AssetSource& src);
};
