/*
 * Draws integers and floats from one 64-bit Mersenne Twister kept in EngineState, so the same seed
 * followed by the same calls repeats the same sequence.
 */
#include "engine/core/Random.h"
#include "engine/core/EngineState.h"

#include <random>

namespace engine {
namespace {
struct RandomState {
  std::mt19937_64 rng{0x5eed5eedULL};
};
std::mt19937_64& Engine() { return EngineState::Part<RandomState>().rng; }
}  // namespace

void Random::Seed(std::uint64_t seed) { Engine().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range returns before drawing, so the sequence does not advance.
  if (maxExclusive <= minInclusive) return minInclusive;
  // The distribution's bounds are both inclusive: Range(0, 3) draws from 0 to 2.
  std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
  return d(Engine());
}

float Random::Range(float minInclusive, float maxInclusive) {
  if (maxInclusive <= minInclusive) return minInclusive;
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

float Random::Value() {
  // 24 random bits give every float in [0,1] on a uniform grid, 1 included.
  std::uint64_t bits = Engine()() >> 40;
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

std::uint64_t Random::Fingerprint() {
  std::mt19937_64 copy = Engine();
  return copy() ^ (copy() << 1);
}

}  // namespace engine
