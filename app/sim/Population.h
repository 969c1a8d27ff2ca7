#pragma once
// A simulated population: N players, each with its own device id, preference store and
// reaction time drawn from a normal distribution, play K sessions each through the real screens
// and the real SDK. Every session is one run of this program (`sim --screens --player ID
// --player-store FILE`), so each starts the SDK afresh and ends through the one quit path, and
// a player's progress and kept reports carry over to their next session as on a phone. Up to
// `jobs` sessions of different players run at once.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace stepfight::sim {

struct PopulationOptions {
  int players = 1;
  int sessions = 1;
  int runsPerSession = 5;    // runs each session plays to their settlement
  float reactionMean = 0.3f; // seconds
  float reactionSd = 0.05f;
  float spread = 0.25f;      // each player's own log-normal spread around their reaction time
  float error = 0.f;
  int jobs = 1;
  std::uint64_t seed = 1;
  std::string type = "RedeRuri";
  float dt = 1.f / 60.f;
  float maxSeconds = 1800.f;
  std::string devserver;     // base address of a dev server (every service under it); "" keeps the shipped addresses
  std::string caFile;        // the authority the SDK trusts for it
  bool verbose = false;      // each session's run lines too
};

// The reaction time of player `index`: the normal distribution's draw for that player (the same
// for the same seed), kept within [minimum, maximum].
float PlayerReaction(const PopulationOptions& options, int index, float minimum, float maximum);

// What the sessions' run lines add up to, per game type and level (players counted once).
struct FunnelRow {
  int gameType = 0, level = 0;
  int started = 0, won = 0, failed = 0, abandoned = 0, runs = 0;
  double winRate = 0.0, dropOff = 0.0;
};
struct PlayedRun {
  std::string device;
  int gameType = 0, level = 0;
  std::string result;  // "win", "fail" or "timeout"
};
std::vector<FunnelRow> FunnelOf(const std::vector<PlayedRun>& runs);

// Plays the population with `program` (this program) as the sessions' process; writes one
// "population" JSON line (players, sessions, runs, players per second, ...) and one "funnel"
// line per game type and level to `out`. Returns 0, or 1 when a session failed (said on stderr).
int RunPopulation(const PopulationOptions& options, const std::filesystem::path& program,
                  const std::vector<std::filesystem::path>& assetRoots, std::ostream& out);

}  // namespace stepfight::sim
