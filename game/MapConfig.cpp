/*
 * Turns the game configuration asset into a GameCfg and publishes its active part. Text passes
 * through Parse, which both the asset decoder and direct callers can use, into ReadGameCfg, which
 * validates the records. UpdateByGameCfg then copies the chosen type and its record into the
 * shared Selection that Current returns.
 */
#include "game/MapConfig.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/core/EngineState.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace {

// Accepts the type as a name or as an integer. An unknown name throws, while an unknown integer
// passes.
GameType GameTypeFromJson(const nlohmann::json& j) {
  if (j.is_string()) {
    const auto name = j.get<std::string>();
    if (name == "RedeRuri") return GameType::RedeRuri;
    if (name == "ZuvoDoza") return GameType::ZuvoDoza;
    throw std::invalid_argument("gameType \"" + name + "\" is neither RedeRuri nor ZuvoDoza");
  }
  if (!j.is_number_integer()) throw std::invalid_argument("gameType must be a game type name or number");
  // Other numbers are kept: UpdateByGameCfg treats them as a type without data.
  return static_cast<GameType>(j.get<std::int32_t>());
}

}  // namespace

// Every member is required, since at() throws on a missing key. Fields are assigned before the
// checks run, so a throw can leave the record partly filled.
void from_json(const nlohmann::json& j, GameTypeData& data) {
  j.at("LeftIconSrc").get_to(data.LeftIconSrc);
  j.at("RightIconSrc").get_to(data.RightIconSrc);
  j.at("MapFoldName").get_to(data.MapFoldName);
  j.at("MapDisInteral").get_to(data.MapDisInteral);
  j.at("InitMapCount").get_to(data.InitMapCount);
  j.at("NewPlayerLeftBtnText").get_to(data.NewPlayerLeftBtnText);
  j.at("NewPlayerRightBtnText").get_to(data.NewPlayerRightBtnText);
  // Written as a negated comparison so that NaN is refused along with zero and negatives.
  if (!(data.MapDisInteral > 0.f)) throw std::invalid_argument("MapDisInteral must be above 0");
  if (data.InitMapCount < 1) throw std::invalid_argument("InitMapCount must be at least 1");
  if (data.MapFoldName.empty()) throw std::invalid_argument("MapFoldName is empty");
}

void to_json(nlohmann::json& j, const GameTypeData& data) {
  j = nlohmann::json{{"LeftIconSrc", data.LeftIconSrc},
                     {"RightIconSrc", data.RightIconSrc},
                     {"MapFoldName", data.MapFoldName},
                     {"MapDisInteral", data.MapDisInteral},
                     {"InitMapCount", data.InitMapCount},
                     {"NewPlayerLeftBtnText", data.NewPlayerLeftBtnText},
                     {"NewPlayerRightBtnText", data.NewPlayerRightBtnText}};
}

namespace {

// Reads a configuration. The record of the active game type must be good; a bad record of the
// other type is logged (naming `source`) and left at its defaults, so that the asset still serves.
GameCfg ReadGameCfg(const nlohmann::json& j, std::string_view source) {
  GameCfg cfg;
  // Read first, because the active type decides below whether a bad record is fatal. For a number
  // matching neither type, such as 7, both records may be bad and the configuration still loads.
  cfg.gameType = GameTypeFromJson(j.at("gameType"));
  const struct {
    const char* name;
    GameType type;
    GameTypeData* data;
  } records[] = {{"RedeRuriData", GameType::RedeRuri, &cfg.RedeRuriData},
                 {"ZuvoDozaData", GameType::ZuvoDoza, &cfg.ZuvoDozaData}};
  for (const auto& r : records) {
    try {
      j.at(r.name).get_to(*r.data);
    } catch (const std::exception& e) {
      if (r.type == cfg.gameType) throw std::invalid_argument(std::string(r.name) + ": " + e.what());
      *r.data = GameTypeData{};
      engine::log::Error("GameCfg " + std::string(source) + ": " + r.name + ": " + e.what() +
                         "; the record is not used (the active game type is " +
                         std::to_string(static_cast<int>(cfg.gameType)) + ")");
    }
  }
  return cfg;
}

}  // namespace

// No file name is known on this route, so log lines carry "(JSON)" as the source.
void from_json(const nlohmann::json& j, GameCfg& cfg) { cfg = ReadGameCfg(j, "(JSON)"); }

// Writes the type as its number, which reading accepts as well as the name, so values outside the
// two known types survive a round trip.
void to_json(nlohmann::json& j, const GameCfg& cfg) {
  j = nlohmann::json{{"gameType", static_cast<std::int32_t>(cfg.gameType)},
                     {"RedeRuriData", cfg.RedeRuriData},
                     {"ZuvoDozaData", cfg.ZuvoDozaData}};
}

// Syntax errors, missing keys and failed checks all arrive as std::exception and come back as
// nullopt, with the file name put before the message. A null error pointer simply drops the text.
std::optional<GameCfg> GameCfg::Parse(std::string_view text, std::string_view fileName, std::string* error) {
  try {
    return ReadGameCfg(nlohmann::json::parse(text), fileName);
  } catch (const std::exception& e) {
    if (error != nullptr) *error = std::string(fileName) + ": " + e.what();
    return std::nullopt;
  }
}

std::shared_ptr<GameCfg> engine::AssetKind<GameCfg>::Decode(const AssetSource& src) {
  std::string error;
  auto cfg = GameCfg::Parse(src.Text(), src.fileName, &error);
  // Turns the nullopt result back into an exception, the form in which the decoder reports
  // failure.
  if (!cfg) throw LoadError(error);
  return std::make_shared<GameCfg>(std::move(*cfg));
}

std::shared_ptr<GameCfg> GameCfg::Load(std::string_view path) {
  auto cfg = engine::Resources::Load<GameCfg>(path);
  // Logs only when no load error is recorded, so an asset that was found but failed to decode is
  // not also reported as missing.
  if (!cfg && engine::Resources::LastError().empty()) {
    engine::log::Error("GameCfg " + std::string(path) + " not found");
  }
  return cfg;
}

MapConfig::Selection& MapConfig::Current() { return engine::EngineState::Part<Selection>(); }

// The record is copied, so gameCfg need not outlive the call. For a type that is neither of the
// two, GameTypeCur changes but GameTypeDataCur keeps its previous contents.
void MapConfig::UpdateByGameCfg(const GameCfg& gameCfg) {
  Selection& current = Current();
  current.GameTypeCur = gameCfg.gameType;
  if (current.GameTypeCur == GameType::ZuvoDoza) {
    current.GameTypeDataCur = gameCfg.ZuvoDozaData;
  } else if (current.GameTypeCur == GameType::RedeRuri) {
    current.GameTypeDataCur = gameCfg.RedeRuriData;
  }
}
