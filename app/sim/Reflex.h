#pragma once
// The scripted player's timing and mistakes: when, after a press becomes possible, it presses,
// and whether that press is the wrong button. The plain simulator and the bot that plays
// through the screens draw from the same model in the same order, so that with the same
// settings and seed they judge the same player.
#include <cmath>
#include <cstdint>
#include <random>

namespace stepfight::sim {

enum class Bot {
  Perfect,  // presses the expected button as soon as the game takes a press
  Human,    // presses after a reaction time around `reaction`, wrong with probability `error`
  Demo,     // the controller's own demo mode
};

struct ReflexSettings {
  Bot bot = Bot::Perfect;
  float reaction = 0.3f;  // median seconds from "can press" to the press (human)
  float spread = 0.25f;   // log-normal spread of the human reaction times (0: always the median)
  float error = 0.f;      // probability that a human press is the wrong button
};

class Reflex {
 public:
  Reflex(const ReflexSettings& settings, std::uint64_t seed) : settings_(settings), rng_(seed) {}

  // Seconds from the moment a press becomes possible to the press.
  double NextDelay() {
    if (settings_.bot != Bot::Human) return 0.0;
    const double z = std::normal_distribution<double>(0.0, 1.0)(rng_);
    return static_cast<double>(settings_.reaction) * std::exp(static_cast<double>(settings_.spread) * z);
  }
  // Whether the press being made now is the wrong button.
  bool NextWrong() {
    if (settings_.bot != Bot::Human || settings_.error <= 0.f) return false;
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < static_cast<double>(settings_.error);
  }

 private:
  ReflexSettings settings_;
  std::mt19937_64 rng_;
};

// The seeds of one run. The game's random numbers (track, attacks) differ from run to run and
// between levels and types; the player's (BotSeed) depend on the run alone, so that run i of
// every level is played by the same player: a sweep compares levels, not luck.
inline std::uint64_t RunSeed(std::uint64_t seed, int run, int level, int type) {
  return seed * 1000003ull + static_cast<std::uint64_t>(run) + (static_cast<std::uint64_t>(level) << 20) +
         (static_cast<std::uint64_t>(type) << 40);
}
inline std::uint64_t BotSeed(std::uint64_t seed, int run) {
  return (seed * 1000003ull + static_cast<std::uint64_t>(run)) ^ 0x9E3779B97F4A7C15ull;
}

}  // namespace stepfight::sim
