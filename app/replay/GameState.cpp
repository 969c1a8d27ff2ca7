/*
 * Snapshots the running game as JSON, reduces a snapshot to a 64-bit hash and words the mismatches
 * between two of them. GameState gathers the values from the data manager, the player and the open
 * game view, leaving out what has no source at that moment. Digest hashes the resulting text, and
 * HexDigest prints such hashes as well as the random source's fingerprint.
 */
#include "app/replay/GameState.h"

#include <cstdio>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/DataMgr.h"
#include "game/play/PlayerCtrl.h"
#include "screens/GameVIew.h"
#include "screens/UIMgr.h"

namespace stepfight::replay {

namespace {
// Null unless the view is registered, present, not closed and of the expected type.
const GameVIew* ShownGame() {
  const UIMgr* ui = UIMgr::Instance();
  if (ui == nullptr) return nullptr;
  auto it = ui->viewDic.find(GameVIew::ClassName());
  if (it == ui->viewDic.end() || it->second.Get() == nullptr || it->second->IsClosed()) return nullptr;
  return dynamic_cast<const GameVIew*>(it->second.Get());
}
}  // namespace

nlohmann::ordered_json GameState() {
  const DataMgr& data = DataMgr::Instance();
  nlohmann::ordered_json s;
  s["time"] = engine::Time::TimeSinceStart();
  s["level"] = data.userData.maxLevel;
  s["gold"] = data.userData.gold;
  s["toolRun"] = data.userData.tool_run;
  s["toolShield"] = data.userData.tool_shield;
  if (const PlayerCtrl* p = data.player.Get()) {
    const glm::vec3 at = p->GetNode().Position();
    s["player"] = {at.x, at.y, at.z};
    s["hp"] = p->hp;
    s["cube"] = p->curCubeNum;
    s["stepping"] = p->isHandlePlayer;
  } else {
    // With hp, cube and stepping left out too, gaining or losing the player changes the digest.
    s["player"] = nullptr;
  }
  if (const GameVIew* game = ShownGame()) {
    s["combo"] = game->tx_score ? game->tx_score->Text() : std::string();
    s["bestCombo"] = game->maxScore;
  }
  s["rng"] = HexDigest(engine::Random::Fingerprint());
  return s;
}

std::uint64_t Digest(const nlohmann::ordered_json& state) {
  // The text keeps insertion order, so moving or adding a field in GameState changes the digest.
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const unsigned char c : state.dump()) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string HexDigest(std::uint64_t digest) {
  // Sixteen digits and the terminator: 255 gives 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

std::string Differences(const nlohmann::ordered_json& recorded, const nlohmann::ordered_json& played) {
  std::string out;
  for (const auto& [key, value] : recorded.items()) {
    // A key absent from played reads as null, so it equals a recorded null; gold 12 against 14
    // gives "gold 12 recorded, 14 played".
    const auto other = played.contains(key) ? played[key] : nlohmann::ordered_json();
    if (value == other) continue;
    if (!out.empty()) out += ", ";
    out += key + " " + value.dump() + " recorded, " + other.dump() + " played";
  }
  for (const auto& [key, value] : played.items()) {
    if (recorded.contains(key)) continue;
    if (!out.empty()) out += ", ";
    out += key + " " + value.dump() + " played only";
  }
  return out;
}

}  // namespace stepfight::replay
