#pragma once
// The state a replay checks: level, gold, tool stocks, the player's position, health and combo,
// and the random source. The digest is a hash of the state's JSON text.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace stepfight::replay {

nlohmann::ordered_json GameState();
std::uint64_t Digest(const nlohmann::ordered_json& state);
std::string HexDigest(std::uint64_t digest);
// Names the fields of two states that differ ("gold 12 ≠ 14, hp 8 ≠ 10").
std::string Differences(const nlohmann::ordered_json& recorded, const nlohmann::ordered_json& played);

}  // namespace stepfight::replay
